// The sample table's "Symbol" column draws a sample's marker in the colours the plot
// draws it: the cell painted by the delegate is compared, pixel by pixel, with the
// same marker drawn by the plot's own marker items from the point the TAS renderer
// resolved for that sample.

#include "core/diagram/diagram.h"
#include "core/project.h"
#include "core/sample.h"
#include "diagrams/markers.h"
#include "diagrams/tas_rendering.h"
#include "ui/table/geochem_table.h"
#include "ui/views/marker_drawing.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace varonite;

namespace {

const QRect kCell(0, 0, 56, 24);

SamplePtr styled_by_hand(const QString& shape, const QString& color)
{
    Sample s{.name = "R-1", .sample_id = "r1", .dataset_id = "ds1"};
    s.chemistry.insert_or_assign("SiO2", 52.0);
    s.chemistry.insert_or_assign("Na2O", 3.0);
    s.chemistry.insert_or_assign("K2O", 2.0);
    SamplePtr sample = make_sample(std::move(s));
    sample->set_marker_style(shape, color);
    return sample;
}

// The point the TAS renderer draws for the sample.
std::optional<RenderPoint> plotted_point(const SamplePtr& sample)
{
    const Diagram diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
    const std::vector<SamplePtr> samples{sample};
    const RenderedTasDiagram rendered = render_tas_diagram(diagram, {.samples = samples});
    for (const RenderPoint& point : rendered.points)
        if (point.kind == "sample" && point.sample_id == sample->sample_id) return point;
    return std::nullopt;
}

QImage white_cell()
{
    QImage image(kCell.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The table's cell for the sample, painted by the column's delegate.
QImage table_cell(const SamplePtr& sample)
{
    ProjectFields fields;
    fields.datasets = {make_dataset(Dataset{.name = "ds1", .id = "ds1", .samples = {sample}})};
    Project project(std::move(fields));
    GeochemTableModel model(&project);
    model.set_datasets(project.datasets, {.emit_samples_changed = false});
    const int symbol = static_cast<int>(model.columns().indexOf(SYMBOL_COLUMN));
    EXPECT_GE(symbol, 0);
    QImage image = white_cell();
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = kCell;
    SampleSymbolDelegate delegate;
    delegate.paint(&painter, option, model.index(0, symbol));
    return image;
}

// The plot's marker items for `point`, at the cell's centre and size, with the pen
// widths of the table (1 for outlines, 2 for strokes).
QImage plot_marker_in_cell(RenderPoint point)
{
    point.position = {double(kCell.center().x()), double(kCell.center().y())};
    point.radius = sample_symbol_radius(kCell);
    point.edge_width = marker_segments(point.shape, point.position, point.radius).empty() ? 1.0 : 2.0;
    point.opacity = 1.0;
    QGraphicsScene scene;
    add_render_point(&scene, point);
    QImage image = white_cell();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    scene.render(&painter, QRectF(kCell), QRectF(kCell));
    return image;
}

// Over the marker's part of the cell: a sample styled by hand also has the table's
// "M" to the right of its marker, which the plot does not draw.
int largest_channel_difference(const QImage& a, const QImage& b)
{
    const int marker_end = static_cast<int>(kCell.center().x() + sample_symbol_radius(kCell) + 3.0);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < marker_end; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

}  // namespace

TEST(SymbolColumn, DrawsEachMarkerInTheColoursThePlotDrawsIt)
{
    // Hollow, filled and stroked shapes, each styled by hand in green.
    for (const char* shape : {"square_hollow", "circle_hollow", "triangle_up_hollow", "diamond_hollow", "square",
                              "circle", "star", "cross", "x"}) {
        SCOPED_TRACE(shape);
        const SamplePtr sample = styled_by_hand(QString::fromLatin1(shape), QStringLiteral("#2ca02c"));
        const std::optional<RenderPoint> plotted = plotted_point(sample);
        ASSERT_TRUE(plotted);
        ASSERT_EQ(plotted->shape, QString::fromLatin1(shape));
        const QImage table = table_cell(sample);
        const QImage plot = plot_marker_in_cell(*plotted);
        EXPECT_LE(largest_channel_difference(table, plot), 16);
        // And the marker is there at all: something besides the white cell was drawn.
        EXPECT_GT(largest_channel_difference(table, white_cell()), 100);
    }
}
