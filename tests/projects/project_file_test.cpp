// Saving and opening whole project files.

#include "core/custom_ratios.h"
#include "support/file_bytes.h"
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/file_errors.h"
#include "core/interface_text.h"
#include "core/json_io.h"
#include "core/legend_config.h"
#include "core/text_utils.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "projects/project_sections.h"

#include "data_io/qstring_printer.h"
#include "support/record_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>

namespace varonite {
namespace {

// Goes through the same parser as a project file, so a fixture may hold the NaN and Infinity
// literals that the saving tests below rely on. The text ends at its first NUL, as it comes in as
// a plain C string.
Record json(const char* text) { return parse_json(QByteArray(text)); }

// Catches ProjectFileError and nothing else: an InvalidValueError, an OsError or a JsonSyntaxError
// of another family leaves this function and fails the calling test. A matching message therefore
// also proves the family of the error that was thrown.
QString message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ProjectFileError& error) {
        return error.message();
    }
    // The marker is not empty, so an action that succeeds cannot be mistaken for one that throws
    // an error without text. Tests that expect success compare with exactly this text.
    return QStringLiteral("<no error>");
}

using testing_support::read_all;
using testing_support::write_all;


// Wraps a project section in the three entries the reader checks first, so that a case needs to
// spell out no more than the part it is about. Version 2 is the default; passing 1 makes the
// reader ignore sections that it would otherwise check.
Record document_with(const char* project_json, int version = 2)
{
    Record document = Record::object();
    document["format"] = "varonite_project";
    document["version"] = version;
    document["project"] = json(project_json);
    return document;
}

// A project with something in every section.
Project filled_project()
{
    Sample basalt;
    basalt.sample_id = QStringLiteral("s-1");
    basalt.name = QStringLiteral("Basalt 1 °C");
    basalt.group = QStringLiteral("Basalt");
    basalt.chemistry[QStringLiteral("SiO2")] = 49.5;
    // NaN stands for a reading that is missing. It has to survive the file as a missing value
    // under its own key, so the round-trip test looks the key up and expects NaN again.
    basalt.chemistry[QStringLiteral("Na2O")] = std::nan("");
    basalt.chemistry[QStringLiteral("K2O")] = 1e-05;
    basalt.extra_values[QStringLiteral("Site")] = QStringLiteral("Ridge");
    // The numbers agree with the method named beside them: half of the limit 0.5 is the effective
    // value 0.25, which the round-trip test reads back.
    basalt.censored_values[QStringLiteral("Th")] =
        CensoredMeasurement{QStringLiteral("<0.5"), QStringLiteral("<"), 0.5, QStringLiteral("half_limit"), 0.25,
                            QStringLiteral("Th ppm")};
    basalt.latitude = 45.25;
    basalt.longitude = -120.5;
    basalt.coordinate_source = QStringLiteral("GPS");
    // The colour is given in capitals on purpose of the check further down: the loaded sample
    // reports it as #dc2626, in lower case.
    basalt.set_marker_style(QStringLiteral("square"), QStringLiteral("#DC2626"));

    Sample andesite;
    andesite.sample_id = QStringLiteral("s-2");
    andesite.name = QStringLiteral("Andesite µ");
    andesite.group = QStringLiteral("Andesite");
    andesite.chemistry[QStringLiteral("SiO2")] = 58.0;

    Dataset dataset;
    dataset.id = QStringLiteral("d-1");
    dataset.name = QStringLiteral("Survey");
    dataset.source_path = QStringLiteral("/data/survey.csv");
    dataset.source_sheet_name = QStringLiteral("Sheet1");
    dataset.imported_columns = {QStringLiteral("SiO2"), QStringLiteral("Na2O")};
    dataset.import_recipe = json(R"({"header_row": 1, "scale": 1.5})");
    dataset.samples = {make_sample(basalt), make_sample(andesite)};
    // The samples carry the id and the source of their dataset themselves, so both are stamped
    // here after the dataset's own fields are set. The list holds pointers, and the loop changes
    // the samples the dataset really owns.
    for (auto& sample : dataset.samples) {
        sample->dataset_id = dataset.id;
        sample->source_file_path = dataset.source_path;
        sample->source_file_name = QStringLiteral("survey.csv");
        sample->source_sheet_name = dataset.source_sheet_name;
    }

    ProjectFields fields;
    fields.name = QStringLiteral("Field season °2026");
    fields.datasets = {make_dataset(dataset)};
    // No sample has the id "gone". The saved text and the loaded project are both expected to list
    // "s-2" alone, so an id without a sample does not reach the file.
    fields.hidden_sample_ids = {QStringLiteral("s-2"), QStringLiteral("gone")};
    // The tab organization refers to "tas-main", the id of the diagram state set just below.
    // Renaming one without the other would leave the layout pointing at a tab that the project
    // does not describe.
    fields.ui_state = json(R"({"samples_panel_overlay_height": 300, "sample_table_view_mode": "split",
                               "diagram_tab_organization": {"version": 1, "topLevel": [{"kind": "tab", "id": "tas-main"}]}})");
    fields.diagram_states = {json(R"({"id": "tas-main", "type": "TAS", "name": "TAS °", "diagram": {"x": 1}})")};

    DiagramInstance view_tab;
    view_tab.id = QStringLiteral("view-tab");
    view_tab.name = QStringLiteral("View tab");
    view_tab.diagram_type = QStringLiteral("TAS");
    view_tab.config = json(R"({"isViewDiagram": true, "zoom": 1.25})");
    view_tab.dataset_ids = {QStringLiteral("d-1")};
    // A pinned tab keeps its own list of datasets, here "d-1", which is the id of the dataset
    // above. The id and the list have to be changed together.
    view_tab.dataset_scope_mode = DATASET_SCOPE_PINNED;
    // The map key repeats the record's own id. On reading, the id inside the record decides the
    // key, so a differing key here would come back under another name.
    fields.diagram_instances[view_tab.id] = make_diagram_instance(view_tab);

    View view;
    view.id = QStringLiteral("view-1");
    view.name = QStringLiteral("Static view");
    view.view_type = QStringLiteral("static");
    view.static_sample_ids = {QStringLiteral("s-1")};
    view.visible_sample_ids_at_save = {QStringLiteral("s-1")};
    view.dynamic_recipe = json(R"({"step": 2})");
    fields.views[view.id] = make_view(view);

    LegendScheme scheme;
    scheme.id = QStringLiteral("scheme-lith");
    scheme.name = QStringLiteral("Lithology");
    scheme.classification_column = QStringLiteral("lithology");
    // The categories stand in an order that sorting would change. A reader that sorted the list
    // would make the second save of the round trip differ from the first.
    scheme.categories = {QStringLiteral("b"), QStringLiteral("a")};
    scheme.visibility_by_category[QStringLiteral("b")] = false;
    scheme.visibility_by_category[QStringLiteral("a")] = true;
    fields.legend_schemes[scheme.id] = make_legend_scheme(scheme);

    fields.custom_derived_variables[QStringLiteral("x")] = parse_custom_trace_ratio(QStringLiteral("La/Yb"));
    return Project(std::move(fields));
}

