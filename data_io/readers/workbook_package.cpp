#include "data_io/readers/workbook_package.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/readers/workbook_grid.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace varonite {

namespace {

// The shared-strings part the workbook read last on this thread names but lacks:
// a cell that then names a shared string is told which part is missing.
thread_local QString missing_shared_strings_part;
// The shared strings of that workbook cut at the most a cell holds.
thread_local std::vector<std::int64_t> cut_shared_strings;

const QString& save_again() {
    static const QString text = QStringLiteral("open the file in a spreadsheet program and save it again as .xlsx");
    return text;
}

struct Relationship {
    QString type;
    std::optional<QString> target;  // none without a Target
    bool external = false;
    int uses = 0;  // relationships given this id
};

// The root element of a part, read from its first bytes alone: what a part holds
// decides whether it can be a worksheet, whatever the relationship naming it says.
class RootElement final : public XmlStreamHandler {
public:
    struct Found {};
    std::string ns;
    std::string local;
    void start_element(std::string_view element_ns, std::string_view element_local, const char**) override
    {
        ns = element_ns;
        local = element_local;
        throw Found{};
    }
    void end_element(std::string_view, std::string_view) override {}
    void character_data(std::string_view) override {}
};

// Whether the part's root is one of the workbook's own records (its workbook, shared
// strings or styles) in the spreadsheet namespace. A part whose start cannot be read is
// left to the sheet's reader, which names the fault at its place.
bool holds_workbook_records(ZipPackage& archive, const QString& part)
{
    RootElement root;
    try {
        stream_xml_member(archive, part, root);
    } catch (const RootElement::Found&) {
    } catch (const VaroniteError&) {
        return false;
    }
    if (!is_main_ns(root.ns)) return false;
    return root.local == "workbook" || root.local == "sst" || root.local == "styleSheet";
}

[[noreturn]] void refuse_sheet_naming_workbook_records(const QString& label, const QString& part)
{
    throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(label) + QStringLiteral(" names the part ")
                            + quoted_text(part)
                            + QStringLiteral(", which holds the workbook's own records rather than a worksheet; "
                                             "the file is damaged, so ")
                            + save_again());
}

}  // namespace

QString missing_shared_string_message(std::int64_t index, std::int64_t count, const QString& missing_part)
{
    if (count == 0 && !missing_part.isEmpty())
        return QStringLiteral("shared string %1 is named, but the shared-strings part %2 that should hold it is missing "
                              "from the package; ")
                   .arg(index)
                   .arg(quoted_text(missing_part))
               + save_again();
    if (count == 0)
        return QStringLiteral("shared string %1 is named, but the workbook names no shared-strings part to hold it; ")
                   .arg(index)
               + save_again();
    return QStringLiteral("shared string %1 is named, but the workbook's table of shared strings holds %2; the file is "
                          "damaged")
        .arg(index)
        .arg(count);
}

const QString& shared_strings_part_missing_here() { return missing_shared_strings_part; }

void set_shared_strings_cut_here(std::vector<std::int64_t> indexes) { cut_shared_strings = std::move(indexes); }

void note_cut_shared_string(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view index_text)
{
    if (cut_shared_strings.empty()) return;
    std::int64_t index = -1;
    const auto [end, error] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
    if (error != std::errc() || end != index_text.data() + index_text.size()) return;
    if (!std::binary_search(cut_shared_strings.begin(), cut_shared_strings.end(), index)) return;
    note_cut_cell_text(doubts, row, column);
}

void note_cut_cell_text(CellDoubts& doubts, std::int64_t row, std::int64_t column)
{
    if (!doubts.wants(row, column)) {
        doubts.count_unnamed();
        return;
    }
    doubts.add_value_doubt(row, column,
                           QStringLiteral("the text is longer than %1 characters, the most a cell holds; only its first "
                                          "%2 are read")
                               .arg(grouped_digits(MAX_CELL_TEXT_CHARACTERS), grouped_digits(MAX_CELL_TEXT_CHARACTERS)));
}

std::size_t cell_text_bytes_fitting(std::string_view data, std::int64_t& taken)
{
    // Characters are counted as the shared strings' are: each byte that starts one.
    std::size_t bytes = 0;
    for (; bytes < data.size(); ++bytes) {
        if ((static_cast<unsigned char>(data[bytes]) & 0xC0) == 0x80) continue;
        if (taken == MAX_CELL_TEXT_CHARACTERS) break;
        ++taken;
    }
    return bytes;
}

