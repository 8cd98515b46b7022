#pragma once
// The start-up splash: the logo scaled to the screen, with a translucent panel near
// its bottom edge holding a status text and a progress bar.

#include <QSplashScreen>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;
class QRect;

namespace varonite {

inline constexpr char SPLASH_LOGO_FILENAME[] = "varonite LOGO.png";
inline constexpr int SPLASH_MAX_SIDE = 720;
inline constexpr double SPLASH_SCREEN_FRACTION = 0.76;

// The logo found by the artwork lookup; FileNotFoundError
// "No se encontró la imagen requerida 'varonite LOGO.png'." when none.
QString varonite_logo_path();

// The splash side for a screen's available size (none: no screen).
int splash_side(std::optional<QSize> available_size);
// The panel's geometry on a splash of that size.
QRect splash_overlay_geometry(QSize splash_size);

class VaroniteSplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    // Without a path the logo is looked up; a path is used as given. Raises on a
    // missing or unreadable picture. Not shown by construction.
    explicit VaroniteSplashScreen(const std::optional<QString>& logo_path = std::nullopt);

    void show_centered();
    // Clamped to 0..100; the splash repaints before this returns.
    void set_progress(double value, const QString& status);

    QString logo_path;
    QSize source_image_size;
    QWidget* progress_overlay = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress_bar = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _position_overlay();
};

}  // namespace varonite
