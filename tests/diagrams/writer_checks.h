#pragma once
// Hands written documents to real readers: qpdf and pdftoppm for PDF files,
// xmllint and rsvg-convert for SVG files. Failures are reported as test failures.

#include <QByteArray>
#include <QString>

namespace varonite::writer_checks {

void expect_valid_pdf(const QByteArray& bytes, const char* label);
void expect_valid_pdf_file(const QString& path);
void expect_valid_svg(const QByteArray& bytes, const char* label);
void expect_valid_svg_file(const QString& path);

}  // namespace varonite::writer_checks
