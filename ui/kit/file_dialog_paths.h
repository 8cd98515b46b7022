#pragma once
// Where file dialogs start: the user's Documents folder, and suggested file paths in it.

#include <QString>

namespace varonite {

// The writable Documents folder, or the home folder's "Documents" when the platform
// reports none. Neither created nor checked.
QString documents_directory();
// The last component of `file_name` inside the Documents folder, native separators.
QString document_file_path(const QString& file_name);

// Where a file dialog asked to start at `path` (a folder to open in, or a suggested
// file path when `is_file`) really starts: a folder that does not exist is replaced by
// its nearest existing ancestor, so the dialog does not type the missing folder's name
// into its file-name box; a suggested file keeps its name.
QString existing_dialog_start(const QString& path, bool is_file);

}  // namespace varonite