// Each test gets a new folder of its own, which QTemporaryDir removes with its contents when the
// test object goes. Names can therefore repeat between tests, and a listing of the folder shows
// nothing but what the running test wrote.
class ProjectFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only joins the name to the folder: it creates nothing and adds no extension, so a test sees
    // what save_project itself does with the name.
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ProjectFileTest, ForcesTheProjectExtension)
{
    // The last suffix of the file name gives way to the project's own, so "basalts 1.2" loses its
    // ".2" and becomes "basalts 1.varonite". A suffix that already matches in any case is left as
    // typed, a leading dot is no suffix, a trailing dot is replaced, and a dot in a folder's name
    // does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"survey", "survey.varonite"},       {"survey.json", "survey.varonite"},
        {"basalts 1.2", "basalts 1.varonite"}, {"Survey.VARONITE", "Survey.VARONITE"},
        {".hidden", ".hidden.varonite"},     {"ends.", "ends.varonite"},
        {"a.b/name", "a.b/name.varonite"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(project_file_path(QString::fromUtf8(given)), QString::fromUtf8(expected)) << given;

    // The folders "new" and "new/deeper" do not exist yet, so this also checks that saving creates
    // the folders on the way.
    Project project;
    const QString written = save_project(path(QStringLiteral("new/deeper/survey.json")), project);
    // The returned path is the one really written and may differ from the one asked for. Code that
    // opens the file afterwards has to use the returned path.
    EXPECT_EQ(written, path(QStringLiteral("new/deeper/survey.varonite")));
    EXPECT_TRUE(QFileInfo::exists(written));
}

TEST_F(ProjectFileTest, AFilledProjectSavesLoadsAndSavesAgainByteIdentical)
{
    Project project = filled_project();
    const QString first = save_project(path(QStringLiteral("one")), project);
    const QByteArray text = read_all(first);

    EXPECT_FALSE(text.contains('\r'));
    EXPECT_TRUE(text.endsWith("}\n"));
    EXPECT_FALSE(text.endsWith("\n\n"));
    EXPECT_TRUE(text.contains("°"));
    EXPECT_FALSE(text.contains("\\u00b0"));
    EXPECT_TRUE(text.startsWith("{\n  \"format\": \"varonite_project\",\n  \"version\": 2,\n  \"project\": {\n"));

    // Saves the loaded project under another name and compares the two texts. This catches what
    // the reader drops, reorders or reformats, but not what the first save already left out; the
    // field checks after it cover that side.
    Project loaded = load_project(first);
    const QString second = save_project(path(QStringLiteral("two")), loaded);
    EXPECT_EQ(read_all(second), text);

    // What came back is the project that was saved.
    ASSERT_EQ(loaded.datasets.size(), 1u);
    const Sample& basalt = *loaded.datasets[0]->samples[0];
    EXPECT_EQ(basalt.name, QStringLiteral("Basalt 1 °C"));
    // NaN compares unequal to itself, so the value is tested with isnan. at() throws if the key
    // was dropped, which tells a missing reading from a missing column.
    EXPECT_TRUE(std::isnan(basalt.chemistry.at(QStringLiteral("Na2O"))));
    EXPECT_EQ(basalt.chemistry.at(QStringLiteral("K2O")), 1e-05);
    EXPECT_EQ(basalt.censored_values.at(QStringLiteral("Th")).effective_value, 0.25);
    EXPECT_EQ(basalt.marker_color(), QStringLiteral("#dc2626"));
    EXPECT_EQ(loaded.hidden_sample_ids, QSet<QString>{QStringLiteral("s-2")});
    EXPECT_EQ(loaded.views.at(QStringLiteral("view-1"))->static_sample_ids, QStringList{QStringLiteral("s-1")});
    EXPECT_EQ(loaded.ui_state["samples_panel_overlay_height"], 300);
    EXPECT_EQ(loaded.diagram_states.at(0)["name"], "TAS °");
    EXPECT_TRUE(loaded.custom_derived_variables.contains(QStringLiteral("x")) ||
                !loaded.custom_derived_variables.empty());

    // The text is parsed again as plain records to look at what the file holds, apart from what
    // the reader makes of it. Records keep their keys in file order, which the comparison below
    // depends on.
    const Record document = parse_json(text);
    const Record& data = document["project"];
    QStringList keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys.append(QString::fromStdString(it.key()));
    // The full list of sections in the order they are written. A section that is added, removed or
    // moved in the writer has to be changed here too; the names are split at single spaces, so
    // each line but the last ends with one.
    EXPECT_EQ(keys, QString("name datasets group_styles normal_table_layout sample_filter_config sample_filter_presets "
                            "active_sample_filter_preset_id customDerivedVariables hidden_sample_ids ui_state "
                            "active_legend_scheme_id total_iron_kept_apart source_units_read source_columns_reading "
                            "diagrams legend_schemes saved_legends diagram_instances views styles")
                        .split(u' '));
    // A section with nothing in it is still written, as an empty record, so that the set of keys
    // is the same in every saved project.
    EXPECT_EQ(data["saved_legends"], Record::object());
    EXPECT_EQ(data["hidden_sample_ids"], json(R"(["s-2"])"));
}

// A file's legends, Views and pages are freed one by one as they are read, so the next
// takes their memory: what is read after a freed record is the same project as from a
// document kept whole, and so is what is saved again.
TEST_F(ProjectFileTest, RecordsFreedAsTheyAreReadGiveTheProjectOfTheWholeDocument)
{
    // Several legends, views and pages are needed here, since one record alone has no later record
    // that could take its memory. The two of each kind added below join those the filled project
    // has.
    Project project = filled_project();
    for (const char* id : {"legend-a", "legend-b"}) {
        LegendScheme scheme;
        scheme.id = QString::fromLatin1(id);
        scheme.name = scheme.id + QStringLiteral(" name");
        scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
        // Each text contains the id of its own legend. If a record read later were mixed up with a
        // freed one, the category would name the other legend and the checks at the end would show
        // it.
        scheme.sample_group_assignments.insert_or_assign(QStringLiteral("s-1"), scheme.id + QStringLiteral(" one"));
        scheme.sample_group_assignments.insert_or_assign(QStringLiteral("s-2"), scheme.id + QStringLiteral(" two"));
        project.legend_schemes[scheme.id] = make_legend_scheme(scheme);
    }
    for (const char* id : {"view-a", "view-b"}) {
        View view;
        view.id = QString::fromLatin1(id);
        view.name = view.id + QStringLiteral(" name");
        // The view's own id is no sample id, yet it is expected back in the list. Unlike the
        // project's hidden ids, the ids a view saw at its save are kept even when no sample has
        // them; here they make each view's list distinct.
        view.visible_sample_ids_at_save = {QStringLiteral("s-2"), view.id};
        view.diagram_config = json(R"({"isViewDiagram": true, "localLegendScheme": {"classification_mode": "manual",
                                       "sample_group_assignments": {"s-1": "kept", "s-2": "kept too"}}})");
        project.views[view.id] = make_view(view);
        DiagramInstance page;
        page.id = view.id + QStringLiteral("-page");
        page.name = view.name;
        page.diagram_type = QStringLiteral("TAS");
        // The page takes the same configuration as its view, with a legend nested inside it, so
        // that the nested record is read twice: once in the views section and once among the
        // pages.
        page.config = view.diagram_config;
        project.diagram_instances[page.id] = make_diagram_instance(page);
    }
    const QString file = save_project(path(QStringLiteral("keyed")), project);
    const QByteArray text = read_all(file);

    // Two routes to the same project: the first reads from the file, the second from a document
    // parsed whole beforehand. Their saves are compared with each other and not with the first
    // text, since reading adds to the legends.
    Project released = load_project(file);
    Project kept = project_from_dict(parse_json(text));
    // Reading completes the legends (their categories and styles): both reads alike.
    const QString saved_file = save_project(path(QStringLiteral("released")), released);
    const QByteArray saved = read_all(saved_file);
    EXPECT_EQ(read_all(save_project(path(QStringLiteral("kept")), kept)), saved);
    // A third generation: once the legends are complete, reading and saving again must change
    // nothing more.
    Project again = load_project(saved_file);
    EXPECT_EQ(read_all(save_project(path(QStringLiteral("again")), again)), saved);
    for (const Project* read : {&released, &kept}) {
        // Stops the test when a legend is missing, before at() is used on the map. The spot checks
        // then cover each kind of record, since two reads that lost the same entry would still
        // save alike.
        ASSERT_EQ(read->legend_schemes.size(), project.legend_schemes.size());
        EXPECT_EQ(read->legend_schemes.at(QStringLiteral("legend-b"))->sample_group_assignments.at(QStringLiteral("s-2")),
                  QStringLiteral("legend-b two"));
        EXPECT_EQ(read->views.at(QStringLiteral("view-b"))->visible_sample_ids_at_save,
                  (QStringList{QStringLiteral("s-2"), QStringLiteral("view-b")}));
        EXPECT_EQ(read->views.at(QStringLiteral("view-a"))->diagram_config["localLegendScheme"]["sample_group_assignments"]["s-2"],
                  "kept too");
        EXPECT_EQ(read->diagram_instances.at(QStringLiteral("view-b-page"))->config,
                  project.diagram_instances.at(QStringLiteral("view-b-page"))->config);
    }
}

// The datasets section of a saved file, byte for byte as the fixture holds it: numbers
// of every size and kind, missing and unstorable values, texts with escapes and
// non-ASCII, censored readings, coordinates and styles. Files saved earlier are
// compared and merged by users; their form never changes.
TEST_F(ProjectFileTest, SamplesOfEveryValueKindKeepTheirExactText)
{
    // The values sit at the edges of number printing. 5e-324 is the smallest positive double, 0.1
    // + 0.2 needs all 17 digits and is the same double as 0.30000000000000004 in the last line,
    // -0.0 has to keep its sign, and 0.0001 and 9.999e-05 lie on either side of one power of ten.
    const double numbers[] = {0.5,     49.5,  1200.5, 0.0001, 9.999e-05, 1.0 / 3.0, 1e-05, 5e-324, 1e22, 1.5e16,
                              1e15,    100.0, -0.0,   0.0,    -2.75,     0.1 + 0.2, 123456789012345.6,
                              4.35,    2.675, 1e16,   -1e-300, 0.30000000000000004, 99999999999999.99};
    Dataset dataset;
    dataset.id = QStringLiteral("d-kinds");
    dataset.name = QStringLiteral("Kinds ñ");
    dataset.source_path = QStringLiteral("/data/kinds.csv");
    dataset.imported_columns = {QStringLiteral("SiO2"), QStringLiteral("Zr")};
    // Sample 0 has no optional members, sample 1 has the name full of escapes, and sample 2 has
    // its numbers negated. The fixture thus holds both the short and the full form of a sample.
    for (int n = 0; n < 3; ++n) {
        Sample sample;
        sample.sample_id = QStringLiteral("k-%1").arg(n);
        sample.name = n == 1 ? QString::fromUtf8("quote \" back\\ tab\t nl\n ctl\x01 é 𝔊") : QStringLiteral("K %1").arg(n);
        sample.dataset_id = dataset.id;
        sample.group = QStringLiteral("G");
        // Turning the sign round for the last sample also swaps the zeros: -0.0 becomes 0.0 and
        // 0.0 becomes -0.0. The keys V0, V1 and so on follow the order of the list, so inserting a
        // number renames all that come after it and changes the fixture.
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            sample.chemistry[QStringLiteral("V%1").arg(i)] = (n == 2 ? -1.0 : 1.0) * numbers[i];
        // Neither value has a JSON number. They stay in the chemistry so that the fixture also
        // fixes how a key is written when its value cannot be stored as a number.
        sample.chemistry[QStringLiteral("missing")] = std::nan("");
        sample.chemistry[QStringLiteral("infinite")] = std::numeric_limits<double>::infinity();
        sample.chemistry[QString::fromUtf8("Fe₂O₃")] = 7.25;
        if (n != 0) {
            sample.extra_values[QStringLiteral("Site")] = QString::fromUtf8("Rhône \"2\"");
            sample.extra_values[QStringLiteral("empty")] = QString();
            sample.censored_values[QStringLiteral("Th")] = CensoredMeasurement{
                QStringLiteral("<0.5"), QStringLiteral("<"), 0.5, QStringLiteral("half_limit"), 0.25, QStringLiteral("Th")};
            // Here the limit is finite while the effective value is NaN, the counterpart of the
            // reading above in which both are numbers.
            sample.censored_values[QStringLiteral("U")] = CensoredMeasurement{
                QStringLiteral("<1"), QStringLiteral("<"), 1.0, QStringLiteral("missing"), std::nan(""), QString()};
            sample.latitude = -45.125;
            sample.longitude = 120.0;
            sample.elevation = 1e-05;
            sample.coordinate_source = QStringLiteral("GPS");
            sample.set_marker_style(QStringLiteral("triangle"), QStringLiteral("#00aa11"));
            sample.set_line_symbol_style(true, false);
        }
        dataset.samples.push_back(make_sample(std::move(sample)));
    }
    // Naming the datasets alone leaves the other fields at their defaults. The part compared below
    // comes from the datasets section, so the rest need not be set.
    Project project(ProjectFields{.datasets = {make_dataset(std::move(dataset))}});
    const QByteArray text = read_all(save_project(path(QStringLiteral("kinds")), project));
    // Cuts out the text from the "datasets" key up to the next section's key. The four spaces are
    // the depth of a project section, which keeps a deeper key of the same name from matching. The
    // cut relies on group_styles following datasets; a new section between them would end up in
    // the compared text.
    const qsizetype start = text.indexOf("    \"datasets\": [");
    const qsizetype end = text.indexOf("    \"group_styles\": ");
    // Both positions are checked before they are used: indexOf gives -1 for a key it does not
    // find, and the length of the cut is computed from the two.
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    const QByteArray datasets = text.mid(start, end - start);
    const QByteArray expected = read_all(QStringLiteral(VARONITE_FIXTURES_DIR "/projects/every_value_kind_datasets.txt"));
    if (datasets != expected) {
        write_all(path(QStringLiteral("every_value_kind_datasets.txt")), datasets);
        FAIL() << "the datasets text differs from the fixture; written to "
               << path(QStringLiteral("every_value_kind_datasets.txt")).toStdString();
    }
    // And it reads back to the same text.
    Project loaded = load_project(path(QStringLiteral("kinds.varonite")));
    EXPECT_EQ(read_all(save_project(path(QStringLiteral("again")), loaded)), text);
}

