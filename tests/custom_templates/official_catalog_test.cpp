/*
 * Checks the catalog of official templates from lookup by diagram type, through loading, to the
 * snapshot and digest that a project configuration carries. The catalog reads its files from a
 * directory held as shared state, so the tests that need files use a fixture that sets it before
 * each test and replaces it afterwards. The refusal tests share one scheme: copy a valid template
 * or overlay, apply one small edit, run the validator and compare the resulting message with the
 * expected text. Some edits break two rules at once, and the message then fixes which check comes
 * first. The overlay validators are called directly on a small test template and need no official
 * file.
 */
#include "custom_templates/official_catalog.h"

#include "core/json_io.h"
#include "template_geometry_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace varonite;
using namespace varonite::testing;

namespace {

// RecordsAndLookups compares this with QFileInfo::absolutePath(), so the source directory macro
// has to be a clean absolute path.
const QString kSourceTemplates = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates");

// Holds no data of its own; it only brackets each test with the directory setting.
class OfficialCatalog : public ::testing::Test {
protected:
    void SetUp() override { set_official_template_directory(kSourceTemplates); }
    // Runs even when a fatal assertion ended the test early, so a directory chosen inside a test
    // does not carry over to the next one.
    void TearDown() override { set_official_template_directory(QString()); }
};

// Turns the outcome of a call into text, so accepted and refused cases fit in the same table.
// Exceptions of other types are not caught and fail the test through the framework.
QString invalid_value_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CustomTemplateError& e) {
        // The prefix keeps this error type apart from a plain invalid value with the same wording;
        // a validator that threw the wrong type would not match the expected message.
        return QStringLiteral("<template error> ") + e.message();
    } catch (const InvalidValueError& e) {
        return e.message();
    }
    // Reached only when the call returned normally.
    return QStringLiteral("<no error>");
}

// The number of definitions and the two ends of the list are fixed here, so adding, removing or
// reordering entries at the ends needs a matching change.
TEST_F(OfficialCatalog, RecordsAndLookups)
{
    const auto& definitions = official_template_definitions();
    ASSERT_EQ(definitions.size(), 13u);
    EXPECT_EQ(definitions.front().diagram_type, HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE);
    EXPECT_EQ(definitions.back().diagram_type, PEARCE_1996_NB_Y_ZR_TI_TYPE);
    for (const auto& definition : definitions) {
        EXPECT_TRUE(is_official_template_diagram_type(definition.diagram_type));
        EXPECT_TRUE(definition.resource_path().endsWith("/" + definition.resource_name));
        EXPECT_EQ(QFileInfo(definition.resource_path()).absolutePath(), kSourceTemplates);
    }
    // The predicate answers false for an unknown key, while the lookup throws. The lower-case key
    // makes sure that the lookup does not ignore case.
    for (const char* key : {"CUSTOM_TEMPLATE", "TAS", "wood_1980_hf_3_th_ta"}) {
        EXPECT_FALSE(is_official_template_diagram_type(key));
        EXPECT_THROW(official_template_definition(key), MissingKeyError);
    }
    const Record wilson = official_template_definition(WILSON_1989_PLUTONIC_ROCKS_TYPE).to_dict();
    EXPECT_EQ(wilson["version"], 2);
    EXPECT_FALSE(wilson.contains("category"));
    // An exact count, so any key added to the dictionary form fails here until this number is
    // changed too.
    EXPECT_EQ(wilson.size(), 6u);
    const auto& wood = official_template_definition(WOOD_1980_HF_3_TH_TA_TYPE);
    EXPECT_TRUE(wood.label_size_groups.empty());
    EXPECT_TRUE(wood.show_ungrouped_label_size_controls);
    EXPECT_EQ(wood.field_line_width_control_label, "Grosor de límites");
    // The name ends in the prime character U+2032, not an ASCII apostrophe.
    EXPECT_EQ(official_template_definition(HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE).display_name,
              QString::fromUtf8("Hollocher La/Yb vs Th/Nb\u2032"));
}

