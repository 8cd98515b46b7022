#pragma once
// The AFM ternary diagram (A = Na2O + K2O, F = total iron as FeO, M = MgO) as a
// display list: the AFM style, which the other triangle diagrams extend; the render
// record; the draggable field labels and the side ticks; the optional subalkaline
// filter; and render_afm_diagram, a pure function from (diagram, style, samples,
// group styles, selection, view scale) to an immutable RenderedAfmDiagram.

#include "core/diagram/diagram_style.h"
#include "core/sample.h"
#include "core/style_fields.h"
#include "core/symbols.h"
#include "diagrams/render_primitives.h"
#include "diagrams/ternary.h"
#include "diagrams/xy_rendering.h"
#include "geochem/afm.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <concepts>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

inline constexpr double AFM_MIN_LEGEND_WIDTH = 180.0;
inline constexpr double AFM_DEFAULT_AXIS_TITLE_FONT_SIZE = 16.0;
inline constexpr double AFM_DEFAULT_FIELD_LABEL_FONT_SIZE = 14.0;
inline constexpr double AFM_DEFAULT_SIDE_TICK_LENGTH = 10.0;
inline constexpr double AFM_DEFAULT_SIDE_TICK_WIDTH = 1.2;
inline constexpr double AFM_DEFAULT_SIDE_TICK_SPACING_PERCENT = 10.0;
// A side never carries more ticks than this, whatever spacing a caller passes.
inline constexpr int AFM_MAX_TICKS_PER_SIDE = 99;
inline const QString AFM_FIELD_LABEL_ROLE = QStringLiteral("afm_field_label");
inline const QString AFM_FIELD_LABEL_THOLEIITIC = QStringLiteral("afm_field_label_tholeiitic");
inline const QString AFM_FIELD_LABEL_CALC_ALKALINE = QStringLiteral("afm_field_label_calc_alkaline");
inline const QString AFM_DIAGRAM_TYPE = QStringLiteral("AFM");

// ---- Style ---------------------------------------------------------------------

// The AFM settings, composed with an optional shared diagram style (the diagram's own
// one when none is set). The Piper, Stiff, QAPF and QFR styles derive from it and
// append their own fields. Immutable by contract: a change is a copy of the same kind
// (see TernaryStyle below).
struct AfmStyle {
    std::shared_ptr<DiagramStyle> diagram_style;
    QString axis_color = QStringLiteral("#111827");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    double vertex_label_font_size = AFM_DEFAULT_AXIS_TITLE_FONT_SIZE;
    double field_boundary_line_width = 1.6;
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    bool show_irvine_baragar_line = true;
    QString irvine_baragar_line_color = QStringLiteral("#d81b60");
    double irvine_baragar_line_width = 2.5;
    bool plot_subalkaline_samples_only = false;
    double field_label_font_size = AFM_DEFAULT_FIELD_LABEL_FONT_SIZE;
    double side_tick_length = AFM_DEFAULT_SIDE_TICK_LENGTH;
    double side_tick_width = AFM_DEFAULT_SIDE_TICK_WIDTH;
    double side_tick_spacing_percent = AFM_DEFAULT_SIDE_TICK_SPACING_PERCENT;

    // Compares values, the diagram style by content.
    bool operator==(const AfmStyle& other) const;

    // Every field but diagram_style under its own name.
    Record to_dict() const;
    // Missing, unreadable or non-finite entries keep their defaults; a width stored
    // under the older key "triangle_line_width" is read when the new key is absent.
    // diagram_style stays none.
    static AfmStyle from_dict(const Record& data);
};

// The field table of AfmStyle, for presets, the clipboard and the state records.
const StyleFamily& style_family(const AfmStyle*);

// A ternary style of any kind derived from AfmStyle, held as one shared immutable
// record: the renderer and the base page read its AfmStyle part, while a change goes
// through the kind's own field table, so a Piper style stays a Piper style and its
// diagram style stays the one shared object.
class TernaryStyle {
public:
    TernaryStyle() : TernaryStyle(std::make_shared<const AfmStyle>()) {}

    template <typename T>
        requires std::derived_from<T, AfmStyle>
    TernaryStyle(std::shared_ptr<const T> record)  // NOLINT: implicit on purpose
        : _any(AnyStyle::of(std::move(record))), _upcast(&upcast<T>)
    {
        _base = _upcast(_any.raw());
    }
    template <typename T>
        requires std::derived_from<T, AfmStyle>
    TernaryStyle(const T& record)  // NOLINT: implicit on purpose
        : TernaryStyle(std::make_shared<const T>(record))
    {
    }

