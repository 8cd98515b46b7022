// How the samples' patterns are drawn: where each normalised value lands in the scene,
// where a pattern's line breaks at a missing element, the stroke of each sample's lines
// in its style, its markers sharing one look with their tooltips, and the flat records
// of lines and markers that a great many samples are drawn from.

#include "diagrams/multielement_rendering_detail.h"

#include "core/prefetch.h"
#include "diagrams/legend_rendering.h"
#include "platform/thread_parts.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <deque>

namespace varonite {

// ---- Sample markers ----------------------------------------------------------------

std::size_t MultielementMarkers::run_of(std::size_t index) const
{
    const auto after = std::upper_bound(runs.begin(), runs.end(), index,
                                        [](std::size_t i, const Run& run) { return i < run.first; });
    return static_cast<std::size_t>(after - runs.begin()) - 1;
}

namespace {

void write_marker_tooltip(QString& out, const QString& name, const QString& element, double value)
{
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    out.clear();
    out.reserve(name.size() + element.size() + 5 + (written.ptr - digits));
    out.append(name).append(QLatin1StringView(": ")).append(element).append(QLatin1StringView(" = "));
    out.append(QLatin1StringView(digits, written.ptr - digits));
}

}  // namespace

RenderPoint MultielementMarkers::run_look(std::size_t run) const
{
    const Run& drawn = runs[run];
    RenderPoint point = looks[drawn.look];
    point.sample_id = drawn.sample_id;
    point.tooltip = drawn.name;
    point.selected = drawn.selected;
    return point;
}

QString MultielementMarkers::tooltip(std::size_t index) const
{
    QString text;
    write_marker_tooltip(text, runs[run_of(index)].name, elements[element_indices[index]], values[index]);
    return text;
}

RenderPoint MultielementMarkers::at(std::size_t index) const
{
    RenderPoint point = run_look(run_of(index));
    point.position = position(index);
    point.tooltip = tooltip(index);
    return point;
}

void MultielementMarkers::for_each(bool with_tooltips, const std::function<void(const RenderPoint&)>& visit) const
{
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : size();
        RenderPoint point = run_look(r);
        if (!with_tooltips) point.tooltip.clear();
        for (std::size_t i = runs[r].first; i < end; ++i) {
            point.position = position(i);
            if (with_tooltips) write_marker_tooltip(point.tooltip, runs[r].name, elements[element_indices[i]], values[i]);
            visit(point);
        }
    }
}

std::uint32_t MultielementMarkers::look_index(const RenderPoint& look)
{
    // Samples come group by group: the look asked for last is most often asked again.
    // Once the table holds more than a few looks, a look not the last is added again
    // rather than searched for among thousands of samples' own.
    constexpr std::size_t kLooksSearched = 64;
    if (_last_look < looks.size() && looks[_last_look] == look) return _last_look;
    if (looks.size() <= kLooksSearched)
        if (const auto found = std::find(looks.begin(), looks.end(), look); found != looks.end()) {
            _last_look = static_cast<std::uint32_t>(found - looks.begin());
            return _last_look;
        }
    _last_look = static_cast<std::uint32_t>(looks.size());
    looks.push_back(look);
    return _last_look;
}

// ---- Sample lines ------------------------------------------------------------------

std::uint32_t MultielementSampleLines::look_index(const Look& look)
{
    // A render has a look per group colour at most: a short scan finds it.
    const auto found = std::find(looks.begin(), looks.end(), look);
    const auto index = static_cast<std::uint32_t>(found - looks.begin());
    if (found == looks.end()) looks.push_back(look);
    return index;
}

void MultielementSampleLines::add_owner(const QString& sample_id, const QString& name, const Look& look)
{
    owners.push_back(Owner{.look = look_index(look), .texts = static_cast<std::uint32_t>(texts.size()), .own_points = true});
    texts.push_back({sample_id, name});
}

void MultielementSampleLines::add_line(std::uint32_t first, std::uint32_t count)
{
    lines.push_back(Line{first, count, static_cast<std::uint32_t>(owners.size() - 1)});
}

