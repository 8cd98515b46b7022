#pragma once
// The display list every renderer returns and every writer and view reads: plain
// immutable values in scene units (one unit is one SVG pixel and one PDF point,
// origin at the canvas's top-left corner, y growing downwards).
//
// The records are aggregates with public members so that building 100,000 sample
// points costs no more than the values themselves; "immutable" is a contract of use:
// a changed item is a new copy. Texts that stay empty cost nothing (QString's shared
// null), and colours and shape names copied from one source share their buffer.

#include "core/point.h"

#include <QString>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// (left, top, right, bottom); y grows downwards, so the top edge has the smaller y.
struct Rect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

using PointList = std::vector<Point>;

struct RenderImage {
    QString kind{};
    QString source_path{};
    Rect bounds{};
    double opacity = 1.0;
    std::optional<Rect> source_rect{};                 // (x0, y0, x1, y1) in source pixels
    std::optional<std::pair<int, int>> source_size{};  // (width, height) in pixels

    // True when the consumers crop: both crop fields present and the crop and the
    // source sizes positive. Otherwise the whole image is stretched into bounds.
    bool crops() const;

    bool operator==(const RenderImage&) const = default;
};

struct RenderLine {
    QString kind{};
    Point start{};
    Point end{};
    QString color{};
    double width = 0.0;
    QString line_style = QStringLiteral("solid");
    double opacity = 1.0;

    bool operator==(const RenderLine&) const = default;
};

struct RenderPolyline {
    QString kind{};
    PointList points{};
    QString color{};
    double width = 0.0;
    QString line_style = QStringLiteral("solid");
    QString annotation_id{};
    QString tooltip{};
    double opacity = 1.0;
    double arrow_head_size = 0.0;  // 0.0 or less: no head
    QString group_id{};

    bool operator==(const RenderPolyline&) const = default;
};

struct RenderText {
    QString kind{};
    QString text{};  // "\n" separates lines
    Point position{};
    QString color{};
    QString font_family{};
    double font_size = 0.0;  // typographic points
    bool bold = false;
    QString anchor{};
    double rotation = 0.0;  // degrees, positive turns clockwise on the canvas
    QString tooltip{};
    QString annotation_id{};
    QString role{};
    QString text_id{};
    bool draggable = false;
    std::optional<Point> default_position{};
    Point manual_offset{};
    std::optional<QString> background_color{};
    QString group_id{};

    bool operator==(const RenderText&) const = default;
};

struct RenderPoint {
    QString kind{};
    QString sample_id{};
    Point position{};
    double radius = 0.0;
    QString fill_color{};
    QString edge_color{};
    double edge_width = 0.0;
    QString shape{};
    bool selected = false;
    QString tooltip{};
    double opacity = 1.0;

    bool operator==(const RenderPoint&) const = default;
};

inline const QString POLYGON_ANNOTATION_KIND = QStringLiteral("polygon_annotation");

struct RenderPolygon {
    QString annotation_id{};
    PointList points{};
    std::optional<QString> fill_color{};
    double fill_opacity = 1.0;
    QString border_color{};
    double border_width = 0.0;
    int z_order = 0;
    QString tooltip{};
    QString kind = POLYGON_ANNOTATION_KIND;
    QString border_style = QStringLiteral("solid");
    QString fill_pattern = QStringLiteral("none");
    double fill_pattern_scale = 1.0;

    bool operator==(const RenderPolygon&) const = default;
};

struct RenderLegendEntry {
    QString label{};
    std::optional<QString> fill_color{};
    std::optional<QString> edge_color{};
    std::optional<QString> shape{};
    QString kind = QStringLiteral("entry");  // "entry" or "header"
    bool draw_line = false;
    bool hide_point_symbol = false;
    std::optional<QString> line_color{};
    double line_width = 1.0;
    QString line_style = QStringLiteral("solid");
    std::optional<QString> supergroup_label{};

    bool is_header() const { return kind == QLatin1String("header"); }
    // A header row carries its label only.
    static RenderLegendEntry header(const QString& label);

    bool operator==(const RenderLegendEntry&) const = default;
};

// What every diagram family's rendering holds. The families extend it with their
// own extras; views and writers read every family through this base.
struct RenderedDiagram {
    double width = 0.0;   // of the extended canvas
    double height = 0.0;
    Rect plot_area{};
    Rect original_diagram_canvas_bounds{};  // the pre-legend canvas
    Rect extended_canvas_bounds{};          // grown by the legend; always starts at (0, 0)
    std::optional<Rect> legend_bounds{};
    Point resize_handle_position{};
    Rect resize_handle_bounds{};
    std::vector<RenderLegendEntry> legend_entries{};
    std::vector<RenderLine> lines{};
    std::vector<RenderPolyline> polylines{};
    std::vector<RenderText> texts{};
    std::vector<RenderPolygon> polygons{};
    std::vector<RenderPoint> points{};
    QString background_color = QStringLiteral("#ffffff");
    std::vector<RenderImage> images{};

    virtual ~RenderedDiagram() = default;
    const Rect& canvas_bounds() const { return extended_canvas_bounds; }
    // Whether the picture shows at least one sample: a sample marker, line or polygon.
    // Families that keep their sample markers apart from `points` count those too.
    virtual bool draws_samples() const;

    RenderedDiagram() = default;
    RenderedDiagram(const RenderedDiagram&) = default;
    RenderedDiagram(RenderedDiagram&&) = default;
    RenderedDiagram& operator=(const RenderedDiagram&) = default;
    RenderedDiagram& operator=(RenderedDiagram&&) = default;
};

// ---- How consumers read the text fields -----------------------------------------

// Items whose kind begins with "legend" are drawn in the legend layer, above all else.
bool is_legend_kind(const QString& kind);

// Dash pattern (drawn, left out) of a line style; none for "solid" and for any
// unknown text, which is drawn solid.
std::optional<std::pair<double, double>> line_style_dash_pattern(const QString& line_style);

// The fill pattern trimmed and case-folded; "none" for anything outside the eight names.
QString normalized_fill_pattern(const QString& pattern);
// The pattern scale clamped into 0.5 to 4.0 (NaN gives 1.0).
double normalized_fill_pattern_scale(double scale);

// The filled triangle of an arrow head at the polyline's end: tip, right-hand base
// corner, left-hand base corner; empty when the polyline has no head.
PointList arrow_head_polygon(const PointList& points, double size);

// Moves a step's items onto the end of a rendered list, keeping their order.
template <class Item>
void append_all(std::vector<Item>& target, std::vector<Item>&& items)
{
    target.insert(target.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

}  // namespace varonite
