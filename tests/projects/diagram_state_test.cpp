// Diagram state records: the writer and the lenient readers.

#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/style_fields_table.h"
#include "diagrams/tas_rendering.h"
#include "diagrams/xy_rendering.h"
#include "projects/diagram_state.h"

#include "data_io/qstring_printer.h"
#include "support/record_printers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varonite {
namespace {

// The cases below include bare NaN and Infinity, which standard JSON lacks, so the parser has to
// accept them.
Record json(const char* text) { return parse_json(QByteArray(text)); }

// A record with one field of each reading kind, and a text style like the families'.
struct ProbeRecord {
    // The defaulted comparison compares this pointer by address, so two records are equal only if
    // they share one style or both have none.
    std::shared_ptr<DiagramStyle> diagram_style;
    bool flag = false;
    // The defaults are neither zero nor what a conversion in the cases below gives, so a kept
    // default can be told from a converted value: a width of true reads as 1.0, not 1.5.
    int count = 4;
    double width = 1.5;
    QString label = QStringLiteral("a");
    double field_boundary_line_width = 1.0;
    bool operator==(const ProbeRecord&) const = default;
};

// The pointer only selects the overload by its type and is never read, so callers pass null. The
// table is built on the first call and kept for the rest of the process, so the returned reference
// stays valid.
const StyleFamily& style_family(const ProbeRecord*)
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<ProbeRecord>(QStringLiteral("ProbeRecord"), false);
        t->shared_record("diagram_style", &ProbeRecord::diagram_style);
        t->boolean("flag", &ProbeRecord::flag);
        t->integer("count", &ProbeRecord::count);
        t->number("width", &ProbeRecord::width);
        t->text("label", &ProbeRecord::label);
        t->number("field_boundary_line_width", &ProbeRecord::field_boundary_line_width);
        return t;
    }();
    return *table;
}

Diagram tas_diagram()
{
    DiagramFields fields;
    fields.id = QStringLiteral("tas-main");
    fields.diagram_type = QStringLiteral("TAS");
    // Starts locked so that the writer test can see the lock being overwritten.
    fields.lock_aspect_ratio = true;
    return Diagram(std::move(fields));
}

TEST(DiagramStateWriter, WritesTheFixedKeysThenTheGivenEntriesInRecordOrder)
{
    // Not const, because the writer also sets the lock on the diagram it is given: with no options
    // the true from tas_diagram() becomes false.
    Diagram diagram = tas_diagram();
    const Record bare = diagram_state(QStringLiteral("TAS page"), diagram);
    QStringList keys;
    for (auto it = bare.begin(); it != bare.end(); ++it) keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, QString("id type name aspect_ratio_locked legend_mode specific_legend_scheme_id diagram").split(u' '));
    EXPECT_FALSE(diagram.lock_aspect_ratio);  // the lock written is the one given
    EXPECT_EQ(bare["legend_mode"], "global");
    EXPECT_TRUE(bare["specific_legend_scheme_id"].is_null());

    TasStyle style;
    style.diagram_style = diagram.text_style;
    // The entries are given in the opposite order to the one expected in the output, so the order
    // must come from the writer. The text "yes" counts as a true lock, the legend mode is trimmed
    // and lowercased, and the scheme id is only trimmed.
    const Record full = diagram_state(
        QStringLiteral("TAS page"), diagram,
        {.aspect_ratio_locked = "yes",
         .entries = {{QStringLiteral("custom_template_config"), AnyStyle::of(ProbeRecord{})},
                     {QStringLiteral("tas_style"), AnyStyle::of(style)}},
         .spider_config = SpiderConfigEntry{json(R"(["Th", "Nb"])"), {"Th", "Ba", "Nb", "a"}},
         .custom_template_path = QStringLiteral("/t/x.json"),
         .legend_mode = " SPECIFIC ",
         .specific_legend_scheme_id = "  s1 "});
    EXPECT_TRUE(diagram.lock_aspect_ratio);
    EXPECT_EQ(full["diagram"]["lock_aspect_ratio"], true);
    EXPECT_EQ(full["legend_mode"], "specific");
    EXPECT_EQ(full["specific_legend_scheme_id"], "s1");
    // The element order is kept as given, while the visible elements are sorted with capitals
    // before small letters: "Th", "Ba", "Nb", "a" becomes "Ba", "Nb", "Th", "a".
    EXPECT_EQ(full["spider_config"], json(R"({"element_order": ["Th", "Nb"], "visible_elements": ["Ba", "Nb", "Th", "a"]})"));
    keys.clear();
    for (auto it = full.begin(); it != full.end(); ++it) keys.append(QString::fromStdString(it.key()));
    // The first seven keys are the fixed ones checked above. What follows shows spider_config
    // placed between the two style entries.
    EXPECT_EQ(keys.mid(7), (QStringList{"tas_style", "spider_config", "custom_template_config", "custom_template_path"}));
    // The text style is left out of the entry because the reader attaches the diagram's own.
    EXPECT_FALSE(full["tas_style"].contains("diagram_style"));
    EXPECT_EQ(full["tas_style"]["field_label_font_size"], style.field_label_font_size);

    // The style itself was accepted above, so it is the entry name that is refused.
    EXPECT_THROW(diagram_state(QStringLiteral("x"), diagram, {.entries = {{QStringLiteral("bogus"), AnyStyle::of(style)}}}),
                 InvalidValueError);
    EXPECT_TRUE(fixed_diagram_types().contains(QStringLiteral("PEARCE_NB_YB_TH_YB")));
    EXPECT_EQ(fixed_diagram_types().size(), 16);
    EXPECT_FALSE(fixed_diagram_types().contains(QStringLiteral("CUSTOM_TEMPLATE")));
}

