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

#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A variable the earlier version read as no value stays so; where its figure now comes
// from a column after one whose text gives none ("see notes" under "La (ppb)", then
// "Lanthanum (ppb)"), that none may have been the earlier column's: the sample is named
// to be imported again, in the words too. Read from its only column, it stays none and
// is named nowhere.
TEST(EarlierReadingProjects, ANoneAnEarlierColumnMayHaveGivenIsKeptAndItsSampleNamed)
{
    struct Case {
        const char* dataset;
        const char* sample;
        std::vector<std::pair<const char*, const char*>> texts;  // each column's header and kept text
        bool named;
    };
    const Case cases[] = {
        {"none_before", "P-2", {{"La (ppb)", "see notes"}, {"Lanthanum (ppb)", "3100"}}, true},
        {"one_column", "P-3", {{"La (ppb)", "3100"}}, false},
    };
    Record document = document_of(fixture("previous_version.varonite"));
    Record& datasets = document["project"]["datasets"];
    const Record model = datasets[0];
    int n = 0;
    for (const Case& c : cases) {
        Record dataset = model;
        dataset["id"] = c.dataset;
        dataset["name"] = c.dataset;
        dataset["source_file_name"] = std::string(c.dataset) + ".csv";
        dataset.erase("import_recipe");
        Record columns = Record::array({"Sample"});
        Record texts = Record::object();
        for (const auto& [header, text] : c.texts) {
            columns.push_back(header);
            texts[header] = text;
        }
        dataset["imported_columns"] = columns;
        Record sample = model["samples"][0];
        sample["sample_id"] = "sample-none-" + std::to_string(++n);
        sample["name"] = c.sample;
        sample["dataset_id"] = c.dataset;
        sample["chemistry"] = Record{{"SiO2", 50.1}, {"La", nullptr}};
        sample["extra_values"] = texts;
        dataset["samples"] = Record::array({sample});
        datasets.push_back(dataset);
    }
    ProjectReadNotes notes;
    const Project project = project_from_dict(document, &notes);
    const QString words = project_read_notes_text(notes).join(u'\n');
    SCOPED_TRACE(words.toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        EXPECT_FALSE(value_of(project, c.dataset, c.sample, "La").has_value());
        EXPECT_EQ(notes.samples_to_import_again_names.contains(QString::fromUtf8(c.sample)), c.named);
        EXPECT_EQ(words.contains(QStringLiteral("'%1'").arg(QString::fromUtf8(c.sample))), c.named);
    }
    EXPECT_TRUE(words.contains(QStringLiteral("'Lanthanum (ppb)'"))) << "the column in doubt named";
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

namespace {

// Every sentence of the notes reads back from its Spanish.
void expect_spanish(const QStringList& sentences)
{
    for (const QString& sentence : sentences) {
        SCOPED_TRACE(sentence.toStdString());
        const QString spanish = translate_text(sentence, u"es");
        EXPECT_NE(spanish, sentence);
        EXPECT_FALSE(spanish.contains(QStringLiteral("earlier version"))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), sentence);
    }
}

QStringList names_in(const Project& project, const char* dataset)
{
    QStringList names;
    for (const SamplePtr& sample : project.all_samples())
        if (sample->dataset_id == QLatin1String(dataset)) names.append(sample->name);
    return names;
}

// `fixture_name` copied into `dir` beside the given source files (name, text); the copy's path.
QString beside_sources(const QTemporaryDir& dir, const char* fixture_name,
                       const std::vector<std::pair<QString, QByteArray>>& sources)
{
    const QString path = dir.filePath(QString::fromLatin1(fixture_name));
    EXPECT_TRUE(QFile::copy(fixture(fixture_name), path));
    for (const auto& [name, text] : sources) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    return path;
}

// The project saved into `dir` and opened again, with its notes.
Project saved_and_reopened(Project& project, const QTemporaryDir& dir, ProjectReadNotes& notes)
{
    const QString path = save_project(dir.filePath(QStringLiteral("saved again.varonite")), project);
    return load_project(path, nullptr, &notes);
}

}  // namespace

