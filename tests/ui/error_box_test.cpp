#include "platform/widgets/error_box.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

// On the offscreen platform nobody could answer the box: it must not block, and the
// caller learns that nothing was shown so it can print the message instead.
TEST(NativeErrorBox, OffscreenPlatformShowsNothingAndSaysSo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(varonite::show_native_error_box(QStringLiteral("Varonite"), QStringLiteral("Start-up failed")));
}
