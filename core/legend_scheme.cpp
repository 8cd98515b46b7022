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

bool LegendScheme::operator==(const LegendScheme& o) const
{
    return id == o.id && name == o.name && classification_column == o.classification_column &&
           classification_mode == o.classification_mode && source_scheme_id == o.source_scheme_id &&
           supergroup_column == o.supergroup_column && categories == o.categories && supergroups == o.supergroups &&
           detected_categories == o.detected_categories && category_order == o.category_order &&
           supergroup_order == o.supergroup_order && same_entries(category_styles, o.category_styles) &&
           same_entries(visibility_by_category, o.visibility_by_category) &&
           same_entries(sample_group_assignments, o.sample_group_assignments) && is_default == o.is_default &&
           is_legacy_groups_scheme == o.is_legacy_groups_scheme && created_at == o.created_at &&
           updated_at == o.updated_at;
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
