#include <gtest/gtest.h>

#include "core/sample.h"
#include "core/small_ordered_map.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <string>
#include <vector>

using namespace varonite;

namespace {

template <typename Map>
std::vector<QString> keys(const Map& map)
{
    std::vector<QString> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

std::vector<QString> numbered(int count, int skip = -1)
{
    std::vector<QString> out;
    for (int i = 0; i < count; ++i)
        if (i != skip) out.push_back(QStringLiteral("K%1").arg(i));
    return out;
}

}  // namespace

// The same behaviour below and above the size where lookups switch from scanning to the
// index: order kept, replacement in place, erasure keeping the rest in order. Run for
// the general map and for the chemistry map, whose names are shared.
template <typename Value>
void check_order_replacement_and_erasure()
{
    for (const int count : {1, 2, 3, 16, 17, 40, 300}) {
        SCOPED_TRACE(count);
        SmallOrderedMap<QString, Value> m;
        for (int i = 0; i < count; ++i) EXPECT_TRUE(m.insert_or_assign(QStringLiteral("K%1").arg(i), i).second);
        EXPECT_EQ(keys(m), numbered(count));

        // Storing under an existing key replaces the value where it stands.
        const auto [it, inserted] = m.insert_or_assign(QStringLiteral("K0"), -1);
        EXPECT_FALSE(inserted);
        EXPECT_EQ(it, m.begin());
        EXPECT_EQ(m.at("K0"), -1);
        // insert and try_emplace keep the existing value.
        EXPECT_FALSE(m.insert({QStringLiteral("K0"), 7}).second);
        EXPECT_FALSE(m.try_emplace(QStringLiteral("K0"), 7).second);
        EXPECT_EQ(m.at("K0"), -1);
        EXPECT_EQ(m.size(), static_cast<std::size_t>(count));

        // Erasing from the middle keeps the order and the lookups of the rest.
        const int middle = count / 2;
        EXPECT_EQ(m.erase(QStringLiteral("K%1").arg(middle)), 1u);
        EXPECT_EQ(m.erase(QStringLiteral("K%1").arg(middle)), 0u);
        EXPECT_EQ(keys(m), numbered(count, middle));
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("K%1").arg(i);
            if (i == middle)
                EXPECT_FALSE(m.contains(key));
            else
                EXPECT_EQ(m.at(key), i == 0 ? -1 : i);
        }
        // A new key after erasure goes to the end.
        m[QStringLiteral("new")] = 5;
        EXPECT_EQ(keys(m).back(), "new");
        EXPECT_EQ(m.find("new")->second, 5);
        EXPECT_EQ(m.find("absent"), m.end());
        EXPECT_THROW(m.at("absent"), std::out_of_range);
    }
}

TEST(SmallOrderedMap, OrderReplacementAndErasureAtEverySize)
{
    check_order_replacement_and_erasure<int>();
    check_order_replacement_and_erasure<double>();
}

// Chemistry maps built apart hold one text per name, and their entries are written
// through their iterators as through the general map's.
TEST(SmallOrderedMap, ChemistryNamesAreSharedAndEntriesWritable)
{
    SmallOrderedMap<QString, double> a;
    SmallOrderedMap<QString, double> b;
    for (int i = 0; i < 20; ++i) {
        a.insert_or_assign(QStringLiteral("E%1").arg(i), i);
        b[QStringLiteral("E%1").arg(19 - i)] = i;
    }
    EXPECT_EQ(a.begin()->first.constData(), (b.end() - 1)->first.constData());
    EXPECT_EQ(a.find("E7")->first.constData(), b.find("E7")->first.constData());

    (a.begin() + 3)->second = -3.0;
    for (auto it = b.begin(); it != b.end(); ++it) it->second *= 2;
    EXPECT_EQ(a.at("E3"), -3.0);
    EXPECT_EQ(b.at("E0"), 38.0);
    EXPECT_EQ(b.end() - b.begin(), 20);
    double sum = 0.0;
    for (const auto& [name, value] : b) sum += value;
    EXPECT_EQ(sum, 380.0);

    // A name read back through SharedKey finds the same entries.
    const SharedKey e5(QStringLiteral("E5"));
    EXPECT_EQ(a[e5], 5.0);
    a.insert_or_assign(e5, 50.0);
    EXPECT_EQ(a.at("E5"), 50.0);
    EXPECT_EQ(a.size(), 20u);
}

