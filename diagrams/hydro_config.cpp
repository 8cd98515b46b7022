/*
 * Describes the Stiff and Piper settings as tables of named fields and rebuilds both records from
 * a stored diagram state. The tables are built on first use and handed out through style_family.
 * The two readers work differently: the Piper one lets the generic reader fill the record from its
 * table and then corrects the unit, the mode and the warning limit, while the Stiff one looks up
 * each field by name and limits it itself. A new Stiff field therefore needs a line in its table
 * and another in its reader, under the same name.
 */
#include "diagrams/hydro_config.h"

#include "core/errors.h"
#include "core/style_fields_table.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// The columns and switches both records share, in their stored order.
template <typename T>
void add_ion_column_fields(StyleFieldTable<T>& t)
{
    // The same column list serves both records, since its member pointers lead into a part that
    // StiffConfig and PiperConfig share; the cast turns each into a pointer to a member of T.
    for (const WaterIonColumn& column : water_ion_columns()) t.text(column.field, static_cast<QString T::*>(column.member));
    t.boolean("include_fluoride", &T::include_fluoride);
    t.boolean("optional_missing_as_zero", &T::optional_missing_as_zero);
}

const StyleFieldTable<StiffConfig>& stiff_config_table()
{
    // Built once, on the first call, and never deleted, so the reference that style_family returns
    // stays valid until the program ends.
    static const auto* table = [] {
        auto* t = new StyleFieldTable<StiffConfig>(QStringLiteral("StiffConfig"));
        t->text("variant", &StiffConfig::variant);
        t->text("input_unit", &StiffConfig::input_unit);
        t->text("carbonate_mode", &StiffConfig::carbonate_mode);
        add_ion_column_fields(*t);
        t->integer("panel_columns", &StiffConfig::panel_columns);
        t->integer("max_panels", &StiffConfig::max_panels);
        // The ids are stored as an array of texts in their selected order.
        t->value(
            "selected_sample_ids", StyleFieldKind::Value,
            [](const StiffConfig& c) {
                Record list = Record::array();
                for (const QString& id : c.selected_sample_ids) list.push_back(id);
                return list;
            },
            [](StiffConfig& c, const Record& v) {
                // Clearing first makes the stored value replace the old selection instead of
                // adding to it; a value that is no array leaves the selection empty. Duplicates
                // and the panel limit are handled in stiff_config_from_state, not here.
                c.selected_sample_ids.clear();
                if (!v.is_array()) return;
                for (const Record& item : v) c.selected_sample_ids.append(to_text(item));
            });
        t->boolean("auto_scale", &StiffConfig::auto_scale);
        t->number("scale_max", &StiffConfig::scale_max);
        t->boolean("preserve_layout_scale_when_hiding", &StiffConfig::preserve_layout_scale_when_hiding);
        t->number("charge_balance_warning_percent", &StiffConfig::charge_balance_warning_percent);
        t->value(
            "sample_fill_colors", StyleFieldKind::Value,
            [](const StiffConfig& c) {
                Record map = Record::object();
                for (const auto& [id, colour] : c.sample_fill_colors) map[id.toStdString()] = colour;
                return map;
            },
            [](StiffConfig& c, const Record& v) {
                // As with the ids, the stored map replaces what was there, and a value that is no
                // mapping leaves no colours.
                c.sample_fill_colors.clear();
                if (!v.is_object()) return;
                for (auto it = v.begin(); it != v.end(); ++it)
                    c.sample_fill_colors.insert_or_assign(QString::fromStdString(it.key()), to_text(it.value()));
            });
        t->value(
            "sample_fill_opacities", StyleFieldKind::Value,
            [](const StiffConfig& c) {
                Record map = Record::object();
                for (const auto& [id, opacity] : c.sample_fill_opacities) map[id.toStdString()] = opacity;
                return map;
            },
            [](StiffConfig& c, const Record& v) {
                // Entries whose value is not a number are passed over one by one, and the numbers
                // are taken as they are; holding them to 0 to 1 is the work of
                // stiff_config_from_state.
                c.sample_fill_opacities.clear();
                if (!v.is_object()) return;
                for (auto it = v.begin(); it != v.end(); ++it)
                    if (it.value().is_number())
                        c.sample_fill_opacities.insert_or_assign(QString::fromStdString(it.key()),
                                                                 it.value().get<double>());
            });
        return t;
    }();
    return *table;
}

