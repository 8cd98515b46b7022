#include "projects/project_values.h"

#include "core/errors.h"
#include "core/text_utils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

namespace {

ValueProblem problem_of(std::string_view phrase)
{
    if (phrase == " must be a JSON object.") return ValueProblem::NotMapping;
    if (phrase == " must be a JSON array.") return ValueProblem::NotList;
    if (phrase == " must be true or false.") return ValueProblem::NotBool;
    if (phrase == " must be numeric or null.") return ValueProblem::NotNumber;
    if (phrase == " must be finite or null.") return ValueProblem::NotFinite;
    if (phrase == " must be numeric.") return ValueProblem::Missing;
    if (phrase == " must be an integer.") return ValueProblem::NotInteger;
    return ValueProblem::NotText;
}

}  // namespace

ProjectValueError::ProjectValueError(const QString& path_, const char* phrase, ValueProblem problem_)
    : ProjectFileError(path_ + QLatin1String(phrase)), path(path_), problem(problem_)
{
}

ProjectValueError::ProjectValueError(const QString& path_, const QString& found_)
    : ProjectFileError(path_ + QStringLiteral(" is missing, and the record holds ") + found_ +
                       QStringLiteral(" in its place.")),
      path(path_), problem(ValueProblem::DamagedKey), found(found_)
{
}

void fail_value(QStringView label, const char* phrase)
{
    throw ProjectValueError(label.toString(), phrase, problem_of(phrase));
}

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `key` with one byte changed, added or left out, or with letters of
// another case.
bool one_byte_from(std::string_view text, std::string_view key)
{
    if (text == key) return false;
    if (text.size() == key.size()) {
        std::size_t changed = 0;
        bool only_case = true;
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (text[i] == key[i]) continue;
            ++changed;
            if (lower_ascii(text[i]) != lower_ascii(key[i])) only_case = false;
        }
        return changed == 1 || only_case;
    }
    const std::string_view longer = text.size() > key.size() ? text : key;
    const std::string_view shorter = text.size() > key.size() ? key : text;
    if (longer.size() != shorter.size() + 1) return false;
    std::size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i]) ++i;
    return longer.substr(i + 1) == shorter.substr(i);
}

}  // namespace

void refuse_damaged_key(const Record& record, std::string_view key, QStringView label)
{
    if (!record.is_object()) return;
    for (const auto& member : record.get_ref<const Record::object_t&>())
        if (one_byte_from(member.first, key))
            throw ProjectValueError(label.toString(), quoted_text(QString::fromStdString(member.first)));
}

void name_keyed_record(ProjectValueError& error, const char* section, const std::string& key)
{
    if (!error.record.isEmpty()) return;
    error.section = QLatin1String(section);
    error.record = quoted_text(QString::fromStdString(key));
}

QString numbered(long long index) { return u'#' + QString::number(index + 1); }

QString record_name_in_words(const Record* record, long long index, const char* fallback_key)
{
    if (record && record->is_object()) {
        for (const char* key : {"name", fallback_key}) {
            if (!key) continue;
            const Record* name = record_find(*record, key);
            if (name && name->is_string()) {
                const QString text = record_string(*name);
                if (!text.trimmed().isEmpty()) return quoted_text(text);
            }
        }
    }
    return numbered(index);
}

namespace {

QString problem_words(ValueProblem problem)
{
    switch (problem) {
    case ValueProblem::NotText: return QStringLiteral("is missing or is not text");
    case ValueProblem::NotMapping: return QStringLiteral("is not a record of named entries");
    case ValueProblem::NotList: return QStringLiteral("is not a list");
    case ValueProblem::NotBool: return QStringLiteral("is not true or false");
    case ValueProblem::NotNumber: return QStringLiteral("is not a number");
    case ValueProblem::NotFinite: return QStringLiteral("is not a finite number");
    case ValueProblem::Missing: return QStringLiteral("is missing");
    case ValueProblem::NotInteger: return QStringLiteral("is not a whole number");
    case ValueProblem::DamagedKey: return QStringLiteral("is missing");
    }
    return QStringLiteral("is not what a project file holds there");
}

// A path read back piece by piece: the readers build it by one convention (fields
// after dots, list positions and quoted keys in brackets, "[]" for any element of a
// list of texts, " key" for a key of a mapping).
struct PathPiece {
    enum Kind { Field, Index, Key, AnyElement } kind;
    QString text;        // the field, or the key in its quoted form
    long long index = 0;
};

std::optional<std::vector<PathPiece>> path_pieces(QStringView path)
{
    std::vector<PathPiece> pieces;
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i < n) {
        const QChar c = path[i];
        if (c == u'.') {
            ++i;
            continue;
        }
        if (c == u'[') {
            if (i + 1 < n && path[i + 1] == u']') {
                pieces.push_back({PathPiece::AnyElement, {}, 0});
                i += 2;
                continue;
            }
            if (i + 1 < n && (path[i + 1] == u'\'' || path[i + 1] == u'"')) {
                const QChar quote = path[i + 1];
                qsizetype j = i + 2;
                while (j < n && path[j] != quote) j += path[j] == u'\\' ? 2 : 1;
                if (j + 1 >= n || path[j + 1] != u']') return std::nullopt;
                pieces.push_back({PathPiece::Key, path.mid(i + 1, j - i).toString(), 0});
                i = j + 2;
                continue;
            }
            const qsizetype close = path.indexOf(u']', i);
            if (close < 0) return std::nullopt;
            bool ok = false;
            const long long index = path.mid(i + 1, close - i - 1).toLongLong(&ok);
            if (!ok) return std::nullopt;
            pieces.push_back({PathPiece::Index, {}, index});
            i = close + 1;
            continue;
        }
        if (path.mid(i) == QLatin1String(" key")) {
            pieces.push_back({PathPiece::AnyElement, {}, 0});
            break;
        }
        qsizetype j = i;
        while (j < n && path[j] != u'.' && path[j] != u'[' && path.mid(j) != QLatin1String(" key")) ++j;
        pieces.push_back({PathPiece::Field, path.mid(i, j - i).toString(), 0});
        i = j;
    }
    return pieces;
}