LinePoints RenderedMultielementDiagram::sample_line_points(std::size_t line) const
{
    const MultielementSampleLines::Line& drawn = sample_lines.lines[line];
    if (sample_lines.owners[drawn.owner].own_points)
        return std::span<const Point>(sample_lines.points.data() + drawn.first, drawn.count);
    return sample_markers.points(drawn.first, drawn.count);
}

const QString& RenderedMultielementDiagram::sample_lines_owner_id(std::size_t owner) const
{
    const MultielementSampleLines::Owner& who = sample_lines.owners[owner];
    return who.own_points ? sample_lines.texts[who.texts].sample_id : sample_markers.runs[who.texts].sample_id;
}

const QString& RenderedMultielementDiagram::sample_lines_owner_name(std::size_t owner) const
{
    const MultielementSampleLines::Owner& who = sample_lines.owners[owner];
    return who.own_points ? sample_lines.texts[who.texts].name : sample_markers.runs[who.texts].name;
}

RenderPolyline RenderedMultielementDiagram::sample_line(std::size_t line) const
{
    const std::uint32_t owner = sample_lines.lines[line].owner;
    const MultielementSampleLines::Owner& who = sample_lines.owners[owner];
    const MultielementSampleLines::Look& drawn = sample_lines.looks[who.look];
    RenderPolyline item;
    item.kind = QStringLiteral("sample_line");
    const LinePoints points = sample_line_points(line);
    item.points.reserve(points.size());
    for (const Point& p : points) item.points.push_back(p);
    item.color = drawn.color;
    item.width = drawn.width;
    item.line_style = drawn.line_style;
    item.annotation_id = sample_lines_owner_id(owner);
    item.tooltip = sample_lines_owner_name(owner);
    item.opacity = drawn.opacity;
    return item;
}

std::vector<std::vector<NormalizedPoint>> multielement_line_runs(const std::vector<NormalizedPoint>& points,
                                                                 bool connect_across_missing_elements)
{
    if (!connect_across_missing_elements) return contiguous_point_runs(points);
    if (points.empty()) return {};
    return {points};
}