// Names are taken and given back from many threads at once (samples are read off the
// interface thread while the table shows others); every map keeps its own entries.
TEST(SmallOrderedMap, ChemistryNamesSurviveConcurrentUse)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 2000; ++round) {
                SmallOrderedMap<QString, double> m;
                for (int i = 0; i < 8; ++i) m[QStringLiteral("T%1").arg((round + i) % 12)] = t;
                const SmallOrderedMap<QString, double> copy = m;
                if (copy.size() != 8 || copy.at(QStringLiteral("T%1").arg(round % 12)) != t) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SmallOrderedMap, EmptyMapsHoldNoBlock)
{
    SmallOrderedMap<QString, double> m;
    EXPECT_EQ(sizeof(m), sizeof(void*));
    EXPECT_EQ(m.capacity(), 0u);
    EXPECT_EQ(m.begin(), m.end());
    EXPECT_EQ(m.find("x"), m.end());
    EXPECT_EQ(m.erase("x"), 0u);

    m["a"] = 1.0;
    m["b"] = 2.0;
    m.erase("a");
    m.erase(m.begin());
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.capacity(), 0u);  // the last erasure gives the block back

    m.reserve(10);
    EXPECT_EQ(m.capacity(), 10u);
    m.shrink_to_fit();
    EXPECT_EQ(m.capacity(), 0u);

    // A full copy takes exactly the room it needs.
    for (int i = 0; i < 10; ++i) m[QString::number(i)] = i;
    const SmallOrderedMap<QString, double> copy = m;
    EXPECT_EQ(copy.capacity(), 10u);
    EXPECT_EQ(copy, m);
}

TEST(SmallOrderedMap, CopiesShareKeyTextAndStayIndependent)
{
    const QString column = QStringLiteral("SiO2");
    SmallOrderedMap<QString, QString> a;
    a.insert_or_assign(column, QStringLiteral("x"));
    for (int i = 0; i < 30; ++i) a.insert_or_assign(QStringLiteral("E%1").arg(i), QString::number(i));

    SmallOrderedMap<QString, QString> b = a;
    EXPECT_EQ(b.begin()->first.constData(), column.constData());  // one text per column
    b.insert_or_assign(column, QStringLiteral("y"));
    b.erase("E3");
    EXPECT_EQ(a.at(column), "x");
    EXPECT_TRUE(a.contains("E3"));
    EXPECT_NE(a, b);

    SmallOrderedMap<QString, QString> moved = std::move(b);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
    EXPECT_EQ(moved.at(column), "y");
    moved = a;
    EXPECT_EQ(moved, a);
    moved = moved;  // self-assignment keeps the entries
    EXPECT_EQ(moved, a);
}

// A template's stamp says its copies hold its names in its order: it is carried by
// copies and growth, and dropped by any copy whose names change.
namespace {

// The stamp's life in a map of either kind: measured values (shared names) and kept
// texts (names of their own).
template <class Map>
void check_stamps(const typename Map::mapped_type& value, const typename Map::mapped_type& other_value)
{
    Map from_table;
    for (const char* name : {"SiO2", "TiO2", "La"}) from_table[QString::fromLatin1(name)] = value;
    EXPECT_EQ(from_table.keys_stamp(), 0u);  // no stamp until one is given
    from_table.stamp_keys();
    Map other = from_table;
    other.stamp_keys();
    ASSERT_NE(from_table.keys_stamp(), 0u);
    EXPECT_NE(other.keys_stamp(), from_table.keys_stamp());

    const std::uint32_t stamp = from_table.keys_stamp();
    detail::BlockPool pool(4096);
    Map copy(from_table, &pool);
    Map moved = Map(from_table);
    copy["La"] = other_value;  // a value replaced keeps the names
    moved.reserve(40);         // grown into a larger, indexed block
    EXPECT_EQ(copy.keys_stamp(), stamp);
    EXPECT_EQ(moved.keys_stamp(), stamp);
    Map assigned;
    assigned = from_table;
    EXPECT_EQ(assigned.keys_stamp(), stamp);

    Map grown = from_table;
    grown["Yb"] = value;
    Map shrunk = from_table;
    shrunk.erase("TiO2");
    Map emptied = from_table;
    emptied.clear();
    EXPECT_EQ(grown.keys_stamp(), 0u);
    EXPECT_EQ(shrunk.keys_stamp(), 0u);
    EXPECT_EQ(emptied.keys_stamp(), 0u);
    EXPECT_EQ(from_table.keys_stamp(), stamp);  // the template's own is untouched
}

}  // namespace

