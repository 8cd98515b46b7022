// Custom template diagrams: template geometry and labels, overlays, and the two
// renderers that assemble the display list.

#include "diagrams/custom_template_rendering.h"

#include "core/compensated_sum.h"
#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/sample.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "custom_templates/bezier_geometry.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/text_metrics.h"
#include "diagrams/xy_rendering.h"
#include "geochem/generic_xy.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>

namespace varonite {

namespace {

// The kind is the handle by which later passes find an item. place_template_texts treats KIND_TEXT
// as names it may move and KIND_POLYLINE and KIND_SCIENTIFIC as lines to avoid; finish_record
// redraws the borders of KIND_POLYGON and lifts the listed kinds above the markers. An item given
// another kind still goes into the display list but drops out of those passes without any error.
const QString KIND_POLYGON = QStringLiteral("custom_template_polygon");
const QString KIND_POLYLINE = QStringLiteral("custom_template_polyline");
const QString KIND_TEXT = QStringLiteral("custom_template_text");
const QString KIND_IMAGE = QStringLiteral("custom_template_image");
const QString KIND_SCIENTIFIC = QStringLiteral("custom_template_scientific_overlay");
const QString KIND_SCHEMATIC_POLYLINE = QStringLiteral("custom_template_schematic_polyline");
const QString KIND_SCHEMATIC_TEXT = QStringLiteral("custom_template_schematic_text");
const QString KIND_SAMPLE = QStringLiteral("sample");

// The variant holds either the XY or the ternary transform, and the visit lets the polygon, line
// and text code below serve both. The pair (a, b) is in data units: x and y for an XY template,
// the first two components for a ternary one. The result is in canvas units.
Point map_point(const CustomTemplateTransform& transform, double a, double b)
{
    const TemplatePoint p = std::visit([&](const auto& t) { return t.data_to_scene(a, b); }, transform);
    return {p.x, p.y};
}

// The configuration's fields go through the normalisers on every use, so a record
// built by any caller renders with clean values.
Record stored_config(const CustomTemplateConfig* config)
{
    // A null configuration reads as a default one, so the overlay functions need no branch for it.
    // A whole record is built at each call, so a function that reads several entries should keep
    // the result, as effective_scientific_overlay_styles does.
    return config ? config->to_dict() : CustomTemplateConfig{}.to_dict();
}

// Returns a reference into `record`, or to a static empty record when the key is missing. With a
// temporary such as config->to_dict() the reference lives just to the end of the full expression,
// so it must go straight into a normaliser and not be kept in a variable.
const Record& entry(const Record& record, const char* key)
{
    static const Record absent;
    const Record* found = record_find(record, key);
    return found ? *found : absent;
}

// The field is wrapped in a Record because the normaliser takes raw values. The factor applies to
// polygon borders and template lines; the scientific overlays take their width from their own
// style and the schematic ones from their primitive, both without it.
double line_width_scale(const CustomTemplateConfig* config)
{
    return config ? normalize_template_line_width_scale(Record(config->template_line_width_scale)) : 1.0;
}

// Saturates instead of wrapping: a stored order of 3000000000 becomes 2147483647 and stays on top,
// where a plain cast could turn it negative and send the item to the bottom.
int clamp_int(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Booleans, numbers, decimal texts and the texts of infinity and not-a-number.
std::optional<double> read_number(const Record& value)
{
    // None means that there is no number at all, while infinity and not-a-number come back as
    // values. Callers depend on the difference: finite_number refuses both, but a default overlay
    // width falls back to 2.0 for none and drops the definition when the value is not finite.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const QString text = trim_text(record_string(value));
    QString lowered = text.toLower();
    bool negative = false;
    // The sign is taken off the lowered copy, which serves just to recognise the words:
    // "-Infinity" becomes "infinity" with `negative` set. `text` keeps its sign for the number
    // parser below, so "-5" is still parsed as minus five.
    if (lowered.startsWith(u'+') || lowered.startsWith(u'-')) {
        negative = lowered.startsWith(u'-');
        lowered = lowered.mid(1);
    }
    if (lowered == QLatin1String("inf") || lowered == QLatin1String("infinity"))
        return negative ? -INFINITY : INFINITY;
    if (lowered == QLatin1String("nan")) return NAN;
    // The untouched text is parsed, with underscores and digits of other scripts switched off, so
    // a text like "1_000" is not accepted as a number.
    return parse_number_text(text, {.allow_underscores = false, .allow_unicode_digits = false});
}

// Folds the three unusable results (no number, not-a-number, infinity) into none, so a caller that
// gets a value can calculate with it without a further test.
std::optional<double> finite_number(const Record& value)
{
    const auto number = read_number(value);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// A primitive's numeric field: absent gives the default; a value that is not a finite
// number makes the primitive unusable (none).
std::optional<double> primitive_number(const Record& item, const char* key, double fallback)
{
    // The fallback stands for a missing key alone. A stored "wide" under "width" gives none, not
    // the default, and render_plot_relative_overlays then leaves out that one primitive.
    const Record* stored = record_find(item, key);
    if (!stored) return fallback;
    return finite_number(*stored);
}

// As with primitive_number, the fallback covers a missing key and not a poor value: whatever is
// stored is converted to text and returned, and it is up to the caller to trim or test it.
QString text_of(const Record& item, const char* key, const QString& fallback = {})
{
    const Record* stored = record_find(item, key);
    return stored ? to_text(*stored) : fallback;
}

// The fallback differs by use and decides what a template that says nothing gets: scientific
// overlays start hidden (false), schematic blocks start shown (true).
bool truth_of(const Record& item, const char* key, bool fallback)
{
    const Record* stored = record_find(item, key);
    return stored ? truth_value(*stored) : fallback;
}

// Compares with a relative tolerance of 1e-9 and the same figure as an absolute floor: near 500
// two values may differ by 5e-7, near 0.5 by 1e-9. The floor matters around zero, where a relative
// tolerance shrinks to nothing. Equal infinities match by the first test; not-a-number matches
// nothing. Clipping uses this to join segments and template_polylines to recognise a line's own
// end.
bool points_match(Point a, Point b)
{
    auto close = [](double u, double v) {
        if (u == v) return true;
        if (!std::isfinite(u) || !std::isfinite(v)) return false;
        return std::fabs(u - v) <= std::max(1e-9 * std::max(std::fabs(u), std::fabs(v)), 1e-9);
    };
    return close(a.x, b.x) && close(a.y, b.y);
}

// The inverse of the zoom, so that text scaled by the view keeps its apparent size: a view scale
// of 2 gives 0.5. The sign is dropped, which covers a mirrored view, and the floor of 1e-9 keeps a
// scale of zero from dividing by zero.
double text_scale_of(const CustomTemplateRenderOptions& options)
{
    return options.scale_text_for_view ? 1.0 / std::max(std::fabs(options.view_scale), 1e-09) : 1.0;
}

}  // namespace

// ---- Clipping ----------------------------------------------------------------------

namespace detail {

// Clips segment by segment and chains the results into runs, one per stretch inside the rectangle.
// With x limits 0 to 10, the line (-5,5), (5,5), (15,5) clips to (0,5)-(5,5) and (5,5)-(10,5),
// which join into one piece of three points. A line that leaves and comes back gives two pieces,
// so no stroke is drawn along the gap.
std::vector<PointList> clip_polyline_to_scene_rect(const PointList& points, const Rect& rect)
{
    std::vector<PointList> parts;
    PointList current;
    auto finish = [&] {
        // `current` is either empty or holds at least a start and an end, so the size test mainly
        // skips the empty case after a gap. It is reset explicitly because a moved-from vector has
        // no specified content.
        if (current.size() >= 2) parts.push_back(std::move(current));
        current = {};
    };
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list; with no point
    // or a single one the loop does not run and no piece comes back.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto clipped = clip_segment_to_rect(points[i], points[i + 1], rect);
        if (!clipped) {
            finish();
            continue;
        }
        const auto& [start, end] = *clipped;
        // A segment that starts where the last one ended continues the run. Otherwise the line was
        // cut at the frame in between, and a new run must begin. The inner test leaves out an end
        // equal to the last point, so a zero-length segment does not add a duplicate to the run.
        if (!current.empty() && points_match(current.back(), start)) {
            if (!points_match(current.back(), end)) current.push_back(end);
        } else {
            finish();
            current = {start, end};
        }
    }
    // Closes the run still open when the points run out; without it a line that ends inside the
    // rectangle would lose its last piece.
    finish();
    return parts;
}

}  // namespace detail

// ---- Template geometry ---------------------------------------------------------------

std::vector<RenderPolygon> template_polygons(const CustomDiagramTemplate& diagram_template,
                                             const CustomTemplateTransform& transform,
                                             const CustomTemplateConfig* config)
{
    const double scale = line_width_scale(config);
    // Pointers are sorted instead of the polygons themselves, which avoids copying vertex lists
    // and leaves the template's own order alone. They point into the template's geometry, so it
    // must not change during this function.
    std::vector<const PolygonAnnotation*> sorted;
    for (const PolygonAnnotation& polygon : diagram_template.geometry().polygons) sorted.push_back(&polygon);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
        // Later items are drawn over earlier ones, so equal orders need a fixed tie-break: the id,
        // compared by code point, gives the same stacking however the template lists its polygons.
        // Lines and texts break ties by their stored order instead.
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return code_point_less(a->id, b->id);
    });
    std::vector<RenderPolygon> items;
    for (const PolygonAnnotation* polygon : sorted) {
        if (!polygon->visible || polygon->coordinate_system != ANNOTATION_CARTESIAN || polygon->vertices.size() < 3)
            continue;
        std::vector<TemplatePoint> data;
        data.reserve(polygon->vertices.size());
        // A polygon is kept whole or dropped whole: one vertex outside the template's domain
        // removes it, whereas lines are clipped at the frame. The points are collected in data
        // units first, so nothing is mapped for a polygon that is dropped.
        bool inside = true;
        for (const AnnotationPoint& vertex : polygon->vertices) {
            // A malformed vertex stops the whole render with an error instead of skipping the
            // polygon. Hidden polygons and those in another coordinate system were passed over
            // above, so their vertices are not read.
            if (vertex.size() < 2) throw InvalidValueError(QStringLiteral("A polygon vertex needs two coordinates."));
            const TemplatePoint p{annotation_number(vertex, 0), annotation_number(vertex, 1)};
            if (!point_in_template_domain(p, diagram_template)) {
                inside = false;
                break;
            }
            data.push_back(p);
        }
        if (!inside) continue;
        RenderPolygon item;
        item.annotation_id = polygon->id;
        item.points.reserve(data.size());
        for (const TemplatePoint& p : data) item.points.push_back(map_point(transform, p.x, p.y));
        // With the fill switched off the colour is left at the item's default, while the opacity
        // and pattern are still copied.
        if (polygon->fill_enabled) item.fill_color = polygon->fill_color;
        item.fill_opacity = polygon->fill_opacity;
        item.border_color = polygon->border_color;
        // The scaled width is what finish_record later reads to draw the outline again above the
        // markers, so both strokes follow the user's scale, and a width of zero leaves out the
        // second one.
        item.border_width = polygon->border_width * scale;
        item.z_order = clamp_int(polygon->z_order);
        item.tooltip = polygon->name.value_or(QString());
        item.kind = KIND_POLYGON;
        item.border_style = polygon->border_style;
        item.fill_pattern = polygon->fill_pattern;
        item.fill_pattern_scale = polygon->fill_pattern_scale;
        items.push_back(std::move(item));
    }
    return items;
}