namespace detail {

void MultielementRender::prepare_scene()
{
    _log_minimum = std::log10(_y_range.first);
    _log_span = std::log10(_y_range.second) - _log_minimum;
    _slot_x.resize(static_cast<std::size_t>(std::max(_element_count, 0)));
    for (int index = 0; index < _element_count; ++index) _slot_x[static_cast<std::size_t>(index)] = scene_x(index);
}

double MultielementRender::scene_x(int index) const
{
    return element_to_scene_x(index, _element_count, _plot, _style.x_category_padding);
}

void MultielementRender::draw_samples()
{
    MultielementMarkers& sample_markers = _out.sample_markers;
    sample_markers.elements = _elements;
    // A marker's x is its element's place: a series built for these elements never
    // leaves the places.
    sample_markers.slot_x = _slot_x;
    // Millions of markers: their arrays come in large pages, all faulted in together.
    std::vector<PageBlock> blocks;
    if (_style.show_markers) {
        reserve_in_large_pages(sample_markers.ys, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.values, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.element_indices, _marker_count, &blocks);
        reserve_in_large_pages(sample_markers.runs, _plotted.size(), &blocks);
    }
    const std::size_t line_count = _style.show_lines ? _line_count : 0;
    if (_options.flat_sample_lines) {
        reserve_in_large_pages(_out.sample_lines.lines, line_count, &blocks);
        if (_style.show_lines) reserve_in_large_pages(_out.sample_lines.owners, _plotted.size(), &blocks);
        // Without markers every line keeps its own points.
        if (_style.show_lines && !_style.show_markers)
            reserve_in_large_pages(_out.sample_lines.points, _marker_count, &blocks);
    } else {
        _out.polylines.reserve(line_count + _diagram.line_annotations.size());
    }
    populate_pages(blocks);
    SampleMarkerResolver markers(*_style_source);
    // Without overrides a sample's style is its category's: the few categories are
    // resolved once each, with their lines' look, and known by where their characters
    // lie (the samples of one group share one text), so a million samples need no
    // hashing, no copy of a style and no search of the looks.
    struct KnownCategory {
        const QChar* characters;
        qsizetype size;
        ResolvedMarkerStyle resolved;
        std::optional<std::uint32_t> line_look;    // once a sample of it has drawn a line
        std::optional<std::uint32_t> marker_look;  // once a sample of it has drawn markers
    };
    constexpr std::size_t kKnownCategories = 32;
    std::vector<KnownCategory> known;
    known.reserve(kKnownCategories);
    const bool by_category = !_style_source->offers_style_override_for_sample();
    // The category's entry for a sample without a style of its own.
    const auto known_of_category = [&](const Sample& sample, const QString& category) -> KnownCategory* {
        for (KnownCategory& entry : known)
            if (entry.characters == category.constData() && entry.size == category.size()) return &entry;
        if (known.size() == kKnownCategories) return nullptr;
        return &known.emplace_back(
            KnownCategory{category.constData(), category.size(), markers.resolve(sample, category), std::nullopt,
                          std::nullopt});
    };
    const auto known_category = [&](const Sample& sample, const QString& category) -> KnownCategory* {
        return sample.style_override ? nullptr : known_of_category(sample, category);
    };
    if (_options.flat_sample_lines) {
        std::deque<ResolvedMarkerStyle> own_styles;
        const auto resolve = [&](const PlottedSeries& entry, bool overridden) -> ResolvedSeriesStyle {
            const Sample& sample = *entry.series->sample;
            const QString& category = _categories[static_cast<std::size_t>(entry.series - _cache->series.data())];
            // A sample with a style of its own is never one of its category's.
            if (KnownCategory* known_one = by_category && !overridden ? known_of_category(sample, category) : nullptr)
                return {&known_one->resolved, &known_one->line_look, &known_one->marker_look};
            return {&own_styles.emplace_back(markers.resolve(sample, category)), nullptr, nullptr};
        };
        draw_flat_samples(resolve);
        return;
    }
    // The looks, lines and owners go one sample after another; the markers' positions,
    // values and elements, tens of millions of them, are written after, side by side,
    // each series' into its own stretch.
    std::vector<MarkedSeries> marked;
    reserve_in_large_pages(marked, _plotted.size());
    std::size_t marker_total = 0;
    // Each drawn sample's id and name are copied into the record: the counts of a
    // hundred thousand texts spread over the heap, each a miss of the cache. They are
    // fetched a few samples ahead, while the samples before are drawn.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < _plotted.size(); ++i) {
        if (i + kAhead < _plotted.size()) {
            const Sample& coming = *_plotted[i + kAhead].series->sample;
            prefetch_text(coming.sample_id);
            prefetch_text(coming.name);
            prefetch_text(coming.group);
        }
        const PlottedSeries& entry = _plotted[i];
        const Sample& sample = *entry.series->sample;
        const QString& category = _categories[static_cast<std::size_t>(entry.series - _cache->series.data())];
        bool drew_markers = false;
        if (KnownCategory* known_one = by_category ? known_category(sample, category) : nullptr) {
            drew_markers = draw_series(entry, known_one->resolved, marker_total, &known_one->marker_look);
        } else {
            drew_markers = draw_series(entry, markers.resolve(sample, category), marker_total);
        }
        if (drew_markers) {
            marked.push_back({&entry, marker_total});
            marker_total += entry.series->points.size();
        }
    }
    if (marker_total == 0) return;
    sample_markers.ys.resize(marker_total);
    sample_markers.values.resize(marker_total);
    sample_markers.element_indices.resize(marker_total);
    in_chunks(marked.size(), kSamplesPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const PlottedSeries& entry = *marked[k].entry;
            std::size_t at = marked[k].first_marker;
            for (const NormalizedPoint& p : entry.series->points) {
                sample_markers.ys[at] = scene_point_y(entry, p);
                sample_markers.values[at] = p.value;
                sample_markers.element_indices[at] = static_cast<std::uint16_t>(p.index);
                ++at;
            }
        }
    });
}

