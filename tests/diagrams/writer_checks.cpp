/*
 * Checks generated PDF and SVG output by handing it to external programs (qpdf, pdftoppm,
 * rsvg-convert) and to the expat parser, so those tools must be installed where the tests run. The
 * byte-array checks write a temporary file and pass it to the file-based ones, which report
 * through gtest expectations. The render functions instead return an image, null when the tool
 * fails, which can be fed to the tolerant image comparison. A separate helper inflates the
 * compressed streams of a PDF so that their content can be searched as text.
 */
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace varonite::writer_checks {

namespace {

// An exit code of -1 stands for a program that did not start or that crashed, so it fails a
// comparison with 0 just as a tool's own error code does.
struct RunResult {
    int exit_code = -1;
    QByteArray output;
};

RunResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Tools print their diagnostics to stderr; merging the channels puts them in output, where
    // failure messages and the "Syntax Error" search need them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {-1, "could not start " + program.toUtf8()};
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The file lives only as long as the caller's dir, so dir must outlast every use of the returned
// path. The path comes back even if the file could not be opened; the tool reading it then reports
// the failure.
QString write_temp(QTemporaryDir& dir, const QByteArray& bytes, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace

void expect_valid_pdf_file(const QString& path)
{
    const RunResult check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // qpdf exits with 0 when clean and 3 for warnings; both must be clean here.
    EXPECT_EQ(check.exit_code, 0) << path.toStdString() << "\n" << check.output.toStdString();
    QTemporaryDir out;
    // The low resolution keeps rendering cheap, as only success matters here. pdftoppm adds a page
    // number to the "page" prefix, hence the wildcard below.
    const RunResult render = run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), path,
                                  out.filePath(QStringLiteral("page"))});
    EXPECT_EQ(render.exit_code, 0) << path.toStdString() << "\n" << render.output.toStdString();
    // pdftoppm can report a syntax error, recover and still exit with 0, so the exit code alone is
    // not enough.
    EXPECT_FALSE(render.output.contains("Syntax Error")) << render.output.toStdString();
    EXPECT_FALSE(QDir(out.path()).entryList({QStringLiteral("page*.png")}).isEmpty()) << path.toStdString();
}

void expect_valid_pdf(const QByteArray& bytes, const char* label)
{
    QTemporaryDir dir;
    expect_valid_pdf_file(write_temp(dir, bytes, QString::fromLatin1(label) + QStringLiteral(".pdf")));
}

QImage render_pdf_page(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = write_temp(dir, bytes, QStringLiteral("page.pdf"));
    // At 72 dpi one PDF point becomes one pixel: a page 612 points wide gives an image 612 pixels
    // wide. With -singlefile only one page is written and no number is added, so the name is
    // exactly page.png.
    const RunResult render = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                              QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))});
    if (render.exit_code != 0) return {};
    return QImage(dir.filePath(QStringLiteral("page.png")));
}

void expect_valid_svg_file(const QString& path)
{
    QFile file(path);
    // A failed ASSERT returns from this function only; the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The final argument 1 marks the end of the input, so a document cut off before its closing
    // tag counts as an error.
    const bool well_formed = XML_Parse(parser, bytes.constData(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    // The error text and line number are read from the parser, so this must come before
    // XML_ParserFree.
    EXPECT_TRUE(well_formed) << path.toStdString() << ": " << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                             << XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    QTemporaryDir out;
    const RunResult render = run(QStringLiteral("rsvg-convert"),
                                 {QStringLiteral("-o"), out.filePath(QStringLiteral("page.png")), path});
    EXPECT_EQ(render.exit_code, 0) << path.toStdString() << "\n" << render.output.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("page.png")))) << path.toStdString();
}

void expect_valid_svg(const QByteArray& bytes, const char* label)
{
    QTemporaryDir dir;
    expect_valid_svg_file(write_temp(dir, bytes, QString::fromLatin1(label) + QStringLiteral(".svg")));
}

