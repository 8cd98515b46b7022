// Projects written by earlier versions' own writers (tests/fixtures/projects/
// earlier_readings, make_projects.sh): one from before a column's unit or basis was read
// again on opening, which kept "Ca (mval/l)", "SO4-S" and a second spelling of a total of
// iron ("FeO*", as "FeOT (2)") as columns of their own, and one from the version before
// a water's hardness, molar symbols, "me/l" and totals of iron "as FeO" were read, which
// holds a hardness "T.H" as thorium and "Ca (uM)" as milligrams. Opening either reads
// each value as the import reads its source column now, from the figures the project
// kept, and says so once; a value edited since is kept, and its sample named to be
// imported again. Saved again, the project opens as it was saved.

#include "core/interface_text.h"
#include "core/json_io.h"
#include "core/project.h"
#include "core/sample.h"
#include "data_io/qstring_printer.h"
#include "geochem/total_iron.h"
#include "projects/project_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>

using namespace varonite;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(VARONITE_FIXTURES_DIR "/projects/earlier_readings/") + QString::fromLatin1(name);
}

const Sample* sample_of(const Project& project, const char* dataset, const char* name)
{
    for (const SamplePtr& sample : project.all_samples())
        if (sample->dataset_id == QLatin1String(dataset) && sample->name == QLatin1String(name)) return sample.get();
    return nullptr;
}

std::optional<double> value_of(const Project& project, const char* dataset, const char* name, const char* key)
{
    const Sample* sample = sample_of(project, dataset, name);
    return sample ? sample->value(QString::fromUtf8(key)) : std::nullopt;
}

QString text_of(const Project& project, const char* dataset, const char* name, const char* key)
{
    const Sample* sample = sample_of(project, dataset, name);
    if (!sample) return {};
    const auto it = sample->extra_values.find(QString::fromUtf8(key));
    return it == sample->extra_values.end() ? QString() : it->second;
}

void expect_close(std::optional<double> value, double expected, const std::string& what)
{
    ASSERT_TRUE(value.has_value()) << what;
    EXPECT_NEAR(*value, expected, 1e-12 * std::max(1.0, std::abs(expected))) << what;
}

// The stored document of a project file, as its writer wrote it.
Record document_of(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return parse_json(file.readAll());
}

Record& sample_record(Record& document, const char* dataset, const char* name)
{
    for (Record& set : document["project"]["datasets"])
        if (set["id"] == dataset)
            for (Record& sample : set["samples"])
                if (sample["name"] == name) return sample;
    throw std::runtime_error("no such sample");
}

