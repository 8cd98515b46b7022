/*
 * Packs each omission into one integer when a panel is filled and builds its sentence from the
 * panel's samples and variable names on reading. A list chains such panels: append keeps running
 * totals that indexing searches, while iterators step through panel by panel. Both ways of reading
 * end in Panel::text.
 */
#include "diagrams/panel_omission_warnings.h"

#include <algorithm>
#include <cassert>

namespace varonite {

namespace {
constexpr std::uint32_t kMissingX = 1;
constexpr std::uint32_t kMissingY = 2;
constexpr int kFlagBits = 2;
}  // namespace

void PanelOmissionWarnings::Panel::add(std::size_t sample_index, bool missing_x, bool missing_y)
{
    // Positions up to 2^30 fit; a billion samples would not fit in memory first.
    assert(sample_index < (std::size_t{1} << (32 - kFlagBits)));
    // Sample 5 missing only Y gives 5 << 2 | 2 = 22; text() shifts 22 back to 5.
    entries.push_back(static_cast<std::uint32_t>(sample_index << kFlagBits) | (missing_x ? kMissingX : 0u) |
                      (missing_y ? kMissingY : 0u));
}

QString PanelOmissionWarnings::Panel::text(std::size_t entry) const
{
    const std::uint32_t value = entries[entry];
    const Sample& sample = *(*samples)[value >> kFlagBits];
    // The panel by the name its picker shows ("Rb vs Y + Nb"); its id is for files only.
    QString line = QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from ") + y_variable +
                   QStringLiteral(" vs ") + x_variable + QStringLiteral(": ");
    if (value & kMissingX) line += QStringLiteral("missing X ") + x_variable;
    if ((value & kMissingX) && (value & kMissingY)) line += QStringLiteral(", ");
    if (value & kMissingY) line += QStringLiteral("missing Y ") + y_variable;
    return line + QStringLiteral(".");
}

PanelOmissionWarnings::const_iterator::const_iterator(const PanelOmissionWarnings* list, std::size_t panel,
                                                      std::size_t entry)
    : _list(list), _panel(panel), _entry(entry)
{
    skip_empty_panels();
}

void PanelOmissionWarnings::const_iterator::skip_empty_panels()
{
    // Running off the last panel leaves (_panels.size(), 0), exactly what end() holds, so loops
    // terminate.
    while (_panel < _list->_panels.size() && _entry >= _list->_panels[_panel]->entries.size()) {
        ++_panel;
        _entry = 0;
    }
}

PanelOmissionWarnings::const_iterator& PanelOmissionWarnings::const_iterator::operator++()
{
    ++_entry;
    skip_empty_panels();
    return *this;
}

void PanelOmissionWarnings::append(std::shared_ptr<const Panel> panel)
{
    // Empty panels are dropped, so _ends rises strictly and each held panel owns at least one
    // line.
    if (!panel || panel->entries.empty()) return;
    _size += panel->entries.size();
    _ends.push_back(_size);
    _panels.push_back(std::move(panel));
}

void PanelOmissionWarnings::append(const PanelOmissionWarnings& other)
{
    for (const auto& panel : other._panels) append(panel);
}

QString PanelOmissionWarnings::operator[](std::size_t index) const
{
    // The first total above index marks the panel: with totals 3 and 5, index 3 gives panel 1,
    // entry 0.
    const auto found = std::upper_bound(_ends.begin(), _ends.end(), index);
    const auto panel = static_cast<std::size_t>(found - _ends.begin());
    const std::size_t start = panel == 0 ? 0 : _ends[panel - 1];
    return _panels[panel]->text(index - start);
}

bool PanelOmissionWarnings::operator==(const PanelOmissionWarnings& other) const
{
    // Sizes go first because std::equal has no end for other; lines are compared as text, however
    // they are split into panels.
    return _size == other._size && std::equal(begin(), end(), other.begin());
}

}  // namespace varonite
