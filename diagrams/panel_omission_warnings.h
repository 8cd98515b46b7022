#pragma once
// The samples a matrix panel leaves out, as warning lines
// ("Sample <name> omitted from <panel>: missing X <x>, missing Y <y>.").
// At a hundred thousand samples and a dozen panels that is up to a million lines; held
// as text they weigh over a hundred megabytes. Here each omission is four bytes (the
// sample's position and which values are missing) and a line's text is built when it
// is read. The panels' lists are shared, not copied, between the data cache and the
// renders made from it.

#include "core/sample.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace varonite {

class PanelOmissionWarnings {
public:
    // The omissions of one panel, in sample order; immutable once built.
    struct Panel {
        std::shared_ptr<const std::vector<SamplePtr>> samples{};
        QString id{};
        QString x_variable{};
        QString y_variable{};
        // Sample position shifted left by two, then bit 0 for a missing X, bit 1 for a
        // missing Y.
        std::vector<std::uint32_t> entries{};

        void add(std::size_t sample_index, bool missing_x, bool missing_y);
        QString text(std::size_t entry) const;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;

        const_iterator() = default;
        QString operator*() const { return _list->_panels[_panel]->text(_entry); }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return _panel == other._panel && _entry == other._entry;
        }

    private:
        friend class PanelOmissionWarnings;
        const_iterator(const PanelOmissionWarnings* list, std::size_t panel, std::size_t entry);
        void skip_empty_panels();

        const PanelOmissionWarnings* _list = nullptr;
        std::size_t _panel = 0;
        std::size_t _entry = 0;
    };

    // Appends a panel's omissions after those already held.
    void append(std::shared_ptr<const Panel> panel);
    void append(const PanelOmissionWarnings& other);

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    // The line at `index` (< size()).
    QString operator[](std::size_t index) const;
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, _panels.size(), 0}; }

    // Equal when they read as the same lines.
    bool operator==(const PanelOmissionWarnings& other) const;

private:
    std::vector<std::shared_ptr<const Panel>> _panels{};
    // The count of lines up to and including each panel.
    std::vector<std::size_t> _ends{};
    std::size_t _size = 0;
};

}  // namespace varonite
