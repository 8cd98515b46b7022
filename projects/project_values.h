#pragma once
// Value checks of the project file reader and the JSON-safe copies of free-form data.
//
// A check returns the value in the kind the model needs or throws ProjectFileError
// whose message is the value's path followed by a fixed phrase (" must be text.").
// The sanitisers copy free-form parts of records so that the writer can always write
// them: non-finite numbers become null.

#include "core/errors.h"
#include "core/record.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <utility>

namespace varonite {

// The nine checks. The Record-returning ones hand back the value itself, not a copy.
const Record& require_mapping(const Record& value, QStringView label);
const Record& require_list(const Record& value, QStringView label);
QString require_string(const Record& value, QStringView label);
std::optional<QString> optional_string(const Record& value, QStringView label);
bool require_bool(const Record& value, QStringView label);
// The same for an entry of a map named `map`: its path, `map` and the entry's key, is
// made only where the value fails, since a map may hold an entry per sample.
QString require_entry_string(const Record& value, QStringView map, const std::string& key);
bool require_entry_bool(const Record& value, QStringView map, const std::string& key);
std::optional<bool> optional_bool(const Record& value, QStringView label);
std::optional<double> optional_float(const Record& value, QStringView label);
double require_float(const Record& value, QStringView label);
// Any JSON integer (true and false refused); an integer beyond 64 bits cannot occur
// in a parsed Record.
const Record& require_int(const Record& value, QStringView label);

// What a failed check found wrong with a value.
enum class ValueProblem { NotText, NotMapping, NotList, NotBool, NotNumber, NotFinite, Missing, NotInteger, DamagedKey };

// The error of a failed check: a ProjectFileError whose message is the value's path
// followed by the check's phrase, and which also carries the path and the problem, so
// that the reader of a whole project can say in words where the value stands. The
// readers of records add the names of the dataset, sample or keyed record read.
class ProjectValueError : public ProjectFileError {
public:
    ProjectValueError(const QString& path, const char* phrase, ValueProblem problem);
    // A record that lacks the entry at `path` and holds `found` (quoted) in its place.
    ProjectValueError(const QString& path, const QString& found);

    QString path;
    ValueProblem problem;
    QString found;    // DamagedKey: the key that stands in the entry's place, quoted
    QString dataset;  // the dataset in words (its name quoted, or "#" and its number)
    QString sample;   // likewise the sample
    QString section;  // a keyed section's key ("views") and the record's key, quoted
    QString record;
};

// Throws ProjectValueError with `label` followed directly by `phrase`.
[[noreturn]] void fail_value(QStringView label, const char* phrase);

// An entry a record must not lose unseen (a project's datasets, a dataset's samples, a
// sample's chemistry) may be absent, and then reads as empty; but where it is absent
// and the record holds a key that is its name damaged by one byte (a letter's case
// changed, one byte changed, added or left out: "sampLes", "chemistrY"), the file is
// damaged there, and reading on would open the project without it in silence. Throws
// ProjectValueError naming `label` and the key found; does nothing otherwise. Only
// called where `key` is absent.
void refuse_damaged_key(const Record& record, std::string_view key, QStringView label);

// The failure in words, one sentence in English (the window translates it), naming
// the dataset, sample or record by name and the entry of the file, and a second line
// that says what to do.
QString project_value_error_in_words(const ProjectValueError& error);

// Fills in the keyed record being read, when no inner reader named one.
void name_keyed_record(ProjectValueError& error, const char* section, const std::string& key);

// `read()`, with a failed check naming the record under `key` of `section`.
template <typename Read>
auto reading_keyed_record(const char* section, const std::string& key, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (ProjectValueError& error) {
        name_keyed_record(error, section, key);
        throw;
    }
}

// "#" and the 1-based position: how a record without a usable name is named.
QString numbered(long long index);
// The text under "name" (else under `fallback_key`) of `record`, quoted, or
// numbered(index) when there is none or it is empty.
QString record_name_in_words(const Record* record, long long index, const char* fallback_key = nullptr);

// A key of a map in a path: ['SiO2'], ["O'Neil"] (with its backslash escapes).
QString path_key(QStringView key);

// While a read that was given its document runs (a scope on the reading thread), the
// records a project keeps as they were written (configurations, filters, recipes,
// diagram states) are taken out of the document, not copied: a View's stored legend
// may hold an entry per sample. Each such record is read once.
class ReleasedDocumentScope {
public:
    explicit ReleasedDocumentScope(bool released);
    ~ReleasedDocumentScope();
    ReleasedDocumentScope(const ReleasedDocumentScope&) = delete;
    ReleasedDocumentScope& operator=(const ReleasedDocumentScope&) = delete;

private:
    bool _previous;
};
// `value` itself, taken from a released document, else a copy of it.
Record kept_record(const Record& value);
// Frees `value`, a record of a released document that has been read: what is read
// after it takes its memory instead of fresh pages (a legend's entry per sample or a
// View's ids are a record of a million texts). Nothing where the document is kept.
void release_read_record(const Record& value);

// JSON-safe copies: finite numbers, texts, booleans, integers and null unchanged,
// non-finite numbers null, arrays and objects copied element by element.
Record sanitize_json_value(const Record& value);
// `value` must be an object; a non-object gives an empty object.
Record sanitize_json_object(const Record& value);
// The same cleaning done in place (the save path owns its document).
void sanitize_json_in_place(Record& value);

// An empty object with room for `capacity` members. Members of a Record object sit in
// a vector whose growth copies (not moves) every member, nested records included, so
// writers size their objects up front.
Record new_object(std::size_t capacity);

// Gives a full object's members room to grow, moving each value and copying only its
// key: a count of members that falls short of what a writer puts in then costs a copy
// of the keys, never of the datasets or styles beneath them.
void grow_object(Record::object_t& members);

// Appends a member to an object (its key is not looked for first).
inline void put(Record& object, const char* key, Record value)
{
    Record::object_t& members = object.get_ref<Record::object_t&>();
    if (members.size() == members.capacity()) grow_object(members);
    members.emplace_back(key, std::move(value));
}

// The value under the first of the keys present (a present null counts), or null.
const Record* first_present(const Record& record, std::initializer_list<const char*> keys);

}  // namespace varonite