bool cut_to_cell_text(std::string& text)
{
    // A text of no more bytes than a cell holds characters fits without counting.
    if (static_cast<std::int64_t>(text.size()) <= MAX_CELL_TEXT_CHARACTERS) return false;
    std::int64_t taken = 0;
    const std::size_t bytes = cell_text_bytes_fitting(text, taken);
    if (bytes == text.size()) return false;
    text.resize(bytes);
    return true;
}

WorkbookPackageMap read_workbook_package_map(ZipPackage& archive)
{
    WorkbookPackageMap map;
    map.workbook_part = workbook_part_of(archive);
    map.workbook = parse_xml_part(archive.read(map.workbook_part), map.workbook_part);
    refuse_foreign_root(map.workbook->ns, map.workbook_part, false);
    // The package's main relationship may name another part of the workbook (its
    // shared strings, a worksheet): what it names is then no workbook to read.
    if (map.workbook->name != u"workbook")
        throw InvalidValueError(QStringLiteral("The package names the part ") + quoted_text(map.workbook_part)
                                + QStringLiteral(" as its workbook, but that part holds ")
                                + quoted_text(map.workbook->name)
                                + QStringLiteral(" rather than a workbook; the file is no complete workbook, so ")
                                + save_again());

    const QString rels_part = relationships_part_of(map.workbook_part);
    const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(rels_part), rels_part);
    if (!rels->is(PACKAGE_REL_NS_UTF8, u"Relationships"))
        throw InvalidValueError(QStringLiteral("The relationships part ") + quoted_text(rels_part)
                                + QStringLiteral(" is not written in the namespace of package relationships, so it "
                                                 "names none of the workbook's parts; ")
                                + save_again());

    QHash<QString, Relationship> by_id;
    QSet<QString> other_parts{map.workbook_part, rels_part};
    for (const XmlElement* rel : rels->children_named(PACKAGE_REL_NS_UTF8, u"Relationship")) {
        Relationship relationship;
        relationship.type = rel->attribute_or(u"Type", QString());
        if (const QString* target = rel->attribute(u"Target")) relationship.target = *target;
        relationship.external = rel->attribute_or(u"TargetMode", QString()) == u"External";
        const QString part = relationship.target && !relationship.external
                                 ? _relationship_target(map.workbook_part, *relationship.target)
                                 : QString();
        const bool shared = relationship.type.endsWith(QStringLiteral("/sharedStrings"));
        const bool styles = relationship.type.endsWith(QStringLiteral("/styles"));
        if ((shared || styles) && !part.isEmpty()) {
            other_parts.insert(part);
            // The first of each in document order, in every reader.
            QString& first = shared ? map.shared_strings_part : map.styles_part;
            if (first.isEmpty()) first = part;
        }
        // A relationship without an id can be named by no sheet entry.
        const QString* id = rel->attribute(u"Id");
        if (id == nullptr || id->isEmpty()) continue;
        Relationship& stored = by_id[*id];
        const int uses = stored.uses;
        if (uses == 0) stored = relationship;
        stored.uses = uses + 1;
    }
    missing_shared_strings_part =
        !map.shared_strings_part.isEmpty() && !archive.has_member(map.shared_strings_part) ? map.shared_strings_part
                                                                                            : QString();

    // A package of thousands of such entries names the first few and counts the rest.
    constexpr qsizetype NAMED_LEFT_OUT = 20;
    std::int64_t unnamed_left_out = 0;
    // The first sheet left out and why, for the refusal of a workbook left without any.
    QString first_left_out;
    std::int64_t left_out_count = 0;
    const auto left_out = [&](const QString& label, const QString& why) {
        if (left_out_count++ == 0) first_left_out = QStringLiteral("sheet ") + quoted_text(label) + u' ' + why;
        if (map.warnings.size() == NAMED_LEFT_OUT) {
            ++unnamed_left_out;
            return;
        }
        map.warnings.append(QStringLiteral("sheet ") + quoted_text(label) + u' ' + why
                            + QStringLiteral("; it is left out, and the other sheets are read"));
    };
    QHash<QString, QString> sheet_of_part;
    std::int64_t entry_index = 0;
    for (const XmlElement* sheet : map.workbook->nested(MAIN_NS_UTF8, u"sheets", u"sheet")) {
        WorkbookSheetEntry entry;
        entry.entry_index = entry_index++;
        if (const QString* name = sheet->attribute(u"name")) entry.name = *name;
        if (const QString* state = sheet->attribute(u"state")) entry.state = *state;
        const QString* id = sheet->attribute(u"id", detail::REL_NS);
        entry.id = id != nullptr ? *id : QString();
        if (entry.id.isEmpty()) {
            left_out(entry.label(), QStringLiteral("names no relationship, so no part holds its cells"));
            continue;
        }
        auto it = by_id.constFind(entry.id);
        if (it == by_id.constEnd()) {
            left_out(entry.label(), QStringLiteral("names the relationship ") + quoted_text(entry.id)
                                        + QStringLiteral(", which the workbook's relationships do not hold"));
            continue;
        }
        if (it->uses > 1)
            throw InvalidValueError(QStringLiteral("Sheet ") + quoted_text(entry.label())
                                    + QStringLiteral(" names the relationship ") + quoted_text(entry.id)
                                    + QStringLiteral(", which the relationships part ") + quoted_text(rels_part)
                                    + QStringLiteral(" gives to %1 parts, so which part holds the sheet cannot be told; ")
                                          .arg(it->uses)
                                    + save_again());
        // A chart sheet holds no cells: no table to read, and nothing lost.
        if (it->type.endsWith(QStringLiteral("/chartsheet"))) continue;
        entry.part = it->target && !it->external ? _relationship_target(map.workbook_part, *it->target) : QString();
        if (it->external || !it->target || it->target->isEmpty() || entry.part.isEmpty()) {
            left_out(entry.label(), QStringLiteral("has a relationship (") + quoted_text(entry.id)
                                        + QStringLiteral(") that names no part of the package"));
            continue;
        }
        refuse_sheet_outside_package(entry.label(), entry.part);
        if (other_parts.contains(entry.part)) refuse_sheet_naming_workbook_records(entry.label(), entry.part);
        refuse_missing_sheet_part(archive, entry.label(), entry.part);
        // A part named by several entries is read once, as the first of them.
        if (auto first = sheet_of_part.constFind(entry.part); first != sheet_of_part.constEnd()) {
            left_out(entry.label(), QStringLiteral("names the part ") + quoted_text(entry.part)
                                        + QStringLiteral(", which sheet ") + quoted_text(*first)
                                        + QStringLiteral(" names before it"));
            continue;
        }
        // A shared-strings or styles part that no relationship of its kind names is known
        // by what it holds: read as a worksheet it would give an empty sheet.
        if (holds_workbook_records(archive, entry.part)) refuse_sheet_naming_workbook_records(entry.label(), entry.part);
        sheet_of_part.insert(entry.part, entry.label());
        map.sheets.push_back(std::move(entry));
    }
    // Every sheet that could hold cells is left out: the workbook would read as empty,
    // so it is refused, naming why (the first sheet's reason and how many more).
    if (map.sheets.empty() && left_out_count > 0) {
        if (left_out_count == 1)
            throw InvalidValueError(QStringLiteral("No sheet of the workbook can be read: ") + first_left_out
                                    + QStringLiteral("; the file is damaged, so ") + save_again());
        throw InvalidValueError(QStringLiteral("No sheet of the workbook can be read: ") + first_left_out
                                + QStringLiteral(" (and %1 more sheet(s) likewise); the file is damaged, so ")
                                      .arg(grouped_digits(left_out_count - 1))
                                + save_again());
    }
    if (unnamed_left_out > 0)
        map.warnings.append(QStringLiteral("%1 more sheets are left out the same ways; the first %2 are named above")
                                .arg(grouped_digits(unnamed_left_out))
                                .arg(NAMED_LEFT_OUT));
    return map;
}

const QString& shared_string_at(const std::vector<QString>& strings, std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(strings.size()))
        throw InvalidValueError(missing_shared_string_message(index, static_cast<std::int64_t>(strings.size()),
                                                              shared_strings_part_missing_here()));
    return strings[static_cast<std::size_t>(index)];
}

}  // namespace varonite
