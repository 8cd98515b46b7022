#pragma once
// What the tests that walk every diagram family share: a render kept as the base
// record, and the QFR configuration of Pettijohn's scheme chosen automatically.

#include "diagrams/qfr_config.h"
#include "geochem/qfr_geometry.h"
#include "diagrams/render_primitives.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace varonite::testing_support {

// A family's render kept behind the base record, as a table of families holds it.
template <typename T>
std::unique_ptr<RenderedDiagram> boxed(T&& rendered)
{
    return std::make_unique<std::decay_t<T>>(std::forward<T>(rendered));
}

// Pettijohn (1975), its mode chosen from the samples.
inline const QfrConfig& pettijohn_auto_config()
{
    static const QfrConfig config = [] {
        QfrConfig c;
        c.scheme = PETTIJOHN_1975;
        c.pettijohn_mode = PETTIJOHN_AUTO;
        return c;
    }();
    return config;
}

}  // namespace varonite::testing_support