const StyleFieldTable<PiperConfig>& piper_config_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<PiperConfig>(QStringLiteral("PiperConfig"));
        t->text("input_unit", &PiperConfig::input_unit);
        t->text("carbonate_mode", &PiperConfig::carbonate_mode);
        add_ion_column_fields(*t);
        t->boolean("show_projection_lines", &PiperConfig::show_projection_lines);
        t->boolean("show_dominance_guides", &PiperConfig::show_dominance_guides);
        t->boolean("show_grid", &PiperConfig::show_grid);
        t->boolean("show_charge_balance_in_tooltip", &PiperConfig::show_charge_balance_in_tooltip);
        t->number("charge_balance_warning_percent", &PiperConfig::charge_balance_warning_percent);
        return t;
    }();
    return *table;
}

QString one_of(const QString& value, const QString& first, const QString& second)
{
    // The comparison is exact, and `first` doubles as the default: any text but `second`, an empty
    // one included, gives `first`. The argument order at each call thus decides the default.
    return (value == first || value == second) ? value : first;
}

// At least `minimum`; a value that is not finite keeps `fallback`, since an infinite
// setting could not be written back to the project.
double finite_at_least(double value, double minimum, double fallback)
{
    // Tested before the lower bound, because minus infinity would otherwise be raised to `minimum`
    // and pass for a real setting.
    if (std::isinf(value)) return fallback;
    // std::max would hand NaN back unchanged, since NaN < minimum is false. With a minimum of 0
    // and a fallback of 5, -3 gives 0, 7 gives 7, and NaN or an infinity gives 5.
    if (std::isnan(value)) return fallback;
    return std::max(value, minimum);
}

// The one charge-balance warning limit of both readers: at least 0.0, not-a-number
// read as 0.0 (no warning limit at all would be meaningless), and an infinite limit
// keeps `fallback` so that the page can save what it read.
double charge_balance_warning_limit(double value, double fallback)
{
    // This test has to come first: finite_at_least would answer NaN with `fallback` instead of 0.
    if (std::isnan(value)) return 0.0;
    return finite_at_least(value, 0.0, fallback);
}

}  // namespace

// The pointer argument serves only to choose the overload and is never read, so a null pointer of
// the right type will do.
const StyleFamily& style_family(const StiffConfig*) { return stiff_config_table(); }
const StyleFamily& style_family(const PiperConfig*) { return piper_config_table(); }

StiffConfig stiff_config_from_state(const Record& state)
{
    // A state that is no mapping is treated like one without the entry.
    const Record* entry = state.is_object() ? record_find(state, "stiff_config") : nullptr;
    // Stands in for a missing entry, so that the lookups below find nothing and leave the
    // defaults. It is a named local because `stored` may refer to it until the function returns.
    const Record empty = Record::object();
    if (entry && !entry->is_object()) return StiffConfig{};
    const Record& stored = entry ? *entry : empty;
    auto find = [&](const char* key) { return record_find(stored, key); };
    auto text_or = [&](const char* key, const QString& fallback) {
        const Record* value = find(key);
        return value ? to_text(*value) : fallback;
    };

    StiffConfig config;
    // Values that are not texts are converted before one_of compares them, so they end at the
    // default unless their text happens to equal an allowed one.
    config.variant = one_of(text_or("variant", STIFF_CONVENTIONAL), STIFF_CONVENTIONAL, STIFF_USGS_ALTERNATIVE);
    config.input_unit = one_of(text_or("input_unit", STIFF_UNIT_MG_L), STIFF_UNIT_MG_L, STIFF_UNIT_MEQ_L);
    config.carbonate_mode =
        one_of(text_or("carbonate_mode", STIFF_CARBONATE_SPECIES), STIFF_CARBONATE_SPECIES, STIFF_ALKALINITY_AS_CACO3);

    if (const Record* ids = find("selected_sample_ids"); ids && ids->is_array()) {
        for (const Record& item : *ids) {
            // The limit counts the ids kept, not the entries read, so a duplicate uses up no
            // place: a, a, b gives a, b. Ids keep the order of their first appearance, and those
            // after the limit is reached are dropped.
            if (config.selected_sample_ids.size() >= MAX_STIFF_PANELS) break;
            const QString id = to_text(item);
            if (!config.selected_sample_ids.contains(id)) config.selected_sample_ids.append(id);
        }
    }
    if (const Record* colours = find("sample_fill_colors"); colours && colours->is_object())
        for (auto it = colours->begin(); it != colours->end(); ++it)
            config.sample_fill_colors.insert_or_assign(QString::fromStdString(it.key()), to_text(it.value()));
    if (const Record* opacities = find("sample_fill_opacities"); opacities && opacities->is_object()) {
        for (auto it = opacities->begin(); it != opacities->end(); ++it) {
            double opacity = 0.0;
            // An opacity that cannot be converted costs that sample its entry and nothing more,
            // whereas a bad count or scale further down fails the whole read.
            try {
                opacity = to_number(it.value());
            } catch (const WrongTypeError&) {
                continue;
            } catch (const InvalidValueError&) {
                continue;
            }
            // At most 1 first, so NaN becomes 1.0.
            opacity = std::max(0.0, std::isnan(opacity) ? 1.0 : std::min(opacity, 1.0));
            // What arrives here lies within 0 to 1: 1.7 has become 1, -0.2 has become 0, and 0.4
            // is unchanged.
            config.sample_fill_opacities.insert_or_assign(QString::fromStdString(it.key()), opacity);
        }
    }

    // A fresh record supplies the fallback for each ion column and for the two numbers that can be
    // rejected as not finite.
    const StiffConfig defaults;
    for (const WaterIonColumn& column : water_ion_columns())
        config.*column.member = text_or(column.field, defaults.*column.member);
    if (const Record* v = find("include_fluoride")) config.include_fluoride = truth_value(*v);
    if (const Record* v = find("optional_missing_as_zero")) config.optional_missing_as_zero = truth_value(*v);
    // Unconvertible counts fail the reader (to_integer raises).
    if (const Record* v = find("panel_columns"))
        config.panel_columns = static_cast<int>(std::clamp<long long>(to_integer(*v), 1, 4));
    // The clamp works on long long and the cast to int comes after it, so a count of 5000000000
    // ends at MAX_STIFF_PANELS instead of being cut down to some unrelated int.
    if (const Record* v = find("max_panels"))
        config.max_panels = static_cast<int>(std::clamp<long long>(to_integer(*v), 1, MAX_STIFF_PANELS));
    if (const Record* v = find("auto_scale")) config.auto_scale = truth_value(*v);
    // The floor keeps the scale above zero: a stored 0 or -5 becomes 1e-9. A value that to_number
    // rejects is not caught here and ends the read.
    if (const Record* v = find("scale_max")) config.scale_max = finite_at_least(to_number(*v), 1e-9, defaults.scale_max);
    if (const Record* v = find("preserve_layout_scale_when_hiding"))
        config.preserve_layout_scale_when_hiding = truth_value(*v);
    if (const Record* v = find("charge_balance_warning_percent"))
        config.charge_balance_warning_percent =
            charge_balance_warning_limit(to_number(*v), defaults.charge_balance_warning_percent);
    return config;
}

