#include <gtest/gtest.h>

#include "core/normalization.h"
#include "geochem/multielement.h"
#include "make_sample.h"

#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace varonite;
using varonite::testing::make_sample;

namespace {
Sample full_ree()
{
    Sample s = make_sample({});
    for (const QString& e : REE_ELEMENTS) s.chemistry[e] = 2.37;
    return s;
}
std::vector<int> indexes(const std::vector<NormalizedPoint>& points)
{
    std::vector<int> out;
    for (const auto& p : points) out.push_back(p.index);
    return out;
}
}  // namespace

TEST(Multielement, ElementOrdersMatchTheTables)
{
    EXPECT_EQ(REE_ELEMENTS.size(), 14);
    EXPECT_EQ(SPIDER_DEFAULT_ELEMENT_ORDER.size(), 28);
    EXPECT_EQ(&SPIDER_ELEMENTS, &SPIDER_DEFAULT_ELEMENT_ORDER);
    const auto c1 = C1_CHONDRITE.elements();
    EXPECT_EQ(QStringList(c1.begin(), c1.end()), REE_ELEMENTS);
    const auto pm = PRIMITIVE_MANTLE.elements();
    EXPECT_EQ(QStringList(pm.begin(), pm.end()), SPIDER_DEFAULT_ELEMENT_ORDER);
}

TEST(Multielement, ElementNamesKeepTheirTextsWhileOtherThreadsAddMore)
{
    // Names are numbered as they are first met and read without a lock: texts named
    // by thousands of threads' worth of new names, past the first block of numbers,
    // read back as written, each equal to itself made again and to no other.
    EXPECT_EQ(ElementName().text(), QString());
    EXPECT_EQ(ElementName("La"), ElementName(QStringLiteral("La")));
    EXPECT_FALSE(ElementName("La") == ElementName("Ce"));
    constexpr int kThreads = 4;
    constexpr int kNames = 20000;  // 80,000 new names in all, beyond one block of 65,536
    std::vector<std::vector<ElementName>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &made] {
            const ElementName la("La");
            for (int i = 0; i < kNames; ++i) {
                made[t].emplace_back(QStringLiteral("thread %1 name %2").arg(t).arg(i));
                if (la.text() != QLatin1String("La")) return;  // read while others add
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(made[t].size(), static_cast<std::size_t>(kNames));
        for (int i = 0; i < kNames; i += 997) {
            const QString text = QStringLiteral("thread %1 name %2").arg(t).arg(i);
            EXPECT_EQ(made[t][i].text(), text);
            EXPECT_EQ(made[t][i], ElementName(text));
            EXPECT_FALSE(made[t][i] == made[(t + 1) % kThreads][i]);
        }
    }
}