template <class Resolve>
void MultielementRender::draw_flat_samples(Resolve&& resolve)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    MultielementSampleLines& flat = _out.sample_lines;
    MultielementMarkers& sample_markers = _out.sample_markers;
    // What a sample draws: its style, its lines' look and how many lines; whether it
    // draws markers (its lines then run through their positions, else through points
    // of their own).
    struct Drawn {
        const ResolvedMarkerStyle* resolved = nullptr;
        std::uint32_t look = 0;
        std::uint32_t marker_look = 0;  // its markers' place among the looks
        std::uint32_t lines = 0;      // its pattern's lines, were it drawn with lines
        std::uint32_t points = 0;     // the points on them
        bool markers = false;
        bool overridden = false;      // the sample has a style of its own
    };
    // Where a stretch's first sample puts its owner, lines, own points, own texts, look
    // and markers.
    struct Places {
        std::size_t owner = 0, line = 0, point = 0, text = 0, run = 0, marker = 0;
    };
    const std::size_t count = _plotted.size();
    const std::size_t stretches = balanced_stretches_for(count, kSamplesPerChunk);
    std::vector<Drawn> drawn(count);
    std::vector<Places> from(stretches);
    // The patterns' lines are counted side by side; then, in order, each sample's style
    // is settled (the looks' table numbers looks by the first sample drawing a line in
    // each) and its places counted. The samples' texts are copied below.
    in_chunks(count, kSamplesPerChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const CachedMultielementSeries& series = *_plotted[i].series;
            drawn[i].overridden = static_cast<bool>(series.sample->style_override);
            const std::span<const NormalizedPoint> all = series.points;
            for (std::size_t start = 0, stop = 0; start < all.size(); start = stop) {
                stop = run_end(all, start);
                if (stop - start < 2) continue;
                ++drawn[i].lines;
                drawn[i].points += static_cast<std::uint32_t>(stop - start);
            }
        }
    });
    Places next;
    for (std::size_t i = 0, stretch = 0; i < count; ++i) {
        while (stretch < stretches && i == count * stretch / stretches) from[stretch++] = next;
        const PlottedSeries& entry = _plotted[i];
        Drawn& own = drawn[i];
        const auto [resolved, line_look, marker_look] = resolve(entry, own.overridden);
        own.resolved = resolved;
        own.markers = _style.show_markers && !resolved->hide_point_symbol;
        if (!(_style.show_lines && resolved->draw_line)) own.lines = 0;
        if (own.lines > 0) {
            if (line_look && *line_look) {
                own.look = **line_look;
            } else {
                own.look = flat.look_index(line_look_of(*resolved));
                if (line_look) *line_look = own.look;
            }
            ++next.owner;
            next.line += own.lines;
            if (!own.markers) {
                next.point += own.points;
                ++next.text;
            }
        }
        if (own.markers) {
            own.marker_look = known_marker_look(*resolved, marker_look);
            ++next.run;
            next.marker += entry.series->points.size();
        }
    }
    // The lines, points and markers' positions are left unset until their samples write
    // them; the runs and the owners' own texts are made side by side. A line through
    // markers is named by their run: its texts are not copied twice.
    run_in_stretches(2, 2, [&](std::size_t part, std::size_t, std::size_t) {
        if (part == 0) {
            flat.owners.resize(next.owner);
            flat.texts.resize(next.text);
        } else {
            sample_markers.runs.resize(next.run);
        }
    });
    flat.lines.resize(next.line);
    flat.points.resize(next.point);
    sample_markers.ys.resize(next.marker);
    sample_markers.values.resize(next.marker);
    sample_markers.element_indices.resize(next.marker);
    constexpr std::size_t kAhead = 8;
    run_in_stretches(count, stretches, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        Places at = from[stretch];
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kAhead < end) {
                const Sample& coming = *_plotted[i + kAhead].series->sample;
                prefetch_text(coming.sample_id);
                prefetch_text(coming.name);
            }
            const PlottedSeries& entry = _plotted[i];
            const Sample& sample = *entry.series->sample;
            const Drawn& own = drawn[i];
            const std::span<const NormalizedPoint> all = entry.series->points;
            if (own.lines > 0) {
                const auto owner = static_cast<std::uint32_t>(at.owner++);
                if (own.markers) {
                    flat.owners[owner] = {.look = own.look, .texts = static_cast<std::uint32_t>(at.run)};
                } else {
                    flat.owners[owner] = {.look = own.look, .texts = static_cast<std::uint32_t>(at.text), .own_points = true};
                    flat.texts[at.text++] = {sample.sample_id, sample.name};
                }
                for (std::size_t start = 0, stop = 0; start < all.size(); start = stop) {
                    stop = run_end(all, start);
                    if (stop - start < 2) continue;
                    const auto points = static_cast<std::uint32_t>(stop - start);
                    if (own.markers) {
                        flat.lines[at.line++] = {static_cast<std::uint32_t>(at.marker + start), points, owner};
                        continue;
                    }
                    flat.lines[at.line++] = {static_cast<std::uint32_t>(at.point), points, owner};
                    for (std::size_t k = start; k < stop; ++k) flat.points[at.point++] = scene_point(entry, all[k]);
                }
            }
            if (!own.markers) continue;
            const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
            sample_markers.runs[at.run++] = {sample.sample_id, sample.name, at.marker, own.marker_look, is_selected};
            for (const NormalizedPoint& p : all) {
                sample_markers.ys[at.marker] = scene_point_y(entry, p);
                sample_markers.values[at.marker] = p.value;
                sample_markers.element_indices[at.marker] = static_cast<std::uint16_t>(p.index);
                ++at.marker;
            }
        }
    });
}