// The values every earlier project reopens with, as the import reads its files now.
void expect_read_as_the_import_reads_now(const Project& project, const std::string& which)
{
    const double sulphur = 96.06 / 32.06;
    // A water in mval/l with its sulphate and nitrate given as S and N.
    expect_close(value_of(project, "waters_bases", "W-1", "Ca"), 40.078, which + " W-1 Ca");
    expect_close(value_of(project, "waters_bases", "W-1", "Mg"), 12.1525, which + " W-1 Mg");
    expect_close(value_of(project, "waters_bases", "W-1", "SO4"), 16.0 * sulphur, which + " W-1 SO4");
    expect_close(value_of(project, "waters_bases", "W-1", "NO3"), 2.0 * (14.007 + 3 * 15.999) / 14.007,
                 which + " W-1 NO3");
    expect_close(value_of(project, "waters_bases", "W-1", "HCO3"), 100.0 * 2.0 * 61.0168 / 100.0869,
                 which + " W-1 HCO3");
    // Below detection, the limit with the value.
    const Sample* low = sample_of(project, "waters_bases", "W-3");
    ASSERT_NE(low, nullptr) << which;
    const auto so4 = low->censored_values.find(QStringLiteral("SO4"));
    ASSERT_NE(so4, low->censored_values.end()) << which;
    EXPECT_NEAR(so4->second.limit, 0.5 * sulphur, 1e-12) << which;
    expect_close(value_of(project, "waters_bases", "W-3", "SO4"), 0.25 * sulphur, which + " W-3 SO4");
    const auto ca = low->censored_values.find(QStringLiteral("Ca"));
    ASSERT_NE(ca, low->censored_values.end()) << which;
    EXPECT_NEAR(ca->second.limit, 0.1 * 20.039, 1e-12) << which;

    // FeOT beside FeO*: each sample takes the first that holds a value, and every sample
    // has its total iron.
    for (const auto& [name, iron] : {std::pair{"R-1", 10.2}, std::pair{"R-2", 9.8}, std::pair{"R-3", 9.1}}) {
        const Sample* rock = sample_of(project, "iron_two_spellings", name);
        ASSERT_NE(rock, nullptr) << which << name;
        const std::optional<double> total = total_iron_as_feo(*rock);
        ASSERT_TRUE(total.has_value()) << which << " " << name;
        EXPECT_DOUBLE_EQ(*total, iron) << which << " " << name;
    }

    // A water's hardness is no thorium: kept as the laboratory wrote it.
    for (const char* name : {"W-1", "W-2"}) {
        const Sample* well = sample_of(project, "hardness", name);
        ASSERT_NE(well, nullptr) << which;
        EXPECT_FALSE(well->chemistry.contains(QStringLiteral("Th"))) << which << " " << name;
        EXPECT_FALSE(well->chemistry.contains(QStringLiteral("Th (2)"))) << which << " " << name;
    }
    EXPECT_EQ(text_of(project, "hardness", "W-1", "T.H"), QStringLiteral("150")) << which;
    EXPECT_EQ(text_of(project, "hardness", "W-1", "TH"), QStringLiteral("151")) << which;
    expect_close(value_of(project, "hardness", "W-2", "Ca"), 80.0, which + " hardness Ca");

    // Molar symbols and me/l, by the ions' molar masses; a water's strontium in moles by
    // its atomic weight.
    expect_close(value_of(project, "molar_spellings", "W-1", "Ca"), 50.0975, which + " molar Ca");
    expect_close(value_of(project, "molar_spellings", "W-1", "Mg"), 12.1525, which + " molar Mg");
    expect_close(value_of(project, "molar_spellings", "W-1", "SO4"), 48.03, which + " molar SO4");
    expect_close(value_of(project, "molar_spellings", "W-1", "Na"), 22.98976928, which + " molar Na");
    expect_close(value_of(project, "molar_spellings", "W-1", "Cl"), 35.45, which + " molar Cl");
    expect_close(value_of(project, "molar_spellings", "W-1", "Sr"), 50.0 * 87.62 / 1000.0, which + " molar Sr");

    // Totals of iron written as the oxide they are given as; a rock's thorium stays.
    expect_close(value_of(project, "total_fe_as_feo", "S1", "FeO"), 10.0, which + " Total Fe as FeO");
    expect_close(value_of(project, "total_fe_as_feo", "S1", "Th"), 4.2, which + " rock Th");
    expect_close(value_of(project, "total_fe2o3_beside_feo", "S1", "Fe2O3T"), 11.11, which + " Fe2O3T");
    expect_close(value_of(project, "total_fe2o3_beside_feo", "S1", "FeO"), 6.0, which + " FeO beside it");
    const Sample* rock = sample_of(project, "total_fe2o3_beside_feo", "S1");
    ASSERT_NE(rock, nullptr) << which;
    EXPECT_NEAR(*total_iron_as_feo(*rock), 11.11 * 2.0 * 71.844 / 159.687, 1e-3) << which;
}

}  // namespace