TEST(Multielement, SeriesAndRuns)
{
    const Sample all = full_ree();
    const auto series = normalized_series(all, REE_ELEMENTS, C1_CHONDRITE);
    ASSERT_EQ(series.points.size(), 14u);
    EXPECT_EQ(series.sample, &all);
    EXPECT_EQ(series.points[0].value, 2.37 / 0.237);
    EXPECT_TRUE(series.is_plottable());
    EXPECT_EQ(contiguous_point_runs(series.points).size(), 1u);

    Sample no_eu = all;
    no_eu.chemistry.erase("Eu");
    const auto gap = normalized_series(no_eu, REE_ELEMENTS, C1_CHONDRITE);
    EXPECT_EQ(gap.missing_elements, QStringList{"Eu"});
    const auto runs = contiguous_point_runs(gap.points);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(indexes(runs[0]), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(runs[1].front().index, 6);

    const NormalizationTable odd("odd", std::vector<std::pair<QString, double>>{{"A", 0.0}, {"B", -1.0}, {"C", NAN},
                                                                              {"D", 1e-300}, {"E", 1e300}, {"F", 1.0}},
                                 "test");
    const Sample s = make_sample({{"A", 1.0}, {"B", 1.0}, {"C", 1.0}, {"D", 1e300}, {"E", 1e-300}, {"F", 0.0},
                                  {"Nb", 5.0}, {"X", 1.0}});
    const auto mixed = normalized_series(s, {"A", "B", "C", "D", "E", "F", "G", "Nb", "X"}, odd);
    EXPECT_TRUE(mixed.points.empty());
    EXPECT_FALSE(mixed.is_plottable());
    EXPECT_EQ(mixed.invalid_normalization, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(mixed.nonpositive_elements, (QStringList{"D", "E", "F"}));  // overflow, underflow, zero
    EXPECT_EQ(mixed.missing_elements, QStringList{"G"});                   // the sample is asked first
    EXPECT_EQ(mixed.missing_normalization, (QStringList{"Nb", "X"}));

    const auto one = normalized_series(all, {"La"}, C1_CHONDRITE);
    EXPECT_FALSE(one.is_plottable());
    EXPECT_EQ(contiguous_point_runs(one.points).size(), 1u);
    const auto twice = normalized_series(all, {"La", "Ce", "La"}, C1_CHONDRITE);
    EXPECT_EQ(indexes(twice.points), (std::vector<int>{0, 1, 2}));
    const auto empty = normalized_series(all, {}, C1_CHONDRITE);
    EXPECT_FALSE(empty.is_plottable());
    EXPECT_TRUE(contiguous_point_runs({}).empty());

    auto pt = [](int i) { return NormalizedPoint{i, "x", 1.0}; };
    EXPECT_EQ(contiguous_point_runs({pt(0), pt(1), pt(3)}).size(), 2u);
    EXPECT_EQ(contiguous_point_runs({pt(2), pt(1)}).size(), 2u);
    EXPECT_EQ(contiguous_point_runs({pt(0), pt(5)}).size(), 2u);
}

TEST(Multielement, PointsNameTheirElementsWhenHintsMoveToAnotherList)
{
    // Hints carried from one element list to another of the same length give the
    // points the names of the list asked for, not those of the one before.
    const Sample s = make_sample({{"La", 10.0}, {"Ce", 20.0}, {"Nd", 5.0}, {"Sm", 2.0}});
    const QStringList first{"La", "Ce"};
    const QStringList second{"Nd", "Sm"};
    ElementPositionHints hints;
    const MultielementSeries a = normalized_series(s, first, normalization_values(first, C1_CHONDRITE), hints);
    const MultielementSeries b = normalized_series(s, second, normalization_values(second, C1_CHONDRITE), hints);
    ASSERT_EQ(a.points.size(), 2u);
    ASSERT_EQ(b.points.size(), 2u);
    EXPECT_EQ(a.points[1].element.text(), "Ce");
    EXPECT_EQ(b.points[0].element.text(), "Nd");
    EXPECT_EQ(b.points[1].element, ElementName("Sm"));
    // The same positions left out of both lists name the elements of each.
    const Sample t = make_sample({{"La", 10.0}, {"Nd", 5.0}});
    const MultielementSeries c = normalized_series(t, first, normalization_values(first, C1_CHONDRITE), hints);
    const MultielementSeries d = normalized_series(t, second, normalization_values(second, C1_CHONDRITE), hints);
    const MultielementSeries e = normalized_series(t, first, normalization_values(first, C1_CHONDRITE), hints);
    EXPECT_EQ(c.missing_elements, QStringList{"Ce"});
    EXPECT_EQ(d.missing_elements, QStringList{"Sm"});
    EXPECT_EQ(e.missing_elements, QStringList{"Ce"});
    // Points written into room set aside for them are the series' own; too little room is refused.
    std::vector<NormalizedPoint> room(first.size());
    QStringList missing;
    ElementPositionHints fresh;
    const std::vector<std::optional<double>> references = normalization_values(first, C1_CHONDRITE);
    EXPECT_EQ(normalized_points_into(room, {.missing = &missing}, t, first, references, fresh), 1u);
    EXPECT_EQ(room[0], c.points[0]);
    EXPECT_EQ(missing, QStringList{"Ce"});
    EXPECT_THROW(normalized_points_into(std::span(room).first(1), {}, t, first, references, fresh), std::length_error);
    EXPECT_EQ((NormalizedPoint{0, "La", 1.0}), (NormalizedPoint{0, QStringLiteral("La"), 1.0}));
    EXPECT_FALSE((NormalizedPoint{0, "La", 1.0}) == (NormalizedPoint{0, "Ce", 1.0}));
}

TEST(Multielement, PositionHintsNeverChangeASeries)
{
    // A run of samples whose concentrations come in different orders, with gaps, a
    // non-finite value, a repeated element in the list and an empty sample: each series
    // read with hints carried from the samples before equals the series read alone.
    const QStringList elements{"La", "Ce", "Nd", "La", "Eu"};
    const auto references = normalization_values(elements, C1_CHONDRITE);
    const std::vector<Sample> samples{
        make_sample({{"La", 10.0}, {"Ce", 20.0}, {"Nd", 5.0}, {"Eu", 1.0}}),
        make_sample({{"La", 11.0}, {"Ce", 21.0}, {"Nd", 6.0}, {"Eu", 1.5}}),
        make_sample({{"Eu", 2.0}, {"Nd", 7.0}, {"Ce", 22.0}, {"La", 12.0}}),
        make_sample({{"SiO2", 50.0}, {"Ce", NAN}, {"La", 13.0}}),
        make_sample({}),
        make_sample({{"La", 14.0}, {"Ce", 24.0}, {"Nd", -1.0}, {"Eu", 3.0}, {"Sm", 4.0}}),
        make_sample({{"La", 15.0}}),
    };
    ElementPositionHints hints;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const MultielementSeries hinted = normalized_series(samples[i], elements, references, hints);
        const MultielementSeries alone = normalized_series(samples[i], elements, C1_CHONDRITE);
        EXPECT_EQ(hinted.points, alone.points) << i;
        EXPECT_EQ(hinted.missing_elements, alone.missing_elements) << i;
        EXPECT_EQ(hinted.nonpositive_elements, alone.nonpositive_elements) << i;
        EXPECT_EQ(hinted.sample, &samples[i]);
    }
}
