#pragma once
// The raw rows of the interface text table, one table for each area of the window;
// only interface_text.cpp and its tests read them.

#include <array>
#include <span>

namespace varonite {

struct InterfaceTextPair {
    const char8_t* english;
    const char8_t* spanish;
};

// The window's own texts: menus, pages, dialogs, panels and their options.
std::span<const InterfaceTextPair> window_text_rows();
// The texts put together from data: omission summaries, warnings, reports, prompts.
std::span<const InterfaceTextPair> message_text_rows();
// Readers and project files, the workbook review, progress and export reports.
std::span<const InterfaceTextPair> file_text_rows();

// Every table in the order the lookup reads them, as one table of rows: where a text
// stands in several rows, the last row wins.
inline std::array<std::span<const InterfaceTextPair>, 3> interface_text_tables()
{
    return {window_text_rows(), message_text_rows(), file_text_rows()};
}

}  // namespace varonite
