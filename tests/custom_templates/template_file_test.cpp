/*
 * Checks template files from both ends: templates that must survive a trip through bytes on disk,
 * and damaged documents that must be refused with a set message. Many tests build a fresh sample
 * document with template_to_dict, change one part of it and read it back with template_from_dict,
 * with no file involved. save_template and load_template come in where bytes, paths, links or
 * permissions matter, each time inside a temporary folder of the test's own, so the tests share no
 * state and can run in any order. Messages are mostly compared as exact text, so rewording an
 * error means changing the tables here.
 */
#include "custom_templates/template_file.h"

#include "core/interface_text.h"
#include "core/json_io.h"
#include "template_geometry_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace varonite;
using namespace varonite::testing;

namespace {

// An empty result can also mean that the file could not be opened.
QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs a function that does; a failed open ends this helper but
// not the test that called it. The file is closed on return, so the caller can load it at once.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The values are picked for what text can lose: letters outside ASCII, a small and a large
// exponent, a negative zero, and an integer beside floats. Other tests edit its line, polygon and
// text by index 0, and the repaired-id test expects a copied line to land at index 1, so a second
// line here would break that one.
CustomDiagramTemplate sample_xy_template()
{
    auto t = test_xy_template();
    t.name = QStringLiteral("Basaltes ñ");
    t.created_at = QStringLiteral("2025-03-01T10:00:00+00:00");
    t.x_axis->minor_tick_interval = 0.5;
    t.source_image_size = ImagePixelSize{800, 600};
    t.template_geometry->lines.push_back(test_line("line-1", {{1.0, 2.0}, {3.0, 4.5}, {20.0, 1e-05}}));
    t.template_geometry->polygons.push_back(test_polygon("poly-1", {{1.0, 1.0}, {9.0, 1.0}, {5.0, 25.0}}));
    t.template_geometry->texts.push_back(test_text("text-1", "Zr/Y ₂", 5, 15));
    t.metadata = Record::object({{"note", "SiO₂"}, {"weights", Record::array({1.5e16, -0.0, 1})}});
    return t;
}

Record sample_document() { return template_to_dict(sample_xy_template()); }

// The template that was read is thrown away; a document that loads gives the text "<no error>",
// which the tables below use as an expected result.
QString read_error(const Record& document) { return error_of([&] { template_from_dict(document); }); }

TEST(TemplateFile, DocumentLayoutAndExactTextRoundTrip)
{
    const Record document = sample_document();
    std::vector<std::string> keys;
    for (auto it = document["template"].begin(); it != document["template"].end(); ++it) keys.push_back(it.key());
    // The order is part of the check: the keys are collected as the document iterates them, and
    // this list is not alphabetical, so a Record that sorted its keys would fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "diagram_type", "source_image_path", "source_image_size",
                                              "x_axis", "y_axis", "geometry", "created_at", "metadata"}));
    // The two axes differ by one key. The sample sets minor_tick_interval on its x axis, so a
    // change to the sample's optional axis settings can change these counts.
    EXPECT_EQ(document["template"]["y_axis"].size(), 10u);
    EXPECT_EQ(document["template"]["x_axis"].size(), 11u);
    EXPECT_TRUE(document["template"]["x_axis"]["min_value"].is_number_float());

    QTemporaryDir dir;
    const CustomDiagramTemplate original = sample_xy_template();
    // The folders a and b do not exist yet, so the save has to make them, and it returns the path
    // really written, with the extension added.
    const QString path = save_template(dir.filePath("a/b/field"), original);
    EXPECT_EQ(path, dir.filePath("a/b/field.varonite_template"));
    const QByteArray first = read_bytes(path);
    // From here the raw bytes are checked, since a parser could hide these differences: no
    // byte-order mark, no carriage returns, one closing newline, letters written as UTF-8 rather
    // than as escapes, and the exponent spelled with two digits.
    EXPECT_FALSE(first.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(first.contains('\r'));
    EXPECT_TRUE(first.endsWith("}\n"));
    EXPECT_TRUE(first.contains("SiO₂"));
    EXPECT_TRUE(first.contains("1e-05"));

    const CustomDiagramTemplate loaded = load_template(path);
    // Equal templates are not enough, because -0.0 compares equal to 0.0: a reader that dropped
    // the sign would pass here and fail the byte comparison of the second save below.
    EXPECT_EQ(loaded, original);
    const QString again = save_template(dir.filePath("again.json"), loaded);
    EXPECT_EQ(read_bytes(again), first);
    // The saved file stands alone in its folder, so no working file is left next to it.
    EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files), QStringList{"field.varonite_template"});

    auto ternary = test_ternary_template();
    ternary.template_geometry->texts.push_back(test_text("t", "IAT", 20, 30));
    const Record ternary_document = template_to_dict(ternary);
    // A ternary template keeps the x_axis key with a null value instead of leaving it out, and its
    // calibration comes after all the other keys.
    EXPECT_TRUE(ternary_document["template"]["x_axis"].is_null());
    EXPECT_EQ(std::prev(ternary_document["template"].end()).key(), "ternary_calibration");
    EXPECT_EQ(template_from_dict(ternary_document), ternary);
}

