#pragma once
// Hands written documents to real readers: qpdf and pdftoppm for PDF files,
// an XML parser and rsvg-convert for SVG files. Failures are reported as test failures.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace varonite::writer_checks {

void expect_valid_pdf(const QByteArray& bytes, const char* label);
void expect_valid_pdf_file(const QString& path);
// The first page at 72 dots per inch (one pixel per point); a null image on failure.
QImage render_pdf_page(const QByteArray& bytes);
void expect_valid_svg(const QByteArray& bytes, const char* label);
void expect_valid_svg_file(const QString& path);
// The document rasterised by rsvg-convert at its own size on white; null on failure.
QImage render_svg(const QByteArray& bytes);
// The largest difference of one colour channel between two pictures, each pixel taken
// as the mean of its 3 x 3 neighbourhood (255 when the sizes differ or one is null).
// An edge that moves by one anti-aliasing sample changes a row of pixels by a quarter
// of the range, a third of that after averaging; a missing or recoloured marker
// changes its inside fully.
int max_channel_difference(const QImage& a, const QImage& b);
// The PDF file with every Flate-compressed stream replaced by its decoded bytes, for
// tests that look for drawing commands in a written file.
QByteArray pdf_with_plain_streams(const QByteArray& bytes);

}  // namespace varonite::writer_checks