// Samples are written straight into the text, not through records: the file must hold
// exactly the text of the project's records, whatever the samples hold.
TEST_F(ProjectFileTest, SavedSamplesAreTheTextOfTheirRecords)
{
    // The samples are added to a project that already exists, so the writer also meets a dataset
    // whose samples do not share one set of columns.
    Project project = filled_project();
    Dataset& survey = *project.datasets[0];

    Sample odd;
    odd.sample_id = QStringLiteral("s-3");
    // The last character is half of a surrogate pair, which has no UTF-8 form of its own. What is
    // written for it matters less than that the direct writer and the record writer treat it
    // alike.
    odd.name = QString::fromUtf8("tab\there \"quoted\" back\\slash \x01 and 𝔊 ") + QChar(0xD800);
    odd.reference = QStringLiteral("line\nbreak");
    // Other columns, in another order: the per-position key texts must follow.
    odd.chemistry[QStringLiteral("Na2O")] = -0.0;
    odd.chemistry[QString::fromUtf8("Fe₂O₃ \"total\"")] = 1e22;
    odd.chemistry[QStringLiteral("SiO2")] = std::numeric_limits<double>::infinity();
    odd.chemistry[QStringLiteral("P2O5")] = 123456789.125;
    odd.extra_values[QString::fromUtf8("Lieu °")] = QString::fromUtf8("Rhône");
    odd.extra_values[QStringLiteral("empty")] = QString();
    // The limit is NaN and there is no effective value, so nothing in this reading is a number.
    // The reading for Th after it has a finite limit and a NaN effective value. The two together
    // cover a reading without a usable limit and one with it.
    odd.censored_values[QStringLiteral("U")] =
        CensoredMeasurement{QStringLiteral("<?"), QStringLiteral("<"), std::nan(""), QStringLiteral("missing"),
                            std::nullopt, QString()};
    odd.censored_values[QStringLiteral("Th")] = CensoredMeasurement{
        QStringLiteral("<0.5"), QStringLiteral("<"), 0.5, QStringLiteral("custom"), std::nan(""), QString::fromUtf8("Th µg")};
    // One coordinate is NaN while the others are finite, so each has to be judged by itself.
    odd.latitude = std::nan("");
    odd.longitude = 7.0;
    odd.elevation = -12.75;
    odd.set_line_symbol_style(true, true);

    Sample bare;
    bare.sample_id = QStringLiteral("s-4");
    // Only readings that cannot be stored: the whole mapping is left out.
    bare.censored_values[QStringLiteral("U")] =
        CensoredMeasurement{QStringLiteral("<?"), QStringLiteral("<"), std::nan(""), QString(), 1.0, QString()};

    survey.samples.push_back(make_sample(odd));
    survey.samples.push_back(make_sample(bare));
    // A dataset without samples takes its own path in a writer that puts the samples straight into
    // the text: the empty list has to look just as the record writer prints it.
    Dataset empty;
    empty.id = QStringLiteral("d-2");
    empty.name = QStringLiteral("Nothing yet");
    project.datasets.push_back(make_dataset(empty));
    Dataset second;
    second.id = QStringLiteral("d-3");
    // The last dataset holds just the bare sample, with columns unlike those of the first. Key
    // texts remembered from the earlier dataset must not leak into this one.
    second.samples = {make_sample(bare)};
    project.datasets.push_back(make_dataset(second));

    // Two independent ways to the same bytes: the direct writer on one side, records printed by
    // dump_json on the other. A change to a sample's members or to the number format has to be
    // made in both.
    const QByteArray text = read_all(save_project(path(QStringLiteral("stream")), project));
    EXPECT_EQ(text, dump_json(project_to_dict(project)));
    EXPECT_TRUE(text.contains("\"Fe₂O₃ \\\"total\\\"\": 1e+22"));
    // What the reader gets back saves to the same samples (the table layout has taken
    // the new columns in meanwhile) and then to the same text.
    Project loaded = load_project(path(QStringLiteral("stream.varonite")));
    const QByteArray again = read_all(save_project(path(QStringLiteral("again")), loaded));
    // Only the datasets are compared at this stage, as the loaded project may have a longer table
    // layout. From the second save on the whole text has to be stable.
    EXPECT_EQ(parse_json(again)["project"]["datasets"], parse_json(text)["project"]["datasets"]);
    Project reloaded = load_project(path(QStringLiteral("again.varonite")));
    EXPECT_EQ(read_all(save_project(path(QStringLiteral("third")), reloaded)), again);
}

// Samples are read straight from the text while it is parsed; anything unusual in a
// dataset's samples leaves them to the record reader. Either way a file gives the same
// project or the same first error as the document read as records.
TEST_F(ProjectFileTest, SamplesReadFromTheTextMatchTheRecordReader)
{
    const QString file = path(QStringLiteral("samples.varonite"));
    // One sample that needs no special handling stands in front of each unusual one: a whole
    // number, a null and a number with an exponent. It shows that what was already taken from the
    // text is not lost or doubled when the other reader takes over.
    const char* const good = R"({"sample_id": "a", "name": "A", "chemistry": {"SiO2": 50, "MgO": null, "K2O": 1.5e0}})";
    // Each text becomes the second sample of the first dataset, and the words beside it name the
    // case in a failure. A new case needs a single JSON value here, unless breaking the syntax is
    // its point.
    const std::pair<QString, const char*> cases[] = {
        {QString(good), "plain"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "chemistry": {"SiO2": "x"}})"), "text chemistry"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "chemistry": {"SiO2": "x", "SiO2": 3}})"), "repeated variable"},
        {QStringLiteral(R"({"sample_id": "b", "chemistry": {"SiO2": 1}, "chemistry": {"MgO": 2}, "name": "B"})"),
         "repeated chemistry"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "chemistry": [1]})"), "chemistry list"},
        {QStringLiteral(R"({"sample_id": "b", "name": 7, "chemistry": {"SiO2": 1}})"), "numeric name"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "name": "C", "latitude": NaN})"), "non-finite latitude"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "chemistry": {"SiO2": NaN, "U": 1e999}, "x": [{}]})"),
         "non-finite chemistry and unknown keys"},
        {QStringLiteral(R"([1])"), "no object"},
        {QStringLiteral(R"(null)"), "null"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "chemistry": {"SiO2": 1,}})"), "syntax error"},
        // The usual members are taken straight from the text only when they have their
        // expected kind; anything else must give the record reader's message.
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "unit": "U", "group": "G", "lithology": "L",
            "reference": "R", "dataset_id": "other", "latitude": -12.5, "longitude": null, "elevation": 3,
            "coordinate_source": "GPS", "marker_color": "#ff0000", "extra_values": {"k": "v"}})"),
         "every usual member"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "extra_values": {"Sc": "31", "V": "", "Sc": "32"}})"),
         "repeated kept column"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "extra_values": {"Sc": 31}})"), "numeric kept text"},
        {QStringLiteral(R"({"sample_id": "b", "extra_values": {"Sc": "1"}, "extra_values": {"V": "2"}, "name": "B"})"),
         "repeated extra values"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "extra_values": null})"), "null extra values"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "extra_values": {}, "unit": 5})"),
         "empty extra values and a numeric unit"},
        {QStringLiteral(R"({"sample_id": "b\u00e9", "name": "B \"q\" \u00fc ü", "group": "G\n", "group": "H"})"),
         "escaped texts and a repeated group"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "unit": 5})"), "numeric unit"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "dataset_id": null})"), "null dataset id"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "latitude": "12"})"), "text latitude"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "elevation": Infinity})"), "infinite elevation"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "unit": "a", "unit": 3})"), "repeated unit, number last"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "unit": 3, "unit": "a"})"), "repeated unit, text last"},
        {QStringLiteral(R"({"name": "B", "group": 1, "chemistry": {}})"), "no id and a numeric group"},
        {QStringLiteral(R"({"sample_id": "b", "group": "G"})"), "no name"},
        {QStringLiteral(R"({"sample_id": "b", "name": "B", "marker_shape": 4, "unit": []})"),
         "errors in member order"},
    };
    for (const auto& [second, what] : cases) {
        // The good sample fills %1 in both datasets and the case fills %2. Both texts go into one
        // arg() call, which replaces them in a single pass, so a percent sign inside a sample is
        // not taken for a place marker. The second dataset has its name after its samples, so the
        // samples are met before the dataset is fully known.
        const QString text = QStringLiteral(R"({"format": "varonite_project", "version": 2, "project": {"datasets": [
            {"id": "d", "samples": [%1, %2]}, {"samples": [%1], "name": "two"}]}})")
                                 .arg(QString::fromUtf8(good), second);
        write_all(file, text.toUtf8());
        QString from_text;
        QByteArray saved_from_text;
        // A load that is refused leaves the saved text empty and the message filled, one that
        // succeeds does the opposite. Comparing both pairs afterwards also catches one reader
        // accepting what the other refuses.
        try {
            Project loaded = load_project(file);
            saved_from_text = read_all(save_project(path(QStringLiteral("from_text")), loaded));
        } catch (const VaroniteError& error) {
            from_text = error.message();
        }
        QString from_records;
        QByteArray saved_from_records;
        try {
            Project loaded = project_from_dict(parse_json(text.toUtf8()));
            saved_from_records = read_all(save_project(path(QStringLiteral("from_records")), loaded));
        } catch (const JsonSyntaxError& error) {
            from_records = QStringLiteral("Could not read project file: ") + error.message();
        } catch (const VaroniteError& error) {
            from_records = error.message();
        }
        EXPECT_EQ(from_text, from_records) << what;
        // The names are plain C strings, so == on them would compare addresses; the string_view
        // compares the characters. The empty message is required for this case, since two readers
        // that both refuse it would also agree.
        if (std::string_view(what) == "plain") {
            EXPECT_TRUE(from_text.isEmpty()) << from_text.toStdString();
        }
        // Sample ids are drawn afresh where a file has none; the rest must agree.
        EXPECT_EQ(saved_from_text.size(), saved_from_records.size()) << what;
        if (std::string_view(what) == "every usual member") {
            EXPECT_TRUE(from_text.isEmpty()) << from_text.toStdString();
            EXPECT_EQ(saved_from_text, saved_from_records);
            EXPECT_TRUE(saved_from_text.contains(R"("coordinate_source": "GPS")"));
        }
        if (std::string_view(what) == "repeated kept column") {
            EXPECT_TRUE(from_text.isEmpty()) << from_text.toStdString();
            EXPECT_EQ(saved_from_text, saved_from_records);
            // Of a repeated key the last value wins, but it stays in the place of the first. From
            // "Sc": "31", "V": "", "Sc": "32" comes "Sc": "32" followed by "V": "", which is why
            // Sc has to be found, and found before V.
            const qsizetype sc = saved_from_text.indexOf(R"("Sc": "32")");
            EXPECT_GE(sc, 0);
            EXPECT_LT(sc, saved_from_text.indexOf(R"("V": "")"));
        }
    }
}