// A project saved by the version whose openings read a dataset's source file again
// (opened_as_saved.varonite): five waters, W3 without values (its file wrote "not
// analysed"). Whatever the disk beside it holds now (the source as imported, the source
// with W3's line deleted since, a source grown to other waters, none at all), the project
// opens with its five samples and says nothing; saved again, it opens so again.
TEST(ProjectsOpenAsSaved, ASampleWithoutValuesIsNeverRemoved)
{
    const QStringList five{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3"), QStringLiteral("W4"),
                           QStringLiteral("W5")};
    QFile imported(fixture("waters.csv"));
    ASSERT_TRUE(imported.open(QIODevice::ReadOnly));
    const QByteArray source = imported.readAll();
    QByteArray without_w3 = source;
    without_w3.replace("W3,,,,,,not analysed\n", "");
    ASSERT_NE(without_w3, source);
    const std::pair<const char*, QByteArray> disks[] = {
        {"the source as imported", source},
        {"the source without W3", without_w3},
        {"another source", "Sample,Ca,Mg,Na,Cl,SO4\nX1,1,2,3,4,5\nX2,2,3,4,5,6\nX3,3,4,5,6,7\nX4,4,5,6,7,8\n"},
        {"no source", {}},
    };
    for (const auto& [what, text] : disks) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        std::vector<std::pair<QString, QByteArray>> sources;
        if (!text.isEmpty()) sources.emplace_back(QStringLiteral("waters.csv"), text);
        const QString path = beside_sources(dir, "opened_as_saved.varonite", sources);
        ProjectReadNotes notes;
        Project project = load_project(path, nullptr, &notes);
        EXPECT_EQ(names_in(project, "waters"), five);
        const Sample* w3 = sample_of(project, "waters", "W3");
        ASSERT_NE(w3, nullptr);
        EXPECT_EQ(w3->chemistry.size(), 5u);
        EXPECT_FALSE(w3->value(QStringLiteral("Ca")).has_value());
        expect_close(value_of(project, "waters", "W2", "Ca"), 80.0, "W2 Ca");
        EXPECT_TRUE(project_read_notes_text(notes).isEmpty()) << project_read_notes_text(notes).join(u'\n').toStdString();
        ProjectReadNotes again;
        const Project reopened = saved_and_reopened(project, dir, again);
        EXPECT_EQ(names_in(reopened, "waters"), five);
        EXPECT_TRUE(project_read_notes_text(again).isEmpty());
    }
    // The first water, where an earlier version's units row stood, as a row of real
    // zeros and as a sample of the user's name without values: kept, and no word.
    for (const bool zeros : {true, false}) {
        SCOPED_TRACE(zeros ? "W1 of zeros" : "W1 without values");
        Record document = document_of(fixture("opened_as_saved.varonite"));
        for (auto& [variable, value] : sample_record(document, "waters", "W1")["chemistry"].items())
            value = zeros ? Record(0.0) : Record(nullptr);
        ProjectReadNotes notes;
        Project project = project_from_dict(document, &notes);
        EXPECT_EQ(names_in(project, "waters"), five);
        if (zeros) {
            expect_close(value_of(project, "waters", "W1", "Ca"), 0.0, "W1 Ca");
        } else {
            EXPECT_FALSE(sample_of(project, "waters", "W1")->value(QStringLiteral("Ca")).has_value());
        }
        EXPECT_TRUE(project_read_notes_text(notes).isEmpty()) << project_read_notes_text(notes).join(u'\n').toStdString();
        QTemporaryDir dir;
        ProjectReadNotes again;
        const Project reopened = saved_and_reopened(project, dir, again);
        EXPECT_EQ(names_in(reopened, "waters"), five);
        if (zeros) expect_close(value_of(reopened, "waters", "W1", "Mg"), 0.0, "W1 Mg reopened");
        EXPECT_TRUE(project_read_notes_text(again).isEmpty());
    }
}