// Maps each line to the canvas, cuts it at the calibrated frame and sorts the pieces by drawing
// order. The frame comes from the same template as the transform, so callers must pass the
// template the transform was built from (the fitted or visible one); with the unscaled template
// the clip rectangle would be in other units than the points.
std::vector<RenderPolyline> template_polylines(const CustomDiagramTemplate& diagram_template,
                                               const CustomTemplateTransform& transform,
                                               const CustomTemplateConfig* config)
{
    const Rect clip = calibrated_template_source_rect(diagram_template);
    const double scale = line_width_scale(config);
    const auto& lines = diagram_template.geometry().lines;
    std::vector<std::pair<long long, RenderPolyline>> keyed;
    for (const LineAnnotation& line : lines) {
        if (!line.visible || line.points.size() < 2) continue;
        PointList scene;
        for (const TemplatePoint& p : renderable_line_points(line)) scene.push_back(map_point(transform, p.x, p.y));
        const std::vector<PointList> pieces = detail::clip_polyline_to_scene_rect(scene, clip);
        for (const PointList& piece : pieces) {
            RenderPolyline item;
            item.kind = KIND_POLYLINE;
            item.points = piece;
            item.color = line.line_color;
            item.width = line.line_width * scale;
            item.line_style = line.line_style;
            // Pieces cut from one line share its id and name, so they still answer to a single
            // annotation. The scientific overlays do it differently and number their later pieces.
            item.annotation_id = line.id;
            item.tooltip = line.name.value_or(QString());
            // The head belongs to the line's own end: a piece cut at the frame has none.
            item.arrow_head_size = points_match(piece.back(), scene.back()) ? line.arrow_head_size : 0.0;
            keyed.emplace_back(line.z_order, std::move(item));
        }
    }
    // The sort is stable and compares the order alone, so lines of equal order stay as the
    // template lists them and the pieces of one line stay in sequence from its start to its end.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RenderPolyline> items;
    items.reserve(keyed.size());
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
    return items;
}

// Returns the text as it is unless an override for its id sets something. The three parts act one
// by one: an override with font_size 14 alone changes the size and keeps the stored position. The
// template's text is not modified, since the changes go into a copy.
TextAnnotation custom_template_text_with_override(const TextAnnotation& text, const CustomTemplateConfig* config)
{
    if (!config || config->template_label_overrides.empty()) return text;
    const auto overrides = normalize_template_label_overrides(entry(config->to_dict(), "template_label_overrides"));
    const TemplateLabelOverride* found = overrides.find(text.id);
    if (!found || (!found->x && !found->y && !found->font_size)) return text;
    TextAnnotation copy = text;
    copy.x = found->x.value_or(text.x);
    copy.y = found->y.value_or(text.y);
    copy.font_size = found->font_size.value_or(text.font_size);
    // The position is held twice, as x and y and as a data point. Both are written together so
    // that code reading either one sees the same place.
    copy.data_position = AnnotationPoint{copy.x, copy.y};
    return copy;
}

RenderText render_custom_template_text(const TextAnnotation& text, const CustomTemplateTransform& transform,
                                       const CustomTemplateStyle& style, const TemplateTextOptions& options)
{
    RenderText item;
    item.kind = KIND_TEXT;
    item.text = text.text;
    item.position = map_point(transform, text.x, text.y);
    // An empty colour in the options counts as no colour, so the text's own colour is kept.
    item.color = options.color && !options.color->isEmpty() ? *options.color : text.color;
    item.font_family = style.font_family;
    // The size is taken as stored, without the view's text scale that schematic texts and
    // annotations receive. On a small figure shrink_for_small_figure reduces it afterwards.
    item.font_size = text.font_size;
    item.bold = text.bold;
    item.anchor = text.anchor;
    item.rotation = text.rotation;
    item.tooltip = text.text;
    item.annotation_id = text.id;
    if (text.background_enabled) item.background_color = text.background_color;
    return item;
}

// The template's own texts from `first` on keep clear of each other and of the
// template's lines and field outlines inside the plot; a text the user moved (an
// override with a position) stays where it was put.
// Then the schematic texts (a silica class over its band, the alkaline and subalkaline
// sides of a divide) keep off the markers in the same way, each on its own side of the
// lines; a block the user moved keeps its texts where they were put.
void place_template_texts(RenderedCustomTemplateDiagram& out, std::size_t first, const Rect& frame,
                          const CustomTemplateConfig& config, std::vector<RenderText>& schematic,
                          std::span<const LabelMarker> markers)
{
    // Placement runs in two passes. In the first the schematic texts are fixed obstacles for the
    // template's names; in the second they are moved themselves, against names that have found
    // their final place. This span looks straight into the `schematic` vector, so nothing may be
    // added to that vector while the span is in use.
    std::span<const RenderText> obstacles = schematic;
    std::vector<LabelPlacementItem> items;
    for (std::size_t i = first; i < out.texts.size(); ++i) {
        const RenderText& text = out.texts[i];
        if (text.kind != KIND_TEXT) continue;
        const TemplateLabelOverride* moved = config.template_label_overrides.find(text.annotation_id);
        // An override that sets just a font size does not hold the text: only a stored x or y
        // means that the user placed it. The index refers to out.texts, which must keep its order
        // until the placement call below.
        items.push_back({.text_index = i, .may_be_numbered = true, .held = moved && (moved->x || moved->y)});
    }
    // The scientific overlays (a dashed divide, the silica verticals) strike a name
    // through as much as the template's own lines do, and the frame's axes and ticks
    // (a ternary's sides) bound the fields at the plot's edge: a name keeps off them and
    // stays on their inner side.
    std::vector<LabelSegment> lines = label_segments(out, [](const QString& kind) {
        // Schematic polylines are not among the obstacles: the caller adds them to `out` after
        // placement, so they are not there to be collected yet.
        return kind == KIND_POLYLINE || kind == KIND_SCIENTIFIC ||
               (kind.startsWith(QLatin1String("custom_")) &&
                (kind.endsWith(QLatin1String("_axis")) || kind.endsWith(QLatin1String("_tick"))));
    });
    // A field's outline bounds its name whether or not it is drawn: a field shown as a
    // fill alone (its edge where the fill stops, with no line) keeps its name inside
    // the fill when the data crowd it, not in the free room beyond.
    for (const RenderPolygon& polygon : out.polygons) {
        if (polygon.kind != KIND_POLYGON) continue;
        // The modulo closes the outline: three points give the segments 0-1, 1-2 and 2-0. Without
        // it the last side would not hold back a name.
        for (std::size_t i = 0; i < polygon.points.size(); ++i)
            lines.push_back({polygon.points[i], polygon.points[(i + 1) % polygon.points.size()]});
    }
    // The schematic texts (a silica class over its band) are drawn after the names and
    // the key, which keep clear of them.
    LabelPlacementOptions options{.frame = frame, .markers = markers};
    // A blank text has nothing to keep clear of and is left out, so it does not reserve room.
    for (const RenderText& text : obstacles)
        if (!text.text.trimmed().isEmpty()) options.occupied.push_back(label_box(text));
    // The frame's numbers and corner names, drawn before the names, keep their room.
    for (std::size_t i = 0; i < first; ++i)
        if (!out.texts[i].text.trimmed().isEmpty() && !is_legend_kind(out.texts[i].kind))
            options.occupied.push_back(label_box(out.texts[i]));
    // The number key and the leaders take colour, font and size from the first template name,
    // which has already been shrunk on a small figure, so they match the names they stand for. The
    // test comes first because front() on an empty list is undefined.
    if (!items.empty()) {
        const QString color = out.texts[items.front().text_index].color;
        place_numbered_field_labels(out.texts, out.lines, items, lines, options,
                                    {.key_kind = QStringLiteral("custom_template_field_key"),
                                     .leader_kind = QStringLiteral("custom_template_label_leader"),
                                     .text_color = color,
                                     .font_family = out.texts[items.front().text_index].font_family,
                                     .font_size = out.texts[items.front().text_index].font_size,
                                     .line_color = color,
                                     .line_width = 0.5});
    }
    if (schematic.empty()) return;
    // The offsets are keyed by block id, which render_plot_relative_overlays stores as the
    // group_id of each text it makes. An entry for the block is enough to hold all of its texts;
    // the amount is not read here, as it is already part of their positions.
    const auto moved = normalize_schematic_overlay_offsets(entry(stored_config(&config), "schematic_overlay_offsets"));
    std::vector<LabelPlacementItem> overlay_items;
    for (std::size_t i = 0; i < schematic.size(); ++i)
        if (!schematic[i].text.trimmed().isEmpty())
            overlay_items.push_back({.text_index = i, .held = moved.find(schematic[i].group_id) != nullptr});
    if (overlay_items.empty()) return;
    LabelPlacementOptions overlay_options{.frame = frame, .markers = markers};
    // out.texts now holds the template's names where the first pass left them, which is why this
    // pass has to run second. Collected earlier, the boxes would describe places the names may
    // since have left.
    for (const RenderText& text : out.texts)
        if (!text.text.trimmed().isEmpty() && !is_legend_kind(text.kind))
            overlay_options.occupied.push_back(label_box(text));
    place_labels(schematic, overlay_items, lines, overlay_options);
}

