#pragma once
// The project file: one UTF-8 JSON document holding the whole open project and the
// stored state of every diagram page, written atomically and read back strictly.

#include "core/errors.h"
#include "core/record.h"

#include <QString>

#include <optional>
#include <vector>

namespace varonite {

class Project;

inline const QString VARONITE_PROJECT_FORMAT = QStringLiteral("varonite_project");
inline constexpr int VARONITE_PROJECT_VERSION = 2;
inline const QString VARONITE_PROJECT_EXTENSION = QStringLiteral(".varonite");
// Larger files are refused before they are read: no project of this program comes
// near it, and reading one would take several times its size in memory.
inline constexpr long long MAX_PROJECT_FILE_BYTES = 1LL << 30;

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

// Refuses (ProjectFileError) to replace a read-only file.
// Builds the document in memory, then writes it through a temporary file that
// replaces the target atomically. Returns the path written (extension forced). On
// failure the target keeps its old content and no temporary file remains.
QString save_project(const QString& path, Project& project,
                     const std::optional<std::vector<Record>>& diagram_states = std::nullopt);

// Reads a project file. An unreadable, oversized or malformed file gives
// ProjectFileError "Could not read project file: ..."; a wrong value gives the
// reader's ProjectFileError.
Project load_project(const QString& path);

}  // namespace varonite