TEST(DiagramStateReader, RebuildsTheDiagramOrMakesAFreshOne)
{
    struct Case {
        const char* state;
        const char* fallback;
        const char* id;
        const char* type;
        bool lock;
    };
    const Case cases[] = {
        {"{}", "TAS", "tas-main", "TAS", false},
        {R"({"id": "", "type": "", "aspect_ratio_locked": 1})", "TAS", "tas-main", "TAS", true},
        {R"({"id": 7})", "TAS", "7", "TAS", false},
        {R"({"type": "AFM"})", "TAS", "tas-main", "AFM", false},
        {R"({"id": "x", "type": "AFM", "diagram": {"id": "d"}})", "TAS", "x", "AFM", false},
        {R"({"id": "x", "diagram": []})", "CUSTOM_TEMPLATE", "x", "CUSTOM_TEMPLATE", false},
        {R"({"aspect_ratio_locked": true, "diagram": {"id": "d", "diagram_type": "TAS"}})", "AFM", "d", "TAS", true},
        {R"({"aspect_ratio_locked": true, "diagram": {"id": "d", "diagram_type": "TAS", "lock_aspect_ratio": false}})",
         "AFM", "d", "TAS", false},
    };
    for (const Case& c : cases) {
        const Diagram diagram = diagram_from_state(json(c.state), QString::fromLatin1(c.fallback));
        EXPECT_EQ(diagram.id, QString::fromLatin1(c.id)) << c.state;
        EXPECT_EQ(diagram.diagram_type, QString::fromLatin1(c.type)) << c.state;
        EXPECT_EQ(diagram.lock_aspect_ratio, c.lock) << c.state;
    }
    // A list in place of the whole state is an error, whereas a list under "diagram" merely leads
    // to a fresh diagram.
    EXPECT_THROW(diagram_from_state(json("[]"), QStringLiteral("TAS")), NotARecordError);

    Diagram written = tas_diagram();
    written.figure_width = 20.0;
    // The lock has to be passed here, since the writer stores the option's value rather than the
    // diagram's own.
    const Diagram read = diagram_from_state(diagram_state(QStringLiteral("p"), written, {.aspect_ratio_locked = true}),
                                            QStringLiteral("TAS"));
    EXPECT_EQ(read.figure_width, 20.0);
    EXPECT_TRUE(read.lock_aspect_ratio);
}