// Builds the template's own texts in drawing order, with the user's overrides applied before any
// test. The unnamed number is a text scale that is accepted and not used. Placement clear of lines
// and markers is not done here but in place_template_texts.
std::vector<RenderText> template_texts(const CustomDiagramTemplate& diagram_template,
                                       const CustomTemplateTransform& transform, const CustomTemplateStyle& style,
                                       double, const CustomTemplateConfig* config)
{
    // The overrides are cleaned once, not per label.
    std::optional<CustomTemplateConfig> cleaned;
    // The temporary configuration carries the cleaned overrides and defaults for the rest, which
    // is enough because the override function reads nothing else. With no overrides it stays unset
    // and the stored texts are taken as they are.
    if (config && !config->template_label_overrides.empty()) {
        cleaned.emplace();
        cleaned->template_label_overrides =
            normalize_template_label_overrides(entry(config->to_dict(), "template_label_overrides"));
    }
    std::vector<std::pair<long long, RenderText>> keyed;
    for (const TextAnnotation& stored : diagram_template.geometry().texts) {
        const TextAnnotation text = cleaned ? custom_template_text_with_override(stored, &*cleaned) : stored;
        if (!text.visible) continue;
        // The test uses the position after the override: a label moved out of the domain
        // disappears, and one stored outside it appears once it is moved in.
        if (!point_in_template_domain({text.x, text.y}, diagram_template)) continue;
        keyed.emplace_back(stored.z_order, render_custom_template_text(text, transform, style));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RenderText> items;
    items.reserve(keyed.size());
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
    return items;
}

// ---- Scientific overlays -------------------------------------------------------------

namespace {

// Gives one answer, null, both for a missing entry and for one that is not a list, so callers test
// once. The pointer leads into the template's metadata and is valid while that is neither changed
// nor destroyed. The items in the list are not checked, so each caller tests is_object itself.
const Record* overlay_list(const CustomDiagramTemplate& diagram_template, const QString& key)
{
    const Record* stored = record_find(diagram_template.metadata, key);
    return stored && stored->is_array() ? stored : nullptr;
}

// Accepts # and exactly six hexadecimal digits: "#12ab9f" passes and the short form "#fff" fails
// on its length. The length test comes first and so protects the indexing below. With lower_only a
// capital digit is refused; data_coordinate_overlay_definitions lowers its colour beforehand, so
// "#FF0000" in a template still counts.
bool is_hex_colour(const QString& text, bool lower_only)
{
    if (text.size() != 7 || text[0] != u'#') return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        const bool lower = c >= u'a' && c <= u'f';
        const bool upper = c >= u'A' && c <= u'F';
        if (!(digit || lower || (upper && !lower_only))) return false;
    }
    return true;
}

}  // namespace

// Reads the data-coordinate overlays that can be offered and styled. An item without an id or
// label, with a bad colour or with a width that is not finite is left out while the others go on.
// Leaving it out here also keeps it from being drawn, because render_data_coordinate_overlays
// draws nothing without a style.
std::vector<DataCoordinateOverlayDefinition> data_coordinate_overlay_definitions(
    const CustomDiagramTemplate& diagram_template)
{
    std::vector<DataCoordinateOverlayDefinition> definitions;
    const Record* list = overlay_list(diagram_template, DATA_COORDINATE_OVERLAYS_METADATA_KEY);
    if (!list) return definitions;
    QSet<QString> seen;
    for (const Record& item : *list) {
        if (!item.is_object()) continue;
        const QString id = trim_text(text_of(item, "id"));
        const QString label = trim_text(text_of(item, "label"));
        const QString color = trim_text(text_of(item, "default_color", QStringLiteral("#ff0000"))).toLower();
        double width = 2.0;
        // The width has three outcomes: a missing one or a text such as "thick" gives 2.0, a
        // finite one is brought into 0.5 to 8 below (12 becomes 8, 0.1 becomes 0.5), and "inf" or
        // "nan" is read as a value and rejects the definition.
        if (const Record* stored = record_find(item, "default_width"))
            width = read_number(*stored).value_or(2.0);
        if (id.isEmpty() || label.isEmpty() || seen.contains(id) || !is_hex_colour(color, true) || !std::isfinite(width))
            continue;
        // An id is marked as seen only once its item has passed the tests, so a rejected item does
        // not block a later good one with the same id. Of two good ones the first wins.
        seen.insert(id);
        definitions.push_back({.id = id,
                               .label = label,
                               .default_visible = truth_of(item, "default_visible", false),
                               .default_color = color,
                               .default_width = std::max(0.5, std::min(8.0, width))});
    }
    return definitions;
}

// Merges the user's settings over the template's defaults, property by property: a user who
// changed just the colour keeps the default width and visibility. The loop runs over the
// definitions, so settings for ids that the template does not define are ignored, and the result
// has one style per definition in the template's order.
OrderedTextMap<ScientificOverlayStyle> effective_scientific_overlay_styles(const CustomDiagramTemplate& diagram_template,
                                                                          const CustomTemplateConfig* config)
{
    // Kept in a variable because three entries are read from it and entry() returns references
    // into it.
    const Record stored = stored_config(config);
    const auto visibility = normalize_scientific_overlay_visibility(entry(stored, "scientific_overlay_visibility"));
    const auto colors = normalize_scientific_overlay_colors(entry(stored, "scientific_overlay_colors"));
    const auto widths = normalize_scientific_overlay_widths(entry(stored, "scientific_overlay_widths"));
    OrderedTextMap<ScientificOverlayStyle> styles;
    for (const DataCoordinateOverlayDefinition& d : data_coordinate_overlay_definitions(diagram_template)) {
        const bool* visible = visibility.find(d.id);
        const QString* color = colors.find(d.id);
        const double* width = widths.find(d.id);
        styles.set(d.id, {.visible = visible ? *visible : d.default_visible,
                          .color = color ? *color : d.default_color,
                          .width = width ? *width : d.default_width});
    }
    return styles;
}

// Turns the visible data-coordinate overlays into polylines: look up the style, place the usable
// points, clip at the calibrated frame. The template must be the one the transform was built from,
// as for template_polylines. The lines go into the display list before the names are placed, so
// that names keep off them.
std::vector<RenderPolyline> render_data_coordinate_overlays(const CustomDiagramTemplate& diagram_template,
                                                            const CustomXYTransform& transform,
                                                            const CustomTemplateConfig* config)
{
    const auto styles = effective_scientific_overlay_styles(diagram_template, config);
    std::vector<RenderPolyline> items;
    const Record* list = overlay_list(diagram_template, DATA_COORDINATE_OVERLAYS_METADATA_KEY);
    if (!list) return items;
    const Rect clip = calibrated_template_source_rect(diagram_template);
    const bool x_log = transform.x_axis().scale == CustomAxisScale::LOG;
    const bool y_log = transform.y_axis().scale == CustomAxisScale::LOG;
    for (const Record& item : *list) {
        if (!item.is_object()) continue;
        const QString id = trim_text(text_of(item, "id"));
        const ScientificOverlayStyle* style = styles.find(id);
        if (id.isEmpty() || !style || !style->visible) continue;
        const Record* stored_points = record_find(item, "points");
        // Points that are not a list, and points that cannot be placed, are skipped.
        if (!stored_points || !stored_points->is_array()) continue;
        PointList scene;
        for (const Record& point : *stored_points) {
            if (!point.is_array() || point.size() != 2) continue;
            const auto x = finite_number(point[0]);
            const auto y = finite_number(point[1]);
            if (!x || !y) continue;
            // A logarithmic axis has no place for zero or negative values, so such a point is
            // dropped before it is mapped. The line then runs straight between its neighbours: of
            // x values 1, -2 and 3, the points at 1 and 3 are joined.
            if ((x_log && !(*x > 0.0)) || (y_log && !(*y > 0.0))) continue;
            const TemplatePoint p = transform.data_to_scene(*x, *y);
            scene.push_back({p.x, p.y});
        }
        const std::vector<PointList> pieces = detail::clip_polyline_to_scene_rect(scene, clip);
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            RenderPolyline line;
            line.kind = KIND_SCIENTIFIC;
            line.points = pieces[index];
            line.color = style->color;
            line.width = style->width;
            line.line_style = text_of(item, "line_style", QStringLiteral("solid"));
            // The first piece keeps the overlay's id and later ones get a number, so an overlay
            // "divide" cut twice gives "divide", "divide-1" and "divide-2". The plain id is
            // therefore present whenever anything of the overlay is drawn.
            line.annotation_id = index == 0 ? id : id + u'-' + QString::number(index);
            line.tooltip = text_of(item, "label");
            items.push_back(std::move(line));
        }
    }
    return items;
}