// Every official file loads, passes the official check, keeps its objects inside the
// calibrated domain and gives a snapshot that verifies.
TEST_F(OfficialCatalog, EveryFileLoadsAndItsSnapshotVerifies)
{
    for (const auto& definition : official_template_definitions()) {
        SCOPED_TRACE(definition.diagram_type.toStdString());
        const CustomDiagramTemplate loaded = load_official_template(definition.diagram_type);
        EXPECT_EQ(loaded.id, definition.definition_id);
        const auto& geometry = loaded.geometry();
        // Only the calibration that belongs to the diagram type is dereferenced, so this choice
        // has to come before the validation.
        if (loaded.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE)
            geometry.validate_against_ternary(*loaded.ternary_calibration);
        else
            geometry.validate_against_axes(*loaded.x_axis, *loaded.y_axis);

        const Record config = official_template_default_config(definition.diagram_type);
        EXPECT_EQ(config["type"], definition.diagram_type.toStdString());
        EXPECT_EQ(config["custom_template_style"], Record::object({{"show_template_image", false}}));
        // The template is rebuilt from the configuration, not taken from the loaded object, so the
        // digest check below also proves that nothing it covers is lost in the snapshot.
        const CustomDiagramTemplate rebuilt = template_from_dict(config["customTemplateSnapshot"]);
        const Record& state = config["officialTemplateDefinition"];
        EXPECT_EQ(state["definition_sha256"].get<std::string>(), official_template_sha256(rebuilt).toStdString());
        // Passes the rebuilt template together with the state from the same configuration, the
        // pair that the snapshot check compares.
        EXPECT_EQ(invalid_value_of([&] { validate_official_template_snapshot(rebuilt, state); }), "<no error>");
    }
}

// The label groups name the file's labels, except the alkali-granite label that has no
// published position.
TEST_F(OfficialCatalog, LabelGroupsNameTheFilesLabels)
{
    for (const auto& definition : official_template_definitions()) {
        const CustomDiagramTemplate loaded = load_official_template(definition.diagram_type);
        QStringList ids;
        for (const auto& text : loaded.geometry().texts) ids << text.id;
        for (const auto& group : definition.label_size_groups)
            for (const auto& label : group.label_ids) {
                // By this condition, each grouped label of the EWART_1982_SIO2_K2O_TYPE definition
                // is expected to be missing from its file; for the other definitions that holds
                // only for label-alkali-granite.
                const bool unpublished = definition.diagram_type == EWART_1982_SIO2_K2O_TYPE ||
                                         label == QLatin1String("label-alkali-granite");
                // Works in both directions: a published label missing from the file fails, and so
                // does an unpublished one that turns up in it.
                EXPECT_EQ(ids.contains(label), !unpublished) << label.toStdString();
            }
    }
}