TEST(SmallOrderedMap, CopiesCarryTheirTemplatesStampUntilTheirNamesChange)
{
    {
        SCOPED_TRACE("measured values");
        check_stamps<SmallOrderedMap<QString, double>>(1.0, 7.0);
    }
    {
        SCOPED_TRACE("kept texts");
        check_stamps<SmallOrderedMap<QString, QString>>(QStringLiteral("a"), QStringLiteral("b"));
    }
}

TEST(SmallOrderedMap, EqualityFollowsOrder)
{
    const SmallOrderedMap<QString, int> ab{{"a", 1}, {"b", 2}};
    const SmallOrderedMap<QString, int> ba{{"b", 2}, {"a", 1}};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, (SmallOrderedMap<QString, int>{{"a", 1}, {"b", 2}}));
    // A repeated key in a list keeps its first value, as insert does.
    const SmallOrderedMap<QString, int> repeated{{"a", 1}, {"a", 9}};
    EXPECT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated.at("a"), 1);
}

// A key that lives in the map being grown is copied before the block moves.
TEST(SmallOrderedMap, StoringUnderAKeyReadFromTheMapItself)
{
    SmallOrderedMap<std::string, std::string> m;
    m.insert_or_assign(std::string(40, 'k'), std::string("v"));
    m.insert_or_assign(std::string("second"), std::string("w"));  // full: the next store grows
    m.try_emplace(m.begin()->second, m.begin()->first);
    EXPECT_EQ(m.at("v"), std::string(40, 'k'));
}

// A reader that looks for each entry where the sample before held it gives what
// Sample::value gives, whatever the next sample's layout: the same place, a few places
// either side (empty cells), far away, missing, not finite, or a map of other keys.
TEST(SmallOrderedMap, HintedReadsGiveWhatTheValueGives)
{
    const auto sample_of = [](std::vector<std::pair<QString, double>> entries) {
        auto sample = std::make_shared<Sample>();
        for (const auto& [key, value] : entries) sample->chemistry.insert_or_assign(key, value);
        return sample;
    };
    std::vector<std::pair<QString, double>> wide;
    for (int i = 0; i < 30; ++i) wide.emplace_back(QStringLiteral("T%1").arg(i), i);
    wide.emplace_back(QStringLiteral("K2O"), 4.5);
    std::vector<SamplePtr> samples{
        sample_of({{"SiO2", 50.0}, {"Na2O", 3.0}, {"K2O", 1.0}}),
        sample_of({{"SiO2", 51.0}, {"Na2O", 3.1}, {"K2O", 1.1}}),
        sample_of({{"Na2O", 3.2}, {"K2O", 1.2}}),
        sample_of({{"TiO2", 1.0}, {"Al2O3", 15.0}, {"SiO2", 52.0}, {"K2O", 1.3}}),
        sample_of({{"SiO2", std::nan("")}, {"Na2O", std::numeric_limits<double>::infinity()}, {"K2O", 1.4}}),
        sample_of(wide),
        sample_of({}),
        sample_of({{"SiO2", 53.0}, {"Na2O", 3.3}, {"K2O", 1.5}}),
    };
    for (const QString& name : {QStringLiteral("SiO2"), QStringLiteral("Na2O"), QStringLiteral("K2O")}) {
        ChemistryValueReader reader(name);
        const SharedKey key(name);
        std::size_t hint = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::string where = name.toStdString() + " of sample " + std::to_string(i);
            EXPECT_EQ(reader.value(*samples[i]), samples[i]->value(name)) << where;
            // The number itself, whatever it is; not a number where the sample has none.
            const auto& chemistry = samples[i]->chemistry;
            const auto entry = chemistry.find(name);
            EXPECT_EQ(chemistry.find(key), entry) << where;
            const double number = hinted_chemistry_number(*samples[i], name, key, hint);
            if (entry == chemistry.end() || std::isnan(entry->second)) EXPECT_TRUE(std::isnan(number)) << where;
            else EXPECT_EQ(number, entry->second) << where;
        }
    }
}

