#pragma once
// Quick import: tables of analyses (a CSV file, the worksheets of a simple workbook)
// become datasets of samples. The file entry points sit here, over the floors of the
// import, whose headers this one brings in for its callers:
// - the readers (csv_reader.h, light_workbook_reader.h) and the rows they give
//   (import_rows.h);
// - header recognition (header_recognition.h) and number reading (censored_values.h);
// - the dataset builder (dataset_builder.h) and sample naming (sample_naming.h);
// - the identifier proposal (identifier_proposal.h).
// data_io/README.md says which file holds what.

#include "core/sample.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/builder/dataset_builder.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/builder/identifier_proposal.h"
#include "data_io/rows/import_rows.h"
#include "data_io/tables/light_workbook_reader.h"
#include "data_io/rows/sample_naming.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace varonite {

std::vector<Dataset> import_geochem_datasets(const QString& path, const std::optional<ImportOptions>& options = {});
Dataset import_geochem_file(const QString& path, const std::optional<ImportOptions>& options = {});
std::vector<Dataset> datasets_from_xlsx(const QString& path, const std::optional<ImportOptions>& options = {});
std::vector<IdentifierFallbackRequest> identifier_fallback_requests(const QString& path);

namespace detail {
struct CsvReading;
}

// A file the quick import reads once for both of its steps: which column names the
// samples, and then the datasets. A CSV file is read on construction, which raises what
// identifier_fallback_requests raises; a fault past its header (an unclosed quote, too
// many cells) is raised by datasets(), as import_geochem_datasets raises it. Any other
// file is read at each step, as those two functions read it.
class QuickImportSource {
public:
    explicit QuickImportSource(const QString& path);
    ~QuickImportSource();
    QuickImportSource(QuickImportSource&&) noexcept;
    QuickImportSource& operator=(QuickImportSource&&) noexcept;

    const QString& path() const { return _path; }
    std::vector<IdentifierFallbackRequest> identifier_fallback_requests() const;
    // The datasets import_geochem_datasets makes of the file as read. A CSV file's
    // reading is given up on the way, so a source gives its datasets once.
    std::vector<Dataset> datasets(const std::optional<ImportOptions>& options = {});

private:
    QString _path;
    std::unique_ptr<detail::CsvReading> _csv;
};
std::vector<Dataset> parse_selected_excel_sheets(const QString& path, const QStringList& selected_sheet_names,
                                                 const std::optional<ImportOptions>& options = {});

namespace detail {
// The quick import of a workbook through the header-keyed rows of read_xlsx_tables:
// the general road, kept to check the direct one against.
std::vector<Dataset> datasets_from_xlsx_rows(const QString& path, const std::optional<ImportOptions>& options);
}  // namespace detail

}  // namespace varonite
