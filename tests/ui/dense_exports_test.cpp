// The figures a geologist exports over a large compilation, written through their pages
// as the export actions write them. With VARONITE_DENSE_EXPORT_DIR naming a folder,
// QAPF, Folk, Pettijohn, Stiff, Frost & Frost (2008) and Pearce (1996) are written
// there as SVG and PDF over VARONITE_DENSE_EXPORT_COUNT generated analyses (10,000
// unless given), to be rasterised and looked at, and each file's casing length over its
// boundaries' length, measured on the SVG, is printed.

#include "custom_templates/official_catalog.h"
#include "tests/support/generated_analyses.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/resizable_diagram_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace varonite;

namespace {

// The length of every line and polyline of the class in the SVG document.
double drawn_length(const QString& svg, const QString& css_class)
{
    // The quote closing the class makes the match whole: asking for qap_field_boundary leaves out
    // qap_field_boundary_casing. The attributes have to stand in this order, class first, then x1,
    // y1, x2 and y2, or a line adds nothing to the total.
    double total = 0.0;
    const QRegularExpression line(QStringLiteral("<line class=\"%1\" x1=\"([-0-9.e]+)\" y1=\"([-0-9.e]+)\" "
                                                 "x2=\"([-0-9.e]+)\" y2=\"([-0-9.e]+)\"")
                                      .arg(QRegularExpression::escape(css_class)));
    for (const QRegularExpressionMatch& m : line.globalMatch(svg))
        total += std::hypot(m.captured(3).toDouble() - m.captured(1).toDouble(),
                            m.captured(4).toDouble() - m.captured(2).toDouble());
    // The class is escaped so that its characters are matched literally, and the one capture takes
    // the whole list of points.
    const QRegularExpression polyline(
        QStringLiteral("<polyline class=\"%1\" points=\"([^\"]*)\"").arg(QRegularExpression::escape(css_class)));
    for (const QRegularExpressionMatch& m : polyline.globalMatch(svg)) {
        const QStringList points = m.captured(1).split(u' ', Qt::SkipEmptyParts);
        // Starting at the second point, each step adds the segment from the point before: "0,0 3,4
        // 3,10" gives 5 + 6 = 11. A list of one point or none adds nothing. Each point has to be
        // an "x,y" pair, as both halves are read.
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QStringList a = points[i - 1].split(u','), b = points[i].split(u',');
            total += std::hypot(b[0].toDouble() - a[0].toDouble(), b[1].toDouble() - a[1].toDouble());
        }
    }
    return total;
}

void settle(DiagramPage* page)
{
    // Handling one event can post others, such as a layout that resizes its children, so the queue
    // is emptied over a fixed number of rounds rather than once.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    // Any drawing put off is done here, before the canvas is fitted, so that the exports that
    // follow start from a drawn page.
    page->diagram_view()->render_deferred_now();
    page->diagram_view()->fit_canvas_in_view();
}

}  // namespace

TEST(DenseExports, Files)
{
    const QString folder = qEnvironmentVariable("VARONITE_DENSE_EXPORT_DIR");
    // The skip returns from the test at once, before the dialogs and the template folder, which
    // are shared by the whole process, have been changed.
    if (folder.isEmpty()) GTEST_SKIP() << "set VARONITE_DENSE_EXPORT_DIR";
    QDir().mkpath(folder);
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    kit_dialogs().information = [](QWidget*, const QString&) {};
    // A message the page would show becomes a test failure carrying its text; the failure doesn't
    // stop the loop, so the remaining figures are still written.
    kit_dialogs().warning = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    kit_dialogs().critical = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    const int asked = qEnvironmentVariableIntValue("VARONITE_DENSE_EXPORT_COUNT");
    // An unset or unreadable count is read as 0, so it falls back to 10000, as does a negative
    // one; "500" gives 500.
    const std::vector<SamplePtr> samples = testing_support::generated_analyses(asked > 0 ? asked : 10000);
    struct Figure {
        const char* file;
        const char* type;
        const char* scheme;      // the QFR scheme's item, or none
        const char* boundaries;  // the class of the lines drawn over the markers, or none
    };
    // Folk and Pettijohn are the same diagram type: Folk keeps the scheme the page starts with,
    // while Pettijohn picks its own by the item's text.
    const Figure figures[] = {
        {"QAPF", "QAP_STRECKEISEN_1967", nullptr, "qap_field_boundary"},
        {"Folk", "QFR_SANDSTONE_CLASSIFICATION", nullptr, "qfr_field_boundary"},
        {"Pettijohn", "QFR_SANDSTONE_CLASSIFICATION", "Pettijohn (1975)", "qfr_field_boundary"},
        {"Stiff", "STIFF_HYDROCHEMISTRY", nullptr, nullptr},
        {"Frost_Frost_2008", "FROST_FROST_2008_MATRIX", nullptr, "matrix_reference"},
        {"Pearce_1996", "PEARCE_1996_NB_Y_ZR_TI", nullptr, nullptr},
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.file);
        std::unique_ptr<QWidget> widget(create_diagram_widget(QString::fromLatin1(figure.type)));
        DiagramPage* page = DiagramPage::of(widget.get());
        ASSERT_NE(page, nullptr);
        widget->resize(1100, 800);
        widget->show();
        if (figure.scheme)
            for (QComboBox* combo : widget->findChildren<QComboBox*>()) {
                // Every combo box of the page is searched, and findText gives -1 where the item is
                // absent, so the other boxes keep their choice.
                const int index = combo->findText(QString::fromLatin1(figure.scheme));
                if (index >= 0) combo->setCurrentIndex(index);
            }
        page->set_samples(samples);
        settle(page);
        const auto write = [&](const QString& suffix, void (DiagramPage::*export_fn)()) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(figure.file) + suffix);
            // With an earlier run's file gone, the size check below can pass only on a file
            // written now; a missing file has size 0.
            QFile::remove(path);
            // The path is captured by copy because this handler stays installed after the lambda
            // has returned.
            kit_dialogs().save_file = [path](const SaveFileRequest&) { return path; };
            (page->*export_fn)();
            EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
            return path;
        };
        const QString svg_path = write(QStringLiteral(".svg"), &DiagramPage::export_svg);
        write(QStringLiteral(".pdf"), &DiagramPage::export_pdf);
        // Figures without a boundary class are done once both files are written; only the others
        // are measured.
        if (!figure.boundaries) continue;
        QFile file(svg_path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(file.readAll());
        const QString line_class = QString::fromLatin1(figure.boundaries);
        // The casing's class is the boundary's with "_casing" added. The two lengths are printed
        // side by side in the SVG's units, rounded to whole numbers, and no limit is checked on
        // them.
        std::printf("%s | %zu | %.0f / %.0f\n", figure.file, samples.size(),
                    drawn_length(svg, line_class + QStringLiteral("_casing")), drawn_length(svg, line_class));
    }
    reset_kit_dialogs();
    set_official_template_directory(QString());
}