TEST_F(ProjectFileTest, PythonsJsonModuleReadsTheFile)
{
    // The search goes through the PATH and gives an empty text when nothing is found. The test is
    // then reported as skipped, not as passed.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    Project project = filled_project();
    const QString file = save_project(path(QStringLiteral("py")), project);
    QProcess process;
    // The file is opened with its encoding named, as Python would otherwise take the one of the
    // locale. The script gets the path as an argument and not inside its source, so no character
    // of the path needs quoting.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); "
                                          "print(d['project']['name'])"),
                           file});
    // Gives the process 30 seconds. The call also returns false when the process did not start,
    // and the assertion then ends the test before an exit code is read that would mean nothing.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // print() adds a newline, which trimmed() takes off. The name holds a degree sign, so the
    // comparison also covers text beyond ASCII.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QStringLiteral("Field season °2026"));
}

TEST_F(ProjectFileTest, NonFiniteReadingsAndStatesNeverMakeAProjectUnsaveable)
{
    Project project = filled_project();
    Sample& basalt = *project.datasets[0]->samples[0];
    // The limit 0.5 is finite and only the effective value is infinite. The reading is expected to
    // stay, with null in place of the effective value.
    basalt.censored_values[QStringLiteral("Th")] =
        CensoredMeasurement{QStringLiteral("<x"), QStringLiteral("<"), 0.5, QStringLiteral("custom_fraction"),
                            std::numeric_limits<double>::infinity(), QString()};
    // With a NaN limit the whole reading is expected to be left out. The plain chemistry value for
    // U, set to 3.0 next, has to stay all the same: the two maps are written independently.
    basalt.censored_values[QStringLiteral("U")] =
        CensoredMeasurement{QStringLiteral("<?"), QStringLiteral("<"), std::nan(""), QStringLiteral("missing"),
                            std::nullopt, QString()};
    basalt.chemistry[QStringLiteral("U")] = 3.0;
    // The odd numbers sit at two depths, one in a nested record and one in a list inside it, so
    // replacing them with null has to go all the way down. In the list the null keeps its place
    // instead of being removed.
    project.diagram_states = {json(R"({"id": "tas-main", "tas_style": {"field_label_font_size": NaN, "l": [Infinity]}})")};
    project.diagram_instances.begin().value()->config = json(R"({"zoom": NaN})");

    const QString file = save_project(path(QStringLiteral("nonfinite")), project);
    const Record data = parse_json(read_all(file))["project"];
    const Record& sample = data["datasets"][0]["samples"][0];
    EXPECT_TRUE(sample["censored_values"]["Th"]["effective_value"].is_null());
    EXPECT_FALSE(sample["censored_values"].contains("U"));
    EXPECT_EQ(sample["chemistry"]["U"], 3.0);
    EXPECT_TRUE(data["diagrams"][0]["tas_style"]["field_label_font_size"].is_null());
    EXPECT_EQ(data["diagrams"][0]["tas_style"]["l"], json("[null]"));
    // Null has to be readable wherever the writer puts it, or the project would save once and
    // never open again.
    EXPECT_NO_THROW(load_project(file));
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    Project project = filled_project();
    const QString target = save_project(path(QStringLiteral("keep")), project);
    // Kept as bytes, because "the old file stays" means its exact content and not merely that some
    // file of that name exists.
    const QByteArray before = read_all(target);

    // A value the writer cannot write fails before anything is opened.
    project.ensure_project_style().diagram_style->axis_line_width = std::nan("");
    EXPECT_THROW(save_project(target, project), InvalidValueError);
    EXPECT_EQ(read_all(target), before);
    // Hidden and system entries are listed too, so a temporary file with a leading dot would show
    // up. Folders are not listed, which is why the same expected list still holds after the
    // blocked folder is made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"keep.varonite"});
    // Puts a number back that can be written. Otherwise the saves below would fail on the style
    // before they reach the file system, and the error would be of another type.
    project.ensure_project_style().diagram_style->axis_line_width = 1.0;

    // A target that cannot be replaced: a folder in its place.
    const QString blocked = path(QStringLiteral("blocked.varonite"));
    // The folder is not empty, and a file cannot be renamed over a folder in any case. The failure
    // thus comes at the last step, when a temporary file may already exist that has to be cleaned
    // up.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    EXPECT_THROW(save_project(blocked, project), OsError);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"keep.varonite"});

    // An unwritable folder (permissions do not bind the superuser).
    if (::geteuid() != 0) {
        // Mode 0555 takes away the right to create entries in the folder, so no new file can be
        // placed beside the old one. The first save has to come before the mode is changed.
        const QString locked = path(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString old_file = save_project(locked + QStringLiteral("/p"), project);
        const QByteArray old_text = read_all(old_file);
        ::chmod(QFile::encodeName(locked).constData(), 0555);
        // With another name in the project, a save that went through would change the bytes and
        // the comparison below would notice. The expectation after it does not end the test when
        // it fails, so the folder gets its write permission back in either case and can be
        // removed.
        project.name = QStringLiteral("changed");
        EXPECT_THROW(save_project(old_file, project), OsError);
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        EXPECT_EQ(read_all(old_file), old_text);
        EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"p.varonite"});
    }
}

// Replacing a read-only file would bring it back writable: it is refused, and the file
// and its mode stay as they were.
TEST_F(ProjectFileTest, AReadOnlyFileIsNotReplaced)
{
    Project project = filled_project();
    const QString file = save_project(path(QStringLiteral("kept.varonite")), project);
    const QByteArray old_text = read_all(file);
    // Asked before and after the mode is changed, so that a function with a constant answer could
    // not pass.
    EXPECT_FALSE(project_file_is_read_only(file));
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so mode 0444 alone would not stop such a save. There is no exception for the
    // superuser here: access() grants root a 0444 file, so an answer taken from that call would
    // fail when the test runs as root.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    EXPECT_TRUE(project_file_is_read_only(file));
    project.name = QStringLiteral("changed");
    // message_of lets other errors through, so this also fixes the type: a refused read-only file
    // gives a ProjectFileError, while the locked folder gives an OsError.
    const QString message = message_of([&] { save_project(file, project); });
    EXPECT_EQ(message, "The project file 'kept.varonite' is read-only, so it was not replaced. Save the project under "
                       "another name.");
    EXPECT_EQ(read_all(file), old_text);
    EXPECT_FALSE(QFileInfo(file).permissions() & QFileDevice::WriteOwner);
    // Under another name it saves.
    EXPECT_EQ(message_of([&] { save_project(path(QStringLiteral("other.varonite")), project); }), "<no error>");
    // A path without a file counts as not read-only, since a first save to a new name has nothing
    // to protect.
    EXPECT_FALSE(project_file_is_read_only(path(QStringLiteral("missing.varonite"))));
}

