#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace varonite::writer_checks {

namespace {

struct RunResult {
    int exit_code = -1;
    QByteArray output;
};

RunResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {-1, "could not start " + program.toUtf8()};
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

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
    const RunResult render = run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), path,
                                  out.filePath(QStringLiteral("page"))});
    EXPECT_EQ(render.exit_code, 0) << path.toStdString() << "\n" << render.output.toStdString();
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
    const RunResult render = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                              QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))});
    if (render.exit_code != 0) return {};
    return QImage(dir.filePath(QStringLiteral("page.png")));
}

void expect_valid_svg_file(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool well_formed = XML_Parse(parser, bytes.constData(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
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

}  // namespace varonite::writer_checks
