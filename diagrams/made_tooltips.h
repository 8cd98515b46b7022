#pragma once
// A tooltip source that keeps, per point, the few values its text is made from and a
// function that writes the text from them when the tooltip is read.

#include "diagrams/render_primitives.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace varonite {

template <class Args>
class MadeTooltips final : public PointTooltipSource {
public:
    using Maker = std::function<QString(const Args&)>;
    explicit MadeTooltips(Maker make) : _make(std::move(make)) {}

    void reserve(std::size_t count) { _args.reserve(count); }
    // The key of a tooltip made from `args`.
    std::uint32_t add(Args args)
    {
        _args.push_back(std::move(args));
        return static_cast<std::uint32_t>(_args.size() - 1);
    }
    QString tooltip(std::uint32_t key) const override { return key < _args.size() ? _make(_args[key]) : QString(); }

private:
    Maker _make;
    std::vector<Args> _args;
};

}  // namespace varonite
