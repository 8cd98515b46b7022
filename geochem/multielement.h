#pragma once
// A sample's concentrations of an ordered list of elements normalised against a
// reference table, the elements left out and why, and the runs of neighbouring
// elements along which lines are drawn.

#include <QString>
#include <QStringList>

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

struct NormalizedPoint {
    int index = 0;  // position in the element sequence; gaps where elements were left out
    QString element;
    double value = 0.0;  // finite and > 0
    bool operator==(const NormalizedPoint&) const = default;
};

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
};
// The same series, the look-ups guided by (and updating) `hints`.
MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     std::span<const std::optional<double>> references, ElementPositionHints& hints);
// The same series written over `series`: its points keep the room reserved for them,
// so a caller may set that room aside on one thread and fill it on another.
void normalized_series_into(MultielementSeries& series, const Sample& sample, const QStringList& elements,
                            std::span<const std::optional<double>> references, ElementPositionHints& hints);
std::vector<std::vector<NormalizedPoint>> contiguous_point_runs(const std::vector<NormalizedPoint>& points);

}  // namespace varonite