TEST(DiagramStateReader, GenericReaderConvertsByTheKindOfEachDefault)
{
    const StyleFamily& family = style_family(static_cast<const ProbeRecord*>(nullptr));
    struct Case {
        const char* stored;
        // Fields not named in a row keep their defaults, so {} expects a record on which the
        // stored value had no effect.
        ProbeRecord expected;
    };
    // Integers drop their fraction towards zero, so 3.9 gives 3 and -3.9 gives -3, but the text
    // "3.5" leaves the count at 4. Flags go by truth, so the non-empty text "false" reads as true.
    // Numbers also accept text, as long as the result is finite. A stored diagram_style and
    // unknown keys are ignored.
    const Case cases[] = {
        {R"({"count": 3.9})", {.count = 3}},
        {R"({"count": -3.9})", {.count = -3}},
        {R"({"count": "3.5"})", {}},
        {R"({"count": NaN})", {}},
        {R"({"flag": "false"})", {.flag = true}},
        {R"({"flag": 0})", {}},
        {R"({"width": "2.5"})", {.width = 2.5}},
        {R"({"width": true})", {.width = 1.0}},
        {R"({"width": "x"})", {}},
        {R"({"width": null})", {}},
        {R"({"width": "nan"})", {}},        // never a value the next save would refuse
        {R"({"width": Infinity})", {}},
        {R"({"width": "-inf"})", {}},
        {R"({"width": 1e300, "label": 5})", {.width = 1e300, .label = "5"}},
        {R"({"diagram_style": {"x": 1}, "unknown": 1})", {}},
    };
    for (const Case& c : cases) {
        const AnyStyle read = _dataclass_from_dict(family, json(c.stored));
        ASSERT_NE(read.as<ProbeRecord>(), nullptr);
        EXPECT_EQ(*read.as<ProbeRecord>(), c.expected) << c.stored;
    }
    // Unlike the diagram reader, this one answers anything but a mapping with a record of
    // defaults.
    for (const char* not_a_mapping : {"[]", "\"text\"", "3", "null"})
        EXPECT_EQ(*_dataclass_from_dict(family, json(not_a_mapping)).as<ProbeRecord>(), ProbeRecord{});
    // An infinite integer raises, whereas NaN in the same field, or infinity in a number field,
    // falls back to the default.
    EXPECT_THROW(_dataclass_from_dict(family, json(R"({"count": Infinity})")), OverflowError);

    // The match is exact: other capitals or a leading space give the linear scale.
    EXPECT_EQ(_axis_scale(json("\"log10\"")), AxisScale::LOG10);
    for (const char* other : {"\"LOG10\"", "\" log10\"", "null", "3"}) EXPECT_EQ(_axis_scale(json(other)), AxisScale::LINEAR);
}

TEST(DiagramStateReader, StyleEntriesShareTheDiagramsTextStyle)
{
    const Diagram diagram = tas_diagram();
    const Record state = json(R"({"tas_style": {"field_label_font_size": "nan", "axis_color": "#000000"}})");
    const TasStyle style = style_from_state<TasStyle>(state, u"tas_style", &diagram);
    EXPECT_EQ(style.field_label_font_size, TasStyle{}.field_label_font_size);
    EXPECT_EQ(style.axis_color, QStringLiteral("#000000"));
    ASSERT_EQ(style.diagram_style, diagram.text_style);  // the same record, not a copy

    // A missing entry gives default fields but still receives the diagram's text style.
    const TasStyle missing = style_from_state<TasStyle>(json("{}"), u"tas_style", &diagram);
    EXPECT_EQ(missing.diagram_style, diagram.text_style);
    EXPECT_EQ(missing.axis_color, TasStyle{}.axis_color);

    // The matrix and template styles take no text style.
    const ProbeRecord probe = style_from_state<ProbeRecord>(json(R"({"matrix_xy_style": null})"), u"matrix_xy_style", &diagram);
    // ProbeRecord has a diagram_style field and a diagram was passed, so the null shows that the
    // entry's name decides whether the text style is attached.
    EXPECT_EQ(probe.diagram_style, nullptr);

    // The AFM entry reads its older key without changing the stored record.
    const auto& family = style_family(static_cast<const ProbeRecord*>(nullptr));
    const Record afm = json(R"({"afm_style": {"triangle_line_width": 2.0}})");
    // The default is 1.0, so 2.0 can only have come from the older key.
    EXPECT_EQ(style_entry_from_state(afm, u"afm_style", family).as<ProbeRecord>()->field_boundary_line_width, 2.0);
    EXPECT_TRUE(afm["afm_style"].contains("triangle_line_width"));
    const Record both = json(R"({"afm_style": {"triangle_line_width": 2.0, "field_boundary_line_width": 3.0}})");
    // When both keys are stored, the current one wins.
    EXPECT_EQ(style_entry_from_state(both, u"afm_style", family).as<ProbeRecord>()->field_boundary_line_width, 3.0);
    // Only the AFM entry knows the older key.
    const Record qap = json(R"({"qap_style": {"triangle_line_width": 2.0}})");
    EXPECT_EQ(style_entry_from_state(qap, u"qap_style", family).as<ProbeRecord>()->field_boundary_line_width, 1.0);
    EXPECT_THROW(style_entry_from_state(json("[]"), u"tas_style", family), NotARecordError);
}

}  // namespace
}  // namespace varonite