// ---- Schematic overlays --------------------------------------------------------------

namespace detail {

// Both fractions must lie from 0 to 1, limits included. The test is on the stored point, before
// the user's offset, so a moved block may reach beyond the plot: 0.9 with an offset of 0.2 is
// drawn at 1.1.
bool valid_plot_fraction_point(const Record& value)
{
    if (!value.is_array() || value.size() != 2) return false;
    const auto x = finite_number(value[0]);
    const auto y = finite_number(value[1]);
    return x && y && *x >= 0.0 && *x <= 1.0 && *y >= 0.0 && *y <= 1.0;
}

// Fractions run from the left and from the top. In a plot from 100 to 500 across and 50 to 350
// down, (0.25, 0.5) with offset (0.1, 0) lands at 100 + 0.35 * 400 = 240 and 50 + 0.5 * 300 = 200.
// A wrong shape throws and an unreadable number becomes not-a-number, so the overlay renderer
// calls valid_plot_fraction_point first.
Point plot_fraction_to_scene(const Record& value, const Rect& plot_area, std::pair<double, double> offset)
{
    if (!value.is_array() || value.size() != 2) throw std::logic_error("plot fraction needs two entries");
    const double fx = read_number(value[0]).value_or(NAN) + offset.first;
    const double fy = read_number(value[1]).value_or(NAN) + offset.second;
    return {plot_area.left + fx * (plot_area.right - plot_area.left),
            plot_area.top + fy * (plot_area.bottom - plot_area.top)};
}

}  // namespace detail

