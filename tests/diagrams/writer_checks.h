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

}  // namespace varonite::writer_checks