// Maps copied from a stamped map share its stamp, which tells a reader that they lack
// a name once one of them does: the reads still give what the value gives, for maps
// of two stamps taking turns (one lacking the name, one holding it, not finite in
// some), a copy whose names changed since, and maps of no stamp.
TEST(SmallOrderedMap, ReadsOfMapsStampedAlikeGiveWhatTheValueGives)
{
    const auto stamped = [](std::vector<std::pair<QString, double>> entries) {
        SmallOrderedMap<QString, double> map;
        for (const auto& [key, value] : entries) map.insert_or_assign(key, value);
        map.stamp_keys();
        return map;
    };
    const SmallOrderedMap<QString, double> without = stamped({{"SiO2", 50.0}, {"Na2O", 3.0}});
    const SmallOrderedMap<QString, double> with = stamped({{"SiO2", 50.0}, {"K2O", 1.0}, {"Na2O", 3.0}});
    ASSERT_NE(without.keys_stamp(), 0u);
    ASSERT_NE(without.keys_stamp(), with.keys_stamp());
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) {
        // Samples 1, 4, 5, 7 and 10 hold K2O, sample 4's not a number.
        const bool holding = i % 3 == 1 || i == 5;
        auto sample = std::make_shared<Sample>();
        sample->chemistry = holding ? with : without;
        sample->chemistry.insert_or_assign(QStringLiteral("SiO2"), 50.0 + i);
        if (holding) sample->chemistry.insert_or_assign(QStringLiteral("K2O"), i == 4 ? std::nan("") : 1.0 + i);
        if (i == 6) sample->chemistry.insert_or_assign(QStringLiteral("K2O"), 2.5);  // its names changed
        ASSERT_EQ(sample->chemistry.keys_stamp() != 0, i != 6) << i;
        samples.push_back(sample);
    }
    auto plain = std::make_shared<Sample>();
    plain->chemistry.insert_or_assign(QStringLiteral("K2O"), 0.7);
    samples.push_back(plain);
    samples.push_back(samples[0]);
    for (const QString& name : {QStringLiteral("K2O"), QStringLiteral("Na2O"), QStringLiteral("MgO")}) {
        ChemistryValueReader reader(name);
        for (std::size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(reader.value(*samples[i]), samples[i]->value(name)) << name.toStdString() << " of sample " << i;
    }
}

TEST(SmallOrderedMap, SampleMapsKeepTheirMeaning)
{
    Sample a;
    a.chemistry = {{"SiO2", 50.0}, {"MgO", std::nan("")}};
    a.extra_values["Notes"] = "x";
    a.censored_values.insert_or_assign("Rb", CensoredMeasurement{.raw_text = "<0.5", .limit = 0.5});
    Sample b = a;
    EXPECT_EQ(a, b);  // NaN chemistry compares equal to NaN
    EXPECT_EQ(b.value("SiO2"), 50.0);
    EXPECT_EQ(b.value("MgO"), std::nullopt);
    b.chemistry.insert_or_assign("SiO2", 51.0);
    EXPECT_NE(a, b);
    EXPECT_EQ(keys(b.chemistry), (std::vector<QString>{"SiO2", "MgO"}));
}

// A sample built one value at a time is fitted once it is made: no spare room in any
// map, and every entry still found where it was, across the size at which the maps
// switch between scanning and their index.
TEST(Sample, MakeSampleFitsItsMapsAndKeepsEveryEntry)
{
    for (const int count : {1, 10, 12, 17, 20, 40}) {
        Sample s{.name = QStringLiteral("S-1")};
        for (int i = 0; i < count; ++i) {
            s.chemistry.insert_or_assign(QStringLiteral("E%1").arg(i), i + 0.5);
            s.extra_values.insert_or_assign(QStringLiteral("X%1").arg(i), QString::number(i));
        }
        s.censored_values.insert_or_assign(QStringLiteral("E0"), CensoredMeasurement{.raw_text = "<0.5", .limit = 0.5});
        const std::vector<QString> order = keys(s.chemistry);
        const SamplePtr made = make_sample(std::move(s));

        SCOPED_TRACE(count);
        EXPECT_EQ(made->chemistry.capacity(), static_cast<std::size_t>(count));
        EXPECT_EQ(made->extra_values.capacity(), static_cast<std::size_t>(count));
        EXPECT_EQ(made->censored_values.capacity(), 1u);
        EXPECT_EQ(keys(made->chemistry), order);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(made->value(QStringLiteral("E%1").arg(i)), i + 0.5);
            EXPECT_EQ(made->extra_values.at(QStringLiteral("X%1").arg(i)), QString::number(i));
        }
        EXPECT_FALSE(made->chemistry.contains(QStringLiteral("E%1").arg(count)));
    }
}

