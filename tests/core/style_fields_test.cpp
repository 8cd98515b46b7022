/*
 * The three tests cover the generic style code from the table upwards. The first reads the field
 * table of FieldDiagramStyle, the second sends a style through a Record and back using that table,
 * and the third works on a style held in an AnyStyle. They share only the table, which is built
 * once and handed out by reference; each test makes its own styles.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/style_fields.h"
#include "style_test_families.h"

using namespace varonite;
using varonite_test::FieldDiagramStyle;

namespace {

Record parse(const char* json) { return Record::parse(json); }

// The null pointer only selects the overload by its type; the function never reads it.
const StyleFamily& field_family() { return varonite_test::style_family(static_cast<const FieldDiagramStyle*>(nullptr)); }

}  // namespace

TEST(StyleFields, TableDescribesFieldsInDeclarationOrder)
{
    const StyleFamily& family = field_family();
    EXPECT_EQ(family.class_name(), "FieldDiagramStyle");
    EXPECT_EQ(family.field_names(),
              QStringList({"field_boundary_line_width", "field_label_font_size", "value_font_size",
                           "projection_line_width", "show_log_minor_ticks", "side_tick_width", "label_columns", "title",
                           "diagram_style"}));
    // The table code is never given 1.5: the expected value matches the member initializer in the
    // struct.
    EXPECT_EQ(family.fields()[0].default_value, Record(1.5));
    // Index 5 is side_tick_width, marked no_default(), so no default is reported even though the
    // struct initializes it to 0.6.
    EXPECT_FALSE(family.fields()[5].default_value.has_value());
    EXPECT_EQ(family.fields()[6].default_value, Record(2));
    EXPECT_EQ(family.index_of(u"title"), 7);
    EXPECT_EQ(family.index_of(u"missing"), -1);
    // A test family stays out of the registry; the common style is in it.
    EXPECT_EQ(find_style_family(u"FieldDiagramStyle"), nullptr);
    // This compares addresses, so the lookup has to return the family object itself and not an
    // equal copy.
    EXPECT_EQ(find_style_family(u"DiagramStyle"), &diagram_style_family());
}

TEST(StyleFields, GenericWriterAndReaderWalkTheTable)
{
    const StyleFamily& family = field_family();
    FieldDiagramStyle style;
    style.field_boundary_line_width = 2.5;
    style.title = QStringLiteral("Custom");
    style.diagram_style->marker_size = 8.0;
    const Record written = style_record_to_dict(family, &style);
    EXPECT_EQ(written["field_boundary_line_width"], 2.5);
    // label_columns was not set above, so this shows that fields still at their default are
    // written too.
    EXPECT_EQ(written["label_columns"], 2);
    EXPECT_EQ(written["diagram_style"]["marker_size"], 8.0);

    FieldDiagramStyle read;
    style_record_from_dict(family, &read, written);
    EXPECT_EQ(read, style);
    // Style equality compares diagram_style by content, so the check above would also pass if both
    // styles shared one object. Only the pointers show that the reader left them separate.
    EXPECT_NE(read.diagram_style.get(), style.diagram_style.get());

    FieldDiagramStyle older;
    // label_font_size is an older key of field_label_font_size, so 14 lands in the renamed field.
    style_record_from_dict(family, &older, parse(R"({"label_font_size": 14, "field_boundary_line_width": 99})"));
    EXPECT_EQ(older.field_label_font_size, 14.0);
    EXPECT_EQ(older.field_boundary_line_width, 20.0);  // clamped into the declared range
    FieldDiagramStyle both;
    // With both keys present the current one wins: 11 is kept and 14 ignored.
    style_record_from_dict(family, &both, parse(R"({"label_font_size": 14, "field_label_font_size": 11})"));
    EXPECT_EQ(both.field_label_font_size, 11.0);

    FieldDiagramStyle untouched;
    EXPECT_THROW(style_record_from_dict(family, &untouched, parse(R"({"value_font_size": "big"})")), InvalidValueError);
    EXPECT_THROW(style_record_from_dict(family, &untouched, parse("[1]")), NotARecordError);
}

TEST(StyleFields, AnyStyleCopiesWithReplacedFields)
{
    auto original = std::make_shared<const FieldDiagramStyle>();
    const AnyStyle style = AnyStyle::of(original);
    EXPECT_TRUE(style.has_value());
    EXPECT_EQ(style.class_name(), "FieldDiagramStyle");
    EXPECT_EQ(style.as<FieldDiagramStyle>(), original.get());
    EXPECT_EQ(style.as<DiagramStyle>(), nullptr);
    EXPECT_EQ(style.field(u"value_font_size"), Record(7.5));
    EXPECT_TRUE(style.field(u"nothing").is_null());

    // The unknown name is skipped without an error, and value_font_size is still replaced.
    const AnyStyle changed =
        style.with_fields({{QStringLiteral("value_font_size"), Record(8.0)}, {QStringLiteral("no_such_field"), Record(1)}});
    EXPECT_FALSE(changed.same_object(style));
    EXPECT_EQ(changed.as<FieldDiagramStyle>()->value_font_size, 8.0);
    EXPECT_EQ(original->value_font_size, 7.5);
    // A copy with replaced fields keeps sharing what the record holds by pointer.
    EXPECT_EQ(changed.as<FieldDiagramStyle>()->diagram_style.get(), original->diagram_style.get());
    // The family's construction checks run on the new record.
    EXPECT_THROW(style.with_fields({{QStringLiteral("title"), Record("")}}), InvalidValueError);

    const AnyStyle copy = style.deep_copy();
    EXPECT_EQ(copy, style);
    EXPECT_FALSE(copy.same_object(style));
    // Unlike with_fields, deep_copy also duplicates the nested style.
    EXPECT_NE(copy.as<FieldDiagramStyle>()->diagram_style.get(), original->diagram_style.get());

    EXPECT_EQ(AnyStyle(), AnyStyle());
    EXPECT_FALSE(AnyStyle() == style);
    // With no style held there is nothing to copy, so the result stays empty.
    EXPECT_FALSE(AnyStyle().with_fields({{QStringLiteral("x"), Record(1)}}).has_value());
}
