#pragma once
// The project file: one UTF-8 JSON document holding the whole open project and the
// stored state of every diagram page, written atomically and read back strictly.

#include "core/errors.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varonite {

class Project;

inline const QString VARONITE_PROJECT_FORMAT = QStringLiteral("varonite_project");
inline constexpr int VARONITE_PROJECT_VERSION = 2;
inline const QString VARONITE_PROJECT_EXTENSION = QStringLiteral(".varonite");

// The memory opening a project file of `file_bytes` takes, at most. Measured peaks of
// a load over its file's size (bench BM_OpenPeakOverFile): 0.8x for samples of numbers
// and 2.6x for samples whose values are short texts of their own (UTF-16 in the model,
// a record each); a file cut short costs no more. Where the file cannot be mapped it is
// read into memory first, which adds its own size while it is parsed: 3.6x at most.
// A file whose need is beyond what the machine has (machine_memory_bytes) is neither
// opened nor written there; no fixed size is refused.
inline unsigned long long project_open_memory_need(unsigned long long file_bytes)
{
    return file_bytes * 3 + file_bytes / 4 * 3;
}

// The document of a project: "format", "version" and "project" with its 17 sections.
// Completes the project's defaults in place first. `diagram_states` none writes the
// project's own stored states.
Record project_to_dict(Project& project, const std::optional<std::vector<Record>>& diagram_states = std::nullopt);

// A new Project from a parsed document; ProjectFileError names the first wrong value.
// Nothing partial is returned.
Project project_from_dict(const Record& document);
// The same, allowed to release parts of `document` as they are read (less memory).
Project project_from_dict(Record&& document);

// `path` with the project extension: another extension is replaced, one that differs
// only in letter case is kept.
QString project_file_path(const QString& path);

// True when a file exists at `path` and is read-only (marked so, or not writable by
// this user): saving never replaces it, since the new file would come back writable.
bool project_file_is_read_only(const QString& path);

// Refuses (ProjectFileError) to replace a read-only file, and stops writing (the
// earlier file kept) once the file would need more memory to open than this machine
// has.
// Builds the document in memory, then writes it through a temporary file that
// replaces the target atomically. Returns the path written (extension forced). On
// failure the target keeps its old content and no temporary file remains.
QString save_project(const QString& path, Project& project,
                     const std::optional<std::vector<Record>>& diagram_states = std::nullopt);

// save_project in two steps, for a window that writes on another thread while it goes
// on painting. The constructor does all that touches the project (its defaults, the
// document, the read-only check) on the calling thread; write() then only reads the
// samples of the datasets, which must stay as they are until it returns, and may run
// on any thread.
class PreparedProjectSave {
public:
    PreparedProjectSave(const QString& path, Project& project,
                        const std::optional<std::vector<Record>>& diagram_states = std::nullopt);
    // The path written.
    QString write() const;

private:
    QString _target;
    Record _document;
    std::vector<std::shared_ptr<const void>> _held;  // the datasets written, kept alive
    std::vector<const void*> _streamed;              // their samples, in the document's order
};

// Reads a project file. An unreadable or malformed file, or one that needs more memory
// to open than this machine has, gives
// ProjectFileError "Could not read project file: ..."; a wrong value gives the
// reader's ProjectFileError.
// With `cancelled`, the read stops soon after it turns true (within a few thousand
// samples) by throwing ProjectLoadCancelled, and nothing of it is kept.
struct ProjectLoadCancelled {};
Project load_project(const QString& path, const std::atomic<bool>* cancelled = nullptr);

// What a read found that the window tells the user once. A file written before FeO and
// a total iron were kept apart read a total (FeOT, FeO*) as FeO, also beside Fe2O3:
// samples whose file shows the column their iron came from are read as that column
// (their numbers unchanged); the others, which hold FeO and Fe2O3 alike, are counted.
//
// A file written before a unit or basis of a column's header was read ("Ca (meq/L)",
// "Alkalinity (mg/L as CaCO3)", "La_ppb") holds such values as its laboratory wrote
// them: where a sample keeps the column's source header and figure beside the value
// read from it, the value is converted as the import converts it now, and the headers
// are named. Samples whose unit only their file's or sheet's name gave are counted and
// the names told; their values are kept.
struct ProjectReadNotes {
    std::int64_t doubtful_iron_samples = 0;
    std::int64_t iron_read_as_source_total = 0;
    std::int64_t values_converted_from_source_units = 0;
    QStringList converted_source_headers;  // the first few, in the order met
    std::int64_t samples_in_units_not_read = 0;
    QStringList unit_names_not_read;       // the source files' or sheets' names
    // Values of columns an earlier version did not read, read from their kept figures.
    std::int64_t values_read_from_source_columns = 0;
    QStringList read_source_headers;
    // Values an earlier version read as a variable their column does not give (a water's
    // hardness as thorium), kept under the column's own name.
    std::int64_t values_kept_under_their_columns = 0;
    QStringList headers_kept_under_their_names;
    // Samples whose values the import now reads otherwise and the project cannot read again.
    std::int64_t samples_to_import_again = 0;
    QStringList samples_to_import_again_names;  // the first few
    QStringList headers_to_import_again;
    // Datasets whose values follow an earlier version's reading of their row of units,
    // which the project does not hold: to be imported again. Among them, the samples that
    // version made of those rows, kept for the user to delete.
    std::int64_t units_rows_to_import_again = 0;
    QStringList units_rows_to_import_again_names;  // the datasets' names, the first few
    std::int64_t units_row_samples = 0;
    QStringList units_row_sample_names;  // the first few
};
Project load_project(const QString& path, const std::atomic<bool>* cancelled, ProjectReadNotes* notes);
Project project_from_dict(const Record& document, ProjectReadNotes* notes);
// The window's sentences for the notes (untranslated), none when there is nothing to tell.
QStringList project_read_notes_text(const ProjectReadNotes& notes);

}  // namespace varonite