// Labels the published sources place inside a field lie inside it on the drawn diagram.
TEST_F(OfficialCatalog, LabelsLieInsideTheirFields)
{
    // The type is held by reference, so rows must name the lasting catalog constants and not
    // temporary strings.
    struct Case { const QString& type; const char* label; const char* field; };
    const Case cases[] = {
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, "label-wpvz", "field-wpvz"},
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, "label-acm", "field-acm"},
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, "label-oceanic-arcs", "field-oceanic-arcs"},
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, "label-wpb", "field-morb-wpb"},
        {GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE, "label-morb", "field-morb-wpb"},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, "label-granite", "field-granite"},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, "label-diorite", "field-diorite"},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, "label-ijolite", "field-ijolite"},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, "label-gabbro-lower", "field-gabbro"},
        {WILSON_1989_PLUTONIC_ROCKS_TYPE, "label-nepheline-syenite", "field-nepheline-syenite"},
        {PEARCE_1996_NB_Y_ZR_TI_TYPE, "label-basalt", "field-basalt"},
        {PEARCE_1996_NB_Y_ZR_TI_TYPE, "label-foidite", "field-foidite"},
        {PEARCE_1996_NB_Y_ZR_TI_TYPE, "label-phonolite", "field-phonolite"},
        {PEARCE_CANN_1973_TI_ZR_Y_TYPE, "label-wpb", "field-wpb"},
        {PEARCE_CANN_1973_TI_ZR_Y_TYPE, "label-cab", "field-cab"},
        {PEARCE_CANN_1973_TI_ZR_SR_TYPE, "label-morb", "field-morb"},
        {WOOD_1980_HF_3_TH_TA_TYPE, "label-n-morb", "field-n-morb"},
        {WOOD_1980_HF_3_TH_TA_TYPE, "label-wpa", "field-wpa"},
        {HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE, "label-morb", "field-morb"},
        {HANSEN_2002_SR_Y_Y_TYPE, "label-arcs", "field-arcs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Not const, because the lookups below hand out pointers to non-const annotations inside
        // this template.
        CustomDiagramTemplate loaded = load_official_template(c.type);
        const CustomTemplateTransform transform = custom_template_transform(loaded);
        // The containment test has to run in scene coordinates, since straight drawn edges need
        // not be straight in data values. With a logarithmic x axis, an edge from (1, 0) to (100,
        // 1) is drawn through y = 0.5 at x = 10, while a straight line in data values gives about
        // 0.09 there.
        auto scene = [&](const TemplatePoint& p) {
            return std::visit([&](const auto& t) { return t.data_to_scene(p.x, p.y); }, transform);
        };
        const auto label = find_geometry_by_id(*loaded.template_geometry, c.label);
        const auto field = find_geometry_by_id(*loaded.template_geometry, c.field);
        // Both ids must be found before their objects are used; a misspelt id in the table stops
        // here.
        ASSERT_TRUE(label && field);
        // std::get throws if the id belongs to another kind of annotation, so a label id that
        // names a polygon fails the test too.
        const TextAnnotation& text = *std::get<TextAnnotation*>(label->object);
        const PolygonAnnotation& polygon = *std::get<PolygonAnnotation*>(field->object);
        std::vector<TemplatePoint> outline;
        // Vertices are converted one by one in their stored order, which keeps the outline's edges
        // as they are.
        for (const auto& v : polygon.vertices) outline.push_back(scene({annotation_number(v, 0), annotation_number(v, 1)}));
        EXPECT_TRUE(point_in_polygon(scene({text.x, text.y}), outline));
    }
}

TEST_F(OfficialCatalog, DigestsAreStable)
{
    // The digest new projects store with each official template. A project stored
    // earlier keeps verifying against the state it stored; a file changes only to
    // mend what it draws (as when its plot-relative texts were mirrored top to bottom).
    const std::pair<const QString*, const char*> goldens[] = {
#include "official_template_digests.inc"
    };
    // The table holds pointers to the type constants, hence the dereference. A mismatch is not
    // fatal, so a single run reports each digest that changed.
    for (const auto& [type, digest] : goldens)
        EXPECT_EQ(official_template_sha256(load_official_template(*type)), digest) << type->toStdString();
    // Setting the variable, to any value, prints rows in the form the included table uses. The
    // checks above do not stop the test, so the new digests are printed even when the old ones
    // fail. The constant's name is built from the diagram type plus _TYPE, so the two must keep
    // matching.
    if (qEnvironmentVariableIsSet("VARONITE_PRINT_OFFICIAL_DIGESTS"))
        for (const auto& definition : official_template_definitions())
            std::printf("    {&%s_TYPE, \"%s\"},\n", qPrintable(definition.diagram_type),
                        qPrintable(official_template_sha256(load_official_template(definition.diagram_type))));
}