// Lists the schematic blocks that can be switched. An id and a label are required and the first of
// two equal ids wins, as for the scientific overlays, but there is no colour or width here: these
// blocks carry their look in their primitives.
std::vector<PlotRelativeOverlayDefinition> plot_relative_overlay_definitions(
    const CustomDiagramTemplate& diagram_template)
{
    std::vector<PlotRelativeOverlayDefinition> definitions;
    const Record* list = overlay_list(diagram_template, PLOT_RELATIVE_OVERLAYS_METADATA_KEY);
    if (!list) return definitions;
    QSet<QString> seen;
    for (const Record& item : *list) {
        if (!item.is_object()) continue;
        const QString id = trim_text(text_of(item, "id"));
        const QString label = trim_text(text_of(item, "label"));
        if (id.isEmpty() || label.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        definitions.push_back({.id = id, .label = label, .default_visible = truth_of(item, "default_visible", true)});
    }
    return definitions;
}

// The user's switch wins over the template's default. Blocks without a label have no definition
// and so no entry in the result; the renderer below treats a missing entry by reading the block's
// own default.
OrderedTextMap<bool> effective_schematic_overlay_visibility(const CustomDiagramTemplate& diagram_template,
                                                           const CustomTemplateConfig* config)
{
    const auto user = normalize_schematic_overlay_visibility(entry(stored_config(config), "schematic_overlay_visibility"));
    OrderedTextMap<bool> result;
    for (const PlotRelativeOverlayDefinition& d : plot_relative_overlay_definitions(diagram_template)) {
        const bool* switched = user.find(d.id);
        result.set(d.id, switched ? *switched : d.default_visible);
    }
    return result;
}

// Draws the schematic blocks at fractions of the plot area. They are tied to the frame and not to
// the data, so a change of axis range leaves them in place. The style supplies just the font
// family. The texts come back separately from the lines because they still have to be shrunk and
// placed before they join the display list.
SchematicOverlayItems render_plot_relative_overlays(const CustomDiagramTemplate& diagram_template,
                                                    const Rect& plot_area, const CustomTemplateStyle& style,
                                                    const CustomTemplateConfig* config, double text_scale)
{
    SchematicOverlayItems items;
    const Record* list = overlay_list(diagram_template, PLOT_RELATIVE_OVERLAYS_METADATA_KEY);
    if (!list) return items;
    const auto visibility = effective_schematic_overlay_visibility(diagram_template, config);
    const auto offsets = normalize_schematic_overlay_offsets(entry(stored_config(config), "schematic_overlay_offsets"));
    for (const Record& block : *list) {
        if (!block.is_object()) continue;
        const QString id = trim_text(text_of(block, "id"));
        if (id.isEmpty()) continue;
        const bool* effective = visibility.find(id);
        // A block with no entry in the map, such as one without a label, is still drawn according
        // to its own "default_visible", which counts as true when missing.
        if (!(effective ? *effective : truth_of(block, "default_visible", true))) continue;
        const auto* stored_offset = offsets.find(id);
        // One offset, in fractions of the plot, moves all lines and texts of the block together,
        // so its parts keep their places relative to one another.
        const std::pair<double, double> offset = stored_offset ? *stored_offset : std::pair{0.0, 0.0};

        // A "polylines" or "texts" value that is not a list, and a primitive whose
        // numbers are unusable, are skipped; the rest of the block still draws.
        if (const Record* polylines = record_find(block, "polylines"); polylines && polylines->is_array()) {
            for (const Record& primitive : *polylines) {
                if (!primitive.is_object()) continue;
                const Record* stored_points = record_find(primitive, "points");
                // Missing points pass this test and leave the list empty, which the size test
                // below then drops. Points outside 0 to 1 are left out one by one, and the line
                // joins those that remain as long as there are two.
                if (stored_points && !stored_points->is_array()) continue;
                const auto width = primitive_number(primitive, "width", 1.0);
                const auto head = primitive_number(primitive, "arrow_head_size", 0.0);
                if (!width || !head) continue;
                PointList points;
                if (stored_points)
                    for (const Record& fraction : *stored_points)
                        if (detail::valid_plot_fraction_point(fraction))
                            points.push_back(detail::plot_fraction_to_scene(fraction, plot_area, offset));
                if (points.size() < 2) continue;
                RenderPolyline line;
                line.kind = KIND_SCHEMATIC_POLYLINE;
                line.points = std::move(points);
                line.color = text_of(primitive, "color", QStringLiteral("#111827"));
                // A floor keeps the stroke drawable: a stored width of 0 or below becomes 0.1. A
                // negative arrow head is likewise raised to 0, which means no head.
                line.width = std::max(0.1, *width);
                line.line_style = text_of(primitive, "line_style", QStringLiteral("solid"));
                line.annotation_id = text_of(primitive, "id");
                line.tooltip = text_of(primitive, "tooltip");
                line.arrow_head_size = std::max(0.0, *head);
                // The block's id goes into group_id, while annotation_id holds the primitive's
                // own, so the parts of a block can be treated as a unit.
                line.group_id = id;
                items.polylines.push_back(std::move(line));
            }
        }
        if (const Record* texts = record_find(block, "texts"); texts && texts->is_array()) {
            for (const Record& primitive : *texts) {
                if (!primitive.is_object()) continue;
                const Record* position = record_find(primitive, "position");
                if (!position || !detail::valid_plot_fraction_point(*position)) continue;
                const auto font_size = primitive_number(primitive, "font_size", 9.0);
                const auto rotation = primitive_number(primitive, "rotation", 0.0);
                if (!font_size || !rotation) continue;
                RenderText text;
                text.kind = KIND_SCHEMATIC_TEXT;
                text.text = text_of(primitive, "text");
                text.position = detail::plot_fraction_to_scene(*position, plot_area, offset);
                text.color = text_of(primitive, "color", QStringLiteral("#111827"));
                text.font_family = style.font_family;
                // The floor of 1 applies to the stored size, before the scale: a stored 0.5 at
                // scale 2 gives 2, and at scale 0.5 it gives 0.5.
                text.font_size = std::max(1.0, *font_size) * text_scale;
                text.bold = truth_of(primitive, "bold", false);
                text.anchor = text_of(primitive, "anchor", QStringLiteral("top_left"));
                text.rotation = *rotation;
                text.tooltip = text_of(primitive, "tooltip");
                // place_template_texts looks up the user's offset by this id to decide whether the
                // text is held, so it must equal the key used in the offsets map.
                text.group_id = id;
                items.texts.push_back(std::move(text));
            }
        }
    }
    return items;
}

// ---- Renderers -----------------------------------------------------------------------

namespace {

// The guide raster is read only from a regular file whose pixels stay under the
// image allocation limit.
std::vector<RenderImage> guide_image(const CustomDiagramTemplate& diagram_template, const CustomTemplateStyle& style,
                                     const Rect& plot_area)
{
    // Gives an empty list when there is nothing to show and one image otherwise. An unusable guide
    // image is simply left out, since the diagram is complete without it.
    if (!style.show_template_image || !diagram_template.source_image_path ||
        diagram_template.source_image_path->isEmpty())
        return {};
    const QFileInfo info(*diagram_template.source_image_path);
    if (!info.exists() || !info.isFile()) return {};
    QImageReader reader(*diagram_template.source_image_path);
    const QSize size = reader.size();
    const int limit_mb = QImageReader::allocationLimit();
    // Four bytes are counted for a pixel. With a limit of 256 MB (268435456 bytes), 10000 by 8000
    // pixels need 320000000 and are refused, while 8000 by 8000 need 256000000 and pass. The
    // product is formed in double because it could overflow an int. A limit of 0 means none in Qt,
    // and a size the reader cannot tell is let through.
    if (size.isValid() && limit_mb > 0 &&
        static_cast<double>(size.width()) * size.height() * 4.0 > static_cast<double>(limit_mb) * 1024.0 * 1024.0)
        return {};
    RenderImage image;
    image.kind = KIND_IMAGE;
    image.source_path = *diagram_template.source_image_path;
    image.bounds = plot_area;
    image.opacity = 1.0;
    // The callers pass the template as stored, not the one scaled to the plot: this rectangle says
    // which part of the source picture to show, while `bounds` says where it goes on the canvas.
    image.source_rect = calibrated_template_source_rect(diagram_template);
    if (diagram_template.source_image_size) {
        const auto [w, h] = *diagram_template.source_image_size;
        image.source_size = std::pair<int, int>{static_cast<int>(std::clamp<long long>(w, 0, INT_MAX)),
                                                static_cast<int>(std::clamp<long long>(h, 0, INT_MAX))};
    }
    return {image};
}

// The settings of one render, worked out by common_setup and then read by the helpers. Several
// members only refer to the caller's data (the diagram's style, the group styles, the legend
// source), so the diagram and the options must outlive it. `categories` runs parallel to
// options.samples, null samples included, and is indexed by the position in that list.
struct Common {
    const DiagramStyle& diagram_style;
    CustomTemplateStyle style;
    CustomTemplateConfig config;
    QSet<QString> selected;
    double canvas_width;
    double canvas_height;
    Rect canvas;
    double text_scale;
    GroupStyleMap inferred;
    // Null when the caller gave no styles, or an empty map. It is not set to point at `inferred`,
    // so a Common can be returned by value without a pointer into an older object; styles_of makes
    // the choice instead.
    const GroupStyleMap* group_styles;
    // The caller's whole legend (its column, per-sample overrides), over `group_styles`.
    const GroupStyleSource* group_style_source;
    // The legend category of every given sample (empty for a null entry), computed once:
    // style inference, the legend and the markers all need it.
    std::vector<QString> categories;
};

// The diagram style with the frame's texts and ticks shrunk on a figure smaller than
// the default one, on which they stand clear of the plot and of one another: at full
// size they would leave a small figure's plot next to no room, or be pushed over its
// numbers to stay on the canvas.
double small_figure_share(const Common& c)
{
    // The default figure is converted from centimetres to display units, the same units as the
    // canvas sizes, so the two can be compared directly.
    return small_figure_text_share(c.canvas_width, c.canvas_height, DEFAULT_FIGURE_WIDTH_CM * DISPLAY_UNITS_PER_CM,
                                   DEFAULT_FIGURE_HEIGHT_CM * DISPLAY_UNITS_PER_CM);
}

// The shrunken style is a separate copy for the axes. Marker sizes, the diagram areas and the
// legend go on using c.diagram_style.
DiagramStyle frame_style(const Common& c) { return small_figure_frame_style(c.diagram_style, small_figure_share(c)); }

// The template's field names, its schematic texts and so the key to its numbered
// fields shrink with the frame on a small figure, each kind to one size, so that the
// figure reads as the full one drawn smaller.
void shrink_for_small_figure(std::vector<RenderText>& texts, const Common& c)
{
    const double share = small_figure_share(c);
    // The sizes are multiplied in place, so a list must pass through once: at a share of 0.5 a
    // size of 10 becomes 5, and a second pass would make it 2.5.
    if (share >= 1.0) return;
    for (RenderText& text : texts) text.font_size *= share;
}

// The template's texts and its schematic overlays (placed by plot fraction), both
// shrunk with a small figure; the texts are placed clear of the overlays' texts.
void add_template_texts_and_overlays(RenderedCustomTemplateDiagram& out, const CustomDiagramTemplate& diagram_template,
                                     const CustomDiagramTemplate& shown, const CustomTemplateTransform& transform,
                                     const Rect& plot_area, const Common& c, std::span<const LabelMarker> markers)
{
    // Both kinds of text are built and shrunk before anything is placed, because the boxes that
    // placement compares depend on the font size. The overlays come from the stored template's
    // metadata, the names from the template as shown.
    SchematicOverlayItems schematic =
        render_plot_relative_overlays(diagram_template, plot_area, c.style, &c.config, c.text_scale);
    shrink_for_small_figure(schematic.texts, c);
    std::vector<RenderText> names = template_texts(shown, transform, c.style, c.text_scale, &c.config);
    shrink_for_small_figure(names, c);
    // Taken before the names are appended: it separates the frame's texts, which are fixed
    // obstacles, from the names, which may move.
    const std::size_t first_template_text = out.texts.size();
    append_all(out.texts, std::move(names));
    place_template_texts(out, first_template_text, plot_area, c.config, schematic.texts, markers);
    // The schematic items join the list after placement. Their texts were moved inside `schematic`
    // until now; added earlier, the copies in the list would miss the second pass, and the texts
    // would be drawn above neither the names nor the key.
    append_all(out.polylines, std::move(schematic.polylines));
    append_all(out.texts, std::move(schematic.texts));
}

// The first sample of each category among the chosen ones, in order of appearance:
// style inference and the legend depend on nothing else.
std::vector<SamplePtr> first_of_each_category(std::span<const SamplePtr> samples, const std::vector<QString>& categories,
                                              const std::vector<std::size_t>& chosen)
{
    // `chosen` holds positions in `samples` and must name samples that are not null, as both
    // renderers and common_setup ensure. `categories` must run parallel to `samples`.
    std::vector<SamplePtr> firsts;
    QSet<QString> seen;
    // Samples of one group share their category's text, and come in runs: a text that
    // is the last one met, by its address, was seen without hashing it again.
    const QString* last = nullptr;
    for (std::size_t index : chosen) {
        const QString& category = categories[index];
        // Equal length and address mean the same shared text. Two equal texts stored apart fail
        // this test and are caught by the set below, so the shortcut saves time without changing
        // the result.
        if (last && last->size() == category.size() && last->constData() == category.constData()) continue;
        last = &category;
        if (seen.contains(category)) continue;
        seen.insert(category);
        firsts.push_back(samples[index]);
    }
    return firsts;
}

Common common_setup(const Diagram& diagram, const CustomTemplateRenderOptions& options)
{
    // The values are given by position and must follow the order in which Common declares its
    // members; a new member needs its value at the same place here. The empty ones are filled in
    // below.
    Common c{diagram.diagram_style(),
             options.style.value_or(CustomTemplateStyle{}),
             options.config.value_or(CustomTemplateConfig{}),
             options.selected_sample_ids ? *options.selected_sample_ids : QSet<QString>{},
             diagram.figure_width * DISPLAY_UNITS_PER_CM,
             diagram.figure_height * DISPLAY_UNITS_PER_CM,
             {},
             text_scale_of(options),
             {},
             nullptr,
             options.group_style_source,
             {}};
    c.canvas = {0.0, 0.0, c.canvas_width, c.canvas_height};
    c.categories.reserve(options.samples.size());
    std::vector<std::size_t> all;
    all.reserve(options.samples.size());
    for (std::size_t i = 0; i < options.samples.size(); ++i) {
        const SamplePtr& s = options.samples[i];
        // A null sample gets an empty text so that positions stay aligned with options.samples;
        // leaving it out would shift the categories of the samples after it.
        c.categories.push_back(s ? sample_legend_category(*s, c.group_style_source) : QString());
        if (s) all.push_back(i);
    }
    // A whole legend gives the styles itself; only without one are they inferred.
    if (options.group_styles && !options.group_styles->empty())
        c.group_styles = options.group_styles;
    else if (!c.group_style_source)
        c.inferred = inferred_group_styles(first_of_each_category(options.samples, c.categories, all));
    return c;
}

// When the caller gave a whole legend and no style map, this is an empty map. That does no harm,
// because the renderers then take the legend source and not the wrapper built from this map.
const GroupStyleMap& styles_of(const Common& c) { return c.group_styles ? *c.group_styles : c.inferred; }

// Shared by the two renderers, which pass their own mapping and domain test. `system` names the
// coordinate system of the annotations wanted. Both functions get two data values, for a ternary
// diagram the first two components. The results are appended, so they follow the items already in
// the list.
void add_annotations(RenderedCustomTemplateDiagram& out, const Diagram& diagram, const QString& system,
                     const std::function<Point(double, double)>& to_scene,
                     const std::function<bool(double, double)>& visible, const Common& c)
{
    auto pair_of = [](const AnnotationDataPoint& p) {
        return std::pair{annotation_number(p, 0), annotation_number(p, 1)};
    };
    PointAnnotationItems annotations = render_diagram_point_annotations(
        diagram, {.coordinate_system = system,
                  .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                      const auto [a, b] = pair_of(p);
                      return to_scene(a, b);
                  },
                  .point_visible =
                      [&](const AnnotationDataPoint& p) {
                          // The length is tested before the pair is read: a point with fewer than
                          // two values counts as not visible.
                          if (p.size() < 2) return false;
                          const auto [a, b] = pair_of(p);
                          return visible(a, b);
                      },
                  .font_family = c.style.font_family,
                  .text_scale = c.text_scale});
    append_all(out.polylines, std::move(annotations.polylines));
    append_all(out.texts, std::move(annotations.texts));
}

// Must come after all polygons, lines, texts and markers are in `out`, because it derives outlines
// from the polygons and reorders by kind. It takes over the legend entries, so the areas, which
// are worked out from those entries, have to be computed before this call.
void finish_record(RenderedCustomTemplateDiagram& out, const Common& c, const Rect& plot_area, const DiagramAreas& areas,
                   std::vector<RenderLegendEntry> legend_entries)
{
    out.plot_area = plot_area;
    // The template's boundaries and the divides of its overlays over the markers, its
    // names haloed. A field drawn with a border keeps its fill under the markers; its
    // outline is drawn again above them.
    for (const RenderPolygon& polygon : out.polygons) {
        // A field without a border gets no outline here: it still bounded its name during
        // placement, but nothing is to be drawn for it.
        if (polygon.kind != KIND_POLYGON || polygon.border_width <= 0.0 || polygon.points.size() < 3) continue;
        RenderPolyline outline{.kind = QStringLiteral("custom_template_field_outline"),
                               .points = polygon.points,
                               .color = polygon.border_color,
                               .width = polygon.border_width,
                               .line_style = polygon.border_style};
        // A polyline does not close itself, so the first point is repeated at the end: a triangle
        // becomes four points.
        outline.points.push_back(polygon.points.front());
        out.polylines.push_back(std::move(outline));
    }
    // The first list names the line kinds and the second the text kinds to be raised above the
    // markers. A new kind that should stay readable over dense data has to be added here too.
    lift_names_above_samples(out, {KIND_POLYLINE, KIND_SCIENTIFIC, KIND_SCHEMATIC_POLYLINE,
                                   u"custom_template_field_outline", u"custom_template_label_leader"},
                             {KIND_TEXT, KIND_SCHEMATIC_TEXT, u"custom_template_field_key"});
    finish_rendered_canvas(out, c.canvas, areas, std::move(legend_entries), c.diagram_style,
                           legend_render_options(c.style, c.text_scale));
}

// Gathers a marker from three sources: fill and shape from the resolved group style, size, edge
// width and opacity from the metrics, and the edge colour from the template style.
RenderPoint marker(const Sample& sample, Point position, const ResolvedMarkerStyle& resolved,
                   const CartesianMarkerMetrics& metrics, const Common& c)
{
    RenderPoint point;
    point.kind = KIND_SAMPLE;
    point.sample_id = sample.sample_id;
    point.position = position;
    point.radius = metrics.radius;
    point.fill_color = resolved.marker_color;
    point.edge_color = c.style.sample_edge_color;
    point.edge_width = metrics.edge_width;
    point.shape = resolved.marker_shape;
    point.selected = !c.selected.isEmpty() && c.selected.contains(sample.sample_id);
    point.tooltip = sample.name;
    point.opacity = metrics.opacity;
    return point;
}

// The look of the sample's marker in `points`, found once per category and selection.
std::uint32_t marker_look(RenderPointList& points, SampleMarkerResolver& resolver, const Sample& sample,
                          const QString& category, const CartesianMarkerMetrics& metrics, const Common& c)
{
    // Selection is part of the key because it changes the look: a selected sample cannot share the
    // look of the others in its category. The marker is built at an empty position, since the
    // caller supplies the real position and sample when it adds the point.
    const bool selected = !c.selected.isEmpty() && c.selected.contains(sample.sample_id);
    return resolver.look_of(points, sample, category, selected, [&](const ResolvedMarkerStyle& resolved) {
        return marker(sample, {}, resolved, metrics, c);
    });
}

// "Sample <name><phrase><reasons>.": the sample's name is read when the line is, the
// rest is shared by every line with the same reasons.
QString omission_detail(const QString& phrase, const QStringList& reasons)
{
    // The pieces carry their own spaces and punctuation, so that simple joining gives a sentence:
    // "Sample A1" and " omitted from Custom template: " with two reasons read "Sample A1 omitted
    // from Custom template: missing X variable MgO, invalid Y variable Sr."
    return phrase + reasons.join(QStringLiteral(", ")) + u'.';
}

SampleWarnings omission_warnings()
{
    // The detail text starts with a space, which is why nothing stands between the name and the
    // detail here.
    return SampleWarnings(SampleWarnings::DetailMaker(
        [](const Sample& sample, const QString& detail) { return QStringLiteral("Sample ") + sample.name + detail; }));
}

// Omissions name the template as the user knows it ("Ewart (1982) SiO₂ vs K₂O"); an
// unnamed one by its kind.
QString omitted_phrase(const CustomDiagramTemplate& diagram_template, bool ternary)
{
    // The name is trimmed for the test alone: a name made of spaces counts as unnamed, while a
    // real one appears as it was typed.
    const QString name = diagram_template.name.trimmed().isEmpty()
                             ? (ternary ? QStringLiteral("Custom ternary template") : QStringLiteral("Custom template"))
                             : diagram_template.name;
    return QStringLiteral(" omitted from ") + name + QStringLiteral(": ");
}

}  // namespace

