// A project written by the version before values given in meq/L, in ppb or on another
// basis were converted (tests/fixtures/projects/earlier_units, written by that
// version's own writer). Its samples keep each column's source header and figure beside
// the value read from it, so opening the project converts the values whose header gives
// a unit or basis and says so once; values whose unit only the file's name gave are
// counted and named, and left as stored. A project saved now opens without a second
// conversion.

#include "core/json_io.h"
#include "core/project.h"
#include "core/sample.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/qstring_printer.h"
#include "geochem/piper_analysis.h"
#include "projects/project_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace varonite;

namespace {

QString fixture() { return QStringLiteral(VARONITE_FIXTURES_DIR "/projects/earlier_units/earlier_units.varonite"); }

const Sample* sample_named(const Project& project, const char* name)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->name == QLatin1String(name)) return sample.get();
    return nullptr;
}

std::optional<double> value_of(const Project& project, const char* sample, const char* key)
{
    const Sample* found = sample_named(project, sample);
    return found ? found->value(QString::fromLatin1(key)) : std::nullopt;
}

void expect_close(std::optional<double> value, double expected, const char* what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-9 * std::max(1.0, expected)) << what;
}

}  // namespace

TEST(EarlierUnitProjects, ValuesWhoseSourceHeaderGivesTheirUnitAreConvertedOnOpening)
{
    ProjectReadNotes notes;
    const Project project = load_project(fixture(), nullptr, &notes);
    // Waters in meq/L, as their headers say.
    expect_close(value_of(project, "W-1", "Ca"), 40.078, "W-1 Ca");
    expect_close(value_of(project, "W-1", "SO4"), 48.03, "W-1 SO4");
    expect_close(value_of(project, "W-2", "HCO3"), 4.0 * 61.0168, "W-2 HCO3");
    // Alkalinity given as CaCO3 is bicarbonate; a limit below detection with it.
    expect_close(value_of(project, "A-1", "HCO3"), 100.0869 * 2.0 * 61.0168 / 100.0869, "A-1 HCO3");
    const Sample* censored = sample_named(project, "A-2");
    ASSERT_NE(censored, nullptr);
    const auto record = censored->censored_values.find(QStringLiteral("HCO3"));
    ASSERT_NE(record, censored->censored_values.end());
    EXPECT_NEAR(record->second.limit, 5.0 * 2.0 * 61.0168 / 100.0869, 1e-9);
    // The bare sulphate of the same table is the ion as it stands.
    expect_close(value_of(project, "A-1", "SO4"), 48.03, "A-1 SO4");
    // Traces in ppb.
    expect_close(value_of(project, "T-1", "La"), 15.0, "T-1 La");
    expect_close(value_of(project, "T-1", "Ce"), 31.0, "T-1 Ce");
    // Only the file's name gave these values' unit: the project cannot tell whether they
    // were read in it, so they stay, and their samples are counted.
    expect_close(value_of(project, "B-1", "Ca"), 2.0, "B-1 Ca");
    expect_close(value_of(project, "T-1", "Ba"), 420.0, "T-1 Ba");

    // The water of the meq/L file places as its laboratory measured it.
    const Sample* water = sample_named(project, "W-1");
    ASSERT_NE(water, nullptr);
    const PiperAnalysisResult piper = piper_analysis(*water, PiperConfig{});
    ASSERT_TRUE(piper.first.has_value());
    EXPECT_NEAR(piper.first->calcium_percent, 100.0 * 2.0 / 4.1, 1e-6);
    EXPECT_NEAR(piper.first->charge_balance_error_percent, 100.0 * 0.1 / 8.1, 1e-6);

    EXPECT_GT(notes.values_converted_from_source_units, 0);
    EXPECT_EQ(notes.samples_in_units_not_read, 2);
    const QString words = project_read_notes_text(notes).join(u'\n');
    EXPECT_TRUE(words.contains(QStringLiteral("'Ca (meq/L)'"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("'Alkalinity (mg/L as CaCO3)'"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("converted"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("'wells_meqL.csv'"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("'traces_ppb.csv'"))) << words.toStdString();
}

TEST(EarlierUnitProjects, AProjectSavedNowOpensWithoutASecondConversion)
{
    Project project = load_project(fixture());
    QTemporaryDir dir;
    const QString path = save_project(dir.filePath(QStringLiteral("saved.varonite")), project);
    ProjectReadNotes notes;
    const Project reopened = load_project(path, nullptr, &notes);
    expect_close(value_of(reopened, "W-1", "Ca"), 40.078, "W-1 Ca");
    expect_close(value_of(reopened, "A-1", "HCO3"), 100.0869 * 2.0 * 61.0168 / 100.0869, "A-1 HCO3");
    expect_close(value_of(reopened, "T-1", "La"), 15.0, "T-1 La");
    EXPECT_EQ(notes.values_converted_from_source_units, 0);
    EXPECT_EQ(notes.samples_in_units_not_read, 0);
    EXPECT_TRUE(project_read_notes_text(notes).isEmpty());
}

// A figure the project kept is read as the import read the cell it came from: written
// without a leading zero (".1"), with a point and no decimals ("1.") or with its sign
// ("+2", which the quick reading of kept figures passes over and the import's own
// reading of them takes), it is the value the earlier version stored, and converted.
TEST(EarlierUnitProjects, AFigureWrittenAsTheImportReadsItIsConverted)
{
    QFile file(fixture());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Record document = parse_json(file.readAll());
    struct Written {
        const char* header;
        const char* text;
        double stored;  // W-1's value, as the import reads the text
    };
    const Written written[] = {{"K (meq/L)", ".1", 0.1}, {"Na (meq/L)", "1.", 1.0}, {"Ca (meq/L)", "+2", 2.0}};
    for (const Written& w : written) EXPECT_EQ(parse_number_with_censoring(QString::fromUtf8(w.text)).first, w.stored) << w.text;
    for (Record& dataset : document["project"]["datasets"])
        for (Record& sample : dataset["samples"])
            if (sample["name"] == "W-1")
                for (const Written& w : written) {
                    EXPECT_EQ(sample["chemistry"][std::string(w.header).substr(0, std::string(w.header).find(' '))], w.stored);
                    sample["extra_values"][w.header] = w.text;
                }
    ProjectReadNotes notes;
    const Project project = project_from_dict(document, &notes);
    expect_close(value_of(project, "W-1", "K"), 3.90983, "W-1 K from '.1'");
    expect_close(value_of(project, "W-1", "Na"), 22.98976928, "W-1 Na from '1.'");
    expect_close(value_of(project, "W-1", "Ca"), 40.078, "W-1 Ca from '+2'");
    expect_close(value_of(project, "W-2", "Ca"), 80.156, "W-2 Ca beside it");
}

// A sample may keep thousands of text columns beside wide chemistry and many values
// below detection: the open reads only the headers whose figure can still convert a
// value, and must convert exactly what reading every header converts.
TEST(EarlierUnitProjects, WideSamplesConvertWhatNarrowOnesDo)
{
    QFile file(fixture());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Record fixture_document = parse_json(file.readAll());
    static const char* const traces[] = {"Rb", "Sr", "Y",  "Zr", "Nb", "Cs", "Hf", "Ta", "Th", "U",
                                         "Pb", "Sc", "V",  "Cr", "Co", "Ni", "Cu", "Zn", "Ga", "Sm"};
    // Limits in ppb beside every sample's own values, in both files: more than a scan
    // of a sample's limits handles.
    const auto with_limits = [&](Record document, bool filler) {
        for (Record& dataset : document["project"]["datasets"]) {
            for (Record& sample : dataset["samples"]) {
                for (const char* trace : traces) {
                    const std::string header = std::string(trace) + " (ppb)";
                    sample["chemistry"][trace] = 250.0;
                    sample["censored_values"][trace] = {{"raw_text", "<500"},     {"qualifier", "<"},
                                                        {"limit", 500.0},         {"handling", "half_limit"},
                                                        {"effective_value", 250.0}, {"source_column", header}};
                    sample["extra_values"][header] = "<500";
                }
                if (!filler) continue;
                // Filler chemistry past what a scan of the held figures handles, and
                // columns of words, of numbers no variable holds and of a figure the
                // filler holds.
                for (int n = 0; n < 60; ++n) sample["chemistry"]["Filler" + std::to_string(n)] = 1000.5 + n;
                for (int n = 0; n < 900; ++n)
                    sample["extra_values"]["Note " + std::to_string(n)] =
                        n % 3 == 0 ? "text " + std::to_string(n) : n % 3 == 1 ? std::to_string(n) + ".125" : "1000.5";
            }
        }
        return document;
    };
    QTemporaryDir dir;
    const QString narrow_path = dir.filePath(QStringLiteral("narrow.varonite"));
    const QString wide_path = dir.filePath(QStringLiteral("wide.varonite"));
    write_file_atomically(narrow_path, dump_json(with_limits(fixture_document, false)));
    write_file_atomically(wide_path, dump_json(with_limits(fixture_document, true)));

    ProjectReadNotes fixture_notes;
    ProjectReadNotes narrow_notes;
    ProjectReadNotes wide_notes;
    load_project(fixture(), nullptr, &fixture_notes);
    const Project narrow = load_project(narrow_path, nullptr, &narrow_notes);
    const Project wide = load_project(wide_path, nullptr, &wide_notes);
    ASSERT_EQ(narrow.all_samples().size(), wide.all_samples().size());
    for (std::size_t i = 0; i < narrow.all_samples().size(); ++i) {
        const Sample& a = *narrow.all_samples()[i];
        const Sample& b = *wide.all_samples()[i];
        for (const auto& [variable, value] : a.chemistry) {
            ASSERT_TRUE(b.chemistry.contains(variable)) << a.name.toStdString() << " " << variable.toStdString();
            EXPECT_EQ(value, b.chemistry.at(variable)) << a.name.toStdString() << " " << variable.toStdString();
        }
        for (const auto& [variable, censored] : a.censored_values) {
            ASSERT_TRUE(b.censored_values.contains(variable)) << a.name.toStdString();
            EXPECT_EQ(censored, b.censored_values.at(variable)) << a.name.toStdString();
        }
        EXPECT_EQ(b.chemistry.at(QStringLiteral("Filler0")), 1000.5);
    }
    // The rock's limits in ppb are read in ppm, their values with them.
    for (const Project* project : {&narrow, &wide}) {
        const Sample* rock = sample_named(*project, "T-1");
        ASSERT_NE(rock, nullptr);
        EXPECT_NEAR(rock->censored_values.at(QStringLiteral("Rb")).limit, 0.5, 1e-12);
        expect_close(rock->value("Sm"), 0.25, "T-1 Sm");
        expect_close(rock->value("La"), 15.0, "T-1 La");
    }
    EXPECT_GT(narrow_notes.values_converted_from_source_units, fixture_notes.values_converted_from_source_units);
    EXPECT_EQ(wide_notes.values_converted_from_source_units, narrow_notes.values_converted_from_source_units);
    EXPECT_EQ(wide_notes.converted_source_headers, narrow_notes.converted_source_headers);
    EXPECT_EQ(wide_notes.samples_in_units_not_read, narrow_notes.samples_in_units_not_read);
    EXPECT_EQ(wide_notes.unit_names_not_read, narrow_notes.unit_names_not_read);
}