PiperConfig piper_config_from_state(const Record& state)
{
    const Record* entry = state.is_object() ? record_find(state, "piper_config") : nullptr;
    if (entry && !entry->is_object()) return PiperConfig{};
    // The generic reader returns a type-erased style. It was given the PiperConfig table, so
    // as<PiperConfig>() names the type it holds, and the settings are copied out for the
    // corrections below.
    const AnyStyle read = _dataclass_from_dict(piper_config_table(), entry ? *entry : Record::object());
    PiperConfig config = *read.as<PiperConfig>();
    // Only texts can name a unit or a mode: a number converted to text must not pass.
    const Record* unit = entry ? record_find(*entry, "input_unit") : nullptr;
    // The stored values are looked up again because config holds only their converted texts, which
    // no longer show what type was stored.
    const Record* mode = entry ? record_find(*entry, "carbonate_mode") : nullptr;
    // A missing unit leaves `unit` null and takes the second branch, where the default from the
    // generic read passes through one_of.
    config.input_unit = (unit && !unit->is_string()) ? STIFF_UNIT_MG_L
                                                     : one_of(config.input_unit, STIFF_UNIT_MG_L, STIFF_UNIT_MEQ_L);
    config.carbonate_mode = (mode && !mode->is_string())
                                ? STIFF_CARBONATE_SPECIES
                                : one_of(config.carbonate_mode, STIFF_CARBONATE_SPECIES, STIFF_ALKALINITY_AS_CACO3);
    // The generic reader keeps the default for a stored value that is not finite; the
    // limit itself reads the stored number as the Stiff reader does. A value without a
    // number conversion keeps what the generic reader gave (the default).
    if (const Record* limit = entry ? record_find(*entry, "charge_balance_warning_percent") : nullptr) {
        // A stored -4 becomes 0 here. Both handlers are empty on purpose: the assignment has not
        // happened when to_number throws, so the earlier value stands.
        try {
            config.charge_balance_warning_percent =
                charge_balance_warning_limit(to_number(*limit), PiperConfig{}.charge_balance_warning_percent);
        } catch (const WrongTypeError&) {
        } catch (const InvalidValueError&) {
        }
    }
    return config;
}

}  // namespace varonite
