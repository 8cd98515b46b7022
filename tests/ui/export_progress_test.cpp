// A long export shows a progress dialog with a Cancel. A cancel stops the writer where
// it is: no file of its own is left (no temporary either), a file already there keeps
// its bytes, and no success box is shown. An export that runs to its end writes the
// same bytes whether or not the window was let paint along the way; one that fails
// says so and keeps the earlier file.

#include "tests/support/generated_analyses.h"
#include "ui/kit/diagram_export_dialog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/resizable_diagram_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace varonite;

namespace {

struct Case {
    const char* type;
    const char* suffix;
    void (DiagramPage::*run)();
};

const Case CASES[] = {
    {"TAS", ".svg", &DiagramPage::export_svg},
    {"TAS", ".pdf", &DiagramPage::export_pdf},
    {"HARKER_MATRIX", ".svg", &DiagramPage::export_svg},
    {"HARKER_MATRIX", ".pdf", &DiagramPage::export_pdf},
    {"REE_CHONDRITE", ".pdf", &DiagramPage::export_pdf},
    {"SPIDER_PRIMITIVE_MANTLE", ".svg", &DiagramPage::export_svg},
    {"SPIDER_PRIMITIVE_MANTLE", ".pdf", &DiagramPage::export_pdf},
    {"PEARCE_NB_YB_TH_YB", ".svg", &DiagramPage::export_svg},
    {"PEARCE_NB_YB_TH_YB", ".pdf", &DiagramPage::export_pdf},
};

// Named in a test's output by what it exports, not by its bytes (a member pointer's
// bytes differ from build to build).
void PrintTo(const Case& c, std::ostream* out) { *out << c.type << c.suffix; }

std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.type;
    name += info.param.suffix[1] == 's' ? "_svg" : "_pdf";
    return name;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class ExportProgressTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().save_file = [this](const SaveFileRequest&) { return target(); };
        widget.reset(create_diagram_widget(QString::fromLatin1(GetParam().type)));
        page = DiagramPage::of(widget.get());
        ASSERT_NE(page, nullptr);
        widget->resize(900, 700);
        widget->show();
        page->set_samples(testing_support::generated_analyses(3000));
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
        page->diagram_view()->render_deferred_now();
    }
    void TearDown() override
    {
        export_progress_hook() = nullptr;
        widget.reset();
        reset_kit_dialogs();
    }
    QString target() const { return folder.filePath(QStringLiteral("figure") + QString::fromLatin1(GetParam().suffix)); }
    void run_export() { (page->*GetParam().run)(); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    std::unique_ptr<QWidget> widget;
    DiagramPage* page = nullptr;
    QStringList informations, warnings;
};

TEST_P(ExportProgressTest, ACancelWritesNoFileAndKeepsTheEarlierOne)
{
    int ticks = 0;
    export_progress_hook() = [&ticks](QProgressDialog& dialog) {
        ++ticks;
        dialog.cancel();
    };
    run_export();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();

    QFile earlier(target());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier file");
    earlier.close();
    run_export();
    EXPECT_EQ(file_bytes(target()), QByteArray("the earlier file"));
    EXPECT_EQ(files(), QStringList{QFileInfo(target()).fileName()});
    EXPECT_TRUE(informations.isEmpty()) << informations.join(u' ').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u' ').toStdString();
}

TEST_P(ExportProgressTest, AnExportThatRunsOutWritesTheSameBytesAndSaysSo)
{
    run_export();
    const QByteArray quiet = file_bytes(target());
    ASSERT_FALSE(quiet.isEmpty());
    ASSERT_EQ(informations.size(), 1);
    int ticks = 0;
    export_progress_hook() = [&ticks](QProgressDialog&) { ++ticks; };
    run_export();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(file_bytes(target()), quiet);
    EXPECT_EQ(informations.size(), 2);
    EXPECT_EQ(files(), QStringList{QFileInfo(target()).fileName()});
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u' ').toStdString();
}

// A close the window system asks of the window while the file is written is refused: the
// page is still there when the writer ends, and the file is whole.
TEST_P(ExportProgressTest, AWindowsCloseAskedDuringAnExportIsRefused)
{
    run_export();
    const QByteArray quiet = file_bytes(target());
    ASSERT_FALSE(quiet.isEmpty());
    int ticks = 0;
    export_progress_hook() = [&](QProgressDialog&) {
        if (ticks++ == 0) QCoreApplication::postEvent(widget->windowHandle(), new QCloseEvent);
    };
    run_export();
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(file_bytes(target()), quiet);
    EXPECT_EQ(informations.size(), 2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u' ').toStdString();
}

// So is a dialog's close, the window system's or another dialog's own: the dialog is still
// open when the writer ends.
TEST_P(ExportProgressTest, ADialogsCloseAskedDuringAnExportIsRefused)
{
    QDialog other;
    other.setWindowTitle(QStringLiteral("Another dialog"));
    other.show();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    ASSERT_TRUE(other.isVisible());
    int ticks = 0;
    export_progress_hook() = [&](QProgressDialog&) {
        if (ticks++ == 0) QCoreApplication::postEvent(other.windowHandle(), new QCloseEvent);
    };
    run_export();
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(informations.size(), 1);
}

TEST_P(ExportProgressTest, AFailurePartWaySaysSoAndKeepsTheEarlierFile)
{
    QFile earlier(target());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier file");
    earlier.close();
    // The writer fails in the middle, as a full disk would make it.
    export_progress_hook() = [](QProgressDialog&) { throw std::runtime_error("no space left"); };
    run_export();
    EXPECT_EQ(file_bytes(target()), QByteArray("the earlier file"));
    EXPECT_EQ(files(), QStringList{QFileInfo(target()).fileName()});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("no space left"))) << warnings.front().toStdString();
    EXPECT_TRUE(informations.isEmpty()) << informations.join(u' ').toStdString();
}

// A matrix of many panels lays out a marker per panel and sample before a byte is
// written: the window is let paint from there already, not only once the file is begun
// (a PDF is made in memory before its file is opened, so an SVG tells).
using MatrixExportLayoutTest = ExportProgressTest;

TEST_P(MatrixExportLayoutTest, TheWindowPaintsWhileTheMarkersAreLaidOut)
{
    int ticks = 0;
    QStringList at_first_tick{QStringLiteral("no tick")};
    export_progress_hook() = [&](QProgressDialog&) {
        if (ticks++ == 0) at_first_tick = files();
    };
    run_export();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(at_first_tick.isEmpty()) << at_first_tick.join(u' ').toStdString();
    EXPECT_EQ(files(), QStringList{QFileInfo(target()).fileName()});
}

// The pages whose renders place their markers before the writer begins, as a matrix's.
const Case MATRIX_CASES[] = {
    {"HARKER_MATRIX", ".svg", &DiagramPage::export_svg},
    {"FENNER_MATRIX", ".svg", &DiagramPage::export_svg},
    {"TAS", ".svg", &DiagramPage::export_svg},
    {"AFM", ".svg", &DiagramPage::export_svg},
    {"PEARCE_NB_YB_TH_YB", ".svg", &DiagramPage::export_svg},
    {"GENERIC_XY", ".svg", &DiagramPage::export_svg},
};

INSTANTIATE_TEST_SUITE_P(Pages, ExportProgressTest, ::testing::ValuesIn(CASES), case_name);

INSTANTIATE_TEST_SUITE_P(MatrixPages, MatrixExportLayoutTest, ::testing::ValuesIn(MATRIX_CASES), case_name);

}  // namespace
