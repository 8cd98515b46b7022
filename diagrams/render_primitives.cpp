#include "diagrams/render_primitives.h"

#include "core/sample.h"
#include "core/text_utils.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace varonite {

bool RenderImage::crops() const
{
    if (!source_rect || !source_size) return false;
    const double crop_width = source_rect->right - source_rect->left;
    const double crop_height = source_rect->bottom - source_rect->top;
    return crop_width > 0.0 && crop_height > 0.0 && source_size->first > 0 && source_size->second > 0;
}

RenderLegendEntry RenderLegendEntry::header(const QString& label)
{
    RenderLegendEntry entry;
    entry.label = label;
    entry.kind = QStringLiteral("header");
    return entry;
}

namespace {

const QString& empty_text()
{
    static const QString empty;
    return empty;
}

// Looks compare their numbers bit for bit, so that every point reads back exactly
// what was stored (NaN included).
bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_look(const RenderPoint& a, const RenderPoint& b)
{
    return same_bits(a.radius, b.radius) && same_bits(a.edge_width, b.edge_width) &&
           same_bits(a.opacity, b.opacity) && a.selected == b.selected && a.kind == b.kind &&
           a.fill_color == b.fill_color && a.edge_color == b.edge_color && a.shape == b.shape;
}

std::size_t look_hash(const RenderPoint& p)
{
    std::size_t seed = qHash(p.kind);
    for (const QString* text : {&p.fill_color, &p.edge_color, &p.shape}) seed = qHashMulti(seed, *text);
    return qHashMulti(seed, std::bit_cast<std::uint64_t>(p.radius), std::bit_cast<std::uint64_t>(p.edge_width),
                      std::bit_cast<std::uint64_t>(p.opacity), p.selected);
}

}  // namespace

RenderPointList::RenderPointList(std::initializer_list<RenderPoint> points)
{
    reserve(points.size());
    for (const RenderPoint& point : points) push_back(point);
}

RenderPointList::RenderPointList(const std::vector<RenderPoint>& points)
{
    reserve(points.size());
    for (const RenderPoint& point : points) push_back(point);
}

void RenderPointList::clear()
{
    _entries.clear();
    _looks.clear();
    _sample_ids.clear();
    _tooltips.clear();
    _tooltip_keys.clear();
    _tooltip_source.reset();
    _sample_refs.clear();
    _sample_owner.reset();
    _look_lookup.clear();
    _last_look = UINT32_MAX;
}

std::uint32_t RenderPointList::look_index(const RenderPoint& point)
{
    if (_last_look < _looks.size() && same_look(_looks[_last_look], point)) return _last_look;
    const std::size_t hash = look_hash(point);
    const auto [first, last] = _look_lookup.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (same_look(_looks[it->second], point)) return _last_look = it->second;
    }
    RenderPoint look = point;
    look.position = {};
    look.sample_id = QString();
    look.tooltip = QString();
    _looks.push_back(std::move(look));
    const auto index = static_cast<std::uint32_t>(_looks.size() - 1);
    _look_lookup.emplace(hash, index);
    return _last_look = index;
}

void RenderPointList::store_text(std::vector<QString>& texts, std::size_t count, std::size_t index,
                                 const QString& text)
{
    if (texts.empty()) {
        if (text.isEmpty()) return;
        texts.reserve(count);
        texts.resize(count);
    }
    if (texts.size() < count) texts.resize(count);
    texts[index] = text;
}

void RenderPointList::push_back(const RenderPoint& point)
{
    push_back(point.position, look_index(point), point.sample_id, point.tooltip);
}

void RenderPointList::push_back(Point position, std::uint32_t look, const QString& sample_id, const QString& tooltip)
{
    _entries.push_back({position, look});
    const std::size_t count = _entries.size();
    if (!_sample_ids.empty() || !sample_id.isEmpty()) {
        if (_sample_ids.empty()) _sample_ids.reserve(_entries.capacity());
        store_text(_sample_ids, count, count - 1, sample_id);
    }
    if (!_tooltips.empty() || !tooltip.isEmpty()) {
        if (_tooltips.empty()) _tooltips.reserve(_entries.capacity());
        store_text(_tooltips, count, count - 1, tooltip);
    }
}

void RenderPointList::store_sample_ref(std::size_t index, std::uintptr_t ref)
{
    if (_sample_refs.empty()) {
        if (ref == 0) return;
        _sample_refs.reserve(_entries.capacity());
    }
    if (_sample_refs.size() <= index) _sample_refs.resize(index + 1, 0);
    _sample_refs[index] = ref;
}

void RenderPointList::push_back(Point position, std::uint32_t look, const Sample& sample, bool name_tooltip)
{
    if (!_sample_owner) {
        push_back(position, look, sample.sample_id, name_tooltip ? sample.name : QString());
        return;
    }
    _entries.push_back({position, look});
    store_sample_ref(_entries.size() - 1, reinterpret_cast<std::uintptr_t>(&sample) | (name_tooltip ? NAME_TOOLTIP : 0));
}

