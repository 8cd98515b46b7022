// Every registered diagram type writes its SVG, current-view SVG and PDF files from one
// fixed sample set. With VARONITE_EXPORT_DUMP_DIR naming a folder the files are kept
// there, so that two builds can be compared byte for byte
// (scripts/compare_diagram_exports.sh); without it they go to a temporary folder.

#include "core/sample.h"
#include "core/symbols.h"
#include "custom_templates/official_catalog.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/resizable_diagram_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace varonite;

namespace {

// Major oxides, the REE and the spider's trace elements, varied per sample so that
// every family places the samples apart.
SamplePtr dump_rock(int index)
{
    const double sio2 = 45.0 + 3.0 * index;
    Sample made{.name = QStringLiteral("R%1").arg(index),
                .sample_id = QStringLiteral("r%1").arg(index),
                .dataset_id = "ds",
                .lithology = index % 2 ? "basalt" : "andesite",
                .group = index < 4 ? "G1" : "G2"};
    const std::initializer_list<std::pair<const char*, double>> majors{
        {"SiO2", sio2},        {"TiO2", 0.5 + 0.2 * index}, {"Al2O3", 14.0 + 0.3 * index},
        {"FeO", 9.0 - 0.5 * index}, {"MgO", 7.0 - 0.6 * index}, {"CaO", 10.0 - 0.5 * index},
        {"Na2O", 2.5 + 0.3 * index}, {"K2O", 0.4 + 0.5 * index}, {"P2O5", 0.1 + 0.05 * index},
        {"MnO", 0.15},         {"Fe2O3", 2.0},          {"H2O", 1.0}};
    for (const auto& [key, value] : majors) made.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    const QStringList traces{"Rb", "Cs", "Ba", "Th", "U",  "Nb", "Ta", "K",  "La", "Ce", "Pb", "Pr", "Sr", "Nd",
                             "Zr", "Hf", "Sm", "Eu", "Ti", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Y",  "Yb", "Lu",
                             "Ga", "Sc", "V",  "Cr", "Ni", "Co"};
    for (qsizetype i = 0; i < traces.size(); ++i)
        made.chemistry.insert_or_assign(traces[i], 2.0 + i + 4.0 * index);
    return make_sample(std::move(made));
}

struct ExportFolder {
    QTemporaryDir temporary;
    QString path;
    ExportFolder()
    {
        const QString named = qEnvironmentVariable("VARONITE_EXPORT_DUMP_DIR");
        path = named.isEmpty() ? temporary.path() : named;
        QDir().mkpath(path);
    }
};

}  // namespace

TEST(DiagramExportDump, EveryRegisteredTypeWritesItsFiles)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    kit_dialogs().information = [](QWidget*, const QString&) {};
    kit_dialogs().warning = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    kit_dialogs().critical = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    ExportFolder folder;

    std::vector<SamplePtr> samples;
    for (int i = 0; i < 7; ++i) samples.push_back(dump_rock(i));
    GroupStyleMap group_styles;
    group_styles.insert_or_assign("G1", normalized_group_style(GroupStyle{.group_name = "G1", .marker_shape = "circle",
                                                          .marker_color = "#1f77b4"}));
    group_styles.insert_or_assign("G2", normalized_group_style(GroupStyle{.group_name = "G2", .marker_shape = "square",
                                                          .marker_color = "#d62728"}));

    int written = 0;
    for (const DiagramRegistryEntry& entry : diagram_registry_entries()) {
        if (!entry.factory) continue;
        SCOPED_TRACE(entry.diagram_type.toStdString());
        std::unique_ptr<QWidget> page(create_diagram_widget(entry.diagram_type));
        DiagramPage* diagram_page = DiagramPage::of(page.get());
        ASSERT_NE(diagram_page, nullptr);
        page->resize(1100, 800);
        page->show();
        diagram_page->document()->diagram_style().show_legend = true;
        diagram_page->set_group_styles(group_styles);
        diagram_page->set_samples(samples);
        diagram_page->set_selected_sample_ids({QStringLiteral("r2")});
        // The current view is written as the page stands once its layouts have settled
        // (an options panel fits again when shown), as a user sees it, not at a size
        // the first show passes through.
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
        diagram_page->diagram_view()->render_deferred_now();
        diagram_page->diagram_view()->fit_canvas_in_view();

        const auto write = [&](const QString& suffix, void (DiagramPage::*export_fn)()) {
            const QString path = QDir(folder.path).filePath(entry.diagram_type + suffix);
            QFile::remove(path);
            kit_dialogs().save_file = [path](const SaveFileRequest&) { return path; };
            (diagram_page->*export_fn)();
            EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
            ++written;
        };
        write(QStringLiteral(".svg"), &DiagramPage::export_svg);
        write(QStringLiteral(".view.svg"), &DiagramPage::export_current_view_svg);
        write(QStringLiteral(".pdf"), &DiagramPage::export_pdf);
    }
    EXPECT_GE(written, 29 * 3);
    reset_kit_dialogs();
    set_official_template_directory(QString());
}
