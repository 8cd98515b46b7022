/*
 * Normalises group names, marker shapes and colours, and works out the marker a sample is drawn
 * with. A sample first gets a legend category, from the style source when that offers one and
 * otherwise from its own group. The category then selects a GroupStyle, or a generated one when
 * the source has none, and the attributes set in an override replace those of the style. Unusable
 * text falls back to a default or to no value instead of raising an error. The shape and colour
 * lists are local statics, built on first use and shared as constants.
 */
#include "core/symbols.h"

#include "core/sample.h"
#include "core/text_utils.h"
#include "platform/thread_parts.h"

#include <algorithm>

namespace varonite {

const QStringList& marker_shapes()
{
    static const QStringList shapes = {
        "circle_hollow", "circle", "square_hollow", "square", "triangle_up_hollow", "triangle_up",
        "triangle_down_hollow", "triangle_down", "triangle_left_hollow", "triangle_left",
        "triangle_right_hollow", "triangle_right", "diamond_hollow", "diamond", "pentagon_hollow",
        "pentagon", "hexagon_hollow", "hexagon", "star_hollow", "star", "cross", "plus", "cross_thick",
        "x", "x_thick",
    };
    return shapes;
}

const QSet<QString>& hollow_marker_shapes()
{
    // The set is derived from the names, so a new hollow shape only needs the "_hollow" ending in
    // marker_shapes to be found here.
    static const QSet<QString> shapes = [] {
        QSet<QString> s;
        for (const QString& shape : marker_shapes())
            if (shape.endsWith(QStringLiteral("_hollow"))) s.insert(shape);
        return s;
    }();
    return shapes;
}

const OrderedMap<QString, QString>& hollow_to_filled_marker_shape()
{
    static const OrderedMap<QString, QString> map = [] {
        OrderedMap<QString, QString> m;
        // The seven characters cut off are the "_hollow" ending, so "triangle_up_hollow" maps to
        // "triangle_up". The filled name is not looked up in the list, so both names have to be
        // added there together.
        for (const QString& shape : marker_shapes())
            if (shape.endsWith(QStringLiteral("_hollow"))) m[shape] = shape.chopped(7);
        return m;
    }();
    return map;
}

const QStringList& default_group_marker_shapes()
{
    // deterministic_group_style indexes this list modulo a literal 11 and the colours modulo a
    // literal 10, so a change of either length has to be made there too.
    static const QStringList shapes = {"circle", "square", "triangle_up", "triangle_down", "diamond", "pentagon",
                                       "hexagon", "star", "cross", "plus", "x"};
    return shapes;
}

const QStringList& group_marker_colors()
{
    static const QStringList colors = {"#dc2626", "#16a34a", "#9333ea", "#f97316", "#0ea5e9",
                                       "#db2777", "#92400e", "#6b7280", "#eab308", "#000000"};
    return colors;
}

const QStringList& sample_style_override_attributes()
{
    static const QStringList names = {"marker_shape", "marker_color", "draw_line", "hide_point_symbol"};
    return names;
}

QString trimmed_shared(const QString& text)
{
    // The empty test comes first because front and back need at least one character. Only the two
    // ends matter: "A B" is returned sharing its characters, while " A" goes through trim_text.
    if (text.isEmpty()) return text;
    if (!is_white_space(text.front().unicode()) && !is_white_space(text.back().unicode())) return text;
    return trim_text(text);
}

QString canonical_group_name(const QString& value)
{
    QString name = trimmed_shared(value);
    return name.isEmpty() ? DEFAULT_GROUP_NAME : name;
}

QString canonical_group_name(const std::optional<QString>& value)
{
    if (!value) return DEFAULT_GROUP_NAME;
    return canonical_group_name(*value);
}

std::optional<QString> normalize_supergroup(const std::optional<QString>& value)
{
    if (!value) return std::nullopt;
    QString name = trim_text(*value);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QString normalize_marker_shape(const QString& value)
{
    // The accepted names are all lower case, so the text is trimmed and lowered before the lookup:
    // " Star_Hollow " becomes "star_hollow".
    const QString shape = trim_text(value).toLower();
    return marker_shapes().contains(shape) ? shape : DEFAULT_MARKER_SHAPE;
}

QString marker_base_shape(const QString& value)
{
    const QString shape = normalize_marker_shape(value);
    auto it = hollow_to_filled_marker_shape().find(shape);
    // Only hollow shapes are in the map, so "cross" comes back as it is, and an unknown text has
    // already become the default shape.
    return it == hollow_to_filled_marker_shape().end() ? shape : it->second;
}

bool marker_is_hollow(const QString& value) { return hollow_marker_shapes().contains(normalize_marker_shape(value)); }

QString normalize_marker_color(const QString& value)
{
    QString color = trim_text(value);
    if (color.isEmpty()) return DEFAULT_MARKER_COLOR;
    // The "#" is added before the length test, so "2563EB" is accepted and becomes "#2563eb". The
    // short form "#fff" has four characters and gives the default colour.
    if (!color.startsWith(u'#')) color.prepend(u'#');
    if (color.size() != 7) return DEFAULT_MARKER_COLOR;
    for (qsizetype i = 1; i < 7; ++i) {
        const QChar c = color[i];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return DEFAULT_MARKER_COLOR;
    }
    return color.toLower();
}

GroupStyle normalized_group_style(GroupStyle style)
{
    style.group_name = canonical_group_name(style.group_name);
    style.legend_label = trim_text(style.legend_label);
    // The group name must be canonical by now, because a blank label takes it over.
    if (style.legend_label.isEmpty()) style.legend_label = style.group_name;
    style.marker_shape = normalize_marker_shape(style.marker_shape);
    style.marker_color = normalize_marker_color(style.marker_color);
    // hide_point_from applies the same rule again when a sample is resolved, since an override can
    // switch the line off later.
    if (!style.draw_line) style.hide_point_symbol = false;
    style.supergroup = normalize_supergroup(style.supergroup);
    return style;
}

std::optional<QString> SampleStyleOverride::normalized_shape() const
{
    if (!marker_shape) return std::nullopt;
    return normalize_marker_shape(*marker_shape);
}

std::optional<QString> SampleStyleOverride::normalized_color() const
{
    if (!marker_color) return std::nullopt;
    return normalize_marker_color(*marker_color);
}

bool clear_sample_style_override_attributes(SampleStyleOverride& o, const QStringList& attributes)
{
    // Only an attribute that held a value counts as a change, so clearing the same names twice
    // gives true and then false.
    bool changed = false;
    for (const QString& name : attributes) {
        if (name == QLatin1String("marker_shape") && o.marker_shape) {
            o.marker_shape.reset();
            changed = true;
        } else if (name == QLatin1String("marker_color") && o.marker_color) {
            o.marker_color.reset();
            changed = true;
        } else if (name == QLatin1String("draw_line") && o.draw_line) {
            o.draw_line.reset();
            changed = true;
        } else if (name == QLatin1String("hide_point_symbol") && o.hide_point_symbol) {
            o.hide_point_symbol.reset();
            changed = true;
        }
    }
    return changed;
}

QString GroupStyleSource::category_for_sample(const Sample& sample) const { return canonical_group_name(sample.group); }

std::vector<QString> GroupStyleSource::legend_categories(std::span<const SamplePtr> samples) const
{
    // Sized up front so that entry i belongs to sample i, whatever null samples lie between.
    std::vector<QString> categories(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i]) categories[i] = sample_legend_category(*samples[i], this);
    return categories;
}

const SampleStyleOverride* GroupStyleSource::style_override_for_sample(const Sample& sample) const
{
    // The pointer leads into the sample itself, so it holds only while the sample keeps this
    // override.
    return sample.style_override ? &*sample.style_override : nullptr;
}

const GroupStyle* PlainGroupStyles::style_for(const QString& category) const
{
    auto it = _styles.find(category);
    return it == _styles.end() ? nullptr : &it->second;
}

QString sample_legend_category(const Sample& sample, const GroupStyleSource* group_styles)
{
    // The source's answer is made canonical as well, so a blank category from it ends up as
    // DEFAULT_GROUP_NAME.
    if (group_styles && group_styles->offers_category_for_sample())
        return canonical_group_name(group_styles->category_for_sample(sample));
    return canonical_group_name(sample.group);
}

std::vector<QString> sample_legend_categories(std::span<const SamplePtr> samples, const GroupStyleSource* group_styles)
{
    if (group_styles && group_styles->offers_category_for_sample()) return group_styles->legend_categories(samples);
    // The samples' own groups: each read on its own, side by side, each stretch handing
    // out its own copy of the last groups it met.
    std::vector<QString> categories(samples.size());
    run_in_stretches(samples.size(), stretches_for(samples.size(), SAMPLES_PER_CATEGORY_STRETCH),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         // The cache is local to the stretch, so it needs no lock.
                         StretchCategories met;
                         for (std::size_t i = begin; i < end; ++i) {
                             if (!samples[i]) continue;
                             const QString& group = samples[i]->group;
                             // find compares the address and length of the characters, not their
                             // content. Equal group texts in separate buffers are worked out
                             // separately and come to the same category.
                             if (const QString* found = met.find(group)) categories[i] = *found;
                             else categories[i] = met.keep(group, canonical_group_name(group));
                         }
                     });
    return categories;
}