void RenderPointList::push_back(const RenderPoint& point, std::uint32_t tooltip_key, const Sample& sample)
{
    if (!_sample_owner) {
        RenderPoint own = point;
        own.sample_id = sample.sample_id;
        push_back(own, tooltip_key);
        return;
    }
    push_back(point.position, look_index(point), tooltip_key, sample);
}

void RenderPointList::push_back(Point position, std::uint32_t look, std::uint32_t tooltip_key, const Sample& sample)
{
    if (!_sample_owner) {
        push_back(position, look, sample.sample_id, QString());
    } else {
        _entries.push_back({position, look});
        store_sample_ref(_entries.size() - 1, reinterpret_cast<std::uintptr_t>(&sample));
    }
    if (_tooltip_keys.empty()) _tooltip_keys.reserve(_entries.capacity());
    _tooltip_keys.resize(_entries.size(), NO_KEY);
    _tooltip_keys.back() = tooltip_key;
}

void RenderPointList::push_back(const RenderPoint& point, std::uint32_t tooltip_key)
{
    RenderPoint untitled = point;
    untitled.tooltip = QString();
    push_back(untitled);
    if (_tooltip_keys.empty()) {
        _tooltip_keys.reserve(_entries.capacity());
        _tooltip_keys.resize(_entries.size(), NO_KEY);
    }
    _tooltip_keys.resize(_entries.size(), NO_KEY);
    _tooltip_keys.back() = tooltip_key;
}

void RenderPointList::append(const RenderPointList& other)
{
    if (&other == this) {
        const RenderPointList copy = other;
        append(copy);
        return;
    }
    reserve(size() + other.size());
    // Made tooltips stay made when both lists make them alike (or this one makes none).
    const bool keep_keys = other._tooltip_source && (!_tooltip_source || _tooltip_source == other._tooltip_source);
    if (keep_keys) _tooltip_source = other._tooltip_source;
    for (std::size_t i = 0; i < other.size(); ++i) {
        const std::uint32_t key = i < other._tooltip_keys.size() ? other._tooltip_keys[i] : NO_KEY;
        if (keep_keys && key != NO_KEY) push_back(other[i], key);
        else push_back(other[i]);
    }
}

const QString& RenderPointList::sample_id(std::size_t index) const
{
    if (const Sample* sample = referred_sample(index)) return sample->sample_id;
    return index < _sample_ids.size() ? _sample_ids[index] : empty_text();
}

QString RenderPointList::tooltip(std::size_t index) const
{
    if (index < _tooltip_keys.size() && _tooltip_keys[index] != NO_KEY && _tooltip_source)
        return _tooltip_source->tooltip(_tooltip_keys[index]);
    if (index < _sample_refs.size() && (_sample_refs[index] & NAME_TOOLTIP)) return referred_sample(index)->name;
    return index < _tooltips.size() ? _tooltips[index] : empty_text();
}

const RenderPoint RenderPointList::operator[](std::size_t index) const
{
    RenderPoint point = look(index);
    point.position = _entries[index].position;
    point.sample_id = sample_id(index);
    point.tooltip = tooltip(index);
    return point;
}

const RenderPoint RenderPointList::at(std::size_t index) const
{
    if (index >= size()) throw std::out_of_range("RenderPointList::at");
    return (*this)[index];
}

void RenderPointList::set(std::size_t index, const RenderPoint& point)
{
    _entries[index] = {point.position, look_index(point)};
    if (index < _tooltip_keys.size()) _tooltip_keys[index] = NO_KEY;
    if (index < _sample_refs.size()) _sample_refs[index] = 0;
    const std::size_t count = _entries.size();
    store_text(_sample_ids, count, index, point.sample_id);
    store_text(_tooltips, count, index, point.tooltip);
}

void RenderPointList::set_tooltip(std::size_t index, const QString& tooltip)
{
    if (index < _tooltip_keys.size()) _tooltip_keys[index] = NO_KEY;
    if (index < _sample_refs.size()) _sample_refs[index] &= ~NAME_TOOLTIP;
    store_text(_tooltips, _entries.size(), index, tooltip);
}