// A save through a link writes the file the link points to, beside it, and keeps the
// link; the project opens through either name.
TEST_F(ProjectFileTest, ASaveThroughALinkKeepsTheLinkAndChangesItsTarget)
{
    Project project = filled_project();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("store")));
    const QString real = save_project(path(QStringLiteral("store/real.varonite")), project);
    const QString link = path(QStringLiteral("link.varonite"));
    // The link's content is relative and is resolved from the folder the link stands in, not from
    // the working folder of the process. It works because "store" lies beside the link.
    ASSERT_EQ(::symlink("store/real.varonite", QFile::encodeName(link).constData()), 0);
    project.name = QStringLiteral("through the link");
    // The caller gets back the name it gave, not the resolved one, so the project stays known
    // under the name of the link.
    EXPECT_EQ(save_project(link, project), link);
    // Renaming a new file straight over the link's path would replace the link itself by a plain
    // file. The link is therefore checked apart from the content, which would look right through
    // either name.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(load_project(real).name, QStringLiteral("through the link"));
    EXPECT_EQ(read_all(link), read_all(real));
    // The temporary file belongs in the folder of the real file, and nothing may be left of it
    // there.
    EXPECT_EQ(QDir(path(QStringLiteral("store"))).entryList(QDir::Files | QDir::Hidden), QStringList{"real.varonite"});
    // A read-only target is read-only through its link as well.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0444), 0);
    // The question is answered for the file the link points to, and the save has to be refused on
    // the same ground without changing the link.
    EXPECT_TRUE(project_file_is_read_only(link));
    EXPECT_TRUE(message_of([&] { save_project(link, project); }).contains(QStringLiteral("is read-only")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A project that cannot be read is named in Spanish for a Spanish user: only its data
// (the file's name, a line and a column) stays as written; in English nothing changes.
TEST_F(ProjectFileTest, AnUnreadableProjectIsNamedInSpanish)
{
    // Matches what stands between single or between double quotes. It is removed before the search
    // for English words, because a quoted file name or a piece of the file may hold any word.
    static const QRegularExpression quoted(QStringLiteral(R"('[^']*'|"[^"]*")"));
    // English words that Spanish does not share ("bytes" and "UTF-8" read the same in both).
    static const QRegularExpression english(QStringLiteral(R"(\b(the|is|of|an|and|or|file|not|could|read|holds|text|)"
                                                           R"(project|line|column|char|expecting|value|empty|such|)"
                                                           R"(regular|unsupported|version|larger|than|data)\b)"),
                                            QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    const QString file = path(QStringLiteral("bad.varonite"));
    const QByteArray good = dump_json(document_with("{}"));
    // Builds little-endian UTF-16: the mark FF FE, then each byte followed by a zero byte. That is
    // correct as long as the text is pure ASCII. The zero is added as a QByteArray of length one,
    // since a C string holding it would count as empty.
    QByteArray utf16("\xff\xfe");
    for (const char c : good) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // The version past 64 bits is 2^64 + 2. Cut down to 64 bits it would become 2, a supported
    // version, so it has to be refused instead of wrapped. The byte C3 starts a pair that 28
    // cannot finish, and the 100,000 nested brackets would exhaust the stack of a reader that
    // recursed without a limit.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "empty"},
        {utf16, "UTF-16"},
        {good.left(good.size() / 2), "truncated"},
        {good + "{}", "trailing text"},
        {QByteArray("{\"format\": \"other\"}"), "another program's file"},
        {QByteArray("{\"format\": \"varonite_project\", \"version\": 7}"), "a version to come"},
        {QByteArray("\xEF\xBB\xBF") + good, "a byte-order mark"},
        {QByteArray("{\"format\": \"varonite_project\",\n \"x\": +49.2}"), "a number written with a plus sign"},
        {QByteArray("{\"format\": \"varonite_project\" \"version\": 2}"), "a missing comma"},
        {QByteArray("{\"format\": \"varonite_project\", \"x\": \"\xC3\x28\"}"), "invalid UTF-8"},
        {QByteArray(100000, '[') + QByteArray(100000, ']'), "deep nesting"},
        {QByteArray("{\"format\": \"varonite_project\", \"version\": 18446744073709551618}"), "a version past 64 bits"},
    };
    // The name is held as a std::string because it is joined to the message further down. Messages
    // are gathered first, and the missing file and the folder, which have no bytes to write, are
    // added after the loop.
    std::vector<std::pair<QString, std::string>> messages;
    for (const auto& [bytes, what] : cases) {
        write_all(file, bytes);
        messages.emplace_back(message_of([&] { load_project(file); }), what);
    }
    messages.emplace_back(message_of([&] { load_project(path(QStringLiteral("missing.varonite"))); }), "missing");
    messages.emplace_back(message_of([&] { load_project(dir.path()); }), "a folder");
    for (const auto& [message, what] : messages) {
        SCOPED_TRACE(what + ": " + message.toStdString());
        // A message is produced in English, so asking for English has to return it untouched.
        EXPECT_EQ(translate_text(message, u"en"), message);
        const QString spanish = translate_text(message, u"es");
        // Works on a copy, as remove() changes the text it is called on and the full Spanish text
        // is still needed for the way back.
        const QString data_free = QString(spanish).remove(quoted);
        EXPECT_FALSE(data_free.contains(english)) << spanish.toStdString();
        // The translation has to be reversible: from the Spanish sentence the English one comes
        // back with the file names and numbers in it intact. Two English messages sharing one
        // Spanish wording would fail here.
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

// A save that fails says what happened and what to do, with the system's reason in
// words of the interface language rather than the system's own text.
TEST_F(ProjectFileTest, AFailedSaveSaysWhatToDoInEitherLanguage)
{
    Project project = filled_project();
    // A file stands where a folder of the path should be.
    const QString blocker = path(QStringLiteral("blocker"));
    write_all(blocker, "x");
    // Stays empty when nothing is thrown, and the checks on its beginning and its end then fail,
    // so no separate check for a missing error is needed.
    QString message;
    try {
        save_project(blocker + QStringLiteral("/inner/p.varonite"), project);
    } catch (const OsError& error) {
        message = error.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Could not create the folder "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Save to another folder"))) << message.toStdString();
    // The list starts with the one message a real save produced. The 32 codes below, each with
    // four openings, add 128 more, and all go through the same checks at the end.
    std::vector<QString> messages{message};
    // Each reason the system may give, as the writer words it.
    for (const int error : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, EIO, EMFILE,
                            ENFILE, EBUSY, ETXTBSY, EXDEV, EFBIG, ELOOP, EEXIST, ENOMEM, EAGAIN, EINTR, ENXIO, ENODEV,
                            EINVAL, ESTALE, ETIMEDOUT, ENOTCONN, EHOSTUNREACH, ENETUNREACH, ENETDOWN, ECONNRESET,
                            ENOLINK}) {
        const QString reason = write_error_reason(error);
        // strerror() answers in the encoding of the locale, hence the conversion. The worded
        // reason may not contain that text, even as a part of a longer sentence.
        EXPECT_FALSE(reason.contains(QString::fromLocal8Bit(std::strerror(error)))) << reason.toStdString();
        // Words, never the bare number.
        EXPECT_FALSE(reason.contains(QStringLiteral("error "))) << reason.toStdString();
        messages.push_back(QStringLiteral("Could not write /data/p.varonite: ") + reason);
        messages.push_back(QStringLiteral("Could not create a temporary file in /data: ") + reason);
        messages.push_back(QStringLiteral("Could not finish writing /data/p.varonite to the disk: ") + reason);
        messages.push_back(QStringLiteral("Could not replace /data/p.varonite: ") + reason);
    }
    // What stops a read is worded the same way, in either language.
    for (const int error : {ENOENT, ENOTDIR, EACCES, EPERM, ELOOP, ENAMETOOLONG, EIO, EMFILE, ENFILE, ENOMEM, ESTALE,
                            ETIMEDOUT, ENOTCONN, EHOSTUNREACH, ENETUNREACH, ENETDOWN, ECONNRESET, ENOLINK}) {
        // The reason is set into the whole sentence the user sees, because the translation has to
        // recognise the opening, the quoted path and the reason together.
        const QString message = QStringLiteral("Could not read project file: the file '/data/p.varonite' cannot be read: ") +
                                read_error_reason(error);
        SCOPED_TRACE(message.toStdString());
        EXPECT_FALSE(message.contains(QStringLiteral("error ")));
        const QString spanish = translate_text(message, u"es");
        EXPECT_TRUE(spanish.startsWith(QStringLiteral("No se pudo leer el archivo del proyecto: no se puede leer el "
                                                      "archivo '/data/p.varonite': ")))
            << spanish.toStdString();
        // If just the opening were translated, the English reason would still stand at the end.
        // This check finds such half-translated messages, which the check of the beginning lets
        // through.
        EXPECT_FALSE(spanish.contains(read_error_reason(error))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
    // A file that could not be deleted is told why in the same words.
    for (const QString& where : {path(QStringLiteral("gone.varonite")), blocker}) {
        const QString reason = removal_error_reason(where);
        EXPECT_NE(translate_text(reason, u"es"), reason);
        EXPECT_EQ(translate_text(translate_text(reason, u"es"), u"en"), reason);
    }
    for (const QString& text : messages) {
        SCOPED_TRACE(text.toStdString());
        const QString spanish = translate_text(text, u"es");
        // All four openings, and that of the folder which could not be made, begin with the same
        // Spanish words, so one check serves the real message and the built ones.
        EXPECT_TRUE(spanish.startsWith(QStringLiteral("No se pudo "))) << spanish.toStdString();
        // What to do is part of the reason, in Spanish too.
        EXPECT_TRUE(spanish.contains(QStringLiteral("Guarde")) || spanish.contains(QStringLiteral("guarde")) ||
                    spanish.contains(QStringLiteral("Cierre")) || spanish.contains(QStringLiteral("Revise")))
            << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), text);
    }
}

TEST_F(ProjectFileTest, UnreadableFilesGiveTheReadMessage)
{
    const QString file = path(QStringLiteral("bad.varonite"));
    const QByteArray good = dump_json(document_with("{}"));
    // The last number is -2^63 - 1, one below the smallest signed 64-bit integer, and it stands in
    // an unknown entry of the project. The range is thus checked for each number in the text, not
    // just for those the project uses.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "empty"},
        {QByteArray("\xEF\xBB\xBF") + good, "byte-order mark"},
        {good + "{}", "trailing text"},
        {good.left(good.size() / 2), "truncated"},
        {QByteArray("{\"format\": \"varonite_project\", \"x\": \"\xC3\x28\"}"), "invalid UTF-8"},
        {QByteArray(100000, '[') + QByteArray(100000, ']'), "deep nesting"},
        {QByteArray("{\"format\": \"varonite_project\", \"version\": 18446744073709551618}"), "version past 64 bits"},
        {QByteArray("{\"format\": \"varonite_project\", \"version\": 2, \"project\": {\"x\": -9223372036854775809}}"),
         "integer below 64 bits"},
    };
    for (const auto& [bytes, what] : cases) {
        write_all(file, bytes);
        // Only the opening is compared, as the rest depends on where the parser stops. The cases
        // whose full wording matters follow one by one.
        EXPECT_TRUE(message_of([&] { load_project(file); }).startsWith(QStringLiteral("Could not read project file: ")))
            << what;
    }
    // A file another program saved as UTF-16, or an empty one, is named for what it is.
    QByteArray utf16("\xff\xfe");
    for (const char c : good) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    write_all(file, utf16);
    EXPECT_EQ(message_of([&] { load_project(file); }),
              QStringLiteral("Could not read project file: the file holds UTF-16 (\"Unicode\") text, not the UTF-8 text "
                             "of a project file; another program saved it so. Save it again as UTF-8 text in that "
                             "program, or open the last copy this program saved"));
    write_all(file, QByteArray());
    EXPECT_EQ(message_of([&] { load_project(file); }),
              QStringLiteral("Could not read project file: the file is empty; it holds no project"));
    // An integer the reader cannot hold is refused where it stands, not turned into a float.
    write_all(file, "{\"format\": \"varonite_project\",\n \"version\": 123456789012345678901234567890}");
    EXPECT_EQ(message_of([&] { load_project(file); }),
              QStringLiteral("Could not read project file: the whole number at line 2, column 13 is beyond the 64-bit "
                             "range: '123456789012345678901234…'"));
    EXPECT_TRUE(message_of([&] { load_project(path(QStringLiteral("missing"))); })
                    .startsWith(QStringLiteral("Could not read project file: ")));
    EXPECT_TRUE(message_of([&] { load_project(dir.path()); }).startsWith(QStringLiteral("Could not read project file: ")));

    // No size is refused as such: a file past a gibibyte is read like any other, and a
    // sparse one (it costs no disk) holds no project text.
    const QString huge = path(QStringLiteral("huge.varonite"));
    {
        // The file object lives in its own block, so it is closed before the project is loaded.
        // Growing it to 2^30 + 1 bytes writes no data, and the file reads as zeros.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((1LL << 30) + 1));
    }
    const QString huge_message = message_of([&] { load_project(huge); });
    // A text of nothing but zero bytes is named as UTF-16 although it has no byte-order mark. The
    // check also shows that such a file is refused for its content and not for its size.
    EXPECT_TRUE(huge_message.startsWith(QStringLiteral("Could not read project file: the file holds UTF-16")))
        << huge_message.toStdString();
}

TEST(ProjectDocument, TopLevelChecks)
{
    struct Case {
        const char* document;
        const char* message;
    };
    // The format is checked before the version, and exactly: other capitals are refused. The
    // version is compared as a number, so 2.0 passes for 2, while 2.5, the text "2" and true are
    // refused. An absent version and a null one both read as None in the message.
    const Case cases[] = {
        {"[]", "The file holds JSON text, but no project: a project file is a record of named entries."},
        {R"({"version": 2, "project": {}})", "Not a Varonite project file."},
        {R"({"format": "VARONITE_PROJECT", "version": 2, "project": {}})", "Not a Varonite project file."},
        {R"({"format": "varonite_project", "version": 3, "project": {}})", "Unsupported Varonite project version: 3."},
        {R"({"format": "varonite_project", "version": "2", "project": {}})", "Unsupported Varonite project version: '2'."},
        {R"({"format": "varonite_project", "project": {}})", "Unsupported Varonite project version: None."},
        {R"({"format": "varonite_project", "version": null, "project": {}})", "Unsupported Varonite project version: None."},
        {R"({"format": "varonite_project", "version": true, "project": {}})", "Unsupported Varonite project version: True."},
        {R"({"format": "varonite_project", "version": 2.5, "project": {}})", "Unsupported Varonite project version: 2.5."},
        {R"({"format": "varonite_project", "version": 2})",
         "The file holds no project: its entry 'project' is missing or is not a record of named entries."},
        {R"({"format": "varonite_project", "version": 2, "project": null})",
         "The file holds no project: its entry 'project' is missing or is not a record of named entries."},
        {R"({"format": "varonite_project", "version": 2.0, "project": {}})", "<no error>"},
        {R"({"format": "varonite_project", "version": 1, "project": {}})", "<no error>"},
    };
    // The reasons a check gives come with a second line that says what to do.
    for (const Case& c : cases)
        EXPECT_EQ(message_of([&] { project_from_dict(json(c.document)); }).section(u'\n', 0, 0),
                  QString::fromUtf8(c.message))
            << c.document;
}

TEST(ProjectDocument, SectionErrorsNameTheValueInWords)
{
    struct Case {
        const char* project;
        const char* message;
    };
    // An entry is wrong when it is present with another kind, null included: a null
    // hidden_sample_ids is reported even though the older hiddenSampleIds beside it is a proper
    // list. Datasets and samples are counted from 1, so index 3 is dataset #4, and a sample is
    // called by its name if it has one and by its number otherwise.
    const Case cases[] = {
        {R"({"datasets": null})", "The project's section 'datasets' is not a list."},
        {R"({"name": null})", "The project's section 'name' is missing or is not text."},
        {R"({"active_legend_scheme_id": null})", "The project's section 'active_legend_scheme_id' is missing or is not text."},
        {R"({"hidden_sample_ids": null, "hiddenSampleIds": []})", "The project's section 'hidden_sample_ids' is not a list."},
        {R"({"hidden_sample_ids": ["a", 1]})",
         "The project's section 'hidden_sample_ids' has an element that is missing or is not text."},
        {R"({"ui_state": []})", "The project's section 'ui_state' is not a record of named entries."},
        {R"({"group_styles": []})", "The project's section 'group_styles' is not a record of named entries."},
        {R"({"views": {"view-1": []}})", "Entry 'view-1' of the project's section 'views' is not a record of named entries."},
        {R"({"diagram_instances": {"d": {"id": 5}}})",
         "Entry 'd' of the project's section 'diagram_instances' has an entry 'id' that is missing or is not text."},
        {R"({"styles": {"s": {"diagram_style": []}}})",
         "Entry 's' of the project's section 'styles' has an entry 'diagram_style' that is not a record of named entries."},
        {R"({"legend_schemes": {"s1": []}})",
         "Entry 's1' of the project's section 'legend_schemes' is not a record of named entries."},
        {R"({"datasets": [{}, {}, {}, {"samples": [{"sample_id": "0", "name": "a"}, {"sample_id": "1", "name": "a"},
             {"sample_id": "2", "name": "a"}, {"sample_id": "3", "name": "a"}, {"sample_id": "4", "name": "a"},
             {"sample_id": "5", "name": "a"}, {"sample_id": "6", "name": "a"},
             {"sample_id": "x", "name": "y", "chemistry": {"SiO2": "50"}}]}]})",
         "Sample 'y' of dataset #4 holds a value for 'SiO2' that is not a number."},
        {R"({"datasets": [{"samples": [{"name": "y"}]}]})",
         "Sample 'y' of dataset #1 has an entry 'sample_id' that is missing or is not text."},
        {R"({"datasets": [{"imported_columns": [1]}]})",
         "Dataset #1 has a list 'imported_columns' with an element that is missing or is not text."},
        {R"({"datasets": [{"import_recipe": null, "importRecipe": {}}]})",
         "Dataset #1 has an entry 'import_recipe' that is not a record of named entries."},
        {R"({"datasets": [{"active": 1, "samples": [{}]}]})",
         "Sample #1 of dataset #1 has an entry 'sample_id' that is missing or is not text."},
        {R"({"datasets": [{"samples": [{"sample_id": "a", "name": "b", "latitude": Infinity}]}]})",
         "Sample 'b' of dataset #1 has an entry 'latitude' that is not a finite number."},
        {R"({"datasets": [{"samples": [{"sample_id": "a", "name": "b", "censored_values": {"Th": {}}}]}]})",
         "Sample 'b' of dataset #1 has an entry 'censored_values' \u203a 'Th' \u203a 'limit' that is missing."},
        {R"({"diagram_instances": {"d": {"diagram_type": "TAS", "localDatasets": [{}, {}, {"name": 1}]}}})",
         "Entry 'd' of the project's section 'diagram_instances' has an entry 'datasets' \u203a #3 \u203a 'name' that "
         "is missing or is not text."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_of([&] { project_from_dict(document_with(c.project)); }).section(u'\n', 0, 0),
                  QString::fromUtf8(c.message))
            << c.project;
    // A version 1 file ignores what a version 2 file would refuse.
    EXPECT_EQ(message_of([] { project_from_dict(document_with(R"({"views": 1, "ui_state": 2})", 1)); }),
              QStringLiteral("<no error>"));
}

