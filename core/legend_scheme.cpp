#include "core/legend_scheme.h"

namespace varonite {

const QSet<QString>& continuous_legend_columns()
{
    static const QSet<QString> columns = {
        "sio2", "tio2", "al2o3", "fe2o3", "feo", "feot", "mno", "mgo", "cao", "na2o", "k2o", "p2o5", "mg#",
        "rb",   "ba",   "th",    "u",     "nb",  "ta",   "la",  "ce",  "pb",  "sr",   "nd",  "sm",   "zr",
        "hf",   "eu",   "gd",    "tb",    "dy",  "ho",   "y",   "er",  "tm",  "yb",   "lu",  "cs",
    };
    return columns;
}

const GroupStyle* LegendScheme::style_for_category(const std::optional<QString>& category) const
{
    auto it = category_styles.find(canonical_group_name(category));
    return it == category_styles.end() ? nullptr : &it->second;
}

GroupStyle* LegendScheme::style_for_category(const std::optional<QString>& category)
{
    auto it = category_styles.find(canonical_group_name(category));
    return it == category_styles.end() ? nullptr : &it.value();
}

bool LegendScheme::category_is_visible(const std::optional<QString>& category) const
{
    const QString name = canonical_group_name(category);
    auto it = visibility_by_category.find(name);
    if (it != visibility_by_category.end()) return it->second;
    const GroupStyle* style = style_for_category(name);
    return style ? style->visible_in_legend : true;
}

}  // namespace varonite