// Maps copied into blocks of a pool behave as heap copies through every change, and
// outlive the pool: growing moves them to the heap, erasing gives their block back.
// Many maps over small chunks, so that blocks of one chunk are freed in every order.
template <typename Value>
Value value_of(int i)
{
    if constexpr (std::is_same_v<Value, QString>)
        return QString::number(i);
    else
        return Value(i);
}

template <typename Value>
void check_pooled_copies()
{
    SmallOrderedMap<QString, Value> model;
    for (int i = 0; i < 20; ++i) model.insert_or_assign(QStringLiteral("K%1").arg(i), value_of<Value>(i));
    std::vector<SmallOrderedMap<QString, Value>> pooled;
    pooled.reserve(1000);  // references into it stay valid while copies are added
    {
        detail::BlockPool pool(1);  // the smallest chunks
        for (int i = 0; i < 400; ++i) pooled.emplace_back(model, &pool);
    }
    for (std::size_t i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        SmallOrderedMap<QString, Value>& m = pooled[i];
        SmallOrderedMap<QString, Value> expected(model);
        ASSERT_TRUE(m == expected);
        switch (i % 5) {
        case 0:  // grows past its block
            m[QStringLiteral("new")] = value_of<Value>(1);
            expected[QStringLiteral("new")] = value_of<Value>(1);
            break;
        case 1:  // emptied
            for (int k = 0; k < 20; ++k) m.erase(QStringLiteral("K%1").arg(k));
            expected.clear();
            EXPECT_EQ(m.capacity(), 0u);
            break;
        case 2:  // loses one entry, written in place
            m.erase(QStringLiteral("K7"));
            m.insert_or_assign(QStringLiteral("K3"), value_of<Value>(33));
            expected.erase(QStringLiteral("K7"));
            expected.insert_or_assign(QStringLiteral("K3"), value_of<Value>(33));
            break;
        case 3:  // copied, then dropped while its copy lives on
            pooled.push_back(SmallOrderedMap<QString, Value>(m));
            m = SmallOrderedMap<QString, Value>();
            expected.clear();
            break;
        default:  // moved out
            expected = std::move(m);
            m = expected;
            break;
        }
        EXPECT_TRUE(m == expected);
        EXPECT_EQ(keys(m), keys(expected));
    }
    // Copies of fitted maps, whose index is copied rather than rebuilt, find every key.
    for (std::size_t i = 400; i < pooled.size(); ++i) {
        EXPECT_TRUE(pooled[i] == model);
        for (int k = 0; k < 20; ++k) EXPECT_EQ(pooled[i].at(QStringLiteral("K%1").arg(k)), value_of<Value>(k));
        EXPECT_FALSE(pooled[i].contains(QStringLiteral("K20")));
    }
    // Dropped in an order unlike the one they were made in.
    for (std::size_t i = 0; i < pooled.size(); i += 2) pooled[i] = {};
    pooled.clear();
}

TEST(SmallOrderedMap, PooledCopiesBehaveAsHeapCopiesAndOutliveThePool)
{
    check_pooled_copies<double>();
    check_pooled_copies<QString>();
}

namespace {

// References held on the shared name `text`, the probe's own left out.
std::uint32_t name_references(const QString& text)
{
    detail::SharedKeyText* probe = detail::acquire_key_text(text);
    const std::uint32_t refs = probe->refs.load() - 1;
    detail::release_key_text(probe);
    return refs;
}

}  // namespace