QImage render_svg(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = write_temp(dir, bytes, QStringLiteral("page.svg"));
    const QString png = dir.filePath(QStringLiteral("page.png"));
    // The white background fills areas the drawing leaves transparent, which would otherwise lose
    // their meaning in RGB32, a format without alpha.
    const RunResult render = run(QStringLiteral("rsvg-convert"), {QStringLiteral("-b"), QStringLiteral("white"),
                                                                  QStringLiteral("-o"), png, path});
    if (render.exit_code != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Compares 3x3 averages rather than single pixels, so small antialiasing differences count for
// little. One white pixel inside an otherwise black area gives 255 / 9 = 28 instead of 255.
int max_channel_difference(const QImage& a, const QImage& b)
{
    // A failed render or a size mismatch yields the largest possible difference, so it cannot pass
    // as a close match.
    if (a.isNull() || b.isNull() || a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Channel sums of the neighbourhood: the difference of the sums over the count.
    auto sums = [](const QImage& image, int col, int row) {
        std::array<int, 3> sum{};
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = col + dx;
                const int py = row + dy;
                // Neighbours outside the image are skipped, not treated as black: a corner
                // averages 4 pixels in an image of at least 2x2. The centre pixel is always
                // inside, so count is never 0.
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
                const QRgb p = image.pixel(px, py);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                ++count;
            }
        for (int& s : sum) s /= count;
        return sum;
    };
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const auto p = sums(x, col, row);
            const auto q = sums(y, col, row);
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - q[c]));
        }
    return largest;
}

namespace {

// Inflates a zlib stream; no value when it is damaged.
std::optional<QByteArray> inflate_bytes(const QByteArray& data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char buffer[65536];
    int status = Z_OK;
    // Each round offers the whole buffer again and appends just the part that was filled.
    // Truncated input ends the loop too: once inflate can make no progress it returns Z_BUF_ERROR,
    // not Z_OK.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

// Dictionaries are copied unchanged, so /Length still gives the compressed size and /FlateDecode
// remains. The result is meant for searching bytes, not for a PDF reader.
QByteArray pdf_with_plain_streams(const QByteArray& bytes)
{
    static const QByteArray start = ">>\nstream\n";
    QByteArray out;
    qsizetype at = 0;
    for (qsizetype found = bytes.indexOf(start, at); found >= 0; found = bytes.indexOf(start, at)) {
        const qsizetype data_start = found + start.size();
        // Searching backwards from the marker finds the header of the object that owns this
        // stream, so the keys looked up below come from its own dictionary.
        const qsizetype object_start = bytes.lastIndexOf(" obj\n", found);
        const QByteArray dictionary = bytes.mid(object_start, found - object_start);
        const qsizetype length_at = dictionary.indexOf("/Length ");
        // Everything up to the stream data is copied before any check, so each continue below
        // leaves the raw data to be copied by a later round or by the final append.
        out += bytes.mid(at, data_start - at);
        at = data_start;
        if (!dictionary.contains("/FlateDecode") || length_at < 0) continue;
        bool ok = false;
        const qsizetype length_end = dictionary.indexOf(' ', length_at + 8);
        // The 8 is the size of "/Length " with its space. For "/Length 120 /Filter" the digits
        // start at length_at + 8 and length_end is length_at + 11, so three characters are read,
        // giving 120.
        const qsizetype length = dictionary.mid(length_at + 8, length_end - length_at - 8).toLongLong(&ok);
        if (!ok) continue;
        if (const auto plain = inflate_bytes(bytes.mid(data_start, length))) {
            out += *plain;
            // Moving past the compressed data keeps the next search from matching a marker inside
            // it. If inflating fails, at stays at data_start and the bytes are kept as they are.
            at = data_start + length;
        }
    }
    out += bytes.mid(at);
    return out;
}

}  // namespace varonite::writer_checks
