/*
 * Keeps the order, visibility and locks of the sample table's columns and refits them when the
 * available columns change. The merge drops names that are gone, keeps the old order for the rest,
 * appends new names as visible and stores its result as a memo. Later reads and repeated merges
 * answer from that memo while the layout's lists still equal it; `set_visible` and `move` discard
 * it before they change a list. Order and visibility can go to a record and back, and the fixed
 * name lists feed the default layout and the category lookup.
 */
#include "core/table_layout.h"

#include "core/errors.h"
#include "core/value_conversions.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace varonite {

// Built on the first call and kept until the program ends, like the lists below, so callers may
// hold the reference.
const QStringList& project_metadata_columns()
{
    static const QStringList c = {"Dataset", "Sample", "Hidden",    "Symbol",   "Style source",
                                  "Group",   "Unit",   "Lithology", "Reference"};
    return c;
}

const QStringList& coordinate_metadata_columns()
{
    static const QStringList c = {"Latitude", "Longitude", "Elevation", "Coordinate source"};
    return c;
}

const QStringList& diagram_context_base_columns() { return project_metadata_columns(); }

// The sequence is the column order of a default layout, so rearranging names here rearranges that
// layout.
const QStringList& default_normal_columns()
{
    static const QStringList c = {"Dataset", "Sample",     "Hidden", "Symbol",    "Style source", "SiO2",
                                  "Na2O",    "K2O",        "Na2O + K2O", "Unit",  "Lithology",    "Group"};
    return c;
}

const QStringList& major_element_columns()
{
    static const QStringList c = {"SiO2", "TiO2", "Al2O3", "FeO", "Fe2O3", "MnO",
                                  "MgO",  "CaO",  "Na2O",  "K2O", "P2O5",  "Na2O + K2O"};
    return c;
}

// Elements, not oxides: "K" and "Ti" are found here, while "K2O" and "TiO2" are in the major list.
const QStringList& trace_element_columns()
{
    static const QStringList c = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
                                  "Er", "Tm", "Yb", "Lu", "Rb", "Cs", "Ba", "Th", "U",  "Nb",
                                  "Ta", "Pb", "Sr", "Zr", "Hf", "Y",  "K",  "Ti"};
    return c;
}

const QStringList& derived_variable_columns()
{
    static const QStringList c = {"Nb/Yb", "Th/Yb", "La/Nb", "La/Sm", "Ba/La",
                                  "Ba/Ta", "La/Ta", "(La/Sm)c", "(Gd/Yb)c", "(Tb/Yb)c"};
    return c;
}

TableLayout TableLayout::default_layout()
{
    TableLayout layout;
    layout.column_order = default_normal_columns();
    for (const QString& c : layout.column_order) layout.visible_columns.insert(c);
    return layout;
}

// `available` and the three lists decide whether the memo still applies; `visible_order` is the
// answer it saves.
struct TableLayoutMerge {
    QStringList available;
    QStringList column_order;
    QSet<QString> visible_columns;
    QSet<QString> locked_columns;
    QStringList visible_order;
};

namespace {

// The lists of `layout` are still those its merge made. Shared lists compare at once;
// lists that were copied and changed since compare by value.
const TableLayoutMerge* memo_in_force(const TableLayout& layout)
{
    // The returned pointer is borrowed and lives only as long as a layout holds the memo. The
    // lists are public and can change without a reset, hence the comparison.
    const TableLayoutMerge* memo = layout._merge_memo.get();
    if (!memo || layout.column_order != memo->column_order || layout.visible_columns != memo->visible_columns ||
        layout.locked_columns != memo->locked_columns)
        return nullptr;
    return memo;
}

}  // namespace

bool TableLayout::operator==(const TableLayout& other) const
{
    return column_order == other.column_order && visible_columns == other.visible_columns &&
           locked_columns == other.locked_columns;
}

bool TableLayout::is_merged_with(const QStringList& available_columns) const
{
    const TableLayoutMerge* memo = memo_in_force(*this);
    // Order and repeats count in this comparison, because new names are appended in the order of
    // the available ones. False only means the outcome is not known in advance.
    return memo && memo->available == available_columns;
}