// Tests the samples, then builds the frame and template items, then the markers, and finishes the
// record. Samples come first because the legend and the placement of names depend on which ones
// are kept. It may be called directly and checks for the ternary calibration itself; through
// render_custom_template_diagram the whole template has been validated before.
RenderedCustomTemplateDiagram render_custom_ternary_template_diagram(const Diagram& diagram,
                                                                     const CustomDiagramTemplate& diagram_template,
                                                                     const CustomTemplateRenderOptions& options)
{
    if (!diagram_template.ternary_calibration)
        throw InvalidValueError(QStringLiteral("Custom ternary template lacks calibration"));
    const Common c = common_setup(diagram, options);
    const CustomTernaryCalibration& stored_calibration = *diagram_template.ternary_calibration;
    const Rect plot_area = cartesian_plot_area(c.canvas_width, c.canvas_height);
    // The scaled copy carries the geometry and calibration in canvas units and feeds the
    // transform, so items built from it match the transform's results. The stored template is
    // still used for the guide image, the schematic overlays and the variable names.
    CustomDiagramTemplate fitted = scaled_template_for_plot_area(diagram_template, plot_area);
    auto transform = std::make_shared<const CustomTemplateTransform>(CustomTernaryTransform(fitted));
    const auto& ternary = std::get<CustomTernaryTransform>(*transform);
    const CustomTernaryCalibration& calibration = *fitted.ternary_calibration;

    // Samples: three components each, normalised to the calibration total.
    std::vector<VariableResolver> resolvers;
    // Each component's name as the template stores it, for the reasons of an omission.
    std::array<QString, 3> stored_variables;
    // The loop covers three components whatever the template stores: a shorter list leaves the
    // remaining names empty instead of being read past its end. The resolvers are made once here
    // and reused for the samples below.
    for (int i = 0; i < 3; ++i) {
        if (i < stored_calibration.component_variables.size())
            stored_variables[static_cast<std::size_t>(i)] = stored_calibration.component_variables[i];
        resolvers.emplace_back(normalized_template_variable(stored_variables[static_cast<std::size_t>(i)]));
    }
    RenderedCustomTemplateDiagram out;
    out.warnings = omission_warnings();
    // The summary has two slots, x and y, for three components: the first component counts as x,
    // the other two together as y. A sample lacking both the second and the third adds 2 to
    // missing_other but 1 to the total omitted, so the parts need not add up to the total.
    int missing_a = 0, missing_other = 0, invalid_a = 0, invalid_other = 0;
    std::vector<std::size_t> kept;
    std::vector<TemplatePoint> kept_points;
    int given = 0;
    for (std::size_t index = 0; index < options.samples.size(); ++index) {
        const SamplePtr& sample_ptr = options.samples[index];
        if (!sample_ptr) continue;
        ++given;
        const Sample& sample = *sample_ptr;
        // All three components are tested before the sample is given up, so one warning lists
        // everything that is wrong with it. Zero is a valid component; a negative or non-finite
        // one is not.
        QStringList reasons;
        double values[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < 3; ++i) {
            const ResolvedVariable result = resolvers[static_cast<std::size_t>(i)].resolve(sample);
            const QString& stored_variable = stored_variables[static_cast<std::size_t>(i)];
            if (!result.value) {
                (i == 0 ? missing_a : missing_other) += 1;
                reasons << (result.error_reason.isEmpty() ? QStringLiteral("missing component ") + stored_variable
                                                          : result.error_reason);
            } else if (!std::isfinite(*result.value) || *result.value < 0.0) {
                (i == 0 ? invalid_a : invalid_other) += 1;
                reasons << QStringLiteral("invalid component ") + stored_variable;
            } else {
                values[i] = *result.value;
            }
        }
        if (!reasons.isEmpty()) {
            out.warnings.add(sample_ptr, omission_detail(omitted_phrase(diagram_template, true), reasons));
            continue;
        }
        CompensatedSum sum;
        for (double v : values) sum.add(v);
        const double total = sum.value();
        // Each value is zero or more at this point, so the total fails only when all three
        // components are zero. Such a sample has no position in the triangle, and the division
        // below would be by zero.
        if (total <= 0.0) {
            ++invalid_other;
            out.warnings.add(sample_ptr, omitted_phrase(diagram_template, true) + QStringLiteral("component total is not positive."));
            continue;
        }
        kept.push_back(index);
        // Values 2, 3 and 5 with a calibration total of 100 become 2 / 10 * 100 = 20 and 3 / 10 *
        // 100 = 30. The third part, 50, follows from the other two and is not stored. `kept` and
        // `kept_points` grow together and share their index.
        kept_points.push_back({values[0] / total * calibration.total, values[1] / total * calibration.total});
    }

    // `source` may refer to this wrapper, so the wrapper has to stay in scope until the last
    // marker is resolved. A legend source from the caller takes precedence over it.
    const PlainGroupStyles plain_styles(styles_of(c));
    const GroupStyleSource& source = c.group_style_source ? *c.group_style_source : plain_styles;
    // The entries are built from the first kept sample of each category, so omitted samples
    // contribute none.
    std::vector<RenderLegendEntry> legend_entries = build_legend_entries(
        first_of_each_category(options.samples, c.categories, kept), source, c.style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(c.canvas_width, c.canvas_height, plot_area, c.diagram_style, legend_entries);

    out.images = guide_image(diagram_template, c.style, plot_area);
    // One count serves all three sides of the triangle, and it is the x count; the y count is not
    // read for a ternary diagram.
    const double grid_count = static_cast<double>(c.config.x_grid_count);
    const bool show_ticks = ternary_ticks_visible(diagram_template);
    const DiagramStyle frame = frame_style(c);
    out.lines = ternary_axis_lines(calibration, frame, c.style, grid_count, show_ticks);
    out.texts = ternary_axis_texts(calibration, frame, c.style, c.text_scale, grid_count, show_ticks);
    // A wide corner name beside a corner near the canvas edge ("Sr/2") stays whole.
    for (RenderText& text : out.texts)
        if (text.kind == QLatin1String("custom_axis_label"))
            text.position = clamp_render_text_position(text, text.position, c.canvas);
    out.polygons = template_polygons(fitted, *transform, &c.config);
    out.polylines = template_polylines(fitted, *transform, &c.config);
    const CartesianMarkerMetrics metrics = cartesian_marker_metrics(c.diagram_style);
    // The names keep off the markers, which are known before they are drawn.
    std::vector<LabelMarker> markers;
    markers.reserve(kept.size());
    for (const auto& kept_point : kept_points) {
        const TemplatePoint p = ternary.data_to_scene(kept_point.x, kept_point.y);
        // Half of the edge is added to the radius, as a stroke lies half outside its outline: a
        // radius of 4 with an edge of 1 keeps 4.5 clear. A negative edge width counts as none.
        markers.push_back({{p.x, p.y}, metrics.radius + std::max(metrics.edge_width, 0.0) / 2.0});
    }
    add_template_texts_and_overlays(out, diagram_template, fitted, *transform, plot_area, c, markers);
    // Runs after the names are placed, so the names do not move aside for the user's annotations.
    add_annotations(
        out, diagram, ANNOTATION_TERNARY,
        [&](double a, double b) {
            const TemplatePoint p = ternary.data_to_scene(a, b);
            return Point{p.x, p.y};
        },
        [&](double a, double b) { return ternary.point_in_domain({a, b}); }, c);

    SampleMarkerResolver resolver(source);
    out.points.reserve(kept.size() + legend_entries.size());
    out.points.refer_to_samples(options.samples_owner);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Sample& sample = *options.samples[kept[i]];
        const TemplatePoint p = ternary.data_to_scene(kept_points[i].x, kept_points[i].y);
        out.points.push_back({p.x, p.y}, marker_look(out.points, resolver, sample, c.categories[kept[i]], metrics, c),
                             sample);
    }
    finish_record(out, c, plot_area, areas, std::move(legend_entries));

    // Each omitted sample counts once here, whatever the number of its reasons. Null entries are
    // not in `given` and so do not appear as omitted.
    out.omission_summary.total_omitted = given - static_cast<int>(kept.size());
    out.omission_summary.missing_x = missing_a;
    out.omission_summary.missing_y = missing_other;
    out.omission_summary.invalid_x = invalid_a;
    out.omission_summary.invalid_y = invalid_other;
    // Moved at the very end because `calibration` refers into `fitted` and the axes and texts
    // above read through it.
    out.diagram_template = std::move(fitted);
    out.transform = std::move(transform);
    return out;
}

