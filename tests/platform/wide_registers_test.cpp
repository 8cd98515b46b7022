// The wide registers that Qt's seeded string hashing leaves in use are cleared, and
// every part run side by side starts with them cleared, whatever its thread ran before.

#include "platform/thread_parts.h"
#include "platform/wide_registers.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

using namespace varonite;

namespace {

// Whether the processor tells which register states are in use (XGETBV with ECX = 1).
bool can_ask_in_use()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    if (!__get_cpuid_count(0x0d, 1, &a, &b, &c, &d)) return false;
    return (a & (1u << 2)) != 0;
}

// Whether the upper halves of the wide registers are marked in use.
__attribute__((target("xsave"))) bool wide_upper_in_use() { return (_xgetbv(1) & 0x4) != 0; }

// A lookup of a text in a hash, with the program's random seed.
bool look_up_a_text()
{
    static QSet<QString> texts{QStringLiteral("basalt"), QStringLiteral("andesite")};
    return texts.contains(QStringLiteral("rhyolite"));
}

}  // namespace

TEST(WideRegisters, ClearedAfterAHashOfTextsAndAtTheStartOfEveryPart)
{
    if (!can_ask_in_use()) GTEST_SKIP() << "the processor does not tell which registers are in use";
    look_up_a_text();
    if (!wide_upper_in_use()) GTEST_SKIP() << "this Qt's hashing leaves the wide registers unused";
    clear_wide_registers();
    EXPECT_FALSE(wide_upper_in_use());

    for (const std::size_t parts : {std::size_t(1), std::size_t(6)}) {
        SCOPED_TRACE(parts);
        for (int round = 0; round < 3; ++round) {
            look_up_a_text();
            std::vector<char> in_use(parts, 1);
            run_parts_on_threads(parts, [&](std::size_t k) {
                in_use[k] = wide_upper_in_use() ? 1 : 0;
                look_up_a_text();  // what the thread runs next starts cleared again
            });
            EXPECT_EQ(in_use, std::vector<char>(parts, 0)) << round;
            EXPECT_FALSE(wide_upper_in_use()) << "the caller goes on with them cleared";
        }
    }
}

#endif