// Copies of a template whose names are shared hold their numbers alone; every use of a
// map (reading by text, by shared name and by hint, writing, adding, taking away,
// growing, comparing, copying on) gives what a map of its own names gives, at sizes
// scanned and indexed (one- and two-byte slots), and the names live exactly as long as
// some map holds them.
TEST(SmallOrderedMap, CopiesOfASharedTemplateBehaveAsMapsOfTheirOwn)
{
    for (const int count : {1, 3, 16, 17, 57, 300}) {
        SCOPED_TRACE(count);
        const auto name = [count](int i) { return QStringLiteral("Shared%1-%2").arg(count).arg(i); };
        const std::uint32_t before = name_references(name(0));
        {
            SmallOrderedMap<QString, double> own;
            for (int i = 0; i < count; ++i) own[name(i)] = i + 0.5;
            SmallOrderedMap<QString, double> shared_template(own);
            shared_template.share_keys();
            shared_template.stamp_keys();
            EXPECT_TRUE(shared_template.is_sharing());
            EXPECT_EQ(shared_template, own);
            EXPECT_EQ(shared_template.capacity(), static_cast<std::size_t>(count));

            detail::BlockPool pool(1);
            std::vector<SmallOrderedMap<QString, double>> copies;
            shared_template.take_key_references(5);
            for (int c = 0; c < 3; ++c)
                copies.emplace_back(shared_template, &pool, SmallOrderedMap<QString, double>::Prepaid{});
            shared_template.give_back_key_references(2);
            copies.emplace_back(shared_template, &pool);
            copies.emplace_back(shared_template);
            copies.push_back(copies.front());  // a copy of a copy shares too
            const SmallOrderedMap<QString, double> untouched = copies.front();
            shared_template = SmallOrderedMap<QString, double>();  // the template goes first

            for (std::size_t c = 0; c < copies.size(); ++c) {
                SCOPED_TRACE(c);
                SmallOrderedMap<QString, double>& m = copies[c];
                SmallOrderedMap<QString, double> expected(own);
                ASSERT_TRUE(m.is_sharing());
                ASSERT_EQ(m, expected);
                EXPECT_EQ(keys(m), keys(own));
                EXPECT_NE(m.keys_stamp(), 0u);
                for (int i = 0; i < count; i += std::max(1, count / 7)) {
                    const SharedKey key(name(i));
                    std::size_t hint = 0;
                    EXPECT_EQ(m.at(name(i)), i + 0.5);
                    EXPECT_EQ(m.find(key) - m.begin(), i);
                    Sample sample;
                    sample.chemistry = m;
                    EXPECT_EQ(hinted_chemistry_number(sample, name(i), key, hint), i + 0.5);
                    EXPECT_EQ(hint, static_cast<std::size_t>(i));
                }
                EXPECT_FALSE(m.contains(QStringLiteral("absent")));
                EXPECT_EQ(m.find(SharedKey(QStringLiteral("absent"))), m.end());

                // A number written keeps the shared names; only this copy's changes.
                m.insert_or_assign(name(0), -1.0);
                (m.begin() + (count - 1))->second = -2.0;
                expected.insert_or_assign(name(0), -1.0);
                (expected.begin() + (count - 1))->second = -2.0;
                EXPECT_TRUE(m.is_sharing());
                EXPECT_EQ(m, expected);
                if (c + 1 < copies.size()) {
                    EXPECT_EQ(copies[c + 1].at(name(0)), 0.5);
                }
                switch (c % 4) {
                case 0:  // a name added: names of its own, the stamp dropped
                    m[QStringLiteral("added")] = 9.0;
                    expected[QStringLiteral("added")] = 9.0;
                    EXPECT_EQ(m.keys_stamp(), 0u);
                    break;
                case 1:  // a name taken away
                    m.erase(name(count / 2));
                    expected.erase(name(count / 2));
                    EXPECT_EQ(m.keys_stamp(), 0u);
                    break;
                case 2:  // grown, then fitted
                    m.reserve(static_cast<std::size_t>(count) * 3);
                    expected.reserve(static_cast<std::size_t>(count) * 3);
                    m.shrink_to_fit();
                    EXPECT_EQ(m.capacity(), static_cast<std::size_t>(count));
                    break;
                default:  // emptied one by one
                    while (!m.empty()) m.erase(m.begin());
                    expected.clear();
                    break;
                }
                EXPECT_FALSE(m.is_sharing());
                EXPECT_EQ(m, expected);
                EXPECT_EQ(keys(m), keys(expected));
                for (const auto& [key, value] : expected) EXPECT_EQ(m.at(key), value) << key.toStdString();
            }
            // A copy still sharing, read after the others went their ways.
            EXPECT_TRUE(untouched.is_sharing());
            EXPECT_EQ(untouched, own);
        }
        EXPECT_EQ(name_references(name(0)), before);
        EXPECT_EQ(name_references(name(count - 1)), before);
    }
}