// A value the user cleared (stored as no value) or changed stays as saved, whatever the
// figure the import kept beside it says: in a project of the version before (its MgO
// read from a column headed "mgo", whose figure the import kept), and in projects of the
// versions before that, whose values an opening reads again from their kept figures.
// The values left as they were read beside them are read as before.
TEST(ProjectsOpenAsSaved, AValueClearedOrEditedIsNeverUndone)
{
    {
        Record document = document_of(fixture("opened_as_saved.varonite"));
        EXPECT_EQ(sample_record(document, "rocks_mgo", "R1")["extra_values"]["mgo"], "6.81");
        sample_record(document, "rocks_mgo", "R1")["chemistry"]["MgO"] = nullptr;
        sample_record(document, "rocks_mgo", "R2")["chemistry"]["MgO"] = 7.0;
        ProjectReadNotes notes;
        Project project = project_from_dict(document, &notes);
        const auto expect_as_saved = [](const Project& opened, const std::string& which) {
            const Sample* cleared = sample_of(opened, "rocks_mgo", "R1");
            ASSERT_NE(cleared, nullptr) << which;
            EXPECT_TRUE(cleared->chemistry.contains(QStringLiteral("MgO"))) << which;
            EXPECT_FALSE(cleared->value(QStringLiteral("MgO")).has_value()) << which;
            expect_close(value_of(opened, "rocks_mgo", "R2", "MgO"), 7.0, which + " R2 edited");
            expect_close(value_of(opened, "rocks_mgo", "R3", "MgO"), 7.35, which + " R3 as read");
        };
        expect_as_saved(project, "opened");
        EXPECT_TRUE(project_read_notes_text(notes).isEmpty()) << project_read_notes_text(notes).join(u'\n').toStdString();
        QTemporaryDir dir;
        ProjectReadNotes again;
        expect_as_saved(saved_and_reopened(project, dir, again), "saved and reopened");
        EXPECT_TRUE(project_read_notes_text(again).isEmpty());
    }
    // The version before that read "Ca (uM)" as calcium in its figures: an opening
    // converts them, but a calcium cleared since stays cleared.
    {
        Record document = document_of(fixture("previous_version.varonite"));
        sample_record(document, "molar_spellings", "W-1")["chemistry"]["Ca"] = nullptr;
        ProjectReadNotes notes;
        Project project = project_from_dict(document, &notes);
        const Sample* cleared = sample_of(project, "molar_spellings", "W-1");
        ASSERT_NE(cleared, nullptr);
        EXPECT_FALSE(cleared->value(QStringLiteral("Ca")).has_value());
        expect_close(value_of(project, "molar_spellings", "W-1", "Mg"), 12.1525, "Mg converted beside it");
        EXPECT_EQ(notes.samples_to_import_again, 0);
        QTemporaryDir dir;
        ProjectReadNotes again;
        const Project reopened = saved_and_reopened(project, dir, again);
        EXPECT_FALSE(sample_of(reopened, "molar_spellings", "W-1")->value(QStringLiteral("Ca")).has_value());
    }
    // Older still: "SO4-S" was a column of its own, read as sulphate on opening from
    // its figure; where that column's value was edited since, neither is read from the
    // figure: the edit stays, and the sample is named to be imported again.
    {
        Record document = document_of(fixture("units_unread.varonite"));
        sample_record(document, "waters_bases", "W-2")["chemistry"]["SO4-S"] = 9.0;
        ProjectReadNotes notes;
        const Project project = project_from_dict(document, &notes);
        expect_close(value_of(project, "waters_bases", "W-2", "SO4-S"), 9.0, "SO4-S as edited");
        EXPECT_FALSE(value_of(project, "waters_bases", "W-2", "SO4").has_value());
        expect_close(value_of(project, "waters_bases", "W-1", "SO4"), 16.0 * 96.06 / 32.06, "W-1 SO4 read");
        EXPECT_TRUE(notes.samples_to_import_again_names.contains(QStringLiteral("W-2")));
        EXPECT_TRUE(notes.headers_to_import_again.contains(QStringLiteral("SO4-S")));
    }
}