TEST(TemplateFile, TargetPathForcesTheExtension)
{
    // Only the last suffix of the file name is replaced, so "field.old.json" keeps ".old". A
    // leading dot is part of the name, a dot in a folder name does not count, and an extension
    // that matches in another letter case is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"field", "field.varonite_template"},
        {"dir/field.json", "dir/field.varonite_template"},
        {"field.", "field.varonite_template"},
        {"field.old.json", "field.old.varonite_template"},
        {".field", ".field.varonite_template"},
        {"dir.v2/field", "dir.v2/field.varonite_template"},
        {"FIELD.VARONITE_TEMPLATE", "FIELD.VARONITE_TEMPLATE"},
    };
    for (const auto& [wanted, written] : cases) EXPECT_EQ(template_file_target_path(wanted), written) << wanted;
}

TEST(TemplateFile, DocumentLevelChecksInOrder)
{
    // Works on a new sample document each time, so a row holds one wrong value unless it adds
    // another itself.
    auto with = [](const char* key, Record value) {
        Record document = sample_document();
        document[key] = std::move(value);
        return document;
    };
    // Made by erasing the key, to show that an absent version is reported just like a null one, as
    // None.
    Record no_version = sample_document();
    no_version.erase("version");
    struct Case { Record document; const char* message; };
    // The row with format 3 and version 2 is wrong twice and expects the format message, which
    // fixes the order of those two checks. Versions are compared as numbers, so 1.0 passes for 1,
    // but true does not, and the refused value is quoted as True, None, '1' or 2.0 according to
    // its type.
    const Case cases[] = {
        {Record::array(), "custom template document must be a JSON object."},
        {with("format", "Varonite_custom_template"), "Not a Varonite custom template file."},
        {[&] { Record d = with("format", 3); d["version"] = 2; return d; }(), "Not a Varonite custom template file."},
        {with("version", 2), "Unsupported custom template version: 2."},
        {with("version", 2.0), "Unsupported custom template version: 2.0."},
        {with("version", "1"), "Unsupported custom template version: '1'."},
        {with("version", true), "Unsupported custom template version: True."},
        {with("version", nullptr), "Unsupported custom template version: None."},
        {no_version, "Unsupported custom template version: None."},
        {with("version", 1.0), "<no error>"},
        {with("template", nullptr), "template must be a JSON object."},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.document), c.message) << c.document.dump();
}