namespace {

// Adds the reason a resolved value cannot be plotted on its axis (and counts it);
// adds nothing for a usable value.
void test_template_value(const Sample& sample, const ResolvedVariable& result, const QString& variable_key,
                         const QString& stored_variable, bool log_axis, bool is_x, CustomTemplateOmissionSummary& s,
                         QStringList& reasons)
{
    const QString axis = is_x ? QStringLiteral("X") : QStringLiteral("Y");
    // References pick the counters of the axis, so X and Y share one body. Each call adds at most
    // one reason, since the tests exclude one another, and a sample that fails on both axes gets
    // two from two calls.
    int& missing = is_x ? s.missing_x : s.missing_y;
    int& invalid = is_x ? s.invalid_x : s.invalid_y;
    if (!result.value) {
        // A reason from the resolver is passed on with the axis and formula added. The counter
        // depends on its wording: a reason that begins with "missing " counts as missing, any
        // other as invalid, so the resolver's texts matter here beyond their display.
        if (!result.error_reason.isEmpty()) {
            (result.error_reason.startsWith(QLatin1String("missing ")) ? missing : invalid) += 1;
            reasons << result.error_reason + QStringLiteral(" for ") + axis + QStringLiteral(" formula ") +
                           stored_variable;
            return;
        }
        // Without a reason, the sample's own data tell the two cases apart: when the chemistry
        // holds a value other than not-a-number under the canonical name, the variable was there
        // but gave no result, so it is reported as invalid and not as missing.
        bool stored_value = false;
        const QString key = canonical_variable_name(variable_key, &sample);
        if (const auto it = sample.chemistry.find(key); it != sample.chemistry.end())
            stored_value = !std::isnan(it->second);
        if (result.invalid_ratio || stored_value) {
            ++invalid;
            reasons << QStringLiteral("invalid ratio denominator for ") + axis + QStringLiteral(" variable ") +
                           stored_variable;
        } else {
            ++missing;
            reasons << QStringLiteral("missing ") + axis + QStringLiteral(" variable ") + stored_variable;
        }
        return;
    }
    if (!std::isfinite(*result.value)) {
        ++invalid;
        reasons << QStringLiteral("invalid ") + axis + QStringLiteral(" variable ") + stored_variable;
        return;
    }
    // Counted apart from the invalid values, because zero or a negative number is acceptable on a
    // linear axis and fails here just for the logarithmic scale.
    if (log_axis && *result.value <= 0.0) {
        (is_x ? s.log_x_nonpositive : s.log_y_nonpositive) += 1;
        reasons << QStringLiteral("non-positive ") + axis + QStringLiteral(" on log axis (") + stored_variable + u')';
    }
}

// The template's two calibrated axes as a render reads them.
struct TemplateAxes {
    // References into the template that was passed in, which must outlive this object. The stored
    // names go into messages and labels, the normalised ones below into the lookup. They are
    // declared first because the members after them are initialised from them, and C++ initialises
    // in order of declaration.
    const CustomAxisCalibration& stored_x;
    const CustomAxisCalibration& stored_y;
    QString x_variable;
    QString y_variable;
    bool x_log;
    bool y_log;
    QString omitted;  // " omitted from <template name>: "

    // Reads both axes without a test, so they must be present; render_custom_template_diagram
    // validates the template before it builds this.
    explicit TemplateAxes(const CustomDiagramTemplate& diagram_template)
        : stored_x(*diagram_template.x_axis),
          stored_y(*diagram_template.y_axis),
          x_variable(normalized_template_variable(stored_x.variable)),
          y_variable(normalized_template_variable(stored_y.variable)),
          x_log(stored_x.scale == CustomAxisScale::LOG),
          y_log(stored_y.scale == CustomAxisScale::LOG),
          omitted(omitted_phrase(diagram_template, false))
    {
    }
};

// The samples whose two values can be plotted, with the values; the others are
// counted and warned about.
struct TemplateCandidates {
    // The three lists are parallel: entry i of each belongs to the same sample.
    std::vector<std::size_t> indices;  // into the given samples
    std::vector<double> xs;
    std::vector<double> ys;
    int given = 0;  // samples that are not null
};

// Looks up both values of each sample, before any range is known, because an automatic range is
// worked out from the values that pass here. The range test follows separately in
// plotted_in_range.
TemplateCandidates test_template_values(std::span<const SamplePtr> samples, const TemplateAxes& axes,
                                        RenderedCustomTemplateDiagram& out)
{
    TemplateCandidates candidates;
    VariableResolver x_resolver(axes.x_variable);
    VariableResolver y_resolver(axes.y_variable);
    candidates.indices.reserve(samples.size());
    candidates.xs.reserve(samples.size());
    candidates.ys.reserve(samples.size());
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const SamplePtr& sample_ptr = samples[index];
        if (!sample_ptr) continue;
        ++candidates.given;
        const Sample& sample = *sample_ptr;
        const ResolvedVariable x_result = x_resolver.resolve(sample);
        const ResolvedVariable y_result = y_resolver.resolve(sample);
        QStringList reasons;
        // Both axes are tested even when the first fails, so the warning names both problems and
        // both counters rise while the sample is omitted once.
        test_template_value(sample, x_result, axes.x_variable, axes.stored_x.variable, axes.x_log, true,
                            out.omission_summary, reasons);
        test_template_value(sample, y_result, axes.y_variable, axes.stored_y.variable, axes.y_log, false,
                            out.omission_summary, reasons);
        if (!reasons.isEmpty()) {
            out.warnings.add(sample_ptr, omission_detail(axes.omitted, reasons));
            continue;
        }
        // No reasons means that both values exist, are finite and fit their scale, so they can be
        // read without a further test.
        candidates.indices.push_back(index);
        candidates.xs.push_back(*x_result.value);
        candidates.ys.push_back(*y_result.value);
    }
    return candidates;
}