// The entry named by `pieces` (from `first` on) in words: each field or key quoted,
// joined by " › "; `element` tells whether it ends in any element of a list.
QString entry_words(const std::vector<PathPiece>& pieces, std::size_t first, bool& element)
{
    element = false;
    QStringList parts;
    for (std::size_t k = first; k < pieces.size(); ++k) {
        const PathPiece& piece = pieces[k];
        switch (piece.kind) {
        case PathPiece::Field: parts.append(quoted_text(piece.text)); break;
        case PathPiece::Key: parts.append(piece.text); break;
        case PathPiece::Index: parts.append(numbered(piece.index)); break;
        case PathPiece::AnyElement: element = true; break;
        }
    }
    return parts.join(QStringLiteral(" \u203a "));
}

QString advice()
{
    return QStringLiteral("Correct that entry in the file with a text editor, or open a copy of the project saved "
                          "before.");
}

// A structural entry missing where a damaged key stands in its place.
QString damaged_key_in_words(const ProjectValueError& error)
{
    const auto pieces = path_pieces(error.path);
    if (pieces) {
        const std::vector<PathPiece>& p = *pieces;
        const auto field = [&](std::size_t k, const char* text) {
            return k < p.size() && p[k].kind == PathPiece::Field && p[k].text == QLatin1String(text);
        };
        const auto index = [&](std::size_t k) { return k < p.size() && p[k].kind == PathPiece::Index; };
        if (p.size() == 2 && field(0, "project") && field(1, "datasets"))
            return QStringLiteral("The project has no entry 'datasets', and holds %1 in its place: the file was damaged "
                                  "there, and opening it would leave out every dataset.")
                .arg(error.found);
        if (p.size() >= 4 && field(0, "project") && field(1, "datasets") && index(2)) {
            const QString dataset = error.dataset.isEmpty() ? numbered(p[2].index) : error.dataset;
            if (p.size() == 4 && field(3, "samples"))
                return QStringLiteral("Dataset %1 has no entry 'samples', and holds %2 in its place: the file was damaged "
                                      "there, and opening it would leave out the dataset's samples.")
                    .arg(dataset, error.found);
            if (p.size() == 6 && field(3, "samples") && index(4) && field(5, "chemistry")) {
                const QString sample = error.sample.isEmpty() ? numbered(p[4].index) : error.sample;
                return QStringLiteral("Sample %1 of dataset %2 has no entry 'chemistry', and holds %3 in its place: the "
                                      "file was damaged there, and opening it would leave out the sample's values.")
                    .arg(sample, dataset, error.found);
            }
        }
    }
    return QStringLiteral("The project file has no entry %1, and holds %2 in its place: the file was damaged there.")
        .arg(quoted_text(error.path), error.found);
}

