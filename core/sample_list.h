#pragma once
// The samples a diagram page shows, held so that pages showing the same samples share
// one list. Every open page used to keep its own copy of the pointers: sixteen bytes a
// sample for each page, half a gigabyte for a million analyses with every diagram type
// open. A list is immutable once made; changing what a page shows gives it a new one.

#include "core/sample.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace varonite {

class SampleList {
public:
    using value_type = SamplePtr;
    using const_iterator = std::vector<SamplePtr>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    SampleList() = default;
    // A list of its own, shared with no other.
    SampleList(std::vector<SamplePtr> samples);
    SampleList(std::initializer_list<SamplePtr> samples) : SampleList(std::vector<SamplePtr>(samples)) {}

    // The list of another live SampleList made here that holds the same samples in the
    // same order, or a new one that later calls may share.
    static SampleList shared(std::vector<SamplePtr> samples);

    const std::vector<SamplePtr>& vector() const;
    operator const std::vector<SamplePtr>&() const { return vector(); }
    operator std::span<const SamplePtr>() const { return vector(); }

    std::size_t size() const { return vector().size(); }
    bool empty() const { return vector().empty(); }
    const SamplePtr& operator[](std::size_t index) const { return vector()[index]; }
    const SamplePtr& front() const { return vector().front(); }
    const SamplePtr& back() const { return vector().back(); }
    const SamplePtr* data() const { return vector().data(); }
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }

    // What holds the samples, for a render whose record refers to them (none when empty).
    std::shared_ptr<const void> owner() const { return _samples; }
    // Whether both hold the very same list (not merely equal samples).
    bool shares_with(const SampleList& other) const { return _samples && _samples == other._samples; }

    friend bool operator==(const SampleList& a, const SampleList& b) { return a.vector() == b.vector(); }
    friend bool operator==(const SampleList& a, const std::vector<SamplePtr>& b) { return a.vector() == b; }

private:
    std::shared_ptr<const std::vector<SamplePtr>> _samples;
};

}  // namespace varonite