GroupStyle deterministic_group_style(const QString& group_name, int order)
{
    const QString name = canonical_group_name(group_name);
    GroupStyle style;
    style.group_name = name;
    style.legend_label = name;
    // The default group ignores `order` and keeps the default shape and colour of GroupStyle.
    if (name == DEFAULT_GROUP_NAME) {
        style.order = 0;
        return style;
    }
    // Orders count from one, and zero or less uses the first entries too. Order 12 gives index 11:
    // shape 11 % 11 = 0 is "circle", colour 11 % 10 = 1 is "#16a34a". As 11 and 10 share no
    // factor, a pair returns only after 110 orders.
    const int index = std::max(order - 1, 0);
    style.marker_shape = default_group_marker_shapes()[index % 11];
    style.marker_color = group_marker_colors()[index % 10];
    style.order = order;
    return style;
}

namespace {

bool draw_line_from(const GroupStyle& style, const SampleStyleOverride* o)
{
    // Presence is tested before the value, so an override that holds false still wins over a style
    // that draws lines.
    if (o && o->draw_line) return *o->draw_line;
    return style.draw_line;
}

bool hide_point_from(const GroupStyle& style, const SampleStyleOverride* o)
{
    // The line is settled first: an override with draw_line false and hide_point_symbol true still
    // shows the point.
    if (!draw_line_from(style, o)) return false;
    if (o && o->hide_point_symbol) return *o->hide_point_symbol;
    return style.hide_point_symbol;
}

const SampleStyleOverride* own_override(const Sample& sample)
{
    return sample.style_override ? &*sample.style_override : nullptr;
}

}  // namespace

ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleSource* group_styles)
{
    return resolve_sample_style(sample, group_styles, sample_legend_category(sample, group_styles));
}

ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleSource* group_styles,
                                         const QString& category)
{
    const GroupStyle* found = group_styles ? group_styles->style_for(category) : nullptr;
    // Declared outside the branch because `found` may point into it until the end of the method.
    std::optional<GroupStyle> fallback;
    if (!found) {
        // Categories without a style all get order 1, hence the same "circle" in "#dc2626".
        fallback = deterministic_group_style(category, category == DEFAULT_GROUP_NAME ? 0 : 1);
        found = &*fallback;
    }
    // A source that offers overrides has the last word: when it gives null, the sample's own
    // override is not consulted.
    const SampleStyleOverride* o = (group_styles && group_styles->offers_style_override_for_sample())
                                       ? group_styles->style_override_for_sample(sample)
                                       : own_override(sample);
    ResolvedMarkerStyle result;
    // Only override values are normalised here; those of the style are taken as they stand.
    result.marker_shape = (o && o->marker_shape) ? normalize_marker_shape(*o->marker_shape) : found->marker_shape;
    result.marker_color = (o && o->marker_color) ? normalize_marker_color(*o->marker_color) : found->marker_color;
    result.draw_line = draw_line_from(*found, o);
    result.hide_point_symbol = hide_point_from(*found, o);
    return result;
}

ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleMap& group_styles)
{
    // The adaptor only refers to the map, which is enough as it lives no longer than this call.
    const PlainGroupStyles source(group_styles);
    return resolve_sample_style(sample, &source);
}

bool resolved_draw_line(const Sample& sample, const GroupStyle& group_style, const SampleStyleOverride* o)
{
    // An override passed in replaces the sample's own as a whole. If it leaves draw_line unset,
    // the group style decides, not the sample's override.
    return draw_line_from(group_style, o ? o : own_override(sample));
}

bool resolved_hide_point_symbol(const Sample& sample, const GroupStyle& group_style, const SampleStyleOverride* o)
{
    return hide_point_from(group_style, o ? o : own_override(sample));
}

}  // namespace varonite
