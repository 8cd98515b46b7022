#pragma once
// Marker symbols: shapes, colours, the style of a sample group or legend category,
// a sample's own style override and the resolved marker of a sample.

#include "core/ordered_map.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

struct Sample;

inline const QString DEFAULT_GROUP_NAME = QStringLiteral("Samples");
inline const QString DEFAULT_MARKER_SHAPE = QStringLiteral("circle");
inline const QString DEFAULT_MARKER_COLOR = QStringLiteral("#2563eb");

// The 25 accepted marker shape names, in the order the user is offered them.
const QStringList& marker_shapes();
// The ten "_hollow" shapes, and each one's filled base shape.
const QSet<QString>& hollow_marker_shapes();
const OrderedMap<QString, QString>& hollow_to_filled_marker_shape();
// The palettes of default category styles (11 shapes, 10 colours).
const QStringList& default_group_marker_shapes();
const QStringList& group_marker_colors();
// "marker_shape", "marker_color", "draw_line", "hide_point_symbol".
const QStringList& sample_style_override_attributes();

// Trimmed group name; blank or absent gives DEFAULT_GROUP_NAME.
QString canonical_group_name(const std::optional<QString>& value);
QString canonical_group_name(const QString& value);
inline QString canonical_group_name(const char* value) { return canonical_group_name(QString::fromUtf8(value)); }
// The text trimmed; shares the text itself when there is nothing to trim.
QString trimmed_shared(const QString& text);
// Trimmed supergroup; blank or absent gives no value.
std::optional<QString> normalize_supergroup(const std::optional<QString>& value);
// Trimmed, lower-cased shape when accepted, else "circle".
QString normalize_marker_shape(const QString& value);
QString marker_base_shape(const QString& value);
bool marker_is_hollow(const QString& value);
// "#" and six lower-case hexadecimal digits, else DEFAULT_MARKER_COLOR.
QString normalize_marker_color(const QString& value);

// The style of one sample group or legend category. A style is normalised when it is
// built through normalized_group_style (every operation of the model does so);
// assigning one field later does not normalise it.
struct GroupStyle {
    QString group_name;
    QString legend_label;
    QString marker_shape = DEFAULT_MARKER_SHAPE;
    QString marker_color = DEFAULT_MARKER_COLOR;
    bool visible_in_legend = true;
    int order = 0;
    std::optional<QString> supergroup;
    bool draw_line = true;
    bool hide_point_symbol = false;

    bool operator==(const GroupStyle&) const = default;
};

// The construction-time normalisation of a GroupStyle: canonical name, label trimmed
// (blank gives the name), shape and colour normalised, no hidden point symbol without
// a line, supergroup normalised. Copies of styles go through it as well.
GroupStyle normalized_group_style(GroupStyle style);

using GroupStyleMap = OrderedMap<QString, GroupStyle>;

struct SampleStyleOverride {
    std::optional<QString> marker_shape;
    std::optional<QString> marker_color;
    std::optional<bool> draw_line;
    std::optional<bool> hide_point_symbol;

    std::optional<QString> normalized_shape() const;
    std::optional<QString> normalized_color() const;
    bool is_empty() const { return !marker_shape && !marker_color && !draw_line && !hide_point_symbol; }

    bool operator==(const SampleStyleOverride&) const = default;
};

// Clears the named attributes (unknown names ignored); true when any of them was set.
bool clear_sample_style_override_attributes(SampleStyleOverride& override_, const QStringList& attributes);

struct ResolvedMarkerStyle {
    QString marker_shape;
    QString marker_color;
    bool draw_line = true;
    bool hide_point_symbol = false;

    bool operator==(const ResolvedMarkerStyle&) const = default;
};

// What marker resolution is handed as group styles: a lookup from category to style,
// optionally able to classify a sample and to supply a per-sample override.
class GroupStyleSource {
public:
    virtual ~GroupStyleSource() = default;
    virtual const GroupStyle* style_for(const QString& category) const = 0;
    virtual bool offers_category_for_sample() const { return false; }
    virtual QString category_for_sample(const Sample& sample) const;
    // sample_legend_category under this source for each of `samples` (an empty text
    // for a null one). A source that can classify on several threads at once reads a
    // long list side by side.
    virtual std::vector<QString> legend_categories(std::span<const std::shared_ptr<Sample>> samples) const;
    virtual bool offers_style_override_for_sample() const { return false; }
    virtual const SampleStyleOverride* style_override_for_sample(const Sample& sample) const;
};

// A plain map of group styles seen as a GroupStyleSource (it offers neither operation).
class PlainGroupStyles final : public GroupStyleSource {
public:
    explicit PlainGroupStyles(const GroupStyleMap& styles) : _styles(styles) {}
    const GroupStyle* style_for(const QString& category) const override;

private:
    const GroupStyleMap& _styles;
};

QString sample_legend_category(const Sample& sample, const GroupStyleSource* group_styles = nullptr);
// sample_legend_category of each of `samples` (an empty text for a null one), long
// lists read side by side where the source allows it: a stretch of at least
// SAMPLES_PER_CATEGORY_STRETCH samples to each thread.
inline constexpr std::size_t SAMPLES_PER_CATEGORY_STRETCH = 8192;
// The same text held apart from `text` (a null text stays null). A stretch read side by
// side hands out such a copy of each category it meets: the samples of one group would
// otherwise all count up the group's one text, from every thread at once.
inline QString category_of_the_stretch(const QString& text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}
// The categories one stretch of samples has handed out, by the text each was worked out
// from: the samples of a group, which hold one text, take the category worked out for the
// first of them (copying a text four times a sample costs more than that). The last few
// texts are kept, for groups that take turns.
class StretchCategories {
public:
    // The category kept for the text whose characters `text` holds, or none.
    const QString* find(const QString& text) const
    {
        for (const Known& entry : _known)
            if (entry.characters == text.constData() && entry.size == text.size()) return &entry.category;
        return nullptr;
    }
    // Keeps the stretch's own copy of `category` for `text`, and gives it.
    const QString& keep(const QString& text, const QString& category)
    {
        Known& entry = _known[_next];
        _next = (_next + 1) % kKnown;
        entry = {text.constData(), text.size(), category_of_the_stretch(category)};
        return entry.category;
    }

private:
    struct Known {
        const QChar* characters = nullptr;
        qsizetype size = -1;
        QString category;
    };
    static constexpr std::size_t kKnown = 16;
    std::array<Known, kKnown> _known;
    std::size_t _next = 0;
};
std::vector<QString> sample_legend_categories(std::span<const std::shared_ptr<Sample>> samples,
                                              const GroupStyleSource* group_styles = nullptr);
GroupStyle deterministic_group_style(const QString& group_name, int order);
ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleSource* group_styles = nullptr);
// `category` is the sample's legend category under `group_styles`, already worked out.
ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleSource* group_styles,
                                         const QString& category);
ResolvedMarkerStyle resolve_sample_style(const Sample& sample, const GroupStyleMap& group_styles);
// Without an override, the sample's own style_override is used.
bool resolved_draw_line(const Sample& sample, const GroupStyle& group_style,
                        const SampleStyleOverride* override_ = nullptr);
bool resolved_hide_point_symbol(const Sample& sample, const GroupStyle& group_style,
                                const SampleStyleOverride* override_ = nullptr);

}  // namespace varonite