QString in_words(const ProjectValueError& error)
{
    if (error.problem == ValueProblem::DamagedKey) return damaged_key_in_words(error);
    const QString what = problem_words(error.problem);
    const QString path = error.path;
    if (path == QLatin1String("project document"))
        return QStringLiteral("The file holds JSON text, but no project: a project file is a record of named entries.");
    if (path == QLatin1String("project"))
        return QStringLiteral("The file holds no project: its entry 'project' is missing or is not a record of named "
                              "entries.");
    const auto pieces = path_pieces(path);
    if (!pieces || pieces->empty())
        return QStringLiteral("The project file has an entry %1 that %2.").arg(quoted_text(path), what);
    const std::vector<PathPiece>& p = *pieces;
    bool element = false;

    // A keyed record, named by its section and key: its own path, or a field of it.
    if (!error.record.isEmpty()) {
        std::size_t first = 0;
        if (p.size() >= 3 && p[0].kind == PathPiece::Field && p[0].text == QLatin1String("project") &&
            p[1].kind == PathPiece::Field && p[2].kind == PathPiece::Key)
            first = 3;  // "project.views['v']..."
        else if (p.size() >= 1 && p[0].kind == PathPiece::Field && p.size() > 1)
            first = 1;  // "view.view_type": the record kind, then the field
        const QString entry = entry_words(p, first, element);
        if (entry.isEmpty() && !element)
            return QStringLiteral("Entry %1 of the project's section %2 %3.").arg(error.record, quoted_text(error.section), what);
        if (entry.isEmpty())
            return QStringLiteral("Entry %1 of the project's section %2 has an element that %3.")
                .arg(error.record, quoted_text(error.section), what);
        return (element ? QStringLiteral("Entry %1 of the project's section %2 has a list %3 with an element that %4.")
                        : QStringLiteral("Entry %1 of the project's section %2 has an entry %3 that %4."))
            .arg(error.record, quoted_text(error.section), entry, what);
    }

    if (p[0].kind != PathPiece::Field || p[0].text != QLatin1String("project") || p.size() < 2 ||
        p[1].kind != PathPiece::Field) {
        const QString entry = entry_words(p, 0, element);
        return QStringLiteral("The project file has an entry %1 that %2.").arg(entry, what);
    }
    const QString section = p[1].text;

    if (section == QLatin1String("datasets") && p.size() >= 3 && p[2].kind == PathPiece::Index) {
        const QString dataset = error.dataset.isEmpty() ? numbered(p[2].index) : error.dataset;
        if (p.size() == 3) return QStringLiteral("Dataset %1 is not a record of named entries.").arg(dataset);
        if (p.size() >= 5 && p[3].kind == PathPiece::Field && p[3].text == QLatin1String("samples") &&
            p[4].kind == PathPiece::Index) {
            const QString sample = error.sample.isEmpty() ? numbered(p[4].index) : error.sample;
            if (p.size() == 5)
                return QStringLiteral("Sample %1 of dataset %2 is not a record of named entries.").arg(sample, dataset);
            if (p.size() == 7 && p[5].kind == PathPiece::Field && p[5].text == QLatin1String("chemistry") &&
                p[6].kind == PathPiece::Key) {
                if (error.problem == ValueProblem::NotFinite)
                    return QStringLiteral("Sample %1 of dataset %2 holds a value for %3 beyond the range of numbers.")
                        .arg(sample, dataset, p[6].text);
                return QStringLiteral("Sample %1 of dataset %2 holds a value for %3 that is not a number.")
                    .arg(sample, dataset, p[6].text);
            }
            const QString entry = entry_words(p, 5, element);
            return (element ? QStringLiteral("Sample %1 of dataset %2 has a list %3 with an element that %4.")
                            : QStringLiteral("Sample %1 of dataset %2 has an entry %3 that %4."))
                .arg(sample, dataset, entry, what);
        }
        const QString entry = entry_words(p, 3, element);
        return (element ? QStringLiteral("Dataset %1 has a list %2 with an element that %3.")
                        : QStringLiteral("Dataset %1 has an entry %2 that %3."))
            .arg(dataset, entry, what);
    }

    if (p.size() == 2) return QStringLiteral("The project's section %1 %2.").arg(quoted_text(section), what);
    if (p.size() == 3 && p[2].kind == PathPiece::AnyElement)
        return QStringLiteral("The project's section %1 has an element that %2.").arg(quoted_text(section), what);
    if (p[2].kind == PathPiece::Key || p[2].kind == PathPiece::Index) {
        const QString record = p[2].kind == PathPiece::Key ? p[2].text : numbered(p[2].index);
        const QString entry = entry_words(p, 3, element);
        if (entry.isEmpty() && !element)
            return QStringLiteral("Entry %1 of the project's section %2 %3.").arg(record, quoted_text(section), what);
        return (element ? QStringLiteral("Entry %1 of the project's section %2 has a list %3 with an element that %4.")
                        : QStringLiteral("Entry %1 of the project's section %2 has an entry %3 that %4."))
            .arg(record, quoted_text(section), entry, what);
    }
    const QString entry = entry_words(p, 2, element);
    return (element ? QStringLiteral("The project's section %1 has a list %2 with an element that %3.")
                    : QStringLiteral("The project's section %1 has an entry %2 that %3."))
        .arg(quoted_text(section), entry, what);
}

}  // namespace