double MultielementRender::scene_point_y(const PlottedSeries& entry, const NormalizedPoint& p) const
{
    return _cached_logs ? scene_y_of_log(_cache->log_values[entry.first_log +
                                                            static_cast<std::size_t>(&p - entry.series->points.data())])
                        : scene_y(p.value);
}

Point MultielementRender::scene_point(const PlottedSeries& entry, const NormalizedPoint& p) const
{
    const double y = scene_point_y(entry, p);
    // A series built for these elements never leaves the slots; anything else is mapped directly.
    const bool in_slots = p.index >= 0 && p.index < _element_count;
    return Point{in_slots ? _slot_x[static_cast<std::size_t>(p.index)] : scene_x(p.index), y};
}

MultielementSampleLines::Look MultielementRender::line_look_of(const ResolvedMarkerStyle& resolved) const
{
    return {.color = resolved.marker_color,
            .width = std::max(0.1, _style.sample_line_width),
            .line_style = QStringLiteral("solid"),
            .opacity = _diagram_style.marker_opacity};
}

std::uint32_t MultielementRender::known_marker_look(const ResolvedMarkerStyle& resolved,
                                                   std::optional<std::uint32_t>* marker_look)
{
    if (marker_look && *marker_look) return **marker_look;
    const std::uint32_t look =
        _out.sample_markers.look_index(sample_marker_look(resolved, _diagram_style, _style.sample_edge_color));
    if (marker_look) *marker_look = look;
    return look;
}

bool MultielementRender::draw_series(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved,
                                     std::size_t first_marker, std::optional<std::uint32_t>* marker_look)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    const CachedMultielementSeries* series = entry.series;
    const Sample& sample = *series->sample;
    if (_style.show_lines && resolved.draw_line) {
        // The runs of multielement_line_runs, walked in place rather than copied.
        const std::span<const NormalizedPoint> all = series->points;
        for (std::size_t start = 0, end = 0; start < all.size(); start = end) {
            end = run_end(all, start);
            if (end - start < 2) continue;
            RenderPolyline item;
            item.kind = QStringLiteral("sample_line");
            item.points.reserve(end - start);
            for (std::size_t i = start; i < end; ++i) item.points.push_back(scene_point(entry, all[i]));
            item.color = resolved.marker_color;
            item.width = std::max(0.1, _style.sample_line_width);
            item.line_style = QStringLiteral("solid");
            item.annotation_id = sample.sample_id;
            item.tooltip = sample.name;
            item.opacity = _diagram_style.marker_opacity;
            _out.polylines.push_back(std::move(item));
        }
    }
    if (!_style.show_markers || resolved.hide_point_symbol) return false;
    const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
    // The markers of one sample share their look with the samples of its style; each
    // adds only its position, value and element.
    _out.sample_markers.runs.push_back(
        {sample.sample_id, sample.name, first_marker, known_marker_look(resolved, marker_look), is_selected});
    return true;
}

}  // namespace detail

}  // namespace varonite
