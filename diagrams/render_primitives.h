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
#include "diagrams/value_index_iterator.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varonite {

struct Sample;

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
    // A boundary that a field name names: drawn above the sample markers, so that
    // dense data never hides where one field ends.
    bool above_samples = false;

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
    bool above_samples = false;  // as a RenderLine's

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
    // A field's name: drawn with a thin halo of the canvas colour around its letters,
    // so that it reads over the markers beneath it.
    bool halo = false;
    // How opaque the halo is: a name that had to stand over markers has a light one,
    // so that the markers beneath it still show.
    double halo_opacity = 1.0;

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

// Makes the tooltips of points that keep a key instead of their text: a sample
// marker's tooltip is read only on hover or export, so a render keeps what it is made
// from and writes the text when asked.
class PointTooltipSource {
public:
    virtual ~PointTooltipSource() = default;
    virtual QString tooltip(std::uint32_t key) const = 0;
};

// The points of a render. Sample markers come by the hundred thousand but in a few
// looks, so the list keeps every distinct look (kind, size, colours, shape, selection,
// opacity) once and per point only its position, the index of its look, and its
// sample id and tooltip (stored only once some point has one). Reading an element
// gives a RenderPoint value; the field accessors read without building one.
class RenderPointList {
public:
    using value_type = RenderPoint;
    using size_type = std::size_t;

    using const_iterator = ValueIndexIterator<RenderPointList, RenderPoint>;
    using iterator = const_iterator;

    RenderPointList() = default;
    RenderPointList(std::initializer_list<RenderPoint> points);
    RenderPointList(const std::vector<RenderPoint>& points);

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    void reserve(std::size_t count) { _entries.reserve(count); }
    void clear();
    void push_back(const RenderPoint& point);
    // Appends `point` (its own tooltip is not read): its tooltip is made by the
    // list's tooltip source from `tooltip_key` whenever it is read.
    void push_back(const RenderPoint& point, std::uint32_t tooltip_key);
    void set_tooltip_source(std::shared_ptr<const PointTooltipSource> source) { _tooltip_source = std::move(source); }
    // Keeps `owner`, whatever holds the samples points are pushed for below, alive with
    // the list: such a point then reads its sample id (and its tooltip, when that is the
    // sample's name) from its sample instead of holding copies, eight bytes a point
    // rather than fifty. Without an owner those points hold copies as any other.
    void refer_to_samples(std::shared_ptr<const void> owner) { _sample_owner = std::move(owner); }
    // Appends a point of a look that look_of gave for `sample`: its sample id is the
    // sample's, its tooltip the sample's name (or none without `name_tooltip`).
    void push_back(Point position, std::uint32_t look, const Sample& sample, bool name_tooltip = true);
    // Appends `point`, the marker of `sample`, as above (its own id and tooltip not read).
    void push_back(const RenderPoint& point, const Sample& sample, bool name_tooltip = true)
    {
        push_back(point.position, look_of(point), sample, name_tooltip);
    }
    // Appends `point` (its sample id and tooltip not read) for `sample`, whose id it
    // carries; its tooltip is made by the tooltip source from `tooltip_key`.
    void push_back(const RenderPoint& point, std::uint32_t tooltip_key, const Sample& sample);
    // The same for a point of a look that look_of gave.
    void push_back(Point position, std::uint32_t look, std::uint32_t tooltip_key, const Sample& sample);
    // The index of `point`'s look (stored when new), for points that share it: a
    // renderer with many markers in few looks resolves each look once.
    std::uint32_t look_of(const RenderPoint& point) { return look_index(point); }
    // Appends a point of a look that look_of gave, with its own sample id and tooltip.
    void push_back(Point position, std::uint32_t look, const QString& sample_id, const QString& tooltip);
    // Appends another list's points in order.
    void append(const RenderPointList& other);

