/*
 * Turns a sample's concentrations into points normalised against reference values, and sorts the
 * elements that give no point by reason. The overloads of normalized_series all end in
 * normalized_points_into, which does the work and keeps its look-up state in the caller's hints.
 * Points name their elements by number, through a table shared by the whole program that only
 * grows. The resulting points can then be cut into runs of neighbouring elements.
 */
#include "geochem/multielement.h"

#include "core/normalization.h"
#include "core/sample.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace varonite {

namespace {

// The kept names, numbered from 1 in order of first use: a table of blocks of a fixed
// size, so that a kept text never moves and a name is read without the lock while
// others are added. A block's place and a text's are published before the number that
// leads to them is handed out, which every reader of that number took from the writer
// through a lock or a thread's start or end.
constexpr std::uint32_t kNamesPerBlock = 1u << 16;
// 65536 blocks of 65536 places cover all 32-bit numbers. Number 65537, for example, has place
// 65536, which is block 1, slot 0.
constexpr std::uint32_t kNameBlocks = 1u << 16;  // room for every number

// The lock guards the map, the count and the creation of blocks. Entries are never removed or
// renumbered, since points hold bare numbers.
struct KeptNames {
    QMutex mutex;
    std::unordered_map<QString, std::uint32_t> numbers;
    std::uint32_t count = 0;
    std::array<std::atomic<const QString*>*, kNameBlocks> blocks{};
};

KeptNames& kept_names()
{
    // Never destroyed: names held by static objects may be read at exit.
    static auto* names = new KeptNames;
    return *names;
}

std::uint32_t kept_element_name(const QString& text)
{
    KeptNames& kept = kept_names();
    const QMutexLocker lock(&kept.mutex);
    // A new text enters the map with number 0, which means not numbered yet. If a later step
    // throws, the 0 stays and the next call for that text tries again.
    std::uint32_t& number = kept.numbers[text];
    if (number != 0) return number;
    if (kept.count == UINT32_MAX) throw std::length_error("too many element names");
    const std::uint32_t place = kept.count;
    std::atomic<const QString*>*& block = kept.blocks[place / kNamesPerBlock];
    // The parentheses set all slots to null.
    if (!block) block = new std::atomic<const QString*>[kNamesPerBlock]();
    // The text is stored before the count and the number change, so a number never leads to an
    // empty slot.
    block[place % kNamesPerBlock].store(new const QString(text), std::memory_order_release);
    kept.count = place + 1;
    number = place + 1;
    return number;
}

}  // namespace

ElementName::ElementName(const QString& text) : _number(kept_element_name(text)) {}

const QString& ElementName::text() const
{
    // A default name has number 0 and reads as an empty text. An ElementName made from an empty
    // text has a number of its own, yet compares equal because the comparison falls back to the
    // texts.
    static const QString none;
    if (_number == 0) return none;
    const std::uint32_t place = _number - 1;
    return *kept_names().blocks[place / kNamesPerBlock][place % kNamesPerBlock].load(std::memory_order_acquire);
}

const QStringList& ree_elements()
{
    // Pm has no place in the list, so Nd (3) and Sm (4) are neighbours and contiguous_point_runs
    // keeps them in one run.
    static const QStringList elements = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
                                         "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"};
    return elements;
}

const QStringList& spider_default_element_order()
{
    static const QStringList elements = {"Rb", "Cs", "Ba", "Th", "U",  "Nb", "Ta", "K",  "La", "Ce",
                                         "Pb", "Pr", "Sr", "Nd", "Zr", "Hf", "Sm", "Eu", "Ti", "Gd",
                                         "Tb", "Dy", "Y",  "Ho", "Er", "Tm", "Yb", "Lu"};
    return elements;
}

std::vector<std::optional<double>> normalization_values(const QStringList& elements,
                                                        const NormalizationTable& normalization)
{
    std::vector<std::optional<double>> values;
    values.reserve(static_cast<std::size_t>(elements.size()));
    for (const QString& element : elements) values.push_back(normalization.value(element));
    return values;
}

MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     std::span<const std::optional<double>> references)
{
    // Hints for this one call; callers with many samples gain by passing their own.
    ElementPositionHints hints;
    return normalized_series(sample, elements, references, hints);
}

MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     std::span<const std::optional<double>> references, ElementPositionHints& hints)
{
    MultielementSeries series;
    series.sample = &sample;
    // Room for the case that no element is left out; cut to the count actually written below.
    series.points.resize(static_cast<std::size_t>(elements.size()));
    const std::size_t count = normalized_points_into(series.points,
                                                     {&series.missing_elements, &series.nonpositive_elements,
                                                      &series.missing_normalization, &series.invalid_normalization},
                                                     sample, elements, references, hints);
    series.points.resize(count);
    return series;
}

