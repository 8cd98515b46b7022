#pragma once
// A sample's concentrations of an ordered list of elements normalised against a
// reference table, the elements left out and why, and the runs of neighbouring
// elements along which lines are drawn.

#include "core/small_ordered_map.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varonite {

struct Sample;
class NormalizationTable;

const QStringList& ree_elements();
const QStringList& spider_default_element_order();
#define REE_ELEMENTS (::varonite::ree_elements())
#define SPIDER_DEFAULT_ELEMENT_ORDER (::varonite::spider_default_element_order())
#define SPIDER_ELEMENTS (::varonite::spider_default_element_order())

// An element's name as a series point holds it. Each distinct name is one text kept
// for the life of the program (element lists name a few dozen elements), so a point
// holds its number among them: a million series of 28 points neither hold a shared text
// each nor count references to one, and a point is 16 bytes, not 24.
class ElementName {
public:
    ElementName() = default;
    ElementName(const QString& text);
    ElementName(const char* text) : ElementName(QString::fromUtf8(text)) {}
    const QString& text() const;
    operator const QString&() const { return text(); }
    friend bool operator==(const ElementName& a, const ElementName& b)
    {
        return a._number == b._number || a.text() == b.text();
    }

private:
    std::uint32_t _number = 0;  // 0 for no name; else the kept text's place plus one
};

struct NormalizedPoint {
    int index = 0;  // position in the element sequence; gaps where elements were left out
    ElementName element;
    double value = 0.0;  // finite and > 0
    bool operator==(const NormalizedPoint&) const = default;
};
// A page's series of a million samples hold tens of millions of points.
static_assert(sizeof(NormalizedPoint) == 16);

struct MultielementSeries {
    const Sample* sample = nullptr;  // the caller's sample, not a copy
    std::vector<NormalizedPoint> points;
    QStringList missing_elements;
    QStringList nonpositive_elements;
    QStringList missing_normalization;
    QStringList invalid_normalization;

    // Two points at least, neighbours or not.
    bool is_plottable() const { return points.size() >= 2; }
};

MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     const NormalizationTable& normalization);
// The table's value of each element in order (none where it has none): looked up once
// when many samples are normalised against one table.
std::vector<std::optional<double>> normalization_values(const QStringList& elements,
                                                        const NormalizationTable& normalization);
// The same series from the table's values in element order.
MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     std::span<const std::optional<double>> references);
// Where each element of the list sat in the last sample's concentrations. Samples read
// from one table hold their values in one order, so with these most look-ups of a long
// run of samples compare one key instead of hashing.
struct ElementPositionHints {
    std::vector<std::size_t> positions;
    // The names of the list the points were last made for, looked up once per list.
    QStringList named;
    std::vector<ElementName> names;
    // The same names as the chemistry maps share them: an entry whose name is one of
    // these is known by its address, without comparing texts.
    std::vector<SharedKey> keys;
    // Samples of one table mostly leave out the same elements for the same reasons: the
    // positions left out of the last series, by reason (missing, not positive, no
    // normalisation, invalid normalisation), and the lists made for them, which the next
    // series that leaves out the same positions shares instead of making its own.
    std::array<std::vector<int>, 4> left_out;
    std::array<std::vector<int>, 4> kept_positions;
    std::array<QStringList, 4> kept_lists;
};
// The same series, the look-ups guided by (and updating) `hints`.
MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     std::span<const std::optional<double>> references, ElementPositionHints& hints);
// The elements a series leaves out, by reason, in the order of MultielementSeries' lists.
struct LeftOutElements {
    QStringList* missing = nullptr;
    QStringList* nonpositive = nullptr;
    QStringList* missing_normalization = nullptr;
    QStringList* invalid_normalization = nullptr;
};
// The same series' points written into `room` (one place per element at least) and
// its left-out elements into `left_out`: the count of points written. Many series are
// written side by side into one array, each into room set aside for it.
std::size_t normalized_points_into(std::span<NormalizedPoint> room, const LeftOutElements& left_out,
                                   const Sample& sample, const QStringList& elements,
                                   std::span<const std::optional<double>> references, ElementPositionHints& hints);
std::vector<std::vector<NormalizedPoint>> contiguous_point_runs(const std::vector<NormalizedPoint>& points);

}  // namespace varonite