    const RenderPoint operator[](std::size_t index) const;
    const RenderPoint at(std::size_t index) const;  // throws std::out_of_range
    const RenderPoint front() const { return (*this)[0]; }
    const RenderPoint back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Field reads that build no RenderPoint.
    const Point& position(std::size_t index) const { return _entries[index].position; }
    // The look of point `index`: every field but position, sample id and tooltip.
    const RenderPoint& look(std::size_t index) const { return _looks[_entries[index].look]; }
    const QString& kind(std::size_t index) const { return look(index).kind; }
    // The place of point `index`'s look among the list's looks, and the looks by place:
    // a question about a look is asked once per look, not once per point.
    std::uint32_t look_place(std::size_t index) const { return _entries[index].look; }
    std::size_t look_count() const { return _looks.size(); }
    const RenderPoint& look_at_place(std::uint32_t place) const { return _looks[place]; }
    const QString& sample_id(std::size_t index) const;
    QString tooltip(std::size_t index) const;

    // Point `index` replaced by `point`.
    void set(std::size_t index, const RenderPoint& point);
    void set_tooltip(std::size_t index, const QString& tooltip);

    std::vector<RenderPoint> values() const;
    bool operator==(const RenderPointList& other) const;

private:
    struct Entry {
        Point position;
        std::uint32_t look = 0;
    };
    std::uint32_t look_index(const RenderPoint& point);
    static void store_text(std::vector<QString>& texts, std::size_t count, std::size_t index, const QString& text);

    std::vector<Entry> _entries;
    std::vector<RenderPoint> _looks;
    // Parallel to _entries once any point has a non-empty text; empty until then.
    std::vector<QString> _sample_ids;
    std::vector<QString> _tooltips;
    // Parallel to _entries once any point has a made tooltip: its key, or NO_KEY.
    std::vector<std::uint32_t> _tooltip_keys;
    std::shared_ptr<const PointTooltipSource> _tooltip_source;
    // Parallel to _entries once any point refers to its sample: the sample's address,
    // its lowest bit set when the tooltip is the sample's name; 0 for a point that holds
    // its own texts. The samples stay alive through _sample_owner.
    std::vector<std::uintptr_t> _sample_refs;
    std::shared_ptr<const void> _sample_owner;
    static constexpr std::uintptr_t NAME_TOOLTIP = 1;
    const Sample* referred_sample(std::size_t index) const
    {
        return index < _sample_refs.size() ? reinterpret_cast<const Sample*>(_sample_refs[index] & ~NAME_TOOLTIP)
                                           : nullptr;
    }
    void store_sample_ref(std::size_t index, std::uintptr_t ref);
    static constexpr std::uint32_t NO_KEY = UINT32_MAX;
    // Look indices by a hash of the look's fields.
    std::unordered_multimap<std::size_t, std::uint32_t> _look_lookup;
    std::uint32_t _last_look = UINT32_MAX;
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
    RenderPointList points{};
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

// Marks the lines and polylines of `line_kinds` to be drawn above the sample markers,
// and the texts of `text_kinds` with a halo: a family's field boundaries and names.
void lift_names_above_samples(RenderedDiagram& rendered, std::initializer_list<QStringView> line_kinds,
                              std::initializer_list<QStringView> text_kinds);

// The casing drawn under a line that stands over the sample markers: a band of the
// canvas colour a little wider than the line, so that a boundary or a guide stays
// distinct from the outlines of the markers around it. Drawn only where the picture
// has markers.
bool draws_line_casings(const RenderedDiagram& rendered);
RenderLine line_casing(const RenderLine& line, const QString& canvas_color);
RenderPolyline line_casing(const RenderPolyline& line, const QString& canvas_color);

// The width of the stroke of canvas colour drawn under a haloed text's letters, in
// scene units: thin, about a quarter of the letter height.
double text_halo_width(double font_size_points);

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
inline void append_all(RenderPointList& target, const std::vector<RenderPoint>& items)
{
    for (const RenderPoint& item : items) target.push_back(item);
}
inline void append_all(RenderPointList& target, const RenderPointList& items)
{
    target.append(items);
}

}  // namespace varonite