TEST(OfficialDigest, CanonicalTextRules)
{
    // The keys are given as b, then a, so the expected text shows the sorting.
    const QByteArray text = canonical_json(Record::object(
        {{"b", Record::array({1e-05, 1.5e16, -0.0, 1.0, 0.0001})}, {"a", "Zr/Y SiO₂ \"q\"\n"}}));
    EXPECT_EQ(text, QByteArray("{\"a\":\"Zr/Y SiO₂ \\\"q\\\"\\n\",\"b\":[1e-05,1.5e+16,-0.0,1.0,0.0001]}"));
}

// Each row starts from the same valid template and expects the first complaint, so moving a check
// inside the validator can fail this test even when no rule changes.
TEST_F(OfficialCatalog, LoadCheckOrder)
{
    const auto& definition = official_template_definition(PEARCE_CANN_1973_TI_ZR_Y_TYPE);
    const CustomDiagramTemplate good = load_official_template(definition.diagram_type);
    using Edit = std::function<void(CustomDiagramTemplate&)>;
    const QString type = definition.diagram_type;
    struct Case { Edit edit; QString message; };
    // The first row breaks both the id and the flag and expects the id message, so the id is
    // checked first; the image-path row also unlocks a line and expects the path message. For the
    // version, "1" and 1.0 count as 1, while 2, null, "1x" and an array are refused. Boolean
    // settings take no substitute: 0 and "yes" both fail.
    const Case cases[] = {
        {[](auto& t) { t.id = "x"; t.metadata.erase("official"); }, "Official template id mismatch for " + type + "."},
        {[](auto& t) { t.metadata["official"] = 1; }, "Official template flag missing for " + type + "."},
        {[](auto& t) { t.metadata.erase("official_definition_id"); }, "Official definition id mismatch for " + type + "."},
        {[](auto& t) { t.metadata["official_definition_version"] = "1"; }, "<no error>"},
        {[](auto& t) { t.metadata["official_definition_version"] = 1.0; }, "<no error>"},
        {[](auto& t) { t.metadata["official_definition_version"] = 2; },
         "Official definition version mismatch for " + type + "."},
        {[](auto& t) { t.metadata["official_definition_version"] = nullptr; },
         "Official definition version mismatch for " + type + "."},
        {[](auto& t) { t.metadata["official_definition_version"] = "1x"; },
         "Official definition version mismatch for " + type + "."},
        {[](auto& t) { t.metadata["official_definition_version"] = Record::array({1}); },
         "Official definition version mismatch for " + type + "."},
        {[](auto& t) { t.metadata["citation"] = "other"; }, "Official citation mismatch for " + type + "."},
        {[](auto& t) { t.source_image_path = "/tmp/x.png"; t.template_geometry->lines[0].locked = false; },
         "Official templates cannot depend on an external guide-image path."},
        {[](auto& t) { t.metadata["ternary_ticks_visible"] = 0; }, "Official ternary tick visibility must be boolean."},
        {[](auto& t) { t.metadata["ternary_ticks_visible"] = false; }, "<no error>"},
        {[](auto& t) { t.metadata["default_show_grid"] = "yes"; }, "Official default grid visibility must be boolean."},
        {[](auto& t) { t.template_geometry->polygons[0].locked = false; },
         "Every official template geometry object must be locked."},
    };
    for (const auto& c : cases) {
        CustomDiagramTemplate changed = good;
        // Copying a template copies only the shared pointer to its geometry, so the geometry needs
        // a copy of its own. Without it, the row that unlocks a line would also alter the valid
        // template, and the later row that sets ternary_ticks_visible to false would report an
        // unlocked object instead of no error.
        changed.template_geometry = std::make_shared<CustomTemplateGeometry>(good.geometry());
        c.edit(changed);
        EXPECT_EQ(invalid_value_of([&] { _validate_official_template(changed, definition); }), c.message);
    }
}