// A name that is gone loses its place, state and lock; if it returns in a later merge, it counts
// as new. With order A, B, C, only A visible, nothing locked and D, B, A available, the result is
// A, B, D with A and D visible and B still hidden.
TableLayout TableLayout::merged_with_available(const QStringList& available_columns) const
{
    // Merging is idempotent: a merge's result merged again with the same columns is
    // that result.
    if (is_merged_with(available_columns)) return *this;
    // The names of the old order are hashed, not the available ones: a wide table
    // arrives while the layout still holds a dozen names. Each old name keeps its
    // first place.
    QHash<QString, qsizetype> old_place;
    old_place.reserve(column_order.size());
    for (qsizetype i = 0; i < column_order.size(); ++i)
        if (!old_place.contains(column_order[i])) old_place.insert(column_order[i], i);
    // One flag for each old position lets the second loop restore the old order, although the
    // first loop walks the available names in theirs. A repeated old name is flagged at its first
    // place only, so the result holds it once.
    std::vector<char> old_present(static_cast<std::size_t>(column_order.size()), 0);
    TableLayout result;
    // The available names that the old order does not hold, each once, in their order.
    QStringList new_names;
    new_names.reserve(available_columns.size());
    result.visible_columns.reserve(available_columns.size());
    // A name is visible or hidden whenever it comes, so the set it joins tells a repeat.
    QSet<QString> hidden;
    for (const QString& c : available_columns) {
        if (c.isEmpty()) continue;
        const auto found = old_place.constFind(c);
        const bool in_old_order = found != old_place.constEnd();
        const bool locked = locked_columns.contains(c);
        // A locked name is shown even if the old visible set lacks it, a new name starts visible,
        // and the rest keep their state.
        const bool visible = locked || !in_old_order || visible_columns.contains(c);
        QSet<QString>& joined = visible ? result.visible_columns : hidden;
        const qsizetype before = joined.size();
        joined.insert(c);
        if (joined.size() == before) continue;
        if (locked) result.locked_columns.insert(c);
        if (in_old_order)
            old_present[static_cast<std::size_t>(*found)] = 1;
        else
            new_names.append(c);
    }
    QStringList visible_order;
    visible_order.reserve(result.visible_columns.size());
    result.column_order.reserve(old_place.size() + new_names.size());
    for (qsizetype i = 0; i < column_order.size(); ++i) {
        if (!old_present[static_cast<std::size_t>(i)]) continue;
        const QString& c = column_order[i];
        result.column_order.append(c);
        if (result.visible_columns.contains(c)) visible_order.append(c);
    }
    // Names the old order did not hold are all visible.
    result.column_order.append(new_names);
    visible_order.append(new_names);
    // Qt shares list data on copying, so the memo adds no second copy until one side changes. It
    // is made last because any later change to the lists of `result` would put it out of force.
    result._merge_memo = std::make_shared<const TableLayoutMerge>(TableLayoutMerge{
        .available = available_columns,
        .column_order = result.column_order,
        .visible_columns = result.visible_columns,
        .locked_columns = result.locked_columns,
        .visible_order = std::move(visible_order),
    });
    return result;
}

QStringList TableLayout::visible_order(const QStringList& available_columns) const
{
    return merged_with_available(available_columns).visible_in_order();
}

QStringList TableLayout::visible_in_order() const
{
    // Without a memo in force the order list is filtered, so a visible name that has no place in
    // the order is left out.
    if (const TableLayoutMerge* memo = memo_in_force(*this)) return memo->visible_order;
    QStringList result;
    result.reserve(visible_columns.size());
    for (const QString& c : column_order)
        if (visible_columns.contains(c)) result.append(c);
    return result;
}

void TableLayout::set_visible(const QString& column, bool visible)
{
    // The memo shares the lists; dropped first, they change in place.
    _merge_memo.reset();
    // Hiding a locked column leaves it visible.
    if (locked_columns.contains(column) || visible)
        visible_columns.insert(column);
    else
        visible_columns.remove(column);
}

void TableLayout::move(const QString& column, int delta)
{
    const qsizetype index = column_order.indexOf(column);
    if (index < 0) return;
    const qsizetype n = column_order.size();
    // `delta` counts hidden columns too, so a step past one changes nothing on display. The ends
    // clamp: in a list of four, index 1 with a delta of 5 gives 3.
    const qsizetype target = std::clamp<qsizetype>(index + delta, 0, n - 1);
    if (target == index) return;
    _merge_memo.reset();
    // `target` is the final index because the name is taken out first: moving A by 2 in A, B, C, D
    // gives B, C, A, D.
    column_order.removeAt(index);
    column_order.insert(target, column);
}

// Visible names are written in column order, since a `QSet` has no fixed order of its own. Locks
// are not written, so a layout read back has none.
Record TableLayout::to_dict() const
{
    Record order = Record::array();
    Record visible = Record::array();
    for (const QString& c : column_order) {
        order.push_back(c);
        if (visible_columns.contains(c)) visible.push_back(c);
    }
    Record result = Record::object();
    result["column_order"] = std::move(order);
    result["visible_columns"] = std::move(visible);
    return result;
}

namespace {
QStringList read_column_list(const Record& data, const char* key)
{
    QStringList result;
    const Record* value = record_find(data, key);
    if (!value) return result;
    if (value->is_null() || value->is_boolean() || value->is_number())
        throw WrongTypeError(QStringLiteral("%1 must be a list, not %2").arg(QLatin1String(key), record_kind_name(*value)));
    if (value->is_string()) {
        // A text is read as the sequence of its characters.
        for (QChar c : record_string(*value)) result.append(QString(c));
        return result;
    }
    if (value->is_object()) {
        // An object counts as the list of its keys; its values are ignored.
        for (auto it = value->begin(); it != value->end(); ++it) result.append(QString::fromStdString(it.key()));
        return result;
    }
    for (const Record& entry : *value) {
        QString text = to_text(entry);
        if (!text.isEmpty()) result.append(text);
    }
    return result;
}
}  // namespace

TableLayout TableLayout::from_dict(const Record& data)
{
    // An object that lacks both keys does not get the defaults: it gives an empty layout, whose
    // first merge shows every available column with a non-empty name.
    if (!data.is_object()) return default_layout();
    TableLayout layout;
    layout.column_order = read_column_list(data, "column_order");
    for (const QString& c : read_column_list(data, "visible_columns")) layout.visible_columns.insert(c);
    return layout;
}

QString column_category(const QString& column)
{
    if (project_metadata_columns().contains(column) || coordinate_metadata_columns().contains(column))
        return QStringLiteral("Project metadata");
    if (major_element_columns().contains(column)) return QStringLiteral("Major elements");
    if (trace_element_columns().contains(column)) return QStringLiteral("Trace elements");
    // An unlisted name such as "Zr/Y" counts as derived because of its slash. The list lookups
    // need an exact match, so "sio2" falls through to the custom columns.
    if (derived_variable_columns().contains(column) || column.contains(u'/') || column.startsWith(u'('))
        return QStringLiteral("Derived variables");
    return QStringLiteral("Custom imported columns");
}

}  // namespace varonite