// The candidates inside the visible template's ranges, with their data points.
std::pair<std::vector<std::size_t>, std::vector<Point>> plotted_in_range(std::span<const SamplePtr> samples,
                                                                         const TemplateCandidates& candidates,
                                                                         const CustomDiagramTemplate& visible,
                                                                         const TemplateAxes& axes,
                                                                         RenderedCustomTemplateDiagram& out)
{
    // The second stage of the sample test, run once the ranges are settled. The counters add to
    // those from test_template_values in the same summary, and a sample rejected there does not
    // come here, so it gets a single warning.
    CustomTemplateOmissionSummary& summary = out.omission_summary;
    std::vector<std::size_t> plotted;
    std::vector<Point> plotted_data;
    plotted.reserve(candidates.indices.size());
    plotted_data.reserve(candidates.indices.size());
    for (std::size_t i = 0; i < candidates.indices.size(); ++i) {
        QStringList reasons;
        // The domain is that of the visible template, after automatic or user-set ranges, not that
        // of the stored one. A sample outside on both axes adds 1 each to outside_x, outside_y and
        // outside_domain.
        if (!value_in_axis_domain(candidates.xs[i], *visible.x_axis)) {
            ++summary.outside_x;
            reasons << QStringLiteral("outside X range ") + axes.stored_x.variable;
        }
        if (!value_in_axis_domain(candidates.ys[i], *visible.y_axis)) {
            ++summary.outside_y;
            reasons << QStringLiteral("outside Y range ") + axes.stored_y.variable;
        }
        if (!reasons.isEmpty()) {
            ++summary.outside_domain;
            out.warnings.add(samples[candidates.indices[i]], omission_detail(axes.omitted, reasons));
            continue;
        }
        plotted.push_back(candidates.indices[i]);
        plotted_data.push_back({candidates.xs[i], candidates.ys[i]});
    }
    // The total covers both stages: with 10 given, 7 candidates and 6 plotted it is 4, three from
    // the value tests and one from the range test.
    summary.total_omitted = candidates.given - static_cast<int>(plotted.size());
    return {std::move(plotted), std::move(plotted_data)};
}

Point template_scene_point(const CustomXYTransform& xy, double x, double y)
{
    const TemplatePoint p = xy.data_to_scene(x, y);
    return Point{p.x, p.y};
}

// The guide image, the axes, the template's polygons, lines and texts (placed), the
// schematic overlays and the user's annotations.
void add_template_items(RenderedCustomTemplateDiagram& out, const Diagram& diagram,
                        const CustomDiagramTemplate& diagram_template, const CustomDiagramTemplate& visible,
                        const CustomTemplateTransform& transform, const Rect& plot_area, const Common& c,
                        std::span<const LabelMarker> markers)
{
    // Throws std::bad_variant_access if the transform is ternary; the XY renderer is the caller
    // and passes an XY one.
    const auto& xy = std::get<CustomXYTransform>(transform);
    out.images = guide_image(diagram_template, c.style, plot_area);
    const DiagramStyle frame = frame_style(c);
    // These four are assignments and not additions, so anything put into the lists before would be
    // lost. The axis texts must be in place before the names, which are counted from the end of
    // that list.
    out.lines = axis_lines(visible, frame, c.style, c.canvas_width, c.canvas_height, &c.config);
    out.texts = axis_texts(visible, frame, c.style, c.canvas, c.text_scale, &c.config);
    out.polygons = template_polygons(visible, transform, &c.config);
    out.polylines = template_polylines(visible, transform, &c.config);
    // Added before the texts so that the names are placed clear of these lines.
    append_all(out.polylines, render_data_coordinate_overlays(visible, xy, &c.config));
    add_template_texts_and_overlays(out, diagram_template, visible, transform, plot_area, c, markers);
    add_annotations(
        out, diagram, ANNOTATION_CARTESIAN, [&](double x, double y) { return template_scene_point(xy, x, y); },
        [&](double x, double y) { return point_in_template_domain({x, y}, visible); }, c);
}

// One marker per plotted sample, then the regression lines over them.
void add_template_samples(RenderedCustomTemplateDiagram& out, const Diagram& diagram,
                          std::span<const SamplePtr> samples, const std::vector<std::size_t>& plotted,
                          const std::vector<Point>& plotted_data, const CustomXYTransform& xy,
                          const TemplateAxes& axes, const GroupStyleSource& source, const Rect& plot_area,
                          const Common& c)
{
    const CartesianMarkerMetrics metrics = cartesian_marker_metrics(c.diagram_style);
    SampleMarkerResolver resolver(source);
    // `plotted` holds positions in the given samples, which also index c.categories, while
    // plotted_data is indexed by i. Mixing the two indices would give a marker the category of
    // another sample.
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        const Sample& sample = *samples[plotted[i]];
        out.points.push_back(template_scene_point(xy, plotted_data[i].x, plotted_data[i].y),
                             marker_look(out.points, resolver, sample, c.categories[plotted[i]], metrics, c), sample);
    }

    // The observations hold plain pointers to the samples and only those plotted in range, so a
    // regression does not use points that the reader cannot see. The full sample list goes along
    // separately in the options.
    std::vector<RegressionObservation> observations;
    observations.reserve(plotted.size());
    for (std::size_t i = 0; i < plotted.size(); ++i)
        observations.push_back({samples[plotted[i]].get(), plotted_data[i].x, plotted_data[i].y});
    RegressionLineOptions regression;
    regression.settings = regression_settings(diagram);
    regression.samples = samples;
    regression.observations = observations;
    regression.group_styles = &source;
    regression.sample_categories = c.categories;
    regression.x_label = axes.stored_x.variable;
    regression.y_label = axes.stored_y.variable;
    // The regression gets the same mapping as the markers, and below the scales of the axes, so
    // its lines are drawn in the same coordinates as the points.
    regression.data_to_scene = [&xy](const Point& p) { return template_scene_point(xy, p.x, p.y); };
    regression.x_log = axes.x_log;
    regression.y_log = axes.y_log;
    regression.scene_bounds = plot_area;
    RegressionLines fitted = build_regression_lines(regression);
    append_all(out.lines, std::move(fitted.lines));
    out.regression_results = std::move(fitted.results);
}

}  // namespace

// The entry point for custom templates. For an XY template the order is fixed by what each step
// needs: the plot area, the scaled template, the samples with usable values, the axis ranges from
// those values, the visible template, and the samples within it. After that come the legend, the
// template items, the markers with the regression, and the final ordering.
RenderedCustomTemplateDiagram render_custom_template_diagram(const Diagram& diagram,
                                                             const CustomDiagramTemplate& diagram_template,
                                                             const CustomTemplateRenderOptions& options)
{
    // Comes first because the code below reads the axes or the ternary calibration without testing
    // for them.
    diagram_template.validate_complete();
    if (diagram_template.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE)
        return render_custom_ternary_template_diagram(diagram, diagram_template, options);

    const Common c = common_setup(diagram, options);
    const Rect plot_area =
        custom_template_plot_area(c.canvas_width, c.canvas_height, c.diagram_style, diagram_template, &c.config);
    const CustomDiagramTemplate scaled = scaled_template_for_plot_area(diagram_template, plot_area);
    const CustomXYTransform calibration_transform(scaled);
    // Built from the caller's template and not from a local copy, so its references stay valid for
    // the whole render and are not affected when `visible` is moved out at the end.
    const TemplateAxes axes(diagram_template);

    RenderedCustomTemplateDiagram out;
    out.warnings = omission_warnings();
    const TemplateCandidates candidates = test_template_values(options.samples, axes, out);

    // Ranges, the visible template and the display transform.
    const auto x_range = custom_axis_range(*scaled.x_axis, candidates.xs, c.config.auto_x_range, c.config.x_min,
                                           c.config.x_max);
    const auto y_range = custom_axis_range(*scaled.y_axis, candidates.ys, c.config.auto_y_range, c.config.y_min,
                                           c.config.y_max);
    // The range is applied to the scaled template through its calibration transform, and the
    // display transform is then made from the result. Geometry and markers must both use that
    // second transform; with the first, they would ignore the chosen range.
    CustomDiagramTemplate visible = visible_template_for_range(scaled, calibration_transform, x_range, y_range);
    // Held by a shared pointer because it is handed over with the finished record, so it lives on
    // after this function for those who use the result.
    auto transform = std::make_shared<const CustomTemplateTransform>(display_transform(visible));
    const auto [plotted, plotted_data] = plotted_in_range(options.samples, candidates, visible, axes, out);

    const PlainGroupStyles plain_styles(styles_of(c));
    const GroupStyleSource& source = c.group_style_source ? *c.group_style_source : plain_styles;
    std::vector<RenderLegendEntry> legend_entries = build_legend_entries(
        first_of_each_category(options.samples, c.categories, plotted), source, c.style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(c.canvas_width, c.canvas_height, plot_area, c.diagram_style, legend_entries);

    // The names keep off the markers, which are known before they are drawn.
    const CartesianMarkerMetrics metrics = cartesian_marker_metrics(c.diagram_style);
    // The same points are mapped again when the markers are added. They are needed here first,
    // because the names are placed before the markers are drawn.
    std::vector<LabelMarker> markers;
    markers.reserve(plotted_data.size());
    for (const Point& p : plotted_data)
        markers.push_back({template_scene_point(std::get<CustomXYTransform>(*transform), p.x, p.y),
                           metrics.radius + std::max(metrics.edge_width, 0.0) / 2.0});
    add_template_items(out, diagram, diagram_template, visible, *transform, plot_area, c, markers);
    // Room for the legend entries as well as the samples, so that the list need not grow if
    // finishing adds the legend's own markers to it.
    out.points.reserve(plotted.size() + legend_entries.size());
    out.points.refer_to_samples(options.samples_owner);
    add_template_samples(out, diagram, options.samples, plotted, plotted_data, std::get<CustomXYTransform>(*transform),
                         axes, source, plot_area, c);

    finish_record(out, c, plot_area, areas, std::move(legend_entries));
    // Handed over last, as the items, the markers and the domain tests above read the visible
    // template and the transform.
    out.diagram_template = std::move(visible);
    out.transform = std::move(transform);
    return out;
}

}  // namespace varonite