// Covers the check between a stored snapshot and its stored state, where either side may have been
// altered.
TEST_F(OfficialCatalog, SnapshotCheckRefusesEachAlteredField)
{
    const QString type = PEARCE_CANN_1973_TI_ZR_SR_TYPE;
    const CustomDiagramTemplate good = load_official_template(type);
    // The state is taken from the unedited template, so it describes the valid version in each
    // row.
    const Record state = official_template_definition_state(type, &good);
    using Edit = std::function<void(CustomDiagramTemplate&, Record&)>;
    struct Case { Edit edit; const char* message; };
    // Fields with a check of their own give their own message. A changed label text, a changed
    // creation date or a missing stored digest is noticed only by the hash comparison. The
    // non-boolean tick setting also ends in the hash message, unlike in the load check, while a
    // wrongly shaped overlay list is reported ahead of the hash.
    const Case cases[] = {
        {[](auto&, auto& s) { s["definition_id"] = ""; }, "Official template snapshot id mismatch."},
        {[](auto& t, auto&) { t.metadata["official"] = "true"; }, "Official template snapshot flag is missing."},
        {[](auto& t, auto&) { t.metadata["official_definition_id"] = "x"; },
         "Official template snapshot definition id mismatch."},
        {[](auto& t, auto&) { t.metadata["official_definition_version"] = 3; }, "Official template snapshot version mismatch."},
        {[](auto&, auto& s) { s["version"] = "1x"; }, "Official template snapshot version mismatch."},
        {[](auto& t, auto&) { t.metadata["citation"] = "x"; }, "Official template snapshot citation mismatch."},
        {[](auto& t, auto&) { t.source_image_path = "x.png"; },
         "Official template snapshots cannot use an external guide image."},
        {[](auto& t, auto&) { t.template_geometry->texts[0].locked = false; },
         "Official template snapshot geometry must remain locked."},
        {[](auto& t, auto&) { t.metadata["plot_relative_overlays"] = Record::object(); },
         "Official plot-relative overlays must be a list."},
        {[](auto& t, auto&) { t.template_geometry->texts[0].text = "changed"; },
         "Official template snapshot integrity hash mismatch."},
        {[](auto& t, auto&) { t.created_at = "2020-01-01"; }, "Official template snapshot integrity hash mismatch."},
        {[](auto&, auto& s) { s.erase("definition_sha256"); }, "Official template snapshot integrity hash mismatch."},
        {[](auto& t, auto&) { t.metadata["ternary_ticks_visible"] = "yes"; },
         "Official template snapshot integrity hash mismatch."},
    };
    for (const auto& c : cases) {
        CustomDiagramTemplate changed = good;
        changed.template_geometry = std::make_shared<CustomTemplateGeometry>(good.geometry());
        // The state is copied as well, because several rows edit it instead of the template.
        Record changed_state = state;
        c.edit(changed, changed_state);
        EXPECT_EQ(invalid_value_of([&] { validate_official_template_snapshot(changed, changed_state); }), c.message);
    }
}

// Changes the shared directory in mid-test, so the order of the steps matters: the failures need
// the empty directory and the configurations need the real one.
TEST_F(OfficialCatalog, MissingFilesAndDefaultConfigs)
{
    QTemporaryDir empty;
    set_official_template_directory(empty.path());
    // Only the beginning is compared, as the rest of the message varies. A template remembered
    // from an earlier load would hide the missing file and fail this.
    EXPECT_TRUE(error_of([] { load_official_template(WOOD_1980_HF_3_TH_TA_TYPE); })
                    .startsWith("Could not read custom template file: "));
    // Without a template argument the state has to come from the file, so the same missing file
    // must surface as an exception here.
    EXPECT_THROW(official_template_definition_state(WOOD_1980_HF_3_TH_TA_TYPE), CustomTemplateFileError);
    // Restored by hand, since the fixture does so only between tests.
    set_official_template_directory(kSourceTemplates);

    Record first = official_template_default_config(WOOD_1980_HF_3_TH_TA_TYPE);
    const Record second = official_template_default_config(WOOD_1980_HF_3_TH_TA_TYPE);
    EXPECT_EQ(first, second);
    // Edits a nested value in one returned configuration, then asks for a new one: it must still
    // equal the untouched copy, so callers may change what they receive.
    first["custom_template_config"]["canvas_initialization_mode"] = "changed";
    EXPECT_EQ(official_template_default_config(WOOD_1980_HF_3_TH_TA_TYPE), second);
}