TEST(EarlierReadingProjects, TheFilesHoldWhatTheirVersionsRead)
{
    // Before opening, as the two versions stored them.
    Record unread = document_of(fixture("units_unread.varonite"));
    EXPECT_EQ(unread["project"].find("source_units_read"), unread["project"].end());
    EXPECT_EQ(sample_record(unread, "waters_bases", "W-1")["chemistry"]["SO4-S"], 16.0);
    EXPECT_EQ(sample_record(unread, "waters_bases", "W-1")["chemistry"]["Ca (mval/l)"], 2.0);
    EXPECT_TRUE(sample_record(unread, "iron_two_spellings", "R-2")["chemistry"]["FeO"].is_null());
    EXPECT_EQ(sample_record(unread, "iron_two_spellings", "R-2")["chemistry"]["FeOT (2)"], 9.8);
    EXPECT_EQ(sample_record(unread, "hardness", "W-1")["chemistry"]["Th"], 150.0);
    Record previous = document_of(fixture("previous_version.varonite"));
    EXPECT_EQ(previous["project"]["source_units_read"], true);
    EXPECT_EQ(sample_record(previous, "hardness", "W-1")["chemistry"]["Th"], 150.0);
    EXPECT_EQ(sample_record(previous, "molar_spellings", "W-1")["chemistry"]["Ca"], 1250.0);
    EXPECT_EQ(sample_record(previous, "molar_spellings", "W-1")["chemistry"]["Sr"], 50.0);
    EXPECT_EQ(sample_record(previous, "molar_spellings", "W-1")["chemistry"]["Na (me/l)"], 1.0);
}

TEST(EarlierReadingProjects, OpeningReadsEachValueAsTheImportReadsItsColumnNowAndSaysSoOnce)
{
    for (const char* file : {"units_unread.varonite", "previous_version.varonite"}) {
        ProjectReadNotes notes;
        const Project project = load_project(fixture(file), nullptr, &notes);
        expect_read_as_the_import_reads_now(project, file);
        const QString words = project_read_notes_text(notes).join(u'\n');
        SCOPED_TRACE(words.toStdString());
        EXPECT_GT(notes.values_read_from_source_columns, 0) << file;
        EXPECT_GT(notes.values_kept_under_their_columns, 0) << file;
        EXPECT_EQ(notes.samples_to_import_again, 0) << file;
        EXPECT_TRUE(words.contains(QStringLiteral("which did not read"))) << file;
        EXPECT_TRUE(words.contains(QStringLiteral("'T.H'"))) << file;
        // Strontium in moles, which neither read as the import reads it now.
        EXPECT_TRUE(words.contains(QStringLiteral("'Sr (uM)'"))) << file;
        EXPECT_TRUE(words.contains(QStringLiteral("'Na (me/l)'")) || words.contains(QStringLiteral("'Ca (uM)'"))) << file;
        EXPECT_FALSE(words.contains(QStringLiteral("import their source file again"))) << file;
    }
}