std::size_t normalized_points_into(std::span<NormalizedPoint> room, const LeftOutElements& left_out_lists,
                                   const Sample& sample, const QStringList& elements,
                                   std::span<const std::optional<double>> references, ElementPositionHints& hints)
{
    // Checked before the hints are touched, so a throw leaves them as they were.
    if (room.size() < static_cast<std::size_t>(elements.size()))
        throw std::length_error("normalized_points_into: less room than elements");
    hints.positions.resize(static_cast<std::size_t>(elements.size()), 0);
    // Series after series read the same list: the same array, or else equal texts.
    const bool same_list = hints.names.size() == static_cast<std::size_t>(elements.size())
                           && (hints.named.constData() == elements.constData() || hints.named == elements);
    // The names, keys and kept lists all belong to one element list and must be renewed together.
    // Comparing array addresses is enough for a match because hints.named shares the array: it
    // stays alive, and a change made to the caller's list detaches to another array. The position
    // -1 below equals no real index, so even an empty set of left-out elements differs from it and
    // its list is made anew.
    if (!same_list) {
        hints.named = elements;
        hints.names.assign(elements.begin(), elements.end());
        hints.keys.clear();
        hints.keys.reserve(static_cast<std::size_t>(elements.size()));
        for (const QString& element : elements) hints.keys.emplace_back(element);
        // The kept lists name elements of the old list.
        for (std::vector<int>& kept : hints.kept_positions) kept.assign(1, -1);
    }
    std::size_t count = 0;
    for (std::vector<int>& left_out : hints.left_out) left_out.clear();
    // The order must match the `lists` array below and the order of reasons in the hints, as these
    // values index left_out.
    enum Reason { MISSING, NONPOSITIVE, MISSING_NORMALIZATION, INVALID_NORMALIZATION };
    for (int index = 0; index < elements.size(); ++index) {
        const QString& element = elements[index];
        const double value = hinted_chemistry_number(sample, element, hints.keys[static_cast<std::size_t>(index)],
                                                     hints.positions[static_cast<std::size_t>(index)]);
        // NaN and infinity count as missing, not as non-positive.
        if (!std::isfinite(value)) {
            hints.left_out[MISSING].push_back(index);
            continue;
        }
        if (value <= 0.0) {
            hints.left_out[NONPOSITIVE].push_back(index);
            continue;
        }
        // References shorter than the element list are allowed: elements past their end count as
        // having no normalisation.
        const auto reference =
            static_cast<std::size_t>(index) < references.size() ? references[static_cast<std::size_t>(index)] : std::nullopt;
        if (!reference) {
            hints.left_out[MISSING_NORMALIZATION].push_back(index);
            continue;
        }
        if (!std::isfinite(*reference) || *reference <= 0.0) {
            hints.left_out[INVALID_NORMALIZATION].push_back(index);
            continue;
        }
        const double quotient = value / *reference;
        // Two valid numbers can still give an unusable quotient: 1e200 / 1e-200 overflows to
        // infinity and 1e-200 / 1e200 falls to 0. Both go with the non-positive elements, which
        // keeps every written point finite and above 0.
        if (!std::isfinite(quotient) || quotient <= 0.0) {
            hints.left_out[NONPOSITIVE].push_back(index);
            continue;
        }
        // Points are packed without gaps, but each keeps its place in the element list. With La,
        // Ce, Pr and no Ce, room[0] has index 0 and room[1] has index 2.
        room[count++] = {index, hints.names[static_cast<std::size_t>(index)], quotient};
    }
    QStringList* const lists[] = {left_out_lists.missing, left_out_lists.nonpositive,
                                  left_out_lists.missing_normalization, left_out_lists.invalid_normalization};
    for (std::size_t reason = 0; reason < hints.left_out.size(); ++reason) {
        const std::vector<int>& left_out = hints.left_out[reason];
        // Indices are gathered in ascending order, so equal vectors mean the same elements and the
        // list made earlier can be shared.
        if (left_out != hints.kept_positions[reason]) {
            hints.kept_positions[reason] = left_out;
            // The names are the texts kept for the life of the program, taken without a
            // count of their users: a hundred thousand lists made side by side on several
            // threads would otherwise all count on the same few texts.
            QStringList named;
            named.reserve(static_cast<qsizetype>(left_out.size()));
            for (const int index : left_out) {
                const QString& kept = hints.names[static_cast<std::size_t>(index)].text();
                named << QString::fromRawData(kept.constData(), kept.size());
            }
            hints.kept_lists[reason] = std::move(named);
        }
        // A null pointer means the caller does not want that list; others are overwritten, also
        // with an empty list.
        if (lists[reason]) *lists[reason] = hints.kept_lists[reason];
    }
    return count;
}

MultielementSeries normalized_series(const Sample& sample, const QStringList& elements,
                                     const NormalizationTable& normalization)
{
    return normalized_series(sample, elements, normalization_values(elements, normalization));
}

// Expects points in ascending index order, as normalized_points_into writes them. Indices 0, 1, 3,
// 4, 5 give the runs {0, 1} and {3, 4, 5}; a point without neighbours forms a run of one.
std::vector<std::vector<NormalizedPoint>> contiguous_point_runs(const std::vector<NormalizedPoint>& points)
{
    std::vector<std::vector<NormalizedPoint>> runs;
    for (const NormalizedPoint& p : points) {
        // No run is ever empty, so back().back() exists once there is a run.
        if (!runs.empty() && p.index == runs.back().back().index + 1)
            runs.back().push_back(p);
        else
            runs.push_back({p});
    }
    return runs;
}

}  // namespace varonite
