#include "core/table_layout.h"

#include "core/errors.h"
#include "core/value_conversions.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace varonite {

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

TableLayout TableLayout::merged_with_available(const QStringList& available_columns) const
{
    // Each available name is hashed once, for its place among the available columns;
    // what the layout says of it is kept by that place. A table of a million columns
    // is merged on every refresh of the window's tables.
    QHash<QString, qsizetype> place;
    place.reserve(available_columns.size());
    QStringList available;
    available.reserve(available_columns.size());
    for (const QString& c : available_columns) {
        if (c.isEmpty() || place.contains(c)) continue;
        place.insert(c, available.size());
        available.append(c);
    }
    std::vector<char> placed(static_cast<std::size_t>(available.size()), 0);
    std::vector<char> in_old_order(static_cast<std::size_t>(available.size()), 0);
    TableLayout result;
    result.column_order.reserve(available.size());
    for (const QString& c : column_order) {
        const auto found = place.constFind(c);
        if (found == place.constEnd()) continue;
        const auto at = static_cast<std::size_t>(*found);
        in_old_order[at] = 1;
        if (!placed[at]) {
            result.column_order.append(c);
            placed[at] = 1;
        }
    }
    for (qsizetype i = 0; i < available.size(); ++i)
        if (!placed[static_cast<std::size_t>(i)]) result.column_order.append(available[i]);
    for (qsizetype i = 0; i < available.size(); ++i) {
        const QString& c = available[i];
        const bool locked = locked_columns.contains(c);
        if (locked || !in_old_order[static_cast<std::size_t>(i)] || visible_columns.contains(c))
            result.visible_columns.insert(c);
        if (locked) result.locked_columns.insert(c);
    }
    return result;
}

QStringList TableLayout::visible_order(const QStringList& available_columns) const
{
    return merged_with_available(available_columns).visible_in_order();
}

QStringList TableLayout::visible_in_order() const
{
    QStringList result;
    result.reserve(visible_columns.size());
    for (const QString& c : column_order)
        if (visible_columns.contains(c)) result.append(c);
    return result;
}

void TableLayout::set_visible(const QString& column, bool visible)
{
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
    const qsizetype target = std::clamp<qsizetype>(index + delta, 0, n - 1);
    if (target == index) return;
    column_order.removeAt(index);
    column_order.insert(target, column);
}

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
    if (derived_variable_columns().contains(column) || column.contains(u'/') || column.startsWith(u'('))
        return QStringLiteral("Derived variables");
    return QStringLiteral("Custom imported columns");
}

}  // namespace varonite