// ---------------------------------------------------------------------------
// Overlays

CustomDiagramTemplate with_overlays(const char* key, Record overlays)
{
    // The base is a small Cartesian test template, not an official one, so the overlay validators
    // see only the metadata set here.
    auto t = test_xy_template();
    t.metadata[key] = std::move(overlays);
    return t;
}

// A valid overlay that sits on the edges of what is accepted: coordinates of exactly 0 and 1, a
// text made only of spaces, and a position given as padded numeric strings. The unedited first row
// of the test proves that it passes.
Record plot_overlay()
{
    return Record::parse(R"({"id": "o", "label": "O", "coordinate_system": "plot_fraction", "locked": true,
        "polylines": [{"id": "p", "points": [[0, 1], [1.0, 0.0]]}],
        "texts": [{"id": "t", "text": "   ", "position": [" 0.5 ", "0.25"]}]})");
}

// The valid base for data coordinates. The colour has spaces around it and mixed case, one point
// holds a very large value and one coordinate is a boolean; all of these are accepted.
Record data_overlay()
{
    return Record::parse(R"({"id": "d", "label": "D", "coordinate_system": "cartesian", "locked": true,
        "default_color": " #A1b2C3 ", "points": [[1000000, -3], [true, 0]]})");
}

TEST(OfficialOverlays, PlotRelativeChecks)
{
    using Edit = std::function<void(Record&)>;
    struct Case { Edit edit; const char* message; };
    // Some neighbouring values end differently: a null label passes but a blank one does not, and
    // text of spaces passes but an empty one does not. The string "inf" is read as a number and
    // then fails the range check, as 1.0000001 does, while true and false count as 1 and 0. Ids
    // are shared between polylines and texts, so a text named p clashes with the polyline. A lone
    // point with one coordinate is reported as too few points, which shows that the count is
    // checked first.
    const Case cases[] = {
        {[](Record&) {}, "<no error>"},
        {[](Record& o) { o["id"] = "  "; }, "Official plot-relative overlay ids must be non-empty and unique."},
        {[](Record& o) { o["label"] = nullptr; }, "<no error>"},
        {[](Record& o) { o["label"] = " "; }, "Official plot-relative overlay o requires a label."},
        {[](Record& o) { o["locked"] = 1; }, "Official plot-relative overlay o must remain locked."},
        {[](Record& o) { o["default_visible"] = 0; }, "Official plot-relative overlay o default visibility must be Boolean."},
        {[](Record& o) { o["texts"] = Record::object(); }, "Official plot-relative overlay o primitives must be lists."},
        {[](Record& o) { o["texts"][0]["id"] = "p"; }, "Official plot-relative overlay o primitive ids must be unique."},
        {[](Record& o) { o["polylines"][0]["points"] = Record::array({Record::array({0.5})}); },
         "Official overlay polyline p requires at least two points."},
        {[](Record& o) { o["polylines"][0]["points"][0] = Record::array({nullptr, 0.5}); },
         "Official overlay point p must be numeric."},
        {[](Record& o) { o["polylines"][0]["points"][0] = Record::array({1.0000001, 0.5}); },
         "Official overlay point p must remain inside normalized plot space."},
        {[](Record& o) { o["polylines"][0]["points"][0] = Record::array({"inf", 0.5}); },
         "Official overlay point p must remain inside normalized plot space."},
        {[](Record& o) { o["polylines"][0]["points"][0] = Record::array({true, false}); }, "<no error>"},
        {[](Record& o) { o["polylines"][0]["width"] = 0; }, "Official overlay p width must be positive."},
        {[](Record& o) { o["polylines"][0]["width"] = "2.5"; }, "<no error>"},
        {[](Record& o) { o["polylines"][0]["arrow_head_size"] = -1; }, "Official overlay p arrow head size cannot be negative."},
        {[](Record& o) { o["polylines"][0]["line_style"] = "Dashed"; }, "Official overlay polyline p has an invalid style."},
        {[](Record& o) { o["texts"][0]["text"] = ""; }, "Official overlay text t cannot be empty."},
        {[](Record& o) { o["texts"][0].erase("position"); }, "Official overlay point t must contain two coordinates."},
        {[](Record& o) { o["texts"][0]["font_size"] = nullptr; }, "Official overlay t font size must be numeric."},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so edits do not add up.
        Record overlay = plot_overlay();
        c.edit(overlay);
        const auto t = with_overlays("plot_relative_overlays", Record::array({overlay}));
        EXPECT_EQ(invalid_value_of([&] { _validate_plot_relative_overlays(t); }), c.message);
    }
    // Two identical overlays give the same message as a blank id, because one rule covers both.
    const auto twice = with_overlays("plot_relative_overlays", Record::array({plot_overlay(), plot_overlay()}));
    EXPECT_EQ(invalid_value_of([&] { _validate_plot_relative_overlays(twice); }),
              "Official plot-relative overlay ids must be non-empty and unique.");
}

