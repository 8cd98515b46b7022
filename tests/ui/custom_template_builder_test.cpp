#include "ui/custom_template_builder.h"

#include "custom_templates/template_file.h"
#include "ui/custom_template_canvas.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

class TemplateBuilder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image_path = dir.filePath("guide.png");
        QImage image(600, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(image_path));
        builder.error_reporter = [this](const QString& message) { errors << message; };
        builder.text_prompt = [](QWidget*) { return std::pair{QStringLiteral("Basalt"), true}; };
    }

    // X 40..80 along scene x 100..500, Y 0..10 along scene y 400..100.
    void trace_xy()
    {
        ASSERT_TRUE(builder.load_image(image_path));
        builder._store_axis_line("x", 100, 400, 500, 400);
        builder._store_axis_line("y", 100, 400, 100, 100);
        builder.x_fields->min_edit->setText("40");
        builder.x_fields->max_edit->setText("80");
        builder.y_fields->min_edit->setText("0");
        builder.y_fields->max_edit->setText("10");
        builder.x_fields->variable_edit->setText("SiO2");
        builder.y_fields->variable_edit->setText("K2O");
    }

    QTemporaryDir dir;
    QString image_path;
    CustomTemplateBuilderDialog builder;
    QStringList errors;
};

TEST_F(TemplateBuilder, TracesDrawsSavesReopensAndDeletes)
{
    trace_xy();
    builder._set_geometry_tool("line");
    builder._handle_geometry_click(150, 350);
    builder._handle_geometry_click(450, 150);
    builder._set_geometry_tool("arrow");
    builder._handle_geometry_click(200, 300);
    builder._handle_geometry_click(300, 300);
    builder._set_geometry_tool("polyline");
    for (double x : {120.0, 200.0, 280.0}) builder._handle_geometry_click(x, 380);
    EXPECT_TRUE(builder.finish_geometry_creation());
    builder._set_geometry_tool("polygon");
    builder._handle_geometry_click(150, 390);
    builder._handle_geometry_click(250, 390);
    EXPECT_FALSE(builder.finish_geometry_creation());  // two points are no domain yet
    builder._handle_geometry_click(20, 20);             // off the calibrated frame: ignored
    builder._handle_geometry_click(250, 300);
    EXPECT_TRUE(builder.finish_geometry_creation());
    builder._set_geometry_tool("text");
    builder._handle_geometry_click(300, 200);
    ASSERT_EQ(builder.template_geometry->lines.size(), 3u);
    EXPECT_GT(builder.template_geometry->lines[1].arrow_head_size, 0.0);
    ASSERT_EQ(builder.template_geometry->polygons.size(), 1u);
    EXPECT_EQ(builder.template_geometry->polygons[0].vertices.size(), 3u);
    ASSERT_EQ(builder.template_geometry->texts.size(), 1u);
    EXPECT_EQ(builder.template_geometry->texts[0].text, "Basalt");

    // Select the text and drag it 100 px right: 10 units of SiO2.
    builder._set_geometry_tool("select");
    builder._handle_geometry_click(305, 205);
    ASSERT_TRUE(builder._selection.has_value());
    EXPECT_EQ(builder._selection->kind, GeometryKind::TEXT);
    const double before = builder.template_geometry->texts[0].x;
    builder._handle_geometry_drag(305, 205, 405, 205);
    builder._handle_geometry_drag_finished();
    EXPECT_NEAR(builder.template_geometry->texts[0].x, before + 10.0, 1e-9);

    const QString path = dir.filePath("mine.varonite_template");
    ASSERT_TRUE(builder.save_template_to(path));
    const CustomDiagramTemplate saved = load_template(path);
    EXPECT_EQ(saved, builder.build_template());
    EXPECT_EQ(saved.x_axis->variable, "SiO2");

    CustomTemplateBuilderDialog reopened;
    reopened.error_reporter = [this](const QString& message) { errors << message; };
    ASSERT_TRUE(reopened.open_template_from(path));
    EXPECT_EQ(reopened.build_template(), saved);
    // Open and save again: the calibration and id stay.
    ASSERT_TRUE(reopened.save_template_to(path));
    EXPECT_EQ(load_template(path), saved);

    EXPECT_TRUE(reopened.delete_template_file());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TemplateBuilder, AnUndecodableImageChangesNothing)
{
    trace_xy();
    builder._set_geometry_tool("text");
    builder._handle_geometry_click(300, 200);
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    EXPECT_FALSE(builder.load_image(broken));
    EXPECT_FALSE(builder.load_image(dir.path()));  // a folder is not opened
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(builder._axis_lines.size(), 2u);
    EXPECT_EQ(builder.template_geometry->texts.size(), 1u);
    EXPECT_EQ(builder._source_image_path, QFileInfo(image_path).absoluteFilePath());
}

TEST_F(TemplateBuilder, CalibrationTextRoundTripsAndSavingElsewhereMakesANewTemplate)
{
    trace_xy();
    builder.x_fields->max_edit->setText("1234567.0");
    const QString first = dir.filePath("a.varonite_template");
    ASSERT_TRUE(builder.save_template_to(first));
    const CustomDiagramTemplate a = load_template(first);

    CustomTemplateBuilderDialog reopened(nullptr, &a, first);
    reopened.error_reporter = [this](const QString& message) { errors << message; };
    reopened.text_prompt = builder.text_prompt;
    EXPECT_EQ(reopened.x_fields->max_edit->text(), "1234567.0");
    const QString second = dir.filePath("b.varonite_template");
    ASSERT_TRUE(reopened.save_template_to(second)) << errors.join("\n").toStdString();
    const CustomDiagramTemplate b = load_template(second);
    EXPECT_NE(b.id, a.id);
    EXPECT_EQ(b.x_axis->max_value, 1234567.0);

    // The builder edits a copy: the template it was given is untouched.
    reopened._set_geometry_tool("text");
    reopened._handle_geometry_click(300, 200);
    EXPECT_TRUE(a.template_geometry->texts.empty());

    // A failed save reports and writes nothing.
    EXPECT_FALSE(builder.save_template_to("/proc/varonite-no-such-dir/x.varonite_template"));
    EXPECT_TRUE(builder.angle_label->text().startsWith("Could not save template"));
}

TEST_F(TemplateBuilder, TernarySidesCalibrateAndGeometryNeedsThem)
{
    ASSERT_TRUE(builder.load_image(image_path));
    builder.diagram_type_combo->setCurrentIndex(1);
    builder._set_geometry_tool("text");
    builder._handle_geometry_click(300, 300);
    EXPECT_EQ(errors.size(), 1);  // no sides traced yet
    builder._store_axis_line("ab", 100, 450, 500, 450);
    builder._store_axis_line("bc", 500, 450, 300, 104);
    builder._store_axis_line("ca", 300, 104, 100, 450);
    builder._handle_geometry_click(300, 350);
    EXPECT_EQ(builder.template_geometry->texts.size(), 1u);
    const CustomDiagramTemplate made = builder.build_template();
    EXPECT_EQ(made.diagram_type, CUSTOM_TERNARY_DIAGRAM_TYPE);
    EXPECT_NO_THROW(made.validate_complete());
}

}  // namespace
