#pragma once
// What every workbook fuzz target ends with: the light readers and the quick import on
// the same file, each of which reads it or refuses it with the program's own error.

#include "core/errors.h"
#include "data_io/entry/geochem_import.h"

#include <QString>

inline void read_through_light_roads(const QString& path)
{
    try {
        varonite::inspect_excel_workbook(path);
        varonite::read_xlsx_tables(path);
    } catch (const varonite::VaroniteError&) {
    }
    try {
        varonite::datasets_from_xlsx(path);
    } catch (const varonite::VaroniteError&) {
    }
}