TEST(EarlierReadingProjects, AValueEditedSinceIsKeptAndItsSampleNamedToBeImportedAgain)
{
    Record document = document_of(fixture("previous_version.varonite"));
    Record& molar = sample_record(document, "molar_spellings", "W-1");
    molar["chemistry"]["Ca"] = 1300.0;  // neither the figure 1250 nor its 50.0975 mg/L
    Record& well = sample_record(document, "hardness", "W-2");
    well["chemistry"]["Th"] = 310.0;  // no longer the hardness figure 300
    ProjectReadNotes notes;
    const Project project = project_from_dict(document, &notes);
    expect_close(value_of(project, "molar_spellings", "W-1", "Ca"), 1300.0, "edited Ca");
    expect_close(value_of(project, "hardness", "W-2", "Th"), 310.0, "edited Th");
    // The rest is read as the import reads it.
    expect_close(value_of(project, "molar_spellings", "W-1", "Mg"), 12.1525, "Mg beside it");
    EXPECT_FALSE(value_of(project, "hardness", "W-1", "Th").has_value());
    EXPECT_EQ(notes.samples_to_import_again, 2);
    const QString words = project_read_notes_text(notes).join(u'\n');
    EXPECT_TRUE(words.contains(QStringLiteral("2 sample(s)"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("'Ca (uM)'"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("'W-1'")) && words.contains(QStringLiteral("'W-2'"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("import their source file again"))) << words.toStdString();
}

// A column the import now reads in its variable's own unit ("La (ICP-MS)"), whose figure
// the project kept where the earlier version read no value: where the dataset's review
// recipe names a unit for it (from the sheet's line of units), the figure may be given in
// that unit ("3100" ppb is 3.1 ppm), so it is not read as it stands, and its sample is
// named to be imported again; where nothing beside the header names one, the figure is
// read as it stands.
TEST(EarlierReadingProjects, AFigureKeptUnderAUnitBesideItsHeaderIsNeverReadAsItStands)
{
    struct Case {
        const char* dataset;
        const char* sample;
        const char* figure;
        Record recipe;  // the dataset's import recipe
        std::optional<double> la;
    };
    const Case cases[] = {
        {"review_ppb", "P-1", "3100",
         Record{{"sheet_name", "Traces"},
                {"fields", Record::array({Record{{"source_position", 1}, {"source_header", "Sample"}, {"target_name", "Sample"}},
                                          Record{{"source_position", 2},
                                                 {"source_header", "La (ICP-MS)"},
                                                 {"target_name", "La (ICP-MS)"},
                                                 {"unit", "ppb"}}})}},
         std::nullopt},
        {"as_it_stands", "R-1", "3.1", Record::object(), 3.1},
    };
    Record document = document_of(fixture("previous_version.varonite"));
    Record& datasets = document["project"]["datasets"];
    const Record model = datasets[0];
    int n = 0;
    for (const Case& c : cases) {
        Record dataset = model;
        dataset["id"] = c.dataset;
        dataset["name"] = c.dataset;
        dataset["source_file_name"] = std::string(c.dataset) + ".xlsx";
        dataset["imported_columns"] = Record::array({"Sample", "La (ICP-MS)"});
        if (!c.recipe.empty()) dataset["import_recipe"] = c.recipe;
        Record sample = model["samples"][0];
        sample["sample_id"] = "sample-ppb-" + std::to_string(++n);
        sample["name"] = c.sample;
        sample["dataset_id"] = c.dataset;
        sample["chemistry"] = Record{{"SiO2", 50.1}};
        sample["extra_values"] = Record{{"La (ICP-MS)", c.figure}};
        dataset["samples"] = Record::array({sample});
        datasets.push_back(dataset);
    }
    ProjectReadNotes notes;
    const Project project = project_from_dict(document, &notes);
    const QString words = project_read_notes_text(notes).join(u'\n');
    SCOPED_TRACE(words.toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        EXPECT_EQ(value_of(project, c.dataset, c.sample, "La"), c.la);
        EXPECT_EQ(text_of(project, c.dataset, c.sample, "La (ICP-MS)"), QString::fromUtf8(c.figure));
        EXPECT_EQ(notes.samples_to_import_again_names.contains(QString::fromUtf8(c.sample)), !c.la.has_value());
    }
    EXPECT_EQ(notes.samples_to_import_again, 1);
    EXPECT_TRUE(words.contains(QStringLiteral("import their source file again")));
}

TEST(EarlierReadingProjects, AProjectSavedNowOpensAsItWasSaved)
{
    for (const char* file : {"units_unread.varonite", "previous_version.varonite"}) {
        Project project = load_project(fixture(file));
        QTemporaryDir dir;
        const QString path = save_project(dir.filePath(QStringLiteral("saved.varonite")), project);
        ProjectReadNotes notes;
        const Project reopened = load_project(path, nullptr, &notes);
        expect_read_as_the_import_reads_now(reopened, std::string(file) + " saved again");
        EXPECT_TRUE(project_read_notes_text(notes).isEmpty()) << project_read_notes_text(notes).join(u'\n').toStdString();
    }
}

TEST(EarlierReadingProjects, TheNotesReadInSpanish)
{
    Record document = document_of(fixture("previous_version.varonite"));
    sample_record(document, "molar_spellings", "W-1")["chemistry"]["Ca"] = 1300.0;
    ProjectReadNotes unread_notes, previous_notes;
    load_project(fixture("units_unread.varonite"), nullptr, &unread_notes);
    project_from_dict(document, &previous_notes);
    QStringList sentences = project_read_notes_text(unread_notes) + project_read_notes_text(previous_notes);
    ASSERT_GE(sentences.size(), 4);
    for (const QString& sentence : sentences) {
        SCOPED_TRACE(sentence.toStdString());
        const QString spanish = translate_text(sentence, u"es");
        EXPECT_NE(spanish, sentence);
        EXPECT_FALSE(spanish.contains(QStringLiteral("earlier version"))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), sentence);
    }
}

// A project saved before a units row was read in every spelling a header's unit is read
// (units_row_basis.csv: sulphate "mg SO4-S/L" under SO4): its units row a nameless
// sample, its sulphate 16 as written. Opening it reads the source beside it again as the
// import reads it now, converts the figures and leaves the row out, and says so once,
// in either language; saved again, it opens as saved. Without its source nothing changes.
TEST(EarlierReadingProjects, AUnitsRowReadAsASampleIsLeftOutAndItsUnitsApplied)
{
    Record document = document_of(fixture("units_row_basis.varonite"));
    EXPECT_EQ(sample_record(document, "units_row_basis", "W1")["chemistry"]["SO4"], 16.0);
    ProjectReadNotes notes;
    Project project = load_project(fixture("units_row_basis.varonite"), nullptr, &notes);
    QStringList names;
    for (const SamplePtr& sample : project.all_samples()) names.append(sample->name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    expect_close(value_of(project, "units_row_basis", "W1", "SO4"), 47.94011228945727, "W1 SO4 as S");
    expect_close(value_of(project, "units_row_basis", "W2", "SO4"), 23.970056144728634, "W2 SO4 as S");
    // The whole row was no units row then: its nitrate as N is converted too; chloride
    // in mg/L stands.
    expect_close(value_of(project, "units_row_basis", "W1", "NO3"), 8.853287641893338, "W1 NO3 as N");
    expect_close(value_of(project, "units_row_basis", "W1", "Cl"), 20.0, "W1 Cl");
    EXPECT_EQ(notes.units_rows_left_out, 1);
    const QStringList sentences = project_read_notes_text(notes);
    const QString words = sentences.join(u'\n');
    EXPECT_TRUE(words.contains(QStringLiteral("read the row of units of 1 dataset(s) ('units_row_basis')")))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("kept 4 value(s) in the unit or basis their source column gives ('SO4', 'NO3')")))
        << words.toStdString();
    for (const QString& sentence : sentences) {
        const QString spanish = translate_text(sentence, u"es");
        EXPECT_NE(spanish, sentence);
        EXPECT_EQ(translate_text(spanish, u"en"), sentence);
    }
    QTemporaryDir dir;
    const QString path = save_project(dir.filePath(QStringLiteral("saved.varonite")), project);
    ProjectReadNotes again;
    const Project reopened = load_project(path, nullptr, &again);
    expect_close(value_of(reopened, "units_row_basis", "W1", "SO4"), 47.94011228945727, "saved again");
    EXPECT_TRUE(project_read_notes_text(again).isEmpty()) << project_read_notes_text(again).join(u'\n').toStdString();
    // The project alone, its source gone: kept as stored.
    QTemporaryDir alone;
    const QString moved = alone.filePath(QStringLiteral("moved.varonite"));
    ASSERT_TRUE(QFile::copy(fixture("units_row_basis.varonite"), moved));
    ProjectReadNotes none;
    const Project kept = load_project(moved, nullptr, &none);
    expect_close(value_of(kept, "units_row_basis", "W1", "SO4"), 16.0, "without its source");
    EXPECT_EQ(none.units_rows_left_out, 0);
}