TEST(TemplateFile, FieldChecksNameTheirPath)
{
    using Edit = std::function<void(Record&)>;
    struct Case { Edit edit; const char* message; };
    // Some rows sit on a boundary. A size of 800.0 is refused as a non-integer though it is whole,
    // yet 1e20 gets the too-large message, as does 9223372036854775808, which is one more than a
    // signed 64-bit integer holds. Text given for lines is read item by item, so "abc" fails on an
    // item while "" counts as no lines. Unknown keys and a wrong axis length are ignored.
    const Case cases[] = {
        {[](Record& t) { t["diagram_type"] = nullptr; }, "template.diagram_type must be text."},
        {[](Record& t) { t.erase("name"); }, "template.name must be text."},
        {[](Record& t) { t["name"] = ""; }, "Template name is required."},
        {[](Record& t) { t["created_at"] = nullptr; }, "template.created_at must be text."},
        {[](Record& t) { t["metadata"] = nullptr; }, "template.metadata must be a JSON object."},
        {[](Record& t) { t["source_image_size"] = Record::array({800.0, 600}); },
         "template.source_image_size must contain integers."},
        {[](Record& t) { t["source_image_size"] = Record::array({true, 600}); },
         "template.source_image_size must contain integers."},
        {[](Record& t) { t["source_image_size"] = Record::array({640, 9223372036854775808ULL}); },
         "template.source_image_size holds an integer too large for an image size."},
        {[](Record& t) { t["source_image_size"] = Record::array({1e20, 600}); },
         "template.source_image_size holds an integer too large for an image size."},
        {[](Record& t) { t["source_image_size"] = Record::array({640, 0}); },
         "template.source_image_size must contain positive dimensions."},
        {[](Record& t) { t["source_image_size"] = Record::array(); },
         "template.source_image_size must be a two-integer array or null."},
        {[](Record& t) { t.erase("x_axis"); }, "template.x_axis must be a JSON object."},
        {[](Record& t) { t["x_axis"]["min_value"] = true; }, "template.x_axis.min_value must be numeric."},
        {[](Record& t) { t["x_axis"]["origin_scene_point"] = Record::array({1, 2, 3}); },
         "template.x_axis.origin_scene_point must be a two-number array."},
        {[](Record& t) { t["y_axis"]["end_scene_point"] = Record::array({1, "2"}); },
         "template.y_axis.end_scene_point[1] must be numeric."},
        {[](Record& t) { t["x_axis"]["scale"] = "Log"; }, "Unsupported custom axis scale: 'Log'."},
        {[](Record& t) { t["x_axis"]["min_value"] = 10; t["x_axis"]["max_value"] = 1; },
         "Axis minimum must be smaller than its maximum."},
        {[](Record& t) { t["x_axis"]["max_value"] = std::numeric_limits<double>::infinity(); },
         "<any CustomTemplateFileError>"},
        {[](Record& t) { t["geometry"] = Record::array(); }, "template.geometry must be a JSON object."},
        {[](Record& t) { t["geometry"]["lines"] = Record::array({"x"}); },
         "Invalid template geometry: template.geometry.lines[] must be a JSON object."},
        {[](Record& t) { t["geometry"]["lines"] = "abc"; },
         "Invalid template geometry: template.geometry.lines[] must be a JSON object."},
        {[](Record& t) { t["metadata"]["bad"] = Record::array({1.0, std::nan("")}); },
         "template.metadata.bad[1] must be a finite number."},
        {[](Record& t) { t["geometry"]["lines"] = ""; t["geometry"].erase("texts"); }, "<no error>"},
        {[](Record& t) { t["unit_test_extra"] = 1; t["x_axis"]["length"] = -4; }, "<no error>"},
    };
    for (const auto& c : cases) {
        // A new document for each row, so one edit cannot affect the next.
        Record document = sample_document();
        c.edit(document["template"]);
        const Record before = document;
        QString message;
        // Records which of the two error types arrived, for the row that accepts any wording. An
        // exception of another type is not caught here and fails the test.
        bool file_error = false;
        try {
            template_from_dict(document);
            message = "<no error>";
        } catch (const CustomTemplateFileError& e) {
            message = e.message();
            file_error = true;
        } catch (const CustomTemplateError& e) {
            message = e.message();
        }
        // The row with an infinite axis maximum fixes only the type of the error, not its words.
        if (QString(c.message) == "<any CustomTemplateFileError>") {
            EXPECT_TRUE(file_error) << message.toStdString();
        } else {
            EXPECT_EQ(message, c.message);
        }
        // Compared as text because one row stores a NaN, which is unequal to itself and would make
        // equal documents look different.
        EXPECT_EQ(document.dump(), before.dump());  // reading never changes the document
    }
    // Null is not taken as an empty list, unlike the empty text above; only the start of the
    // message is fixed.
    Record null_lines = sample_document();
    null_lines["template"]["geometry"]["lines"] = nullptr;
    EXPECT_TRUE(read_error(null_lines).startsWith("Invalid template geometry: "));
}