// A project saved before a units row was read in every spelling a header's unit is read
// (units_row_basis.csv: sulphate "mg SO4-S/L" under SO4): its units row a nameless first
// sample without values, its sulphate 16 as written. The project does not hold the row's
// texts, so it opens as saved, its source beside it or not, and also once the version
// before saved it again: three samples, SO4 16; and
// it says once which dataset to import again, why, and which sample the row became. Saved
// again, the dataset keeps that word, also once that sample is deleted. A units row that
// version read as one (opened_as_saved.varonite, "mg/L") is no sample and gives no word.
TEST(ProjectsOpenAsSaved, AUnitsRowReadAsASampleIsNamedAndEverythingKeptAsSaved)
{
    const QStringList three{QStringLiteral("units_row_basis_001"), QStringLiteral("W1"), QStringLiteral("W2")};
    const auto expect_as_saved = [&](const Project& project, const std::string& which) {
        EXPECT_EQ(names_in(project, "units_row_basis"), three) << which;
        expect_close(value_of(project, "units_row_basis", "W1", "SO4"), 16.0, which + " W1 SO4");
        expect_close(value_of(project, "units_row_basis", "W2", "NO3"), 1.0, which + " W2 NO3");
        expect_close(value_of(project, "units_row_basis", "W1", "Cl"), 20.0, which + " W1 Cl");
    };
    const QString said = QStringLiteral(
        "This project was saved by an earlier version, which read the row of units of 1 dataset(s) "
        "('units_row_basis') as a sample without values and kept their values as the file wrote them, without the "
        "units that row gives. The project does not hold what that row says, so every value and sample is kept as "
        "saved. To read the values in their units, import the source file again; the samples the earlier version made "
        "of those rows ('units_row_basis_001') hold no analysis and can be deleted.");
    // Its source beside it (the fixture's folder holds units_row_basis.csv), alone, and
    // as the version before saved it once it had opened it alone: unchanged but for the
    // reading it gives, 3.
    QTemporaryDir alone;
    QTemporaryDir resaved;
    const QString reading_three = resaved.filePath(QStringLiteral("units_row_basis.varonite"));
    {
        QFile in(fixture("units_row_basis.varonite"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        ASSERT_EQ(text.count("\"source_columns_reading\": 2,"), 1);
        text.replace("\"source_columns_reading\": 2,", "\"source_columns_reading\": 3,");
        QFile out(reading_three);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    for (const QString& path :
         {fixture("units_row_basis.varonite"), beside_sources(alone, "units_row_basis.varonite", {}), reading_three}) {
        SCOPED_TRACE(path.toStdString());
        ProjectReadNotes notes;
        Project project = load_project(path, nullptr, &notes);
        expect_as_saved(project, "opened");
        EXPECT_EQ(project_read_notes_text(notes), QStringList{said});
        expect_spanish(project_read_notes_text(notes));
        QTemporaryDir dir;
        ProjectReadNotes again;
        Project reopened = saved_and_reopened(project, dir, again);
        expect_as_saved(reopened, "saved and reopened");
        EXPECT_EQ(project_read_notes_text(again), QStringList{said});
        // The user deletes the sample and saves: the values still wait for the import.
        reopened.remove_samples({reopened.datasets[0]->samples.front()});
        ProjectReadNotes deleted;
        const Project after = saved_and_reopened(reopened, dir, deleted);
        EXPECT_EQ(names_in(after, "units_row_basis"), three.mid(1));
        expect_close(value_of(after, "units_row_basis", "W1", "SO4"), 16.0, "after the deletion");
        const QStringList words = project_read_notes_text(deleted);
        EXPECT_EQ(words, QStringList{QStringLiteral(
                             "The values of 1 dataset(s) of this project ('units_row_basis') are kept as an earlier "
                             "version read them, without the units their source file's row of units gives, which the "
                             "project does not hold. To read them in their units, import the source file again.")});
        expect_spanish(words);
    }
    // The sound neighbour: the units row read as such by that version.
    ProjectReadNotes notes;
    Project sound = load_project(fixture("opened_as_saved.varonite"), nullptr, &notes);
    EXPECT_EQ(names_in(sound, "units_row_sound"), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    expect_close(value_of(sound, "units_row_sound", "W2", "SO4"), 24.0, "sound SO4");
    EXPECT_EQ(notes.units_rows_to_import_again, 0);
    QTemporaryDir dir;
    ProjectReadNotes again;
    saved_and_reopened(sound, dir, again);
    EXPECT_TRUE(project_read_notes_text(again).isEmpty());
}

// Only a first sample named as a row without a name, without a figure and without a limit,
// above other samples, is taken for that units row: one whose values are all below
// detection, a dataset's only sample, and one with a figure of its own are samples,
// named nowhere. Every sample is kept either way.
TEST(ProjectsOpenAsSaved, OnlyAFirstSampleWithoutFiguresOrLimitsAboveOthersIsTakenForAUnitsRow)
{
    const auto below_detection = [](Record& sample) {
        Record censored = Record::object();
        for (auto& [variable, value] : sample["chemistry"].items()) {
            value = nullptr;
            censored[variable] = {{"raw_text", "<0.5"},     {"qualifier", "<"},         {"limit", 0.5},
                                  {"handling", "missing"}, {"effective_value", nullptr}, {"source_column", variable}};
        }
        sample["censored_values"] = std::move(censored);
    };
    const auto alone = [](Record& document) {
        for (Record& set : document["project"]["datasets"])
            if (set["id"] == "units_row_basis") {
                Record first = set["samples"][0];
                set["samples"] = Record::array({first});
            }
    };
    struct Case {
        const char* name;
        std::function<void(Record&)> change;
        int rows;  // the units rows found
        qsizetype samples;
    };
    const Case cases[] = {
        {"as saved", [](Record&) {}, 1, 3},
        {"a first sample of values below detection",
         [&](Record& document) { below_detection(sample_record(document, "units_row_basis", "units_row_basis_001")); }, 0,
         3},
        {"the dataset's only sample", alone, 0, 1},
        {"a first sample with a figure",
         [](Record& document) { sample_record(document, "units_row_basis", "units_row_basis_001")["chemistry"]["Ca"] = 0.5; },
         0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record document = document_of(fixture("units_row_basis.varonite"));
        c.change(document);
        ProjectReadNotes notes;
        const Project project = project_from_dict(document, &notes);
        EXPECT_EQ(names_in(project, "units_row_basis").size(), c.samples);
        EXPECT_EQ(notes.units_row_samples, c.rows);
        EXPECT_EQ(notes.units_rows_to_import_again, c.rows);
        EXPECT_EQ(notes.units_row_sample_names.contains(QStringLiteral("units_row_basis_001")), c.rows > 0);
    }
}
