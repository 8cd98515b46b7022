// The CSV road of the quick import: any bytes as a ".csv" file are imported or
// refused with the program's own error, never a crash. A file of a few kilobytes is
// then imported again cut as one of many megabytes is (mapped, checked in parts,
// parsed in pieces side by side), which must give the same datasets or the same refusal.
#include "core/errors.h"
#include "core/sample.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/tables/csv_file_bytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The datasets of one import, each sample's generated id left out, or its refusal.
using Outcome = std::pair<std::optional<std::vector<varonite::Dataset>>, QString>;

Outcome import_once(const QString& path)
{
    try {
        varonite::identifier_fallback_requests(path);
        std::vector<varonite::Dataset> datasets = varonite::import_geochem_datasets(path);
        for (varonite::Dataset& dataset : datasets)
            for (varonite::SamplePtr& sample : dataset.samples) {
                varonite::Sample copy = *sample;
                copy.sample_id.clear();
                sample = std::make_shared<varonite::Sample>(std::move(copy));
            }
        return {std::move(datasets), QString()};
    } catch (const varonite::VaroniteError& error) {
        return {std::nullopt, QString::fromLatin1(error.kind_name()) + QStringLiteral(": ") + error.message()};
    }
}

// A large file's cuts, scaled down to the fuzzer's inputs.
constexpr varonite::detail::LargeFileCuts kSmallCuts{.parted_read_bytes = 2048,
                                                     .smallest_read_part = 512,
                                                     .smallest_piece = 512,
                                                     .most_parts = 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const Outcome whole = import_once(path);
    if (size < static_cast<std::size_t>(kSmallCuts.parted_read_bytes)) return 0;
    varonite::detail::set_large_file_cuts_for_tests(kSmallCuts);
    const Outcome cut = import_once(path);
    varonite::detail::set_large_file_cuts_for_tests(std::nullopt);
    if (whole.second != cut.second || whole.first != cut.first) {
        std::fprintf(stderr, "The file cut as a large one imports otherwise:\n  %s\n  %s\n", qPrintable(whole.second),
                     qPrintable(cut.second));
        if (whole.first && cut.first) {
            std::fprintf(stderr, "  %zu and %zu datasets\n", whole.first->size(), cut.first->size());
            for (std::size_t d = 0; d < std::min(whole.first->size(), cut.first->size()); ++d) {
                const varonite::Dataset& a = (*whole.first)[d];
                const varonite::Dataset& b = (*cut.first)[d];
                std::fprintf(stderr, "  dataset %zu: %zu and %zu samples\n", d, a.samples.size(), b.samples.size());
                for (const QString& warning : a.warnings)
                    if (!b.warnings.contains(warning)) std::fprintf(stderr, "  warned only whole: %s\n", qPrintable(warning));
                for (const QString& warning : b.warnings)
                    if (!a.warnings.contains(warning)) std::fprintf(stderr, "  warned only cut: %s\n", qPrintable(warning));
                for (std::size_t k = 0; k < std::min(a.samples.size(), b.samples.size()); ++k)
                    if (!(*a.samples[k] == *b.samples[k])) {
                        std::fprintf(stderr, "  sample %zu differs: %s and %s\n", k, qPrintable(a.samples[k]->name),
                                     qPrintable(b.samples[k]->name));
                        break;
                    }
                if (!(a.findings == b.findings)) std::fprintf(stderr, "  the findings differ\n");
                if (a.imported_columns != b.imported_columns) std::fprintf(stderr, "  the columns differ\n");
            }
        }
        std::abort();
    }
    return 0;
}