QString project_value_error_in_words(const ProjectValueError& error)
{
    return in_words(error) + u'\n' + advice();
}

const Record& require_mapping(const Record& value, QStringView label)
{
    if (!value.is_object()) fail_value(label, " must be a JSON object.");
    return value;
}

const Record& require_list(const Record& value, QStringView label)
{
    if (!value.is_array()) fail_value(label, " must be a JSON array.");
    return value;
}

QString require_string(const Record& value, QStringView label)
{
    if (!value.is_string()) fail_value(label, " must be text.");
    return record_string(value);
}

std::optional<QString> optional_string(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    return require_string(value, label);
}

bool require_bool(const Record& value, QStringView label)
{
    if (!value.is_boolean()) fail_value(label, " must be true or false.");
    return value.get<bool>();
}

QString require_entry_string(const Record& value, QStringView map, const std::string& key)
{
    if (!value.is_string()) fail_value(map.toString() + path_key(QString::fromStdString(key)), " must be text.");
    return record_string(value);
}

bool require_entry_bool(const Record& value, QStringView map, const std::string& key)
{
    if (!value.is_boolean()) fail_value(map.toString() + path_key(QString::fromStdString(key)), " must be true or false.");
    return value.get<bool>();
}

std::optional<bool> optional_bool(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    return require_bool(value, label);
}

std::optional<double> optional_float(const Record& value, QStringView label)
{
    if (value.is_null()) return std::nullopt;
    // is_number() excludes booleans in this Record type.
    if (!value.is_number()) fail_value(label, " must be numeric or null.");
    const double number = value.get<double>();
    if (!std::isfinite(number)) fail_value(label, " must be finite or null.");
    return number;
}

double require_float(const Record& value, QStringView label)
{
    const auto number = optional_float(value, label);
    if (!number) fail_value(label, " must be numeric.");
    return *number;
}

const Record& require_int(const Record& value, QStringView label)
{
    if (!value.is_number_integer()) fail_value(label, " must be an integer.");
    return value;
}

QString path_key(QStringView key)
{
    return u'[' + quoted_text(key) + u']';
}

namespace {

thread_local bool t_document_released = false;

}  // namespace

ReleasedDocumentScope::ReleasedDocumentScope(bool released) : _previous(std::exchange(t_document_released, released)) {}

ReleasedDocumentScope::~ReleasedDocumentScope() { t_document_released = _previous; }

Record kept_record(const Record& value)
{
    // The document was given away whole: the record under `value` is no const object.
    if (t_document_released) return std::move(const_cast<Record&>(value));
    return value;
}

void release_read_record(const Record& value)
{
    if (t_document_released) const_cast<Record&>(value) = Record();
}

Record sanitize_json_value(const Record& value)
{
    switch (value.type()) {
    case Record::value_t::number_float:
        return std::isfinite(value.get<double>()) ? value : Record(nullptr);
    case Record::value_t::array: {
        Record result = Record::array();
        result.get_ref<Record::array_t&>().reserve(value.size());
        for (const Record& element : value) result.push_back(sanitize_json_value(element));
        return result;
    }
    case Record::value_t::object: return sanitize_json_object(value);
    case Record::value_t::binary:
    case Record::value_t::discarded: return Record(nullptr);
    default: return value;
    }
}

Record sanitize_json_object(const Record& value)
{
    Record result = Record::object();
    if (!value.is_object()) return result;
    auto& target = result.get_ref<Record::object_t&>();
    target.reserve(value.size());
    // Keys of a Record object are already unique texts, so the entries map one to one.
    for (auto it = value.begin(); it != value.end(); ++it) target.emplace_back(it.key(), sanitize_json_value(it.value()));
    return result;
}

void sanitize_json_in_place(Record& value)
{
    switch (value.type()) {
    case Record::value_t::number_float:
        if (!std::isfinite(value.get<double>())) value = nullptr;
        break;
    case Record::value_t::array:
    case Record::value_t::object:
        for (auto& element : value) sanitize_json_in_place(element);
        break;
    case Record::value_t::binary:
    case Record::value_t::discarded: value = nullptr; break;
    default: break;
    }
}

Record new_object(std::size_t capacity)
{
    Record object = Record::object();
    object.get_ref<Record::object_t&>().reserve(capacity);
    return object;
}

void grow_object(Record::object_t& members)
{
    Record::object_t grown;
    grown.reserve(std::max<std::size_t>(4, members.size() * 2));
    for (auto& member : members) grown.emplace_back(member.first, std::move(member.second));
    members.swap(grown);
}

const Record* first_present(const Record& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const Record* found = record_find(record, key)) return found;
    return nullptr;
}

}  // namespace varonite
