/*
 * Holds the parts of a diagram page that need no knowledge of its family: the wording of an
 * export, the run of an export and the layout of the page. A page picks its texts, then
 * run_page_export asks for a path, calls the page's writer and turns an exception into the message
 * shown. The layout function is separate and is meant to be called once, when the page's widgets
 * exist.
 */
#include "ui/pages/family_diagram_page.h"

#include "core/errors.h"
#include "diagrams/export_progress.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/options_panel_layout.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace varonite {

PageExportTexts named_page_export_texts(PageExport kind, const QString& name, const QString& stem, bool translated)
{
    if (!translated) {
        // The name is an interface text of its own, so it takes the language of the
        // sentence around it.
        if (kind == PageExport::CurrentViewSvg)
            return {ui_frame(QStringLiteral("Export %~1 view as SVG"), {name}), stem + QStringLiteral("-vista.svg"),
                    ui_frame(QStringLiteral("%~1 view exported."), {name})};
        const QString format = kind == PageExport::Pdf ? QStringLiteral("PDF") : QStringLiteral("SVG");
        // The format is joined into the frame itself, so "Export %~1 as PDF" and "Export %~1 as
        // SVG" are two separate frames to translate, each with the name as its argument.
        return {ui_frame(QStringLiteral("Export %~1 as ") + format, {name}), stem + QLatin1Char('.') + format.toLower(),
                ui_frame(QStringLiteral("%~1 ") + format + QStringLiteral(" exported."), {name})};
    }
    // Here the finished sentence, name included, is the text looked up, so each page name needs
    // entries of its own: for "AFM" and PDF, "Exportar AFM como PDF".
    const auto shown = [](const QString& text) { return ui_text(text); };
    if (kind == PageExport::CurrentViewSvg)
        return {shown(QStringLiteral("Exportar vista ") + name + QStringLiteral(" como SVG")),
                stem + QStringLiteral("-vista.svg"),
                shown(QStringLiteral("Vista ") + name + QStringLiteral(" exportada correctamente."))};
    const QString format = kind == PageExport::Pdf ? QStringLiteral("PDF") : QStringLiteral("SVG");
    return {shown(QStringLiteral("Exportar ") + name + QStringLiteral(" como ") + format),
            stem + QLatin1Char('.') + format.toLower(),
            shown(format + QLatin1Char(' ') + name + QStringLiteral(" exportado correctamente."))};
}

bool run_page_export(QWidget* page, PageExport kind, const PageExportTexts& texts,
                     const std::function<void(const QString&)>& write)
{
    const bool pdf = kind == PageExport::Pdf;
    const DiagramExportRequest request{.caption = texts.caption,
                                       .file_name = texts.file_name,
                                       .filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("SVG (*.svg)"),
                                       .extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".svg")};
    const bool written = run_diagram_export(page, request, [&](const QString& path) {
        // With no prefix to add and no content to check, an exception goes to run_diagram_export
        // as it was thrown.
        if (texts.failure_prefix.isEmpty() && !texts.require_content) {
            write(path);
            return;
        }
        try {
            write(path);
            const QFileInfo info(path);
            // Thrown inside the same try, so a missing or zero-byte file gets the failure prefix
            // like an error of the writer.
            if (texts.require_content && (!info.isFile() || info.size() <= 0))
                throw InvalidValueError(ui_text(QStringLiteral("La exportación no produjo un archivo con contenido.")));
        } catch (const ExportCancelled&) {
            // Caught ahead of std::exception so that a cancelled export keeps its type and is not
            // reworded as a failure.
            throw;
        } catch (const std::exception& error) {
            throw InvalidValueError(texts.failure_prefix + exception_text(error));
        }
    });
    // An empty success text means the page shows no message.
    if (written && !texts.success.isEmpty()) show_kit_information(page, texts.success);
    return written;
}

QScrollArea* lay_out_diagram_page(QWidget* page, QToolBar* toolbar, QWidget* view,
                                  std::initializer_list<QWidget*> column, PageOptionsColumn frame)
{
    auto* content = new QWidget();
    auto* content_layout = new QVBoxLayout(content);
    if (frame.narrow_margins) content_layout->setContentsMargins(4, 4, 4, 4);
    for (QWidget* widget : column) content_layout->addWidget(widget);
    // The stretch takes the spare height, so the widgets stay together at the top.
    content_layout->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setMinimumWidth(frame.minimum_width);
    // Zero means no limit; passed on to Qt it would squeeze the column to nothing.
    if (frame.maximum_width > 0) scroll->setMaximumWidth(frame.maximum_width);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    // The options column is fitted to its content: nothing clipped, no sideways scrolling.
    layout->addLayout(create_diagram_content_layout(view, scroll), 1);
    return scroll;
}

}  // namespace varonite
