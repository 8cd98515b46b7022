// A page named by the program says its name in the interface language in its export's
// file dialog and in the note after the file is written, in each language.

#include "ui/kit/kit_dialogs.h"
#include "ui/kit/ui_text.h"
#include "ui/pages/diagram_registry.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace varonite;

namespace {

// The strings stay empty unless a dialog handler fills them, so an action that was not found shows
// as an empty caption and note.
struct Exported {
    QString caption;
    QString note;
    qint64 size = 0;
};

// The page's own "Exportar SVG" or "Exportar PDF" clicked, the file dialog answered.
Exported export_from(QWidget& page, const QString& action_text, const QString& path)
{
    Exported exported;
    // The handlers hold references to the local result and to path, which is why they are reset
    // before this function returns.
    kit_dialogs().save_file = [&](const SaveFileRequest& request) {
        exported.caption = request.caption;
        return path;
    };
    kit_dialogs().information = [&](QWidget*, const QString& text) { exported.note = text; };
    // The prefix makes a failed export differ from the success sentence the test compares with.
    kit_dialogs().warning = [&](QWidget*, const QString& text) { exported.note = QStringLiteral("warning: ") + text; };
    // Callers pass the Spanish text in both languages; an action matches by that text or by its
    // translation. Stopping at the first match keeps it to one export.
    for (QAction* action : page.findChildren<QAction*>())
        if (action->text() == action_text || action->text() == ui_text(action_text)) {
            action->trigger();
            break;
        }
    reset_kit_dialogs();
    // QFileInfo gives 0 for a file that does not exist, so a size above 0 needs bytes on disk.
    exported.size = QFileInfo(path).size();
    return exported;
}

}  // namespace

TEST(PageExportNames, ThePageNameFollowsTheLanguageOfTheSentence)
{
    struct Case {
        const char* type;
        const char* english;  // what the English interface calls the page
        const char* spanish;
    };
    const Case cases[] = {
        {"HARKER_MATRIX", "Harker Matrix", "Matriz de Harker"},
        {"FENNER_MATRIX", "Fenner Matrix", "Matriz de Fenner"},
        {"REE_CHONDRITE", "REE Chondrite", "REE Condrito"},
        {"SPIDER_PRIMITIVE_MANTLE", "Spider Primitive Mantle", "Spider Manto primitivo"},
        {"GENERIC_XY", "Generic XY", "XY genérico"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<QWidget> page(create_diagram_widget(QString::fromLatin1(c.type)));
        ASSERT_NE(page, nullptr);
        page->resize(1000, 700);
        const QString spanish = QString::fromUtf8(c.spanish);
        const QString english = QString::fromUtf8(c.english);

        // These exports expect Spanish, so they come before the English guard below is made. For
        // HARKER_MATRIX the caption is "Exportar Matriz de Harker como SVG".
        const Exported svg = export_from(*page, QStringLiteral("Exportar SVG"), dir.filePath(QStringLiteral("a.svg")));
        EXPECT_EQ(svg.caption, QStringLiteral("Exportar ") + spanish + QStringLiteral(" como SVG"));
        EXPECT_EQ(svg.note, QStringLiteral("SVG ") + spanish + QStringLiteral(" exportado correctamente."));
        EXPECT_GT(svg.size, 0);
        const Exported view =
            export_from(*page, QStringLiteral("Exportar vista SVG"), dir.filePath(QStringLiteral("v.svg")));
        EXPECT_EQ(view.caption, QStringLiteral("Exportar vista ") + spanish + QStringLiteral(" como SVG"));
        EXPECT_EQ(view.note, QStringLiteral("Vista ") + spanish + QStringLiteral(" exportada correctamente."));

        // Lasts until the end of this turn, so the next page starts in Spanish again. The page
        // already exists here, so its name has to be worked out when the export runs, not kept
        // from construction.
        testing_support::EnglishInterface in_english;
        const Exported pdf = export_from(*page, QStringLiteral("Exportar PDF"), dir.filePath(QStringLiteral("a.pdf")));
        EXPECT_EQ(pdf.caption, QStringLiteral("Export ") + english + QStringLiteral(" as PDF"));
        EXPECT_EQ(pdf.note, english + QStringLiteral(" PDF exported."));
        EXPECT_GT(pdf.size, 0);
        const Exported english_view =
            export_from(*page, QStringLiteral("Exportar vista SVG"), dir.filePath(QStringLiteral("w.svg")));
        // English puts "view" after the name where Spanish puts "vista" before it, so the name has
        // to be set into a whole sentence for each language.
        EXPECT_EQ(english_view.caption, QStringLiteral("Export ") + english + QStringLiteral(" view as SVG"));
        EXPECT_EQ(english_view.note, english + QStringLiteral(" view exported."));
    }
}
