/*
 * Checks what the performance log writes, using a PerformanceLogCapture that each test opens
 * before it logs. Lines are produced either directly by log_performance or around a block by
 * performance_timer, and are then read back from the capture in the order they were written.
 */
#include "ui/kit/performance.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varonite {
namespace {

TEST(PerformanceLog, LinesKeepTheCallersOrderAndFormat)
{
    PerformanceLogCapture capture;
    // Seconds go in and milliseconds with three decimals come out, so 0.0123456 is printed as
    // 12.346.
    log_performance(QStringLiteral("render"), 0.0123456, {{"width", 640}, {"height", 480}});
    log_performance(QStringLiteral("render"), 0.0);
    log_performance(QStringLiteral("mixed"), 0.5, {{"flag", true}, {"ratio", 0.1}, {"name", "tas"}, {"big", 1e16}});
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0], QStringLiteral("[Varonite perf] render: 12.346 ms width=640 height=480"));
    EXPECT_EQ(capture.lines()[1], QStringLiteral("[Varonite perf] render: 0.000 ms"));
    EXPECT_EQ(capture.lines()[2], QStringLiteral("[Varonite perf] mixed: 500.000 ms flag=True ratio=0.1 name=tas big=1e+16"));
}

TEST(PerformanceLog, TimerLogsEvenWhenTheBlockThrowsAndTheErrorGoesOn)
{
    PerformanceLogCapture capture;
    EXPECT_THROW(performance_timer(QStringLiteral("failing"), [] { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    ASSERT_EQ(capture.lines().size(), 1u);
    // The measured time differs from run to run, so only the text around it is compared.
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("[Varonite perf] failing: ")));
    EXPECT_TRUE(capture.lines()[0].endsWith(QStringLiteral(" ms")));
}

TEST(PerformanceLog, SwitchedOffWritesNothingAndRunsTheBlockOnce)
{
    PerformanceLogCapture capture(false);
    int runs = 0;
    performance_timer(QStringLiteral("quiet"), [&] { ++runs; });
    log_performance(QStringLiteral("quiet"), 1.0, {{"n", 1}});
    // Switching the log off must neither skip nor repeat the timed block.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace varonite
