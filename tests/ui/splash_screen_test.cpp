// The start-up splash: its size on each screen, the progress panel, progress values
// and the lookup of the artwork.

#include "core/errors.h"
#include "ui/kit/application_icon.h"
#include "ui/kit/splash_screen.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

QString write_image(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

}  // namespace

TEST(SplashScreen, SideFollowsTheScreenWithinItsLimits)
{
    struct Case {
        std::optional<QSize> available;
        int side;
    };
    const Case cases[] = {
        {QSize(1920, 1040), 720}, {QSize(1366, 728), 553}, {QSize(1280, 680), 516},
        {QSize(800, 400), 320},   {std::nullopt, 720},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splash_side(c.available), c.side) << (c.available ? c.available->width() : 0);
}

TEST(SplashScreen, PanelSitsNearTheBottomEdge)
{
    struct Case {
        QSize splash;
        QRect panel;
    };
    const Case cases[] = {
        {QSize(720, 720), QRect(46, 649, 628, 64)},
        {QSize(320, 320), QRect(24, 250, 272, 64)},
        {QSize(720, 405), QRect(46, 335, 628, 64)},
        {QSize(400, 300), QRect(26, 230, 348, 64)},
        // Never narrower than 200, even past the right edge of a narrow splash.
        {QSize(210, 300), QRect(24, 230, 200, 64)},
    };
    for (const Case& c : cases) EXPECT_EQ(splash_overlay_geometry(c.splash), c.panel) << c.splash.width();
}

TEST(SplashScreen, BuildsTheOverlayAndPlacesItAgainOnResize)
{
    QTemporaryDir dir;
    const QString logo = write_image(dir.filePath("logo.png"), QSize(1024, 1024));
    VaroniteSplashScreen splash(logo);
    EXPECT_EQ(splash.source_image_size, QSize(1024, 1024));
    EXPECT_EQ(splash.logo_path, QFileInfo(logo).canonicalFilePath());
    EXPECT_EQ(splash.progress_overlay->objectName(), "varoniteSplashProgressOverlay");
    EXPECT_EQ(splash.status_label->objectName(), "varoniteSplashStatus");
    EXPECT_EQ(splash.status_label->text(), "Inicializando...");
    EXPECT_EQ(splash.progress_bar->value(), 0);
    EXPECT_EQ(splash.progress_bar->maximum(), 100);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // A hidden widget gets its resize events when shown.
    splash.show();
    splash.resize(720, 720);
    EXPECT_EQ(splash.progress_overlay->geometry(), QRect(46, 649, 628, 64));
    splash.resize(400, 300);
    EXPECT_EQ(splash.progress_overlay->geometry(), QRect(26, 230, 348, 64));
    splash.close();
}

TEST(SplashScreen, ArtworkIsScaledToTheSideKeepingItsShape)
{
    QTemporaryDir dir;
    const int side = splash_side(QGuiApplication::primaryScreen()->availableGeometry().size());
    VaroniteSplashScreen wide(write_image(dir.filePath("wide.png"), QSize(1600, 900)));
    EXPECT_EQ(wide.pixmap().width(), side);
    EXPECT_EQ(wide.pixmap().height(), side * 900 / 1600);
    VaroniteSplashScreen small(write_image(dir.filePath("small.png"), QSize(200, 200)));
    EXPECT_EQ(small.pixmap().size(), QSize(side, side));
}

TEST(SplashScreen, ProgressIsCutAndClamped)
{
    QTemporaryDir dir;
    VaroniteSplashScreen splash(write_image(dir.filePath("logo.png"), QSize(64, 64)));
    const std::pair<double, int> cases[] = {{150, 100}, {-5, 0}, {49.9, 49}, {72, 72}, {8, 8}};
    for (const auto& [value, shown] : cases) {
        splash.set_progress(value, QString("step %1").arg(value));
        EXPECT_EQ(splash.progress_bar->value(), shown) << value;
        EXPECT_EQ(splash.status_label->text(), QString("step %1").arg(value));
    }
}

TEST(SplashScreen, UnreadableOrMissingArtworkFailsInSpanish)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    try {
        VaroniteSplashScreen splash(broken);
        FAIL() << "no error";
    } catch (const InvalidValueError& error) {
        EXPECT_EQ(error.message(), "No se pudo cargar la imagen del splash: " + broken);
    }

    try {
        find_asset_file(SPLASH_LOGO_FILENAME, {dir.path()}, "No se encontró la imagen requerida ");
        FAIL() << "no error";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.message(), "No se encontró la imagen requerida 'varonite LOGO.png'.");
    }
}

TEST(SplashScreen, ArtworkLookupTakesTheFirstRegularFile)
{
    QTemporaryDir root, executable, working;
    const QString name = QString::fromUtf8(APPLICATION_ICON_PNG_FILENAME);
    write_image(QDir(executable.path()).filePath(name), QSize(8, 8));
    write_image(QDir(working.path()).filePath(name), QSize(8, 8));
    const QStringList folders = {root.path(), executable.path(), working.path()};

    // A folder of that name in the first place is passed over.
    ASSERT_TRUE(QDir(root.path()).mkdir(name));
    EXPECT_EQ(find_asset_file(name, folders, "x"), QFileInfo(QDir(executable.path()).filePath(name)).canonicalFilePath());

    // A file there wins over the later places.
    ASSERT_TRUE(QDir(root.path()).rmdir(name));
    write_image(QDir(root.path()).filePath(name), QSize(8, 8));
    EXPECT_EQ(find_asset_file(name, folders, "x"), QFileInfo(QDir(root.path()).filePath(name)).canonicalFilePath());

    // Only in the working directory: found, absolute, links resolved.
    ASSERT_TRUE(QFile::link(QDir(working.path()).filePath(name), QDir(root.path()).filePath("link.png")));
    EXPECT_EQ(find_asset_file("link.png", {root.path()}, "x"),
              QFileInfo(QDir(working.path()).filePath(name)).canonicalFilePath());

    try {
        find_asset_file(APPLICATION_ICON_ICO_FILENAME, {working.path()}, "No se encontró el recurso requerido ");
        FAIL() << "no error";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.message(), "No se encontró el recurso requerido 'icono varonite.ico'.");
    }
}

TEST(SplashScreen, TheBuildFindsItsOwnArtwork)
{
    EXPECT_TRUE(QFileInfo(varonite_logo_path()).isFile());
    EXPECT_FALSE(varonite_application_icon().isNull());
    EXPECT_TRUE(varonite_windows_icon_path().endsWith("icono varonite.ico"));
    // The first place is the artwork folder the build names.
    EXPECT_EQ(QFileInfo(varonite_logo_path()).absolutePath(), asset_lookup_folders().front());
}
