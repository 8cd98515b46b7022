// Prints the report the window gives of a file's import, as the user reads it, so that
// two builds can be held side by side: the lines of each file, counted, in a language.
//
//   varonite_report_lines [--lang es|en] [--lines] FILE...
//
// Each file gives one line "N<TAB>file" (the report's lines), and with --lines the lines
// themselves under it, each after a tab. The import is the window's: a CSV file through
// its quick import, a workbook through the quick import, each with the answers the
// window proposes to its identifier questions taken.

#include "data_io/builder/row_warnings.h"
#include "data_io/entry/geochem_import.h"

#include "core/import_findings.h"
#include "core/sample.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

namespace {

using namespace varonite;

ImportOptions proposed_answers(const std::vector<IdentifierFallbackRequest>& requests)
{
    ImportOptions options;
    for (const IdentifierFallbackRequest& request : requests) {
        if (request.generated_names_first || request.candidate_columns.isEmpty())
            options.generate_automatic_names_by_sheet.insert(request.sheet_name);
        else
            options.sample_identifier_column_override_by_sheet[request.sheet_name] = request.candidate_columns.front();
    }
    return options;
}

std::vector<Dataset> window_datasets(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm") {
        std::optional<ImportOptions> answers;
        try {
            answers = proposed_answers(identifier_fallback_requests(path));
        } catch (const std::exception&) {
        }
        return datasets_from_xlsx(path, answers);
    }
    QuickImportSource source(path);
    return source.datasets(proposed_answers(source.identifier_fallback_requests()));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString language = QStringLiteral("en");
    bool show_lines = false;
    QStringList paths;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--lang" && i + 1 < arguments.size()) language = arguments[++i];
        else if (arguments[i] == u"--lines") show_lines = true;
        else paths.append(arguments[i]);
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: varonite_report_lines [--lang es|en] [--lines] FILE...\n");
        return 2;
    }
    for (const QString& path : paths) {
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        QStringList lines;
        try {
            std::vector<ImportFinding> findings;
            for (const Dataset& dataset : window_datasets(path)) {
                std::vector<ImportFinding> own = findings_of(dataset);
                findings.insert(findings.end(), own.begin(), own.end());
            }
            lines = report_lines(findings, language);
        } catch (const std::exception&) {
            std::printf("E\t%s\n", name.constData());
            continue;
        }
        std::printf("%lld\t%s\n", static_cast<long long>(lines.size()), name.constData());
        if (show_lines)
            for (const QString& text : lines) std::printf("\t%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}