TEST(TemplateFile, TernaryCalibrationReading)
{
    const Record base = template_to_dict(test_ternary_template());
    // Each edit gets its own copy of the base document and sees only the calibration part of it.
    auto read = [&](const std::function<void(Record&)>& edit) {
        Record document = base;
        edit(document["template"]["ternary_calibration"]);
        return read_error(document);
    };
    // The vertices kept in the file are compared with those worked out from the traced sides,
    // within a tolerance. Moving one coordinate by 2e-6 is too much, while the next check moves
    // all of them by 5e-7 and still loads, so the limit has to lie between the two.
    EXPECT_EQ(read([](Record& c) { c["vertices"][1][0] = c["vertices"][1][0].get<double>() + 2e-6; }),
              "Stored ternary vertices do not match the traced sides.");
    EXPECT_EQ(read([](Record& c) {
                  for (auto& vertex : c["vertices"])
                      for (auto& v : vertex) v = v.get<double>() + 5e-7;
              }),
              "<no error>");
    // Stored vertices may be left out altogether, but if they are there they must be three points,
    // as the next check shows.
    EXPECT_EQ(read([](Record& c) { c.erase("vertices"); }), "<no error>");
    EXPECT_EQ(read([](Record& c) { c["vertices"] = Record::array({Record::array({0, 0}), Record::array({1, 1})}); }),
              "template.ternary_calibration.vertices must contain three points.");
    // A null total is refused, while an absent one, tested at the end, is read as 100.
    EXPECT_EQ(read([](Record& c) { c["total"] = nullptr; }), "template.ternary_calibration.total must be numeric.");
    EXPECT_EQ(read([](Record& c) { c["component_labels"] = Record::array({"A", "B"}); }),
              "template.ternary_calibration.component_labels must contain three text values.");
    // Two spaces count as an empty label, so a test for an empty string alone would not be enough.
    EXPECT_EQ(read([](Record& c) { c["component_labels"][0] = "  "; }),
              "Every ternary component requires a visible label.");
    Record no_total = base;
    no_total["template"]["ternary_calibration"].erase("total");
    EXPECT_DOUBLE_EQ(template_from_dict(no_total).ternary_calibration->total, 100.0);
}

TEST(TemplateFile, RepairedIdsAreMarkedAndNeverWritten)
{
    Record document = sample_document();
    auto& lines = document["template"]["geometry"]["lines"];
    // The copy brings its id along, giving two lines named "line-1"; with the text's id erased
    // below, the document needs two repairs of different kinds.
    lines.push_back(lines[0]);
    document["template"]["geometry"]["texts"][0].erase("id");
    const Record before = document;

    // The repairs go into the loaded template and the document stays as it was. The first holder
    // of a duplicated id keeps it, and the later one gets a new id that starts with its kind, such
    // as "line_".
    const auto loaded = template_from_dict(document);
    EXPECT_EQ(document, before);
    EXPECT_EQ(loaded.metadata["geometry_ids_repaired"], true);
    EXPECT_EQ(loaded.geometry().lines[0].id, "line-1");
    EXPECT_TRUE(loaded.geometry().lines[1].id.startsWith("line_"));
    EXPECT_TRUE(loaded.geometry().texts[0].id.startsWith("text_"));

    // The marker is dropped from the written document only, not from the template in memory. Since
    // the new ids are written out, reading that document again finds nothing to repair and sets no
    // marker.
    const Record written = template_to_dict(loaded);
    EXPECT_FALSE(written["template"]["metadata"].contains("geometry_ids_repaired"));
    EXPECT_TRUE(loaded.metadata.contains("geometry_ids_repaired"));
    EXPECT_FALSE(template_from_dict(written).metadata.contains("geometry_ids_repaired"));

    // Repairs are listed with lines before texts, and for a duplicate the old id is kept in the
    // entry.
    const auto [geometry, repairs] = geometry_from_dict_with_repairs(&document["template"]["geometry"]);
    ASSERT_EQ(repairs.size(), 2u);
    EXPECT_EQ(repairs[0].reason, "duplicate");
    EXPECT_EQ(repairs[0].old_id, QString("line-1"));
    EXPECT_EQ(repairs[1].reason, "missing");
}

