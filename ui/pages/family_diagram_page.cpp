#include "ui/pages/family_diagram_page.h"

#include "core/errors.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"

#include <QFileInfo>

namespace varonite {

bool run_page_export(QWidget* page, PageExport kind, const PageExportTexts& texts,
                     const std::function<void(const QString&)>& write)
{
    const bool pdf = kind == PageExport::Pdf;
    const DiagramExportRequest request{.caption = texts.caption,
                                       .file_name = texts.file_name,
                                       .filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("SVG (*.svg)"),
                                       .extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".svg")};
    const bool written = run_diagram_export(page, request, [&](const QString& path) {
        if (texts.failure_prefix.isEmpty() && !texts.require_content) {
            write(path);
            return;
        }
        try {
            write(path);
            const QFileInfo info(path);
            if (texts.require_content && (!info.isFile() || info.size() <= 0))
                throw InvalidValueError(ui_text(QStringLiteral("La exportación no produjo un archivo con contenido.")));
        } catch (const std::exception& error) {
            throw InvalidValueError(texts.failure_prefix + exception_text(error));
        }
    });
    if (written && !texts.success.isEmpty()) show_kit_information(page, texts.success);
    return written;
}

}  // namespace varonite
