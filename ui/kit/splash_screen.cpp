#include "ui/kit/splash_screen.h"

#include "core/errors.h"
#include "ui/kit/application_icon.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

constexpr int kMinSide = 320;
constexpr int kOverlayHeight = 64;
constexpr int kMinOverlayWidth = 200;

QString source_path_text(const std::optional<QString>& given)
{
    return given ? *given : varonite_logo_path();
}

}  // namespace

QString varonite_logo_path()
{
    return find_asset_file(QString::fromUtf8(SPLASH_LOGO_FILENAME), asset_lookup_folders(),
                           QStringLiteral("No se encontró la imagen requerida "));
}

int splash_side(std::optional<QSize> available_size)
{
    if (!available_size) return SPLASH_MAX_SIDE;
    const int smaller = std::min(available_size->width(), available_size->height());
    const int scaled = static_cast<int>(std::floor(smaller * SPLASH_SCREEN_FRACTION));
    return std::min(SPLASH_MAX_SIDE, std::max(kMinSide, scaled));
}

QRect splash_overlay_geometry(QSize splash_size)
{
    const int width = splash_size.width();
    const int height = splash_size.height();
    const int side_margin = std::max(24, static_cast<int>(std::floor(width * 0.065)));
    const int bottom_margin = std::max(6, static_cast<int>(std::floor(height * 0.01)));
    return QRect(side_margin, height - bottom_margin - kOverlayHeight,
                 std::max(kMinOverlayWidth, width - 2 * side_margin), kOverlayHeight);
}

VaroniteSplashScreen::VaroniteSplashScreen(const std::optional<QString>& given_path)
{
    const QString source = source_path_text(given_path);
    const QPixmap loaded(source);
    if (loaded.isNull()) throw InvalidValueError(QStringLiteral("No se pudo cargar la imagen del splash: ") + source);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const int side = splash_side(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt);
    const QPixmap scaled = loaded.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(scaled);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    const QFileInfo info(source);
    logo_path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    source_image_size = loaded.size();

    progress_overlay = new QWidget(this);
    progress_overlay->setObjectName(QStringLiteral("varoniteSplashProgressOverlay"));
    progress_overlay->setStyleSheet(QStringLiteral(
        "QWidget#varoniteSplashProgressOverlay { background-color: rgba(3, 8, 18, 205); "
        "border: 1px solid rgba(77, 210, 255, 105); border-radius: 12px;}"));
    auto* layout = new QVBoxLayout(progress_overlay);
    layout->setContentsMargins(16, 9, 16, 10);
    layout->setSpacing(6);

    status_label = new QLabel(QStringLiteral("Inicializando..."), progress_overlay);
    status_label->setObjectName(QStringLiteral("varoniteSplashStatus"));
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setWeight(QFont::DemiBold);
    status_label->setFont(font);
    status_label->setStyleSheet(QStringLiteral("QLabel#varoniteSplashStatus { color: white; background: transparent;}"));
    layout->addWidget(status_label);

    progress_bar = new QProgressBar(progress_overlay);
    progress_bar->setObjectName(QStringLiteral("varoniteSplashProgress"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    progress_bar->setFixedHeight(13);
    progress_bar->setStyleSheet(QStringLiteral(
        "QProgressBar#varoniteSplashProgress { background-color: rgba(255, 255, 255, 34); "
        "border: 1px solid rgba(255, 255, 255, 55); border-radius: 6px;}"
        "QProgressBar#varoniteSplashProgress::chunk { border-radius: 5px; background: qlineargradient( "
        "x1:0, y1:0, x2:1, y2:0, stop:0 #00d9ff, stop:0.22 #0478ff, stop:0.43 #7427ff, stop:0.60 #d81bff, "
        "stop:0.76 #ff7a00, stop:0.89 #d8f000, stop:1 #00d897 );}"));
    layout->addWidget(progress_bar);

    _position_overlay();
}

void VaroniteSplashScreen::show_centered()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint offset = screen->availableGeometry().center() - frameGeometry().center();
        move(pos() + offset);
    }
    show();
    raise();
    QCoreApplication::processEvents();
}

void VaroniteSplashScreen::set_progress(double value, const QString& status)
{
    // Cut toward zero first, so 49.9 shows 49; NaN counts as 0.
    const double cut = std::isnan(value) ? 0.0 : std::trunc(value);
    progress_bar->setValue(static_cast<int>(std::clamp(cut, 0.0, 100.0)));
    status_label->setText(status);
    QCoreApplication::processEvents();
}

void VaroniteSplashScreen::resizeEvent(QResizeEvent* event)
{
    QSplashScreen::resizeEvent(event);
    _position_overlay();
}

void VaroniteSplashScreen::_position_overlay()
{
    if (progress_overlay) progress_overlay->setGeometry(splash_overlay_geometry(size()));
}

}  // namespace varonite
