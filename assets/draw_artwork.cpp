// Draws the program's artwork: the splash logo, the window icon and the
// multi-resolution Windows icon. Run once when the pictures change; the results
// are committed beside this file.
//
//   g++ -std=c++20 -fPIC assets/draw_artwork.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_artwork
//   QT_QPA_PLATFORM=offscreen /tmp/draw_artwork assets

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

// A stylised crystal: a hexagonal prism seen from above with a glowing core,
// in the colours of the splash's progress bar.
void draw_crystal(QPainter& p, QPointF centre, double radius)
{
    QPainterPath hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners at 90 and 270, so the hexagon stands on a point: it
        // reaches the full radius up and down but only about 0.87 of it sideways.
        const double a = M_PI / 6 + i * M_PI / 3;
        const QPointF pt(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        if (i == 0) hex.moveTo(pt); else hex.lineTo(pt);
    }
    hex.closeSubpath();
    QLinearGradient fill(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    fill.setColorAt(0.0, QColor("#00d9ff"));
    fill.setColorAt(0.35, QColor("#0478ff"));
    fill.setColorAt(0.65, QColor("#7427ff"));
    fill.setColorAt(1.0, QColor("#d81bff"));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(hex);
    // Facets: three lighter triangles from the centre.
    for (int i = 0; i < 6; i += 2) {
        // Stepping i by two gives the sectors from 30, 150 and 270 degrees, each 60 wide, so
        // lightened and plain sectors alternate and each facet's outer side lies on an edge of the
        // hexagon.
        const double a0 = M_PI / 6 + i * M_PI / 3;
        const double a1 = a0 + M_PI / 3;
        QPainterPath facet;
        facet.moveTo(centre);
        facet.lineTo(centre.x() + radius * std::cos(a0), centre.y() + radius * std::sin(a0));
        facet.lineTo(centre.x() + radius * std::cos(a1), centre.y() + radius * std::sin(a1));
        facet.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 48));
        p.drawPath(facet);
    }
    p.setBrush(Qt::NoBrush);
    // Drawn after the facets so that they do not tint the outline. The one-pixel floor matters for
    // small icons: at side 16 the radius is 7.52 and 5 % of it would be under 0.4 pixels.
    p.setPen(QPen(QColor(255, 255, 255, 200), std::max(1.0, radius * 0.05)));
    p.drawPath(hex);
    QRadialGradient core(centre, radius * 0.45);
    core.setColorAt(0.0, QColor(255, 255, 255, 230));
    // Fades to fully transparent exactly at the ellipse's edge, so the glow has no visible rim.
    core.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(core);
    p.drawEllipse(centre, radius * 0.45, radius * 0.45);
}

QImage icon_image(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the crystal leaves the corners unpainted, so
    // they have to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius just under half the side leaves room for the outline, half of which falls outside
    // the hexagon: at 256 the margin is 7.68 pixels and the half pen about 3.
    draw_crystal(p, QPointF(side / 2.0, side / 2.0), side * 0.47);
    return image;
}

QImage logo_image(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0.0, QColor("#0b1630"));
    sky.setColorAt(1.0, QColor("#030812"));
    // Opaque colours over the whole rectangle, so this image needs no clearing beforehand.
    p.fillRect(image.rect(), sky);
    // Faint ternary grid behind the crystal.
    p.setPen(QPen(QColor(77, 210, 255, 40), side / 400.0));
    // Starts at 1 and stops at 11 to keep lines off the borders; at side 720 they fall every 60
    // pixels.
    for (int i = 1; i < 12; ++i) {
        const double t = i / 12.0;
        p.drawLine(QPointF(side * t, 0), QPointF(side * t, side));
        p.drawLine(QPointF(0, side * t), QPointF(side, side * t));
    }
    // At side 720 the crystal spans y 100.8 to 417.6, clear of the title's box, which starts at
    // 432. Moving either means checking the other.
    draw_crystal(p, QPointF(side / 2.0, side * 0.36), side * 0.22);
    QFont font("DejaVu Sans");
    font.setPixelSize(side / 9);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 110);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, side * 0.60, side, side * 0.14), Qt::AlignCenter, "VARONITE");
    font.setPixelSize(side / 34);
    font.setWeight(QFont::Normal);
    // The painter holds its own copy of the font, so the new size and weight count only once it is
    // set again. The letter spacing carries over from the title.
    p.setFont(font);
    p.setPen(QColor(190, 215, 255));
    p.drawText(QRectF(0, side * 0.73, side, side * 0.05), Qt::AlignCenter, "geochemistry workbench");
    return image;
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An ICO file whose images are stored PNG-compressed, one per size.
QByteArray ico_bytes(const std::vector<int>& sizes)
{
    std::vector<QByteArray> images;
    for (int s : sizes) images.push_back(png_bytes(icon_image(s)));
    QByteArray out;
    // ICO fields are little-endian whatever the host, so each value is converted before its bytes
    // are appended.
    auto put16 = [&out](quint16 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&out](quint32 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 4); };
    put16(0);
    put16(1);
    put16(quint16(sizes.size()));
    // Image data begins after the 6-byte header and one 16-byte entry per image: for seven sizes
    // the first image starts at byte 118.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Width and height have one byte each, and the format reads 0 as 256.
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(0));
        out.append(char(0));
        put16(1);
        put16(32);
        put32(quint32(images[i].size()));
        put32(offset);
        // Each entry's offset is the sum of the sizes before it, so the images must be appended
        // below in the same order as their entries.
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images) out.append(image);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before logo_image runs, since drawing text needs Qt's font system.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    logo_image(720).save(folder + "/varonite LOGO.png");
    icon_image(256).save(folder + "/icono varonite.png");
    QFile ico(folder + "/icono varonite.ico");
    if (!ico.open(QIODevice::WriteOnly)) return 1;
    ico.write(ico_bytes({16, 24, 32, 48, 64, 128, 256}));
    return 0;
}
