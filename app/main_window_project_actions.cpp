// Importing data and opening and saving projects.

#include "app/main_window.h"

namespace varonite {

void VaroniteMainWindow::import_data()
{
    // Filled by the workbook import dialog and project actions work.
}

void VaroniteMainWindow::open_project()
{
    // Leaving the current project follows the same road as closing the window.
    if (!_confirm_unsaved_changes()) return;
    // Choosing, reading and installing the project file is filled by the workbook
    // import dialog and project actions work.
}

bool VaroniteMainWindow::save_project()
{
    // Filled by the workbook import dialog and project actions work; until then
    // nothing is written, so nothing counts as saved.
    return false;
}

bool VaroniteMainWindow::save_project_as()
{
    // Filled by the workbook import dialog and project actions work.
    return false;
}

}  // namespace varonite