TEST(TemplateFile, FailedSavesLeaveTheOldFile)
{
    QTemporaryDir dir;
    const QString path = save_template(dir.filePath("t.varonite_template"), sample_xy_template());
    const QByteArray old_bytes = read_bytes(path);

    // Two kinds of failure, with different error types: a template the model refuses, and a
    // metadata number that JSON cannot hold.
    auto nameless = sample_xy_template();
    nameless.name.clear();
    EXPECT_EQ(error_of([&] { save_template(path, nameless); }), "Template name is required.");
    auto non_finite = sample_xy_template();
    non_finite.metadata["x"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(save_template(path, non_finite), InvalidValueError);
    EXPECT_EQ(read_bytes(path), old_bytes);
    // Hidden files are listed as well, so a working file left behind by a failed save would show
    // up under a dotted name too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.varonite_template"});
}

// Every refusal of a template file, read or saved, reads in Spanish for a Spanish user: only its data
// (paths, names, values and the document's own keys) stays as written, and the
// Spanish text reads back as the English one.
TEST(TemplateFile, EveryRefusalHasItsSpanishRow)
{
    QTemporaryDir dir;
    const QByteArray valid = dump_json(sample_document());
    QStringList messages;
    // Each entry fails in its own way: t1 is empty, t2 is cut short, t3 is valid but for its
    // byte-order mark, t4 holds a byte that is not UTF-8, t5 nests 100 arrays, t6 has a plus sign
    // that JSON does not allow, and t7 parses but is not an object.
    const std::pair<const char*, QByteArray> files[] = {
        {"t1", ""},
        {"t2", "{\"format\": "},
        {"t3", "\xEF\xBB\xBF" + valid},
        {"t4", "{\"format\": \"\xE9\"}"},
        {"t5", QByteArray(100, '[') + QByteArray(100, ']')},
        {"t6", "{\"format\": \"varonite_custom_template\", \"x\": +49.2}"},
        {"t7", "[1, 2]"},
    };
    for (const auto& [name, bytes] : files) {
        write_bytes(dir.filePath(name), bytes);
        // The name is copied into the capture because C++17 does not let a lambda capture a
        // structured binding by reference through the default alone.
        messages << error_of([&, name = name] { load_template(dir.filePath(name)); });
    }
    // No file named t0 is written above, so this is the message for a missing file.
    messages << error_of([&] { load_template(dir.filePath("t0")); });
    // A save into a folder that cannot be made: a file stands where it would be.
    messages << error_of<OsError>([&] { save_template(dir.filePath("t1") + "/x/t.varonite_template", sample_xy_template()); });
    // Here the path exists but is a folder.
    messages << error_of([&] { load_template(dir.path()); });
    using Change = std::function<void(Record&)>;
    // Each change must lead to a refusal, and the indexes rely on the sample having a line and a
    // polygon. Add a row here when the reader gains a new message, so that its translation is
    // checked too.
    const Change changes[] = {
        [](Record& d) { d["format"] = "other"; },
        [](Record& d) { d["version"] = 99; },
        [](Record& d) { d["template"]["name"] = 5; },
        [](Record& d) { d["template"]["name"] = ""; },
        [](Record& d) { d["template"]["x_axis"] = "x"; },
        [](Record& d) { d["template"].erase("x_axis"); },
        [](Record& d) { d["template"]["x_axis"]["min_value"] = "a"; },
        [](Record& d) { d["template"]["x_axis"]["min_value"] = 1e9; },
        [](Record& d) { d["template"]["x_axis"]["scale"] = "cubic"; },
        [](Record& d) { d["template"]["x_axis"]["origin_scene_point"] = Record::array({1}); },
        [](Record& d) { d["template"]["x_axis"]["end_scene_point"] = d["template"]["x_axis"]["origin_scene_point"]; },
        [](Record& d) { d["template"]["source_image_size"] = Record::array({1}); },
        [](Record& d) { d["template"]["source_image_size"] = Record::array({0, 5}); },
        [](Record& d) { d["template"]["source_image_size"] = Record::array({1.5, 2}); },
        [](Record& d) { d["template"]["metadata"] = "x"; },
        [](Record& d) { d["template"]["geometry"]["lines"][0]["points"] = Record::array({Record::array({1.0, 2.0})}); },
        [](Record& d) { d["template"]["id"] = std::string(5000, 'x'); },
        [](Record& d) { d["template"]["geometry"]["lines"] = "x"; },
        [](Record& d) { d["template"]["geometry"]["lines"][0] = "x"; },
        [](Record& d) { d["template"]["geometry"]["lines"][0]["points"] = "x"; },
        [](Record& d) { d["template"]["geometry"]["lines"][0]["points"][0] = Record::array({1}); },
        [](Record& d) { d["template"]["geometry"]["lines"][0]["points"][0] = Record::array({"a", 1}); },
        [](Record& d) { d["template"]["geometry"]["polygons"][0]["vertices"] = Record::array({Record::array({1, 1})}); },
        [](Record& d) { d["template"]["geometry"]["lines"][0]["line_style"] = "wavy"; },
    };
    for (const Change& change : changes) {
        Record document = sample_document();
        change(document);
        messages << read_error(document);
    }
    // Data: quoted texts, the document's keys and paths ("template.x_axis"), numbers.
    static const QRegularExpression data(QStringLiteral(R"('[^']*'|"[^"]*"|\S*[._/-]\S*|\d+)"));
    // Whole words that would betray an untranslated piece. The pattern is one string joined from
    // several literals, so each literal but the last has to end with a bar. With Unicode
    // properties an accented letter counts as part of a word, so a Spanish word is not split at
    // its accent and a fragment of it taken for English.
    static const QRegularExpression english(
        QStringLiteral(R"(\b(the|is|of|must|be|file|could|not|read|template|custom|axis|text|numeric|object|)"
                       R"(integers?|points?|value|line|column|holds|more|than|characters|required|supported|)"
                       R"(only|contain|array|two|three|positive|dimensions|minimum|maximum|smaller|its|)"
                       R"(invalid|geometry|requires|least|unsupported|version|such)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        // A row that stops being refused is reported plainly here, before its text is sent through
        // translation.
        EXPECT_NE(message, QStringLiteral("<no error>"));
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        // Data is cut out first, because keys such as template.x_axis stay in English inside a
        // correct Spanish message. The copy is needed since remove changes the string it is called
        // on, and the full text is used again below.
        EXPECT_FALSE(QString(spanish).remove(data).contains(english)) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

// A save keeps what it replaces: through a link it writes the file the link points to
// and the link stays; a read-only file is not replaced at all. What the reader would
// refuse (past its size or its counts) is not written either.
TEST(TemplateFile, SavesKeepLinksReadOnlyFilesAndWhatTheReaderWouldRefuse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("kept"));
    const QString real = save_template(dir.filePath("kept/real.varonite_template"), sample_xy_template());
    const QString link = dir.filePath("link.varonite_template");
    // The target is relative, so it is resolved from the folder that holds the link, not from the
    // folder the test runs in.
    ASSERT_EQ(::symlink("kept/real.varonite_template", QFile::encodeName(link).constData()), 0);
    auto renamed = sample_xy_template();
    renamed.name = QStringLiteral("Renamed");
    // The path returned is the one asked for, the link, although the bytes go to the file behind
    // it.
    EXPECT_EQ(save_template(link, renamed), link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(load_template(real).name, "Renamed");
    // Looks in the target's folder for leftovers, since that is where the replaced file lives.
    EXPECT_EQ(QDir(dir.filePath("kept")).entryList(QDir::Files | QDir::Hidden), QStringList{"real.varonite_template"});

    // Read-only (through the link too), for any user: refused with the earlier bytes kept.
    const QByteArray old_bytes = read_bytes(real);
    // Mode 0444 takes the write bit from everyone. The superuser could still open such a file for
    // writing, so trying to open it would not be a reliable test; the permissions have to be
    // looked at.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0444), 0);
    EXPECT_TRUE(template_file_is_read_only(real));
    EXPECT_TRUE(template_file_is_read_only(link));
    EXPECT_TRUE(template_file_is_read_only(dir.filePath("kept/real")));  // the extension a save adds
    // The message names the path the caller gave, so through the link it shows the link's name and
    // not that of the real file.
    for (const QString& path : {real, link})
        EXPECT_EQ(error_of([&] { save_template(path, sample_xy_template()); }),
                  QStringLiteral("The template file '") + QFileInfo(path).fileName() +
                      QStringLiteral("' is read-only, so it was not replaced. Save the template under another name."));
    EXPECT_EQ(read_bytes(real), old_bytes);
    // A refused save must not loosen the permissions either.
    EXPECT_FALSE(QFileInfo(real).permissions() & QFileDevice::WriteOwner);
    // A file that does not exist is not read-only, so saving under a new name stays possible.
    EXPECT_FALSE(template_file_is_read_only(dir.filePath("other")));

    // Past the reader's size or counts, the earlier file stays.
    const QString path = save_template(dir.filePath("t.varonite_template"), sample_xy_template());
    const QByteArray kept = read_bytes(path);
    auto oversized = sample_xy_template();
    const std::string long_text(MAX_TEMPLATE_TEXT_LENGTH, 'm');
    // Adds one text more than fits. With a text length of 10 and a limit of 25, i runs over 0, 1
    // and 2, giving 30 characters. Each text is exactly as long as is allowed, so it is the size
    // of the whole file that is refused and not a single value.
    for (long long i = 0; i * MAX_TEMPLATE_TEXT_LENGTH <= MAX_TEMPLATE_FILE_BYTES; ++i)
        oversized.metadata["notes"].push_back(long_text);
    EXPECT_EQ(error_of([&] { save_template(path, oversized); }),
              QStringLiteral("The template was not saved: its file would be larger than %1 MiB, the most a template "
                             "file may hold. The earlier file is kept.")
                  .arg(MAX_TEMPLATE_FILE_BYTES / (1024 * 1024)));
    auto crowded = sample_xy_template();
    // The comparison includes the limit, so the list gets one entry too many. The expected message
    // spells the limit out as 200000, so changing the constant means changing that text as well.
    for (long long i = 0; i <= MAX_TEMPLATE_METADATA_ENTRIES; ++i) crowded.metadata["many"].push_back(i);
    EXPECT_EQ(error_of([&] { save_template(path, crowded); }), "template.metadata holds more than 200000 entries.");
    // Compared after both refusals, so neither of them may have touched the file.
    EXPECT_EQ(read_bytes(path), kept);
}

TEST(TemplateFile, UnreadableFilesGiveTheReadError)
{
    QTemporaryDir dir;
    const QByteArray valid = dump_json(sample_document());
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {{"empty", ""},
                          {"not-json", "{\"format\": "},
                          {"bom", "\xEF\xBB\xBF" + valid},
                          {"latin1", "{\"format\": \"\xE9\"}"},
                          {"deep", QByteArray(100, '[') + QByteArray(100, ']')}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        write_bytes(path, c.bytes);
        // Only the start is compared; the details that follow differ with the cause.
        EXPECT_TRUE(error_of([&] { load_template(path); }).startsWith("Could not read custom template file: "))
            << c.name;
    }
    for (const QString& path : {dir.filePath("missing"), dir.path()})
        EXPECT_TRUE(error_of([&] { load_template(path); }).startsWith("Could not read custom template file: "));

    // This file parses, so the fault lies in the document and the message comes without the "Could
    // not read" opening.
    write_bytes(dir.filePath("array"), "[1, 2]");
    EXPECT_EQ(error_of([&] { load_template(dir.filePath("array")); }),
              "custom template document must be a JSON object.");
    // Reading accepts any file name; the extension is forced only on saving.
    write_bytes(dir.filePath("good.any"), valid);
    EXPECT_EQ(load_template(dir.filePath("good.any")).name, "Basaltes ñ");

    // A file over the size cap is refused before it is read.
    QFile big(dir.filePath("big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Gives the file its length without writing contents, one byte past the limit. Such a file is
    // no JSON either, so the words "larger than" show that the size was looked at first.
    ASSERT_TRUE(big.resize(MAX_TEMPLATE_FILE_BYTES + 1));
    big.close();
    EXPECT_TRUE(error_of([&] { load_template(dir.filePath("big")); }).contains("larger than"));
}

TEST(TemplateFile, CountsAndLengthsAreBounded)
{
    using Edit = std::function<void(Record&)>;
    // Each edit goes just past one limit, by a single character, point, object or entry. The loops
    // count up to and including the limit for that reason.
    const Edit edits[] = {
        [](Record& t) { t["name"] = std::string(MAX_TEMPLATE_TEXT_LENGTH + 1, 'x'); },
        [](Record& t) { t["source_image_path"] = std::string(MAX_TEMPLATE_PATH_LENGTH + 1, 'p'); },
        [](Record& t) { t["geometry"]["texts"][0]["id"] = std::string(MAX_TEMPLATE_ID_LENGTH + 1, 'i'); },
        [](Record& t) {
            Record points = Record::array();
            for (long long i = 0; i <= MAX_TEMPLATE_OBJECT_POINTS; ++i) points.push_back(Record::array({1.0, 1.0}));
            t["geometry"]["lines"][0]["points"] = std::move(points);
        },
        [](Record& t) {
            Record points = Record::array();
            // A chain of N cubic segments has 3N + 1 points, as neighbours share an end point. For
            // a limit of 2 segments the loop makes 3 * 3 + 1 = 10 points, which is 3 segments: one
            // too many, but still a well-formed chain.
            for (long long i = 0; i < 3 * (MAX_TEMPLATE_BEZIER_SEGMENTS + 1) + 1; ++i)
                points.push_back(Record::array({1.0, 1.0}));
            t["geometry"]["lines"][0]["points"] = std::move(points);
            // Without this kind the same points would be checked as a plain line, against the
            // limit for points instead of segments.
            t["geometry"]["lines"][0]["path_kind"] = "cubic_bezier";
        },
        [](Record& t) {
            Record texts = Record::array();
            for (long long i = 0; i <= MAX_TEMPLATE_GEOMETRY_OBJECTS; ++i) texts.push_back(Record::object());
            t["geometry"]["texts"] = std::move(texts);
        },
        [](Record& t) {
            t["metadata"]["plot_relative_overlays"] = Record::array();
            for (long long i = 0; i <= MAX_TEMPLATE_OVERLAYS; ++i)
                t["metadata"]["plot_relative_overlays"].push_back(Record::object());
        },
        [](Record& t) {
            Record many = Record::array();
            for (long long i = 0; i <= MAX_TEMPLATE_METADATA_ENTRIES; ++i) many.push_back(i);
            t["metadata"]["many"] = std::move(many);
        },
    };
    for (const auto& edit : edits) {
        Record document = sample_document();
        edit(document["template"]);
        // Only the type is checked, so the wording of these messages is not fixed by this test.
        EXPECT_THROW(template_from_dict(document), CustomTemplateFileError);
    }
}

TEST(TemplateFile, HugeCoordinatesNeitherHangNorOverflow)
{
    Record document = sample_document();
    // Both ends are finite, but the difference between them, 2e308, is more than a double can hold
    // and becomes infinite, so the axis limits pass a check for finite values and can still
    // overflow later.
    document["template"]["x_axis"]["max_value"] = 1e308;
    document["template"]["x_axis"]["min_value"] = -1e308;
    document["template"]["geometry"]["lines"][0]["points"][0] = Record::array({1e308, 1e308});
    // Either a template or the model's refusal; never another error, a hang or a trap.
    for (int variant = 0; variant < 2; ++variant) {
        // The second pass keeps the huge limits and the huge line point, and adds a far-off axis
        // end, whose squared length would overflow as well.
        if (variant == 1) document["template"]["x_axis"]["end_scene_point"] = Record::array({1e308, 600.0});
        // Loading and a template error are both accepted, so nothing is asserted; an exception of
        // another type escapes and fails the test.
        try {
            template_from_dict(document);
        } catch (const CustomTemplateError&) {
        }
    }
}

}  // namespace