// Maps sharing one list of names are copied and dropped on many threads at once.
TEST(SmallOrderedMap, SharedNamesSurviveConcurrentCopies)
{
    const QString probe = QStringLiteral("SharedThreads-3");
    const std::uint32_t before = name_references(probe);
    {
        SmallOrderedMap<QString, double> shared_template;
        for (int i = 0; i < 40; ++i) shared_template[QStringLiteral("SharedThreads-%1").arg(i)] = i;
        shared_template.share_keys();
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                detail::BlockPool pool(4096);
                std::vector<SmallOrderedMap<QString, double>> held;
                for (int round = 0; round < 2000; ++round) {
                    held.emplace_back(shared_template, &pool);
                    SmallOrderedMap<QString, double>& m = held.back();
                    const int written = round % 40;
                    m[QStringLiteral("SharedThreads-%1").arg(written)] = -1 - t;
                    if (round % 3 == 0) m.erase(QStringLiteral("SharedThreads-%1").arg((written + 1) % 40));
                    if (m.size() != (round % 3 == 0 ? 39u : 40u) || m.at(QStringLiteral("SharedThreads-%1").arg(written)) != -1 - t
                        || m.at(QStringLiteral("SharedThreads-%1").arg((written + 2) % 40)) != (written + 2) % 40)
                        ++wrong;
                    if (held.size() > 16) held.erase(held.begin() + (round % 16));
                }
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    EXPECT_EQ(name_references(probe), before);
}

// A pool that hands out several chunks' worth, whatever it expected: every block keeps
// what was written into it, none overlaps another, and a block larger than a chunk
// gets room of its own.
TEST(BlockPool, BlocksOverSeveralChunksKeepWhatWasWritten)
{
    constexpr std::size_t kChunk = std::size_t(8) << 20;
    for (const std::size_t expected : {3 * kChunk, 12 * kChunk}) {
        SCOPED_TRACE(expected);
        std::vector<std::pair<unsigned char*, std::size_t>> blocks;
        {
            detail::BlockPool pool(expected);
            for (std::size_t i = 0, total = 0; total < 3 * kChunk; ++i) {
                const std::size_t size = i == 7000 ? kChunk + 4096 : 1000 + i % 24;
                auto* block = static_cast<unsigned char*>(pool.allocate(size));
                std::memset(block, static_cast<int>(i % 251), size);
                blocks.emplace_back(block, size);
                total += size;
            }
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto [block, size] = blocks[i];
            ASSERT_EQ(block[0], i % 251) << i;
            ASSERT_EQ(block[size - 1], i % 251) << i;
        }
        std::vector<std::pair<unsigned char*, std::size_t>> by_address = blocks;
        std::sort(by_address.begin(), by_address.end());
        for (std::size_t i = 1; i < by_address.size(); ++i)
            ASSERT_LE(by_address[i - 1].first + by_address[i - 1].second, by_address[i].first);
        for (const auto& [block, size] : blocks) detail::BlockPool::release(block);
    }
}

TEST(Sample, SamplesMadeInAPoolOutliveIt)
{
    std::vector<SamplePtr> samples;
    {
        detail::BlockPool pool(1);
        for (int i = 0; i < 300; ++i) {
            auto sample = std::allocate_shared<Sample>(detail::PoolAllocator<Sample>(pool));
            sample->name = QStringLiteral("S%1").arg(i);
            sample->chemistry = SmallOrderedMap<QString, double>({{QStringLiteral("SiO2"), 50.0 + i}}, &pool);
            samples.push_back(std::move(sample));
        }
    }
    for (std::size_t i = 0; i < samples.size(); i += 3) samples[i].reset();
    for (std::size_t i = 1; i < samples.size(); i += 3) {
        EXPECT_EQ(samples[i]->name, QStringLiteral("S%1").arg(i));
        EXPECT_EQ(samples[i]->value(QStringLiteral("SiO2")), 50.0 + static_cast<double>(i));
    }
}