TEST(OfficialOverlays, DataCoordinateChecks)
{
    using Edit = std::function<void(Record&)>;
    struct Case { Edit edit; const char* message; };
    // Points are stricter here than in plot-relative overlays: a numeric string is refused, and a
    // point must have exactly two coordinates. A colour needs six hexadecimal digits, so "#abc", a
    // final g and a missing colour share one message. Spaces around the colour are tolerated, but
    // a space before the line style is not.
    const Case cases[] = {
        {[](Record&) {}, "<no error>"},
        {[](Record& o) { o["coordinate_system"] = "plot_fraction"; },
         "Official data-coordinate overlay d must use cartesian coordinates."},
        {[](Record& o) { o["default_visible"] = "yes"; }, "Official data-coordinate overlay d visibility must be Boolean."},
        {[](Record& o) { o["default_color"] = "#abc"; }, "Official data-coordinate overlay d color must be #RRGGBB."},
        {[](Record& o) { o["default_color"] = "#abcdeg"; }, "Official data-coordinate overlay d color must be #RRGGBB."},
        {[](Record& o) { o.erase("default_color"); }, "Official data-coordinate overlay d color must be #RRGGBB."},
        {[](Record& o) { o["default_width"] = -1; }, "Official overlay d width must be positive."},
        {[](Record& o) { o["line_style"] = " solid"; }, "Official data-coordinate overlay d has an invalid style."},
        {[](Record& o) { o["points"] = Record::array({Record::array({1, 2})}); },
         "Official data-coordinate overlay d requires at least two points."},
        {[](Record& o) { o["points"][0] = Record::array({"1", 2}); }, "Official data-coordinate overlay d has an invalid point."},
        {[](Record& o) { o["points"][0] = Record::array({1, 2, 3}); }, "Official data-coordinate overlay d has an invalid point."},
    };
    for (const auto& c : cases) {
        Record overlay = data_overlay();
        c.edit(overlay);
        const auto t = with_overlays("data_coordinate_overlays", Record::array({overlay}));
        EXPECT_EQ(invalid_value_of([&] { _validate_data_coordinate_overlays(t); }), c.message);
    }
    const auto same_ids = test_xy_template();
    // Overlay ids need to be unique only within their own list: here a plot-relative and a
    // data-coordinate overlay are both called d, and both checks pass.
    auto both = with_overlays("data_coordinate_overlays", Record::array({data_overlay()}));
    Record plot = plot_overlay();
    plot["id"] = "d";
    both.metadata["plot_relative_overlays"] = Record::array({plot});
    // Both validators run in one call, so an error from either would replace the expected text.
    EXPECT_EQ(invalid_value_of([&] {
                  _validate_plot_relative_overlays(both);
                  _validate_data_coordinate_overlays(both);
              }),
              "<no error>");
}

}  // namespace
