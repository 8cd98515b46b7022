#include "diagrams/qfr_config.h"

#include "core/style_fields_table.h"

namespace varonite {

namespace {

const StyleFieldTable<QfrConfig>& qfr_config_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<QfrConfig>(QStringLiteral("QfrConfig"));
        t->text("scheme", &QfrConfig::scheme);
        t->text("pettijohn_mode", &QfrConfig::pettijohn_mode);
        t->text("quartz_column", &QfrConfig::quartz_column);
        t->text("feldspar_column", &QfrConfig::feldspar_column);
        t->text("rock_fragments_column", &QfrConfig::rock_fragments_column);
        t->text("matrix_column", &QfrConfig::matrix_column);
        return t;
    }();
    return *table;
}

}  // namespace

const StyleFamily& style_family(const QfrConfig*) { return qfr_config_table(); }

QfrConfig qfr_config_from_state(const Record& state)
{
    const Record* entry = state.is_object() ? record_find(state, "qfr_config") : nullptr;
    if (!entry || !entry->is_object()) return QfrConfig{};
    const AnyStyle read = _dataclass_from_dict(qfr_config_table(), *entry);
    return *read.as<QfrConfig>();
}

}  // namespace varonite