    const AfmStyle& base() const { return *_base; }
    const AfmStyle* operator->() const { return _base; }
    const AnyStyle& any() const { return _any; }
    // The record as its exact kind, or null.
    template <typename T>
    const T* as() const
    {
        return _any.as<T>();
    }
    // A changed copy of the same kind with these fields replaced (unknown names are
    // ignored); the diagram style stays shared.
    TernaryStyle with_fields(const std::vector<std::pair<QString, Record>>& changes) const;
    // The record a preset or the clipboard produced, when it is of this style's kind;
    // this style unchanged otherwise.
    TernaryStyle with_any(const AnyStyle& other) const;
    bool operator==(const TernaryStyle& other) const { return _any == other._any; }

private:
    using Upcast = const AfmStyle* (*)(const void*);
    template <typename T>
    static const AfmStyle* upcast(const void* record)
    {
        return static_cast<const AfmStyle*>(static_cast<const T*>(record));
    }
    TernaryStyle(AnyStyle any, Upcast cast) : _any(std::move(any)), _upcast(cast), _base(_upcast(_any.raw())) {}

    AnyStyle _any;  // owns the record
    Upcast _upcast = nullptr;
    const AfmStyle* _base = nullptr;  // the AfmStyle part of the record _any owns
};

// ---- Render record ------------------------------------------------------------------

struct RenderedAfmDiagram : RenderedDiagram {
    std::array<Point, 3> triangle_vertices{};  // A, F, M
    QStringList warnings{};
    AfmOmissionSummary omission_summary{};
};

// ---- Triangle ---------------------------------------------------------------------

// A (0.13 w, 0.92 h), F (0.5 w, 0.08 h), M (0.87 w, 0.92 h).
std::array<Point, 3> triangle_vertices(double width, double height);
Rect triangle_bounds(const std::array<Point, 3>& vertices);
// The scene point of a composition in a scene triangle; none when it cannot be placed.
std::optional<Point> afm_to_scene(double a, double f, double m, const std::array<Point, 3>& triangle);
TriangleVertices to_triangle_vertices(const std::array<Point, 3>& triangle);

// ---- Field labels and side ticks --------------------------------------------------

std::vector<RenderText> afm_field_label_texts(const std::array<Point, 3>& triangle, const DiagramStyle& diagram_style,
                                              const Rect& canvas_bounds, const AfmStyle& style,
                                              double text_scale = 1.0);
// Stores the offset of the clamped desired position from the default (removing the
// entry when it is below 1e-9 on both axes) and returns the clamped position.
Point set_afm_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds);
void reset_afm_field_label_offsets(DiagramStyle& style);
// x limited to [left, right] and y to [top, bottom], the upper limit applied first.
Point clamped_afm_field_label_position(Point position, const Rect& canvas_bounds);

// The spacing the side ticks use: at most 50 first (NaN gives 50), then at least 1.
double afm_side_tick_spacing(double spacing_percent);
std::vector<RenderLine> afm_side_ticks(const std::array<Point, 3>& triangle, const AfmStyle& style,
                                       const DiagramStyle& diagram_style);
// Ticks at one, two, ... spacings from `start`, pointing towards `centroid`. A spacing
// that is not a positive finite number gives no ticks, and no side gets more than
// AFM_MAX_TICKS_PER_SIDE.
std::vector<RenderLine> afm_ticks_on_side(Point start, Point end, Point centroid, double length, const QString& color,
                                          double width, double spacing_percent);

// ---- Subalkaline filter ------------------------------------------------------------

struct AfmSamplePair {
    SamplePtr sample;
    AfmComponents components;
};
struct AfmFilterResult {
    std::vector<AfmSamplePair> kept;
    QStringList warnings;
};
// Keeps the pairs the TAS Irvine and Baragar line classes as subalkaline, in order;
// one warning per dropped pair naming why. A given summary also receives the
// classification counts of every pair.
AfmFilterResult filter_subalkaline_afm_samples(std::vector<AfmSamplePair> pairs,
                                               AfmOmissionSummary* summary = nullptr);

// ---- Omission text ----------------------------------------------------------------

// The text of the page's warning label: the subalkaline filter's counts when the
// filter is on and a summary exists, else the per-reason omission counts, else
// "0 sample(s) omitted from AFM".
QString afm_omission_label_text(const AfmOmissionSummary* summary, bool subalkaline_only);

// ---- Renderer --------------------------------------------------------------------

struct AfmRenderOptions {
    const AfmStyle* style = nullptr;  // none: the default style
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // Legend category styles: a plain map or a source that can also classify samples
    // (the source wins). None or an empty map: styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedAfmDiagram render_afm_diagram(const Diagram& diagram, const AfmRenderOptions& options = {});

}  // namespace varonite