std::vector<RenderPoint> RenderPointList::values() const
{
    std::vector<RenderPoint> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

bool RenderPointList::operator==(const RenderPointList& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool is_legend_kind(const QString& kind)
{
    return kind.startsWith(QLatin1String("legend"));
}

void lift_names_above_samples(RenderedDiagram& rendered, std::initializer_list<QStringView> line_kinds,
                              std::initializer_list<QStringView> text_kinds)
{
    auto named = [](std::initializer_list<QStringView> kinds, const QString& kind) {
        return std::ranges::any_of(kinds, [&](QStringView k) { return k == kind; });
    };
    for (RenderLine& line : rendered.lines)
        if (named(line_kinds, line.kind)) line.above_samples = true;
    for (RenderPolyline& line : rendered.polylines)
        if (named(line_kinds, line.kind)) line.above_samples = true;
    for (RenderText& text : rendered.texts)
        if (named(text_kinds, text.kind)) text.halo = true;
}

bool draws_line_casings(const RenderedDiagram& rendered) { return rendered.draws_samples(); }

namespace {

constexpr double CASING_OPACITY = 0.8;

// A band of the canvas colour under a line, a little wider than the line.
template <class Line>
Line casing_of(const Line& line, const QString& canvas_color)
{
    Line out = line;
    out.kind = line.kind + QStringLiteral("_casing");
    out.color = canvas_color;
    out.width = std::max(line.width, 0.0) + 1.5;
    out.line_style = QStringLiteral("solid");
    out.opacity = CASING_OPACITY * line.opacity;
    return out;
}

// The end `end` of a casing pulled back towards `towards` (at most half the piece):
// where a boundary meets the frame, its casing, whose cap reaches half its width past
// its end, stops short of the axis instead of notching it.
Point pulled_back(Point end, Point towards, double by)
{
    const double length = std::hypot(towards.x - end.x, towards.y - end.y);
    if (!(length > 0.0) || !std::isfinite(length)) return end;
    const double share = std::min(by, length / 2.0) / length;
    return {end.x + (towards.x - end.x) * share, end.y + (towards.y - end.y) * share};
}

}  // namespace

RenderLine line_casing(const RenderLine& line, const QString& canvas_color)
{
    RenderLine out = casing_of(line, canvas_color);
    const double by = out.width;
    out.start = pulled_back(line.start, line.end, by);
    out.end = pulled_back(line.end, line.start, by);
    return out;
}

RenderPolyline line_casing(const RenderPolyline& line, const QString& canvas_color)
{
    RenderPolyline out = casing_of(line, canvas_color);
    const std::size_t n = out.points.size();
    const bool closed = n > 2 && out.points.front() == out.points.back();
    if (n >= 2 && !closed) {
        const double by = out.width;
        out.points.front() = pulled_back(line.points[0], line.points[1], by);
        out.points.back() = pulled_back(line.points[n - 1], line.points[n - 2], by);
    }
    out.arrow_head_size = 0.0;
    out.tooltip.clear();
    return out;
}

double text_halo_width(double font_size_points)
{
    // Points to scene units (1/72 in to 1/96 in).
    const double letter = font_size_points * 96.0 / 72.0;
    return std::clamp(0.25 * letter, 1.0, 6.0);
}

std::optional<std::pair<double, double>> line_style_dash_pattern(const QString& line_style)
{
    if (line_style == QLatin1String("dashed")) return std::pair{8.0, 5.0};
    if (line_style == QLatin1String("dotted")) return std::pair{2.0, 4.0};
    return std::nullopt;
}

QString normalized_fill_pattern(const QString& pattern)
{
    static const QStringList known = {
        QStringLiteral("none"),       QStringLiteral("diagonal_forward"), QStringLiteral("diagonal_backward"),
        QStringLiteral("diagonal_cross"), QStringLiteral("horizontal"),   QStringLiteral("vertical"),
        QStringLiteral("grid"),       QStringLiteral("dots"),
    };
    const QString folded = casefold(trim_text(pattern));
    return known.contains(folded) ? folded : QStringLiteral("none");
}

double normalized_fill_pattern_scale(double scale)
{
    if (std::isnan(scale)) return 1.0;
    return std::clamp(scale, 0.5, 4.0);
}

PointList arrow_head_polygon(const PointList& points, double size)
{
    if (points.size() < 2 || !(size > 0.0)) return {};
    const Point tip = points.back();
    // Trailing copies of the end point carry no direction: walk back to the first
    // point that differs from the tip.
    const Point* start = nullptr;
    for (auto it = points.rbegin() + 1; it != points.rend(); ++it) {
        if (it->x != tip.x || it->y != tip.y) {
            start = &*it;
            break;
        }
    }
    if (start == nullptr) return {};
    const double dx = tip.x - start->x;
    const double dy = tip.y - start->y;
    const double length = std::hypot(dx, dy);
    if (length <= 1e-9) return {};
    const double ux = dx / length;
    const double uy = dy / length;
    const double head_length = std::max(2.0, size);
    const double half_width = head_length * 0.42;
    const Point base{tip.x - ux * head_length, tip.y - uy * head_length};
    const Point offset{-uy * half_width, ux * half_width};
    return {tip, Point{base.x + offset.x, base.y + offset.y}, Point{base.x - offset.x, base.y - offset.y}};
}

bool RenderedDiagram::draws_samples() const
{
    const auto is_sample_point = [](const RenderPoint& point) {
        return !point.sample_id.isEmpty() || point.kind == QLatin1String("sample");
    };
    if (std::any_of(points.begin(), points.end(), is_sample_point)) return true;
    const auto is_sample_kind = [](const QString& kind) { return kind.contains(QLatin1String("sample")); };
    if (std::any_of(polylines.begin(), polylines.end(), [&](const RenderPolyline& line) { return is_sample_kind(line.kind); }))
        return true;
    return std::any_of(polygons.begin(), polygons.end(),
                       [&](const RenderPolygon& polygon) { return is_sample_kind(polygon.kind); });
}

}  // namespace varonite