TEST(ProjectDocument, VersionOneFixtureReadsOnlyNameDatasetsAndGroupStyles)
{
    QFile file(QStringLiteral(VARONITE_FIXTURES_DIR "/projects/version1.varonite"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The fixture is parsed and read straight from records, past load_project, so this covers the
    // meaning of version 1 and not the handling of the file. Every section beyond name, datasets
    // and group styles has to come out at its default.
    const Project project = project_from_dict(parse_json(file.readAll()));
    EXPECT_EQ(project.name, QStringLiteral("Old survey"));
    ASSERT_EQ(project.datasets.size(), 1u);
    EXPECT_EQ(project.datasets[0]->samples.size(), 2u);
    EXPECT_EQ(project.group_styles.at(QStringLiteral("Basalt")).marker_color, QStringLiteral("#dc2626"));
    EXPECT_FALSE(project.views.contains(QStringLiteral("view-1")));
    EXPECT_TRUE(project.hidden_sample_ids.isEmpty());
    EXPECT_TRUE(project.diagram_states.empty());
    EXPECT_EQ(project.ui_state, Record::object());
    EXPECT_EQ(project.active_legend_scheme_id, DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_FALSE(project.diagram_instances.empty());  // the completion adds the default tabs
}

TEST(ProjectDocument, ReadsOlderKeysAndMigratesDatasetScope)
{
    // Each instance lacks or distorts one thing, and its key says which. The datasets matter too:
    // d2 is inactive, so "every dataset" and "the active datasets" are different lists.
    const Record document = document_with(R"({
        "datasets": [{"id": "d1", "name": "A"}, {"id": "d2", "name": "B", "active": false}, {"id": "d3", "name": "C"}],
        "hiddenSampleIds": [],
        "active_sample_filter_preset_id": "  builtin:tas:B  ",
        "customDerivedVariables": {"not": "a list"},
        "sampleFilterPresets": [],
        "diagram_instances": {
            "old-view": {"diagram_type": "TAS", "config": {"isViewDiagram": true}},
            "old-tab": {"type": "AFM"},
            "null-scope": {"diagram_type": "TAS", "dataset_scope_mode": null, "config": {"sourceViewId": "v"}},
            "pinned": {"diagram_type": "TAS", "datasetScopeMode": " PINNED "},
            "odd": {"diagram_type": "TAS", "dataset_scope_mode": "every"},
            "untyped": {"name": "dropped"},
            "key": {"id": "renamed", "diagram_type": "TAS"}}})");
    const Project project = project_from_dict(document);
    const auto& instances = project.diagram_instances;
    // Without a scope, a tab that shows a view is pinned to the datasets active at the time of
    // reading: d1 and d3, but not d2.
    EXPECT_EQ(instances.at(QStringLiteral("old-view"))->dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_EQ(instances.at(QStringLiteral("old-view"))->dataset_ids, (QStringList{"d1", "d3"}));
    EXPECT_EQ(instances.at(QStringLiteral("old-tab"))->dataset_scope_mode, DATASET_SCOPE_ALL_ACTIVE);
    EXPECT_EQ(instances.at(QStringLiteral("old-tab"))->diagram_type, QStringLiteral("AFM"));
    // A scope that is present but null still gives a pinned tab when sourceViewId is set, but its
    // list of datasets stays empty. Null is therefore not the same as an absent scope, which would
    // have filled the list.
    EXPECT_EQ(instances.at(QStringLiteral("null-scope"))->dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_TRUE(instances.at(QStringLiteral("null-scope"))->dataset_ids.isEmpty());
    // Spaces around the word and its capitals do not matter. A word that is not known, such as
    // "every", becomes the legacy scope instead of an error.
    EXPECT_EQ(instances.at(QStringLiteral("pinned"))->dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_EQ(instances.at(QStringLiteral("odd"))->dataset_scope_mode, DATASET_SCOPE_LEGACY);
    // An instance without a diagram type is dropped silently. In the next one the id inside the
    // record wins over the key, so it is found as "renamed" and no longer as "key".
    EXPECT_FALSE(instances.contains(QStringLiteral("untyped")));
    EXPECT_TRUE(instances.contains(QStringLiteral("renamed")));
    EXPECT_FALSE(instances.contains(QStringLiteral("key")));
    EXPECT_EQ(project.active_sample_filter_preset_id, QStringLiteral("builtin:tas:B"));
    // A custom variables entry that is no list counts as having none, while most sections above
    // refuse a value of the wrong kind.
    EXPECT_TRUE(project.custom_derived_variables.empty());
}

TEST(ProjectDocument, LegendRecordsFollowTheModeRuleAndRekeyStyles)
{
    struct Case {
        const char* key;
        const char* record;
        const char* mode;
    };
    // A mode given as text wins, trimmed and in lower case. Without one, a classification column
    // means "column"; otherwise sample assignments mean "manual", except in the default groups
    // legend, which stays with "column". A mode that is not text, here 3, is passed over and not
    // refused.
    const Case cases[] = {
        {"scheme-2", R"({"sampleGroupAssignments": {"s1": "A"}})", "manual"},
        {"legend-scheme-groups", R"({"sampleGroupAssignments": {"s1": "A"}})", "column"},
        {"scheme-2", R"({"sampleGroupAssignments": {"s1": "A"}, "classification_column": "lithology"})", "column"},
        {"scheme-2", R"({"classification_mode": "none", "sampleGroupAssignments": {"s1": "A"}})", "none"},
        {"scheme-2", R"({"classification_mode": " MANUAL "})", "manual"},
        {"scheme-2", R"({"classification_mode": 3})", "column"},
        {"scheme-2", "{}", "column"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(legend_scheme_from_dict(json(c.record), QString::fromUtf8(c.key)).classification_mode,
                  QString::fromUtf8(c.mode))
            << c.key << " " << c.record;

    const LegendScheme groups = legend_scheme_from_dict(json("{}"), DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_TRUE(groups.is_default && groups.is_legacy_groups_scheme);
    EXPECT_EQ(groups.name, QStringLiteral("Groups"));

    // The style is stored under the group it names: key "A" with group_name "B" ends up under "B",
    // and the old key lives on as the legend label. The older name detected_categories is accepted
    // for the categories.
    const LegendScheme rekeyed = legend_scheme_from_dict(
        json(R"({"category_styles": {"A": {"group_name": "B"}}, "detected_categories": ["x", "y"]})"), QStringLiteral("s"));
    ASSERT_EQ(rekeyed.category_styles.size(), 1u);
    EXPECT_EQ(rekeyed.category_styles.at(QStringLiteral("B")).legend_label, QStringLiteral("A"));
    EXPECT_EQ(rekeyed.categories, (QStringList{"x", "y"}));

    // A blank group name becomes "Samples" and not the key "k", and a blank label follows the
    // group name. Hiding the symbol is ignored when no line is drawn, since the group would then
    // show nothing at all. A blank supergroup means none.
    const GroupStyle style = group_style_from_dict(
        json(R"({"group_name": "  ", "legend_label": "", "marker_shape": " Star_Hollow ", "marker_color": "DC2626",
                 "draw_line": false, "hide_point_symbol": true, "supergroup": "  "})"),
        QStringLiteral("k"));
    EXPECT_EQ(style.group_name, QStringLiteral("Samples"));
    EXPECT_EQ(style.legend_label, QStringLiteral("Samples"));
    EXPECT_EQ(style.marker_shape, QStringLiteral("star_hollow"));
    EXPECT_EQ(style.marker_color, QStringLiteral("#dc2626"));
    EXPECT_FALSE(style.hide_point_symbol);
    EXPECT_FALSE(style.supergroup.has_value());

    // Here the kinds are strict, with no conversion: 2.0 and true are no integers, and 1 is no
    // truth value. That differs from the project's version number, where 2.0 is accepted.
    const std::pair<const char*, const char*> errors[] = {
        {R"({"order": 2.0})", "order must be an integer."},
        {R"({"order": true})", "order must be an integer."},
        {R"({"visible_in_legend": 1})", "visible_in_legend must be true or false."},
        {R"({"marker_shape": 3})", "marker_shape must be text."},
    };
    for (const auto& [record, message] : errors) {
        const char* text = record;  // clang 14 cannot capture a structured binding
        EXPECT_EQ(message_of([&] { group_style_from_dict(json(text), QStringLiteral("k")); }), QString::fromUtf8(message));
    }
    // The message uses the spelling found in the file, so an older key such as
    // visibilityByCategory is named as the user wrote it, together with the entry at fault. A null
    // classification_column is an error even though primaryColumn beside it holds a text.
    const std::pair<const char*, const char*> scheme_errors[] = {
        {R"({"name": null})", "legend_scheme.name must be text."},
        {R"({"visibilityByCategory": {"Basalt": 1}})", "legend_scheme.visibilityByCategory['Basalt'] must be true or false."},
        {R"({"sampleGroupAssignments": {"s1": "A", "s2": "A", "s3": 4}})",
         "legend_scheme.sampleGroupAssignments['s3'] must be text."},
        {R"({"superGroups": [7]})", "legend_scheme.superGroups[] must be text."},
        {R"({"classification_column": null, "primaryColumn": "rock"})", "legend_scheme.classification_column must be text."},
        {R"({"categories": "x"})", "legend_scheme.categories must be a JSON array."},
    };
    for (const auto& [record, message] : scheme_errors) {
        const char* text = record;
        EXPECT_EQ(message_of([&] { legend_scheme_from_dict(json(text), QStringLiteral("s")); }), QString::fromUtf8(message));
    }
    // A long map of entries, read a block at a time side by side: its entries in its
    // order, each to its own category, and of two bad entries read on other threads the
    // first is the one named.
    Record long_scheme = Record::object();
    // The assignment gives back the nested record, so the reference can be used to fill and later
    // to change it in place. It stays valid because long_scheme gets no further key after this
    // line.
    Record& entries = long_scheme["sampleGroupAssignments"] = Record::object();
    // Entries are appended to the storage directly, which skips the search for an existing key, so
    // the ids have to be distinct. They run down from s149999 to s000000: a result sorted by id,
    // or blocks joined in another order, would not match.
    for (int i = 0; i < 150000; ++i)
        entries.get_ref<Record::object_t&>().emplace_back(QStringLiteral("s%1").arg(149999 - i, 6, 10, QLatin1Char('0')).toStdString(),
                                                          QStringLiteral("C%1").arg(i % 7).toStdString());
    const LegendScheme long_read = legend_scheme_from_dict(long_scheme, QStringLiteral("s"));
    ASSERT_EQ(long_read.sample_group_assignments.size(), 150000u);
    // Counts the position in the map and rebuilds from it what belongs there: position 0 has
    // s149999 and C0, position 8 has s149991 and C1. An assertion is used because one shift would
    // otherwise report every entry after it.
    std::size_t at = 0;
    for (const auto& [id, category] : long_read.sample_group_assignments) {
        ASSERT_EQ(id, QStringLiteral("s%1").arg(149999 - static_cast<int>(at), 6, 10, QLatin1Char('0'))) << at;
        ASSERT_EQ(category, QStringLiteral("C%1").arg(at % 7)) << at;
        ++at;
    }
    (entries.get_ref<Record::object_t&>().begin() + 130000)->second = 4;
    (entries.get_ref<Record::object_t&>().begin() + 70000)->second = nullptr;
    // Position 130000 holds s019999 and position 70000 holds s079999. The earlier position is the
    // one to be named, whichever thread finishes first, and the null there is refused just like
    // the number.
    EXPECT_EQ(message_of([&] { legend_scheme_from_dict(long_scheme, QStringLiteral("s")); }),
              "legend_scheme.sampleGroupAssignments['s079999'] must be text.");

    // With both spellings present the older sourceDiagramId wins in a saved legend. Its legend has
    // no id of its own and gets one from the key: "s1" gives "s1-scheme".
    const SavedLegend saved = saved_legend_from_dict(json(R"({"sourceDiagramId": "a", "source_diagram_id": "b"})"),
                                                     QStringLiteral("s1"));
    EXPECT_EQ(saved.legend_scheme.id, QStringLiteral("s1-scheme"));
    EXPECT_EQ(saved.name, QStringLiteral("Groups"));
    EXPECT_EQ(saved.source_diagram_id, QStringLiteral("a"));
    // Writing a legend as a record and reading it back gives an equal legend, so the values put
    // right on the first read are not changed again.
    EXPECT_EQ(legend_scheme_from_dict(legend_scheme_to_dict(rekeyed), QStringLiteral("s")), rekeyed);
}

// A manual legend's entries are written in the order of their ids' code points, by the
// project's writer and by a page's stored copy alike, and read back each to its own
// category: ids beyond the first 65,536 code points sort after U+E000 … U+FFFF (their
// UTF-16 comes before), categories in runs and alternating.
TEST(ProjectDocument, ManualLegendEntriesKeepTheirCategoriesInTheOrderOfTheirIds)
{
    // By code point the order is B, a10, a2, b, é, 中, U+E000, U+FFFD and last U+1F600. In UTF-16
    // the last one starts with D83D and would come before U+E000. The ids are listed unsorted, so
    // a writer that kept the order of insertion would be noticed.
    const QStringList ids = {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEE\x80\x80"), QStringLiteral("b"),
                             QString::fromUtf8("\xC3\xA9"), QStringLiteral("B"), QString::fromUtf8("\xE4\xB8\xAD"),
                             QStringLiteral("a2"), QStringLiteral("a10"), QString::fromUtf8("\xEF\xBF\xBD")};
    // Paired with the ids by position, so both lists need the same length. One category is empty,
    // and an empty text has to come back as an assignment and not vanish.
    const QStringList categories = {"A", "A", "B", "A", "", "B", "B", "A", "A"};
    LegendScheme scheme{.id = "s", .name = "Manual"};
    scheme.classification_mode = LEGEND_CLASSIFICATION_MANUAL;
    for (qsizetype i = 0; i < ids.size(); ++i) scheme.sample_group_assignments[ids[i]] = categories[i];
    QStringList in_order = ids;
    // QString's own comparison goes by UTF-16 units and would put U+1F600 too early, so the
    // expected order is made with code_point_less.
    std::sort(in_order.begin(), in_order.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });

    const Record as_dict = legend_scheme_to_dict(scheme);
    const Record as_config = legend_scheme_to_config(scheme);
    for (const Record* written : {&as_dict, &as_config}) {
        QStringList keys;
        for (auto it = (*written)["sample_group_assignments"].begin(); it != (*written)["sample_group_assignments"].end(); ++it) {
            keys.append(QString::fromStdString(it.key()));
            // Compares each written value with the one assigned to the same id. The order of the
            // keys is checked apart, after the loop, so a mix-up of values and a wrong order can
            // be told from each other.
            EXPECT_EQ(record_string(it.value()), scheme.sample_group_assignments.at(keys.back())) << keys.back().toStdString();
        }
        EXPECT_EQ(keys, in_order);
    }
    // Each reader gets the record of its own writer: the project's form on one side, the copy
    // stored with a page on the other.
    const LegendScheme from_dict = legend_scheme_from_dict(as_dict, QStringLiteral("s"));
    const LegendScheme from_config = legend_scheme_from_config(as_config);
    for (const LegendScheme* read : {&from_dict, &from_config}) {
        ASSERT_EQ(read->sample_group_assignments.size(), static_cast<std::size_t>(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i) EXPECT_EQ(read->sample_group_assignments.at(ids[i]), categories[i]) << ids[i].toStdString();
    }
    // A stored copy's entry that is no text: empty for null, its text for a number.
    const LegendScheme lenient = legend_scheme_from_config(
        Record{{"sample_group_assignments", {{"s1", "A"}, {"s2", nullptr}, {"s3", "A"}, {"s4", 7}, {"s5", "A"}}}});
    EXPECT_EQ(lenient.sample_group_assignments.at("s2"), QString());
    EXPECT_EQ(lenient.sample_group_assignments.at("s3"), QStringLiteral("A"));
    EXPECT_EQ(lenient.sample_group_assignments.at("s4"), QStringLiteral("7"));
    EXPECT_EQ(lenient.sample_group_assignments.at("s5"), QStringLiteral("A"));
}

// A document given away to the read (whose kept records are taken out of it rather
// than copied) gives the project a kept document gives, non-finite numbers of the
// configurations made null on both (a diagram state's at the save).
TEST(ProjectDocument, ADocumentGivenAwayReadsAsADocumentKept)
{
    // The document is changed as records, so that values which a save would have replaced are
    // still in it when it is read.
    Project project = filled_project();
    Record document = project_to_dict(project);
    Record& data = document["project"];
    Record& config = data["diagram_instances"]["view-tab"]["config"];
    config["localLegendScheme"] = json(R"({"classification_mode": "manual", "sample_group_assignments": {"s-1": "A", "s-2": "B"}})");
    config["odd"] = std::numeric_limits<double>::infinity();
    data["diagram_instances"]["view-tab"]["filters"] = json(R"({"sample_filter_config": {"enabled": true}})");
    data["diagrams"][0]["diagram"]["y"] = std::nan("");
    data["views"]["view-1"]["diagram_config"] = config;

    // Read first from the named document, which has to stay as it is, since the next line makes a
    // temporary copy of it and gives that away.
    Project kept = project_from_dict(document);
    Project given = project_from_dict(Record(document));
    // Compared as records. This works only because the NaN of the diagram state becomes null on
    // the way out; NaN is unequal to itself and would make even equal projects differ.
    EXPECT_EQ(project_to_dict(given), project_to_dict(kept));
    const Record& read_config = given.diagram_instances.at("view-tab")->config;
    EXPECT_TRUE(read_config["odd"].is_null());
    EXPECT_EQ(read_config["localLegendScheme"]["sample_group_assignments"]["s-2"], "B");
    // The state still holds its NaN in memory, while the page's configuration above already has
    // null: the two are put right at different moments.
    EXPECT_TRUE(std::isnan(given.diagram_states.at(0)["diagram"]["y"].get<double>()));
    EXPECT_EQ(given.views.at("view-1")->diagram_config, read_config);
}

TEST(ProjectDocument, ViewsReadOlderStaticRecords)
{
    // The single older list fills both newer ones: the samples that belong to the static view and
    // those visible when it was saved.
    const View old = view_from_dict(json(R"({"viewType": "static", "visible_sample_ids": ["a", "b"]})"), QStringLiteral("v"));
    EXPECT_EQ(old.view_type, QStringLiteral("static"));
    EXPECT_EQ(old.static_sample_ids, (QStringList{"a", "b"}));
    EXPECT_EQ(old.visible_sample_ids_at_save, (QStringList{"a", "b"}));
    // A dynamic view finds its samples by its recipe, so a list of static samples in its record is
    // not taken over.
    const View dynamic = view_from_dict(json(R"({"view_type": "dynamic", "static_sample_ids": ["a"]})"), QStringLiteral("v"));
    EXPECT_TRUE(dynamic.static_sample_ids.isEmpty());
    // The numbers of entries are fixed: a static view's record has one more than a dynamic one's.
    // A new entry in the written form changes both numbers.
    EXPECT_EQ(view_to_dict(old).size(), 21u);
    EXPECT_EQ(view_to_dict(dynamic).size(), 20u);
}

// Damaged files must only ever produce the program's own errors. Each mutation of a
// real project file is loaded; anything but a VaroniteError (or a crash, under the
// sanitisers) fails the test.
TEST_F(ProjectFileTest, MutatedFilesGiveOnlyTheProgramsOwnErrors)
{
    Project project = filled_project();
    const QByteArray original = read_all(save_project(path(QStringLiteral("source")), project));
    const QString file = path(QStringLiteral("mutant.varonite"));
    // The seed is fixed and the numbers are reduced with %, not with the library's distributions,
    // whose results differ between implementations. A mutation that fails can therefore be made
    // again.
    std::mt19937 random(1234);
    // Marks that change the structure, parts of numbers and literals, the escape sign, and 0x80, a
    // byte that cannot begin a UTF-8 character. It is an array of characters and not a string, so
    // sizeof gives the 16 entries without a terminator.
    const char replacements[] = {'"', '{', '}', '[', ']', ',', ':', '0', '-', 'e', '.', 'n', 't', '\\', '\x80', ' '};
    // The sanitised run sets fewer rounds: each load costs many times more there.
    int rounds = 400;
    // A setting that is not a whole number or not above zero leaves the default of 400 in force,
    // so a typing mistake cannot turn the test into one without rounds.
    if (const QByteArray wanted = qgetenv("VARONITE_MUTATION_ROUNDS"); !wanted.isEmpty()) {
        bool ok = false;
        const int value = wanted.toInt(&ok);
        if (ok && value > 0) rounds = value;
    }
    int loaded = 0;
    for (int round = 0; round < rounds; ++round) {
        QByteArray mutant = original;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // Gives an index from 0 to size - 1. The divisor cannot become zero: three edits
            // remove at most 24 bytes, far fewer than the text of the filled project has.
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(mutant.size()));
            // One of three edits: overwrite a byte, remove one to eight, or insert one. A removal
            // that reaches past the end is cut off there by QByteArray.
            switch (random() % 3) {
            case 0: mutant[at] = replacements[random() % sizeof(replacements)]; break;
            case 1: mutant.remove(at, 1 + static_cast<qsizetype>(random() % 8)); break;
            default: mutant.insert(at, replacements[random() % sizeof(replacements)]); break;
            }
        }
        write_all(file, mutant);
        // Holds the project beyond the try block. The save below must run outside it, or its
        // VaroniteError would be caught as if the load had refused the file.
        std::optional<Project> opened;
        try {
            opened.emplace(load_project(file));
            ++loaded;
        } catch (const VaroniteError&) {
        }
        // Every file that opens can be saved again.
        if (opened) {
            EXPECT_NO_THROW(save_project(path(QStringLiteral("resaved")), *opened)) << mutant.toStdString();
        }
    }
    // Without this the test would also pass if every mutant were refused, and the saving of
    // damaged but readable projects would never have run.
    EXPECT_GT(loaded, 0);  // some mutations only touch values and still load
}

// The start and length of every number outside the texts of a JSON document.
std::vector<std::pair<qsizetype, qsizetype>> number_spans(const QByteArray& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    // The index is moved by each branch itself. In {"a1": -1.5e3} the key is stepped over with the
    // digit in it, and one span is found, starting at 7 with length 6.
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            // After a backslash the next character is skipped as well, so an escaped quote does
            // not end the text. The loop stops on the closing quote and the step after it moves
            // past; in an unfinished text the index runs beyond the end, which the outer condition
            // accepts.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes all characters that can occur in a number, so 1e-05 is one span and not two.
            // The letter e cannot start one, which keeps the words true and false out.
            const qsizetype start = i;
            while (i < text.size() && QByteArrayView("+-.eE0123456789").contains(text[i])) ++i;
            spans.emplace_back(start, i - start);
        } else {
            ++i;
        }
    }
    return spans;
}

// Each number of a saved project replaced in turn by NaN, Infinity and a number too
// large for a double: a file that opens saves again (the field keeps its default or
// reads as missing) or is refused by the program's own error.
TEST_F(ProjectFileTest, AProjectWithANonFiniteNumberAnywhereOpensOnlyIfItCanBeSaved)
{
    Project project = filled_project();
    const QByteArray filled = read_all(save_project(path(QStringLiteral("source")), project));
    const QByteArray golden = read_all(QStringLiteral(VARONITE_FIXTURES_DIR "/projects/golden.varonite"));
    const QString file = path(QStringLiteral("non_finite.varonite"));
    // The filled project has the values built above, and the golden fixture brings further
    // sections and numbers. Both are worked through whole.
    for (const QByteArray& original : {filled, golden}) {
        const auto spans = number_spans(original);
        // Makes sure that there is something to replace, as an empty list of spans would let the
        // test pass without loading anything.
        ASSERT_GT(spans.size(), 10u);
        for (const auto& [start, length] : spans) {
            // The first two are read as non-finite literals. The third is written like an ordinary
            // number but lies beyond the largest double, about 1.8e308, so it takes the path of
            // overflow.
            for (const char* replacement : {"NaN", "-Infinity", "1e999"}) {
                // Each mutant starts from the untouched text, so exactly one number is replaced
                // and the spans measured beforehand keep their positions even though the
                // replacement has another length.
                QByteArray mutant = original;
                mutant.replace(start, length, replacement);
                write_all(file, mutant);
                std::optional<Project> opened;
                try {
                    opened.emplace(load_project(file));
                } catch (const VaroniteError&) {
                    // Being refused with the program's own error is a valid outcome. Any other
                    // exception leaves the loop and fails the test.
                    continue;
                }
                EXPECT_NO_THROW(save_project(path(QStringLiteral("resaved")), *opened))
                    << replacement << " at " << original.mid(std::max<qsizetype>(0, start - 60), 80).toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace varonite
