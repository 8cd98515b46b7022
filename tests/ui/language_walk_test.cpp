// The whole interface speaks one language: a window with a small set and an imported
// file, one page of every registered diagram type, a saved View, the dialogs that open
// without a file, Qt's own file dialog, the status bar and the message boxes are walked
// in each language. No text shown may be an interface text of the other language only,
// nor hold a word that only the other language's interface texts use, unless the word
// is data (a column or sample name) or a published diagram's name. Also checks that
// the interface-text table pairs texts one to one.

#include "imported_window_support.h"
#include "kit_dialog_recorder.h"
#include "main_window_test_support.h"

#include "core/interface_text.h"
#include "core/language.h"
#include "core/project.h"
#include "core/diagram_style_presets.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "custom_templates/template_geometry_support.h"
#include "ui/kit/color_combo.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/stiff_rendering.h"
#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/resizable_diagram_view.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/i18n.h"
#include "ui/dialogs/legend_scheme_dialog.h"
#include "ui/panels/legend_schemes.h"
#include "ui/pages/pearce_graphics_view.h"
#include "ui/dialogs/sample_search_dialog.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_fields.h"
#include "ui/dialogs/workbook_import_page.h"
#include "ui/panels/views_panel.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>

using namespace varonite;
using testing_support::MainWindowFixture;

namespace {

// Texts that equal an interface text of one language but are user data or names that
// both languages share on screen.
const QHash<QString, QString>& allowed_texts()
{
    static const QHash<QString, QString> allowed = {
        // Column names of the imported set: chemistry and identifier headers are data.
        {QStringLiteral("Sample"), QStringLiteral("identifier column name of the imported set")},
        // A legend category written by the user in the sample data.
        {QStringLiteral("Basalto"), QStringLiteral("lithology value of the imported set")},
        // Sample-table column names offered for classification: data keys, the same in
        // either language.
        {QStringLiteral("Group"), QStringLiteral("sample-table column name")},
        {QStringLiteral("Unit"), QStringLiteral("sample-table column name")},
        {QStringLiteral("Lithology"), QStringLiteral("sample-table column name")},
        {QStringLiteral("Reference"), QStringLiteral("sample-table column name")},
        {QStringLiteral("Unidad"), QStringLiteral("classification column name")},
        {QString::fromUtf8("Litología"), QStringLiteral("classification column name")},
    };
    return allowed;
}

struct LanguageSets {
    QSet<QString> english;
    QSet<QString> spanish;
    LanguageSets()
    {
        for (const auto& [en, es] : interface_text_pairs()) {
            english.insert(en);
            spanish.insert(es);
        }
    }
};

const LanguageSets& language_sets()
{
    static const LanguageSets sets;
    return sets;
}

// Words (as written, case and all) that may stand in a text of either language: data
// of the walked sets and names of published diagrams.
const QHash<QString, QString>& allowed_words()
{
    static const QHash<QString, QString> allowed = {
        {QStringLiteral("Sample"), QStringLiteral("identifier column name of the imported file")},
        {QStringLiteral("Group"), QStringLiteral("column name of the sample table")},
        {QStringLiteral("Unit"), QStringLiteral("column name of the sample table")},
        {QStringLiteral("Lithology"), QStringLiteral("column name of the sample table")},
        {QStringLiteral("Reference"), QStringLiteral("column name of the sample table")},
        {QStringLiteral("Basalto"), QStringLiteral("lithology value of the walked set")},
        {QStringLiteral("Unidad"), QStringLiteral("classification column name")},
        {QString::fromUtf8("Litología"), QStringLiteral("classification column name")},
        {QStringLiteral("Matrix"), QStringLiteral("QFR column name (matrix percentage)")},
        {QStringLiteral("Agpaitic"), QStringLiteral("Whalen (1987) panel axis name")},
        {QStringLiteral("Fe-number"), QStringLiteral("Frost (2001) panel axis name")},
        {QStringLiteral("Tholeiitic"), QStringLiteral("AFM field name of Irvine & Baragar (1971)")},
        {QStringLiteral("Alkaline"), QStringLiteral("AFM field name of Irvine & Baragar (1971)")},
        {QStringLiteral("project"), QStringLiteral("the new project's stored name, \"Varonite project\", in the title")},
        {QStringLiteral("groups"), QStringLiteral("sample-table column key offered for classification")},
        {QStringLiteral("Basalts"), QStringLiteral("field names of the official templates, drawn as published")},
        {QStringLiteral("Island"), QStringLiteral("field name of an official template (Island Arc Basalts)")},
        {QStringLiteral("Arc"), QStringLiteral("field name of an official template (Island Arc Basalts)")},
        {QStringLiteral("Mid-Ocean"), QStringLiteral("field name of an official template (Mid-Ocean Ridge Basalts)")},
        {QStringLiteral("Ridge"), QStringLiteral("field name of an official template (Mid-Ocean Ridge Basalts)")},
        {QStringLiteral("Within-Plate"), QStringLiteral("field name of an official template (Within-Plate Basalts)")},
        {QStringLiteral("Classical"), QStringLiteral("field name of an official template (Classical volcanic arcs)")},
        {QStringLiteral("volcanic"), QStringLiteral("field name of an official template (Classical volcanic arcs)")},
        {QStringLiteral("arcs"), QStringLiteral("field name of an official template (Classical volcanic arcs)")},
    };
    return allowed;
}

// The words of a text: runs of letters, with inner hyphens ("Fe-number").
QStringList words_of(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}+(?:-\\p{L}+)*"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured();
    return words;
}

// Words that only one language's interface texts use (lower case, three letters or
// more; names and symbols that both sides share are left out by the difference).
struct LanguageWords {
    QSet<QString> english_only;
    QSet<QString> spanish_only;
    LanguageWords()
    {
        QSet<QString> english, spanish;
        for (const auto& [en, es] : interface_text_pairs()) {
            for (const QString& w : words_of(en))
                if (w.size() >= 3) english.insert(w.toLower());
            for (const QString& w : words_of(es))
                if (w.size() >= 3) spanish.insert(w.toLower());
        }
        english_only = english - spanish;
        spanish_only = spanish - english;
    }
};

const LanguageWords& language_words()
{
    static const LanguageWords words;
    return words;
}

// The first word of the text that only the other language uses, or an empty text.
QString foreign_word(const QString& text, const QString& language)
{
    const bool english = language == QLatin1String("en");
    const QSet<QString>& foreign = english ? language_words().spanish_only : language_words().english_only;
    for (const QString& word : words_of(text)) {
        if (word.size() < 3 || allowed_words().contains(word)) continue;
        if (foreign.contains(word.toLower())) return word;
    }
    return QString();
}

// True when the text belongs to the other language: a table text of that language
// that is no text of this one, a sentence of the other language, or a text holding a
// word that only the other language uses.
bool wrong_language(const QString& text, const QString& language)
{
    if (text.trimmed().isEmpty() || allowed_texts().contains(text)) return false;
    const bool english = language == QLatin1String("en");
    const QSet<QString>& own = english ? language_sets().english : language_sets().spanish;
    if (own.contains(text)) return false;
    if (translate_text(text, language) != text) return true;
    // Official templates' citations are published references, shown as written.
    static const QSet<QString> citations = [] {
        QSet<QString> all;
        for (const OfficialTemplateDefinition& definition : official_template_definitions())
            all.insert(definition.citation);
        return all;
    }();
    for (const QString& line : text.split(u'\n'))
        if (!citations.contains(line) && !foreign_word(line, language).isEmpty()) return true;
    return false;
}

QString object_path(const QObject* object)
{
    QStringList parts;
    for (const QObject* current = object; current; current = current->parent()) {
        const QString name = current->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(current->metaObject()->className()) : name);
    }
    return parts.join(u'/');
}

struct Finding {
    QString widget_class;
    QString path;
    QString text;
};

// Item views whose cells hold texts the program writes: the saved Views (kind, diagram)
// and the legend table (colour names); other tables hold the user's data.
bool reads_cells(const QObject* view)
{
    for (const QObject* current = view; current; current = current->parent()) {
        const QByteArray name = current->metaObject()->className();
        if (qobject_cast<const QHeaderView*>(view)) return false;  // headers are read as headers
        if (name == "varonite::ViewsPanel" || name == "varonite::GroupsLegendTableView") return true;
    }
    return false;
}

class TextWalker {
public:
    explicit TextWalker(QString language) : _language(std::move(language)) {}

    void walk(QObject* root)
    {
        _visit(root);
        for (QObject* child : root->findChildren<QObject*>()) _visit(child);
    }

    std::vector<Finding> findings;
    int texts_seen = 0;

private:
    void _check(const QObject* owner, const QString& shown)
    {
        if (shown.isEmpty()) return;
        ++texts_seen;
        // Texts read with "&" as a shortcut mark show a doubled one as one.
        for (const QString& text : {shown, unescape_mnemonics(shown)}) {
            if (!wrong_language(text, _language)) continue;
            const QString key = object_path(owner) + QLatin1Char('\n') + text;
            if (_reported.contains(key)) return;
            _reported.insert(key);
            findings.push_back({QString::fromLatin1(owner->metaObject()->className()), object_path(owner), text});
            return;
        }
    }

    void _visit(QObject* item)
    {
        if (is_user_text(item)) return;
        if (auto* action = qobject_cast<QAction*>(item)) {
            if (action->isSeparator()) return;
            _check(action, action->text());
            if (action->toolTip() != action->text()) _check(action, action->toolTip());
            return;
        }
        auto* widget = qobject_cast<QWidget*>(item);
        if (!widget) return;
        if (widget->isWindow()) _check(widget, widget->windowTitle());
        _check(widget, widget->toolTip());
        _check(widget, widget->statusTip());
        if (auto* status = qobject_cast<QStatusBar*>(widget)) _check(status, status->currentMessage());
        if (auto* menu = qobject_cast<QMenu*>(widget)) _check(menu, menu->title());
        if (auto* label = qobject_cast<QLabel*>(widget)) _check(label, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) _check(button, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(widget)) _check(box, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) _check(edit, edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) _check(combo, combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (is_user_text(tabs->widget(i))) continue;
                _check(tabs, tabs->tabText(i));
                _check(tabs, tabs->tabToolTip(i));
            }
        } else if (auto* bar = qobject_cast<QTabBar*>(widget); bar) {
            // Tool tips of tabs whose text is a name (diagram tabs) are interface texts.
            const bool named_tabs = qobject_cast<QTabWidget*>(bar->parent()) != nullptr;
            for (int i = 0; i < bar->count(); ++i) {
                if (!named_tabs && !is_user_text(bar)) _check(bar, bar->tabText(i));
                _check(bar, bar->tabToolTip(i));
            }
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(widget); tree && tree->headerItem())
            for (int column = 0; column < tree->columnCount(); ++column)
                _check(tree, tree->headerItem()->text(column));
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                _check(view, model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
                _check(view, model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
            // The workbook review's choices for each field, beside the workbook's own texts.
            if (const auto* fields = qobject_cast<const FieldMappingModel*>(model)) {
                for (int row = 0; row < std::min(fields->rowCount(), 12); ++row)
                    for (const int column : {int(FieldMappingModel::PercentageColumn),
                                             int(FieldMappingModel::UncachedFormulaColumn)})
                        _check(view, fields->index(row, column).data().toString());
            }
            // The first rows' cells: kinds, colours and notes the program writes beside
            // the data (the data's own words are allowed above).
            const int rows = reads_cells(view) ? std::min(model->rowCount(view->rootIndex()), 12) : 0;
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    const QModelIndex index = model->index(row, column, view->rootIndex());
                    _check(view, model->data(index, Qt::DisplayRole).toString());
                    _check(view, model->data(index, Qt::ToolTipRole).toString());
                }
        }
    }

    QString _language;
    QSet<QString> _reported;
};

SamplePtr walk_sample(const QString& id, const QString& group, double sio2)
{
    Sample made{.name = id, .sample_id = id, .dataset_id = "ds", .lithology = "Basalto", .group = group};
    const std::pair<const char*, double> values[] = {
        {"SiO2", sio2}, {"TiO2", 1.2}, {"Al2O3", 15.0}, {"Fe2O3", 9.0}, {"MgO", 6.0}, {"CaO", 9.5},
        {"Na2O", 3.1},  {"K2O", 1.0},  {"P2O5", 0.3},   {"Ca", 40.0},  {"Mg", 12.0}, {"Na", 20.0},
        {"K", 3.0},     {"HCO3", 150}, {"Cl", 30.0},    {"SO4", 25.0}, {"Zr", 120},  {"Y", 25.0},
        {"Nb", 10.0},   {"Ti", 7000},  {"Rb", 20.0},    {"Sr", 300},   {"Ba", 250},  {"Th", 2.0},
        {"Q", 30.0},    {"A", 40.0},   {"P", 30.0},
    };
    for (const auto& [column, value] : values) made.chemistry.insert_or_assign(QString::fromLatin1(column), value);
    return make_sample(std::move(made));
}

// A small file of analyses with gaps, so that the import report and the pages'
// omission summaries and warnings have something to say.
QString write_walk_csv(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("walk.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sample,SiO2,TiO2,Al2O3,FeOt,MgO,CaO,Na2O,K2O,Rb,Y,Nb,Zr,Q,A,P\n"
               "W-1,50,1.1,15,10,7,9,3,1,20,25,10,120,,40,30\n"
               "W-2,,1.0,14,9,,8,2.8,0.9,,24,9,110,25,,35\n"
               "W-3,70,0.3,13,2,0.5,1.5,3.5,4.5,150,30,15,180,35,30,\n");
    return path;
}

// Opens a modal dialog through `open` and hands it to `inspect` once it shows; the
// dialog is then rejected.
void with_modal_dialog(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen) return;
        seen = true;
        poll.stop();
        inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    poll.start();
    open();
    poll.stop();
    EXPECT_TRUE(seen) << "no dialog opened";
}

// Runs `road`, which should answer with a box the test's hooks take, and waits for that
// answer no longer than `limit`: a dialog that is still open then (one waiting for an
// answer nobody gives) is closed, and its class and text are handed back, so that a
// road showing something else fails at once instead of hanging the whole run.
QStringList dialogs_left_open(const std::function<void()>& road, std::chrono::milliseconds limit)
{
    QStringList left_open;
    QElapsedTimer clock;
    clock.start();
    QTimer watchdog;
    watchdog.setInterval(50);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || clock.elapsed() < limit.count()) return;
        QString text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text += QStringLiteral(": ") + box->text();
        left_open << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" ") + text;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    watchdog.start();
    road();
    return left_open;
}

struct WalkWindow {
    // No prompt of the kit may block the walk; messages are collected instead.
    testing_support::KitDialogRecorder prompts;
    // The official template pages read their definitions; without them they open
    // empty and their label panels go unchecked.
    testing_support::OfficialTemplatesFromSource templates;
    QStringList messages;
    MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;
    std::vector<QString> failures;
    int texts_seen = 0;

    explicit WalkWindow(const QString& start_language)
    {
        fixture.settings->values.insert(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), start_language);
        for (auto* hook : {&kit_dialogs().warning, &kit_dialogs().information, &kit_dialogs().critical})
            *hook = [this](QWidget*, const QString& text) { messages << text; };
        kit_dialogs().listed_message = show_listed_message_as_text;
        ::testing::internal::CaptureStdout();
        window = fixture.make();
        window->resize(1600, 970);
        window->show();
        window->current_project().add_datasets({make_dataset(
            Dataset{.name = "ds",
                    .id = "ds",
                    .samples = {walk_sample("S-1", "G1", 48), walk_sample("S-2", "G2", 55), walk_sample("S-3", "G2", 62)}})});
        window->refresh_tas_samples();
        window->legend_table_model()->refresh();
        window->legend_panel()->set_project(&window->current_project());
        window->_rebuild_sample_table_tabs();
        // A file imported as a user would: its report is a message box, its gaps give
        // the pages omission summaries and warnings.
        kit_dialogs().open_file = [this](const OpenFileRequest&) { return write_walk_csv(files); };
        window->import_data();
        for (const DiagramRegistryEntry& entry : diagram_registry_entries())
            if (entry.factory) window->add_diagram_instance(entry.diagram_type);
        settle();
        ::testing::internal::GetCapturedStdout();
        window->set_project_modified(false);
    }

    QTemporaryDir files;

    static void settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    void switch_to(const QString& language)
    {
        window->set_interface_language(language);
        settle();
    }

    // Walks a tree in the active language and records what is in the other one.
    void check(QObject* root, const QString& where)
    {
        const QString language = active_ui_language();
        TextWalker walker(language);
        walker.walk(root);
        texts_seen += walker.texts_seen;
        for (const Finding& f : walker.findings)
            failures.push_back(QStringLiteral("[%1, %2] %3 %4: \"%5\"")
                                   .arg(language, where, f.widget_class, f.path, f.text));
    }

    // Message boxes shown so far, in the language active when they were shown.
    void check_messages(const QString& where)
    {
        const QString language = active_ui_language();
        QStringList shown = std::exchange(messages, {});
        for (const TitledMessage& message : std::exchange(prompts.warnings, {})) shown << message.title << message.text;
        for (const TitledMessage& message : std::exchange(prompts.questions, {})) shown << message.title << message.text;
        for (const QString& text : shown) {
            // A report of several lines is read line by line, as a user reads it.
            for (const QString& line : text.split(u'\n'))
                if (wrong_language(line, language))
                    failures.push_back(QStringLiteral("[%1, %2] message box: \"%3\"").arg(language, where, line));
        }
    }

    // Every page of the workspace, one after the other on screen.
    void check_pages(const QString& where)
    {
        GroupedDiagramTabs* tabs = window->diagram_tab_widget();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle();
        }
        check(window.get(), where);
        check_messages(where);
    }

    // Opens a dialog in the active language, checks it, switches the language while it
    // is open, checks again, and switches back.
    void check_dialog(const QString& name, const std::function<void()>& open)
    {
        with_modal_dialog(open, [&](QWidget* dialog) {
            settle();
            check_through_a_switch(dialog, name);
        });
    }

    // Checks a widget open now in the active language, again after a switch to the
    // other language, and again after switching back.
    void check_through_a_switch(QWidget* widget, const QString& name)
    {
        const QString language = active_ui_language();
        const QString other = language == QLatin1String("en") ? QStringLiteral("es") : QStringLiteral("en");
        check(widget, name);
        switch_to(other);
        check(widget, name + QStringLiteral(" after the switch"));
        switch_to(language);
        check(widget, name + QStringLiteral(" after switching back"));
    }

    // Qt's own file dialog (not the system's), in the active language and after a switch.
    void check_file_dialog()
    {
        QFileDialog dialog(window.get(), QStringLiteral("Varonite"), files.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
        dialog.show();
        settle();
        check_through_a_switch(&dialog, QStringLiteral("file dialog"));
        dialog.reject();
    }

    // The "Guardar vista" dialog is read, then a View is saved without it so that the
    // Views tab lists one.
    void check_saved_view()
    {
        check_dialog(QStringLiteral("save view"), [this] { window->save_current_view(); });
        window->ask_save_view = [](QWidget*, const QString& name) {
            return std::optional<SaveViewAnswer>(SaveViewAnswer{.name = name + QStringLiteral(" V"),
                                                                .view_type = QStringLiteral("static")});
        };
        window->save_current_view();
        window->ask_save_view = nullptr;
        settle();
    }

    // The workbook review of a file whose formulas lack stored results, opened from the
    // import as a user opens it: its field table's headers and choices, then after a
    // switch and back.
    void check_workbook_review()
    {
        bool reviewed = false;
        window->review_workbook = [this, &reviewed](QWidget* parent, const WorkbookGrid& grid,
                                                    const QString& title) -> std::optional<std::vector<ImportRecipe>> {
            WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
            for (SheetRecipePage* page : dialog.pages()) page->materialize();
            dialog.show();
            settle();
            check_through_a_switch(&dialog, QStringLiteral("workbook review"));
            reviewed = true;
            return std::nullopt;
        };
        const auto open_file = kit_dialogs().open_file;
        kit_dialogs().open_file = [](const OpenFileRequest&) {
            return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/uncached.xlsx");
        };
        window->import_data();
        kit_dialogs().open_file = open_file;
        window->review_workbook = nullptr;
        EXPECT_TRUE(reviewed) << "the workbook review did not open";
    }

    void check_dialogs()
    {
        check_workbook_review();
        check_dialog(QStringLiteral("legend scheme"), [this] { window->legend_panel()->create_scheme(); });
        check_dialog(QStringLiteral("filters"), [this] { window->_open_sample_filter_dialog(); });
        check_dialog(QStringLiteral("table columns"), [this] { window->show_table_columns_dialog(); });
        check_dialog(QStringLiteral("template builder"), [this] { window->open_custom_template_builder(); });
        window->show_sample_search_dialog(SEARCH_SCOPE_ALL);
        settle();
        if (window->sample_search_dialog) {
            check(window->sample_search_dialog, QStringLiteral("search"));
            window->sample_search_dialog->close();
        }
        check_messages(QStringLiteral("dialogs"));
    }

    QString report() const
    {
        QStringList lines;
        for (const QString& line : failures) lines << line;
        return QStringLiteral("%1 texts in the wrong language:\n").arg(failures.size()) + lines.join(u'\n');
    }
};

}  // namespace

TEST(LanguageWalk, EveryOpenTextFollowsTheSwitchInBothDirections)
{
    WalkWindow walk(QStringLiteral("es"));
    walk.check_saved_view();
    walk.check_pages(QStringLiteral("start"));
    walk.check_dialogs();
    walk.check_file_dialog();
    // The style bar keeps its selections, by item data, through the switch.
    const QString color = walk.window->marker_color_combo->current_color();
    const QString shape = walk.window->marker_shape_combo->currentData().toString();
    walk.switch_to(QStringLiteral("en"));
    EXPECT_EQ(walk.window->marker_color_combo->current_color(), color);
    EXPECT_EQ(walk.window->marker_shape_combo->currentData().toString(), shape);
    EXPECT_FALSE(walk.window->marker_color_combo->currentText().isEmpty());
    EXPECT_FALSE(walk.window->marker_shape_combo->currentText().isEmpty());
    walk.check_pages(QStringLiteral("after switching to English"));
    walk.check_dialogs();
    walk.check_file_dialog();
    walk.switch_to(QStringLiteral("es"));
    walk.check_pages(QStringLiteral("after switching back to Spanish"));
    EXPECT_GT(walk.texts_seen, 1000);
    EXPECT_TRUE(walk.failures.empty()) << walk.report().toStdString();
}

TEST(LanguageWalk, AWindowStartedInEnglishShowsNoSpanish)
{
    WalkWindow walk(QStringLiteral("en"));
    walk.check_saved_view();
    walk.check_pages(QStringLiteral("start"));
    walk.check_dialogs();
    walk.check_file_dialog();
    EXPECT_TRUE(walk.failures.empty()) << walk.report().toStdString();
}

// The notes of empty panels are composed from the samples in the language of the moment:
// a switch redraws the page on screen at once and a hidden page when it shows.
TEST(LanguageWalk, EmptyPanelNotesFollowTheSwitch)
{
    testing_support::KitDialogRecorder prompts;
    testing_support::OfficialTemplatesFromSource templates;
    MainWindowFixture fixture;
    fixture.settings->values.insert(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), QStringLiteral("es"));
    for (auto* hook : {&kit_dialogs().warning, &kit_dialogs().information, &kit_dialogs().critical})
        *hook = [](QWidget*, const QString&) {};
    kit_dialogs().listed_message = show_listed_message_as_text;
    ::testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1600, 970);
    window->show();
    // Samples with silica alone: every water, granite and matrix panel lacks its columns.
    std::vector<SamplePtr> samples;
    for (const char* id : {"E-1", "E-2"}) {
        Sample made{.name = id, .sample_id = id, .dataset_id = "ds", .group = "G1"};
        made.chemistry.insert_or_assign(QStringLiteral("SiO2"), 50.0);
        samples.push_back(make_sample(std::move(made)));
    }
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = samples})});
    window->refresh_tas_samples();
    const QStringList types = {STIFF_DIAGRAM_TYPE, PIPER_DIAGRAM_TYPE, WHALEN_1987_MATRIX_TYPE,
                               FROST_FROST_2008_MATRIX_TYPE, PEARCE_1984_GRANITE_MATRIX_TYPE};
    for (const QString& type : types) window->add_diagram_instance(type);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    settle();
    ::testing::internal::GetCapturedStdout();

    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    std::vector<QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i) {
        const DiagramInstancePtr instance = window->_diagram_instance_for_widget(tabs->widget(i));
        if (instance && types.contains(instance->diagram_type)) pages.push_back(tabs->widget(i));
    }
    ASSERT_EQ(pages.size(), std::size_t(types.size()));

    // The canvas texts of a page that have rows in the table (a note is one) read in the
    // language; drawn names of the published diagrams have none and are left alone.
    const auto notes_of = [](QWidget* page, const QString& language, QStringList& wrong) {
        DiagramPage* diagram_page = DiagramPage::of(page);
        if (!diagram_page || !diagram_page->diagram_view() || !diagram_page->diagram_view()->scene()) return 0;
        int notes = 0;
        for (QGraphicsItem* item : diagram_page->diagram_view()->scene()->items()) {
            auto* text_item = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text_item) continue;
            const QString text = text_item->toPlainText().replace(u'\n', u' ');
            const QString english = translate_text(text, u"en");
            const QString spanish = translate_text(text, u"es");
            if (english == spanish) continue;
            ++notes;
            if (text != (language == QLatin1String("en") ? english : spanish))
                wrong << QStringLiteral("[%1] %2").arg(language, text);
        }
        return notes;
    };
    QStringList wrong;
    // Every page shown once in Spanish, the last one stays on screen.
    for (QWidget* page : pages) {
        tabs->setCurrentWidget(page);
        settle();
        EXPECT_GT(notes_of(page, QStringLiteral("es"), wrong), 0) << "no note on a page of " << pages.size();
    }
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        window->set_interface_language(language);
        settle();
        // The page on screen is redrawn at the switch, before any other is shown.
        EXPECT_GT(notes_of(tabs->currentWidget(), language, wrong), 0);
        // The others wait for their show.
        for (QWidget* page : pages)
            if (page != tabs->currentWidget()) {
                EXPECT_TRUE(DiagramPage::of(page)->diagram_view()->has_deferred_render());
            }
        for (QWidget* page : pages) {
            tabs->setCurrentWidget(page);
            settle();
            EXPECT_GT(notes_of(page, language, wrong), 0);
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// The water pages at more samples than Stiff shows and with charge balances beyond the
// warning limit: the warnings' tool tips, the legend of samples without a group and the
// report of a one-sample import read in the language, after a switch too.
TEST(LanguageWalk, WaterWarningsLegendAndImportReportSpeakTheLanguage)
{
    testing_support::KitDialogRecorder prompts;
    MainWindowFixture fixture;
    fixture.settings->values.insert(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), QStringLiteral("es"));
    QStringList reports;
    for (auto* hook : {&kit_dialogs().warning, &kit_dialogs().information, &kit_dialogs().critical})
        *hook = [&reports](QWidget*, const QString& text) { reports << text; };
    kit_dialogs().listed_message = show_listed_message_as_text;
    ::testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1600, 970);
    window->show();
    // Twelve waters without a group, each with far more cations than anions.
    std::vector<SamplePtr> samples;
    for (int i = 1; i <= 12; ++i) {
        const QString id = QStringLiteral("W-%1").arg(i);
        Sample made{.name = id, .sample_id = id, .dataset_id = "ds"};
        const std::pair<const char*, double> ions[] = {{"Ca", 120.0}, {"Mg", 12.0}, {"Na", 20.0}, {"K", 3.0},
                                                       {"HCO3", 150.0}, {"Cl", 30.0}, {"SO4", 25.0}};
        for (const auto& [ion, value] : ions) made.chemistry.insert_or_assign(QString::fromLatin1(ion), value);
        samples.push_back(make_sample(std::move(made)));
    }
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = samples})});
    window->refresh_tas_samples();
    for (const QString& type : {PIPER_DIAGRAM_TYPE, STIFF_DIAGRAM_TYPE}) window->add_diagram_instance(type);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    settle();
    ::testing::internal::GetCapturedStdout();
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    QHash<QString, QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i)
        if (const DiagramInstancePtr instance = window->_diagram_instance_for_widget(tabs->widget(i)))
            pages.insert(instance->diagram_type, tabs->widget(i));
    ASSERT_TRUE(pages.contains(PIPER_DIAGRAM_TYPE) && pages.contains(STIFF_DIAGRAM_TYPE));

    // Every tool tip on a page, and the texts drawn on its canvas that have a row.
    const auto tooltips_of = [](QWidget* page) {
        QStringList tips;
        for (QWidget* widget : page->findChildren<QWidget*>())
            if (!widget->toolTip().isEmpty()) tips << widget->toolTip();
        return tips;
    };
    const auto drawn_texts_of = [](QWidget* page) {
        QStringList texts;
        DiagramPage* diagram_page = DiagramPage::of(page);
        if (!diagram_page || !diagram_page->diagram_view() || !diagram_page->diagram_view()->scene()) return texts;
        for (QGraphicsItem* item : diagram_page->diagram_view()->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) texts << text->toPlainText();
        return texts;
    };
    QStringList failures;
    const auto check = [&](const QString& language) {
        for (const QString& type : {PIPER_DIAGRAM_TYPE, STIFF_DIAGRAM_TYPE}) {
            QWidget* page = pages[type];
            tabs->setCurrentWidget(page);
            settle();
            for (const QString& tip : tooltips_of(page))
                for (const QString& line : tip.split(u'\n'))
                    if (wrong_language(line, language))
                        failures << QStringLiteral("[%1, %2] tool tip: %3").arg(language, type, line);
            for (const QString& text : drawn_texts_of(page))
                if (translate_text(text, language) != text)
                    failures << QStringLiteral("[%1, %2] drawn: %3").arg(language, type, text);
        }
        const bool spanish = language == QLatin1String("es");
        // Every page draws the samples without a group under the language's name for them.
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            tabs->setCurrentWidget(it.value());
            settle();
            if (drawn_texts_of(it.value()).contains(spanish ? QStringLiteral("Samples") : QStringLiteral("Muestras")))
                failures << QStringLiteral("[%1, %2] legend of the samples without a group").arg(language, it.key());
        }
        const QString stiff = spanish ? QString::fromUtf8("Stiff muestra 9 de 12 muestras válidas; seleccione muestras "
                                                          "visibles o aumente el límite de paneles.")
                                      : QStringLiteral("Stiff displays 9 of 12 valid samples; select visible samples or "
                                                       "increase the panel limit.");
        EXPECT_TRUE(tooltips_of(pages[STIFF_DIAGRAM_TYPE]).join(u'\n').contains(stiff)) << language.toStdString();
        const QString piper = spanish ? QString::fromUtf8("Muestra W-1: el error de balance de carga de Piper (+")
                                      : QStringLiteral("Sample W-1 Piper CBE +");
        EXPECT_TRUE(tooltips_of(pages[PIPER_DIAGRAM_TYPE]).join(u'\n').contains(piper)) << language.toStdString();
        // The samples without a group are drawn under the program's name for them.
        EXPECT_TRUE(drawn_texts_of(pages[PIPER_DIAGRAM_TYPE]).contains(spanish ? QStringLiteral("Muestras")
                                                                                : QStringLiteral("Samples")))
            << drawn_texts_of(pages[PIPER_DIAGRAM_TYPE]).join(u'|').toStdString();
        // Stiff's charge balance in the language, its side headers as the published
        // diagram has them in either.
        tabs->setCurrentWidget(pages[STIFF_DIAGRAM_TYPE]);
        settle();
        const QStringList stiff_texts = drawn_texts_of(pages[STIFF_DIAGRAM_TYPE]);
        const QString balance = spanish ? QStringLiteral("Error de balance +") : QStringLiteral("CBE +");
        EXPECT_TRUE(std::any_of(stiff_texts.begin(), stiff_texts.end(),
                                [&balance](const QString& text) { return text.startsWith(balance); }))
            << language.toStdString() << ": " << stiff_texts.join(u'|').toStdString();
        EXPECT_TRUE(stiff_texts.contains(QStringLiteral("Cations\n(meq/L)")) &&
                    stiff_texts.contains(QStringLiteral("Anions\n(meq/L)")))
            << stiff_texts.join(u'|').toStdString();
    };
    check(QStringLiteral("es"));
    window->set_interface_language(QStringLiteral("en"));
    settle();
    check(QStringLiteral("en"));
    window->set_interface_language(QStringLiteral("es"));
    settle();
    check(QStringLiteral("es"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // A file of one sample: "1 muestra" and "1 sample", the totals counted as they fall.
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.csv"));
    {
        QFile file(one);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sample,SiO2\nA-1,50\n");
    }
    kit_dialogs().open_file = [&one](const OpenFileRequest&) { return one; };
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        window->set_interface_language(language);
        reports.clear();
        window->import_data();
        ASSERT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
        const QStringList lines = reports.front().split(u'\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], language == QLatin1String("es")
                                ? QStringLiteral("Datos importados: 1 muestra en 1 conjunto(s) de datos nuevo(s).")
                                : QStringLiteral("Imported data: 1 sample in 1 new dataset(s)."));
        EXPECT_TRUE(lines[1].contains(language == QLatin1String("es") ? QStringLiteral(" muestras en ")
                                                                       : QStringLiteral(" samples in ")))
            << lines[1].toStdString();
    }
}

// A user template's page, opened in one language and shown after a switch, speaks the
// new one: its actions, their tool tips and its option rows.
TEST(LanguageWalk, AUserTemplatePageFollowsTheSwitch)
{
    QTemporaryDir dir;
    CustomDiagramTemplate made = varonite::testing::test_xy_template();
    made.name = QStringLiteral("T1");
    const QString path = save_template(dir.filePath(QStringLiteral("t1.varonite_template")), made);
    for (const QString& start : {QStringLiteral("es"), QStringLiteral("en")}) {
        WalkWindow walk(start);
        kit_dialogs().open_file = [&path](const OpenFileRequest&) { return path; };
        walk.window->open_custom_template_diagram();
        WalkWindow::settle();
        QWidget* page = walk.window->diagram_tab_widget()->currentWidget();
        ASSERT_NE(page, nullptr);
        const QString other = start == QLatin1String("en") ? QStringLiteral("es") : QStringLiteral("en");
        walk.check(page, QStringLiteral("user template page"));
        // The tab: the word in the language, the template's name as written.
        const auto tab_text = [&walk, page] {
            return walk.window->diagram_tab_widget()->tabText(walk.window->diagram_tab_widget()->indexOf(page));
        };
        const auto custom = [](const QString& language) {
            return language == QLatin1String("es") ? QStringLiteral("Personalizado: T1") : QStringLiteral("Custom: T1");
        };
        EXPECT_EQ(tab_text(), custom(start));
        walk.switch_to(other);
        EXPECT_EQ(tab_text(), custom(other));
        walk.check(page, QStringLiteral("user template page after the switch"));
        // Away and back: the page shown again.
        walk.window->diagram_tab_widget()->setCurrentIndex(0);
        WalkWindow::settle();
        walk.window->diagram_tab_widget()->setCurrentWidget(page);
        WalkWindow::settle();
        walk.check(page, QStringLiteral("user template page shown again"));
        EXPECT_TRUE(walk.failures.empty()) << walk.report().toStdString();
    }
}

// An official template's page keeps its template-file actions hidden; switched while
// the page waits in another tab, they and their tool tips read in the new language once
// the page shows, and again after a switch back.
TEST(LanguageWalk, AnOfficialTemplatePageShownAfterASwitchSpeaksTheNewLanguage)
{
    testing_support::KitDialogRecorder prompts;
    testing_support::OfficialTemplatesFromSource templates;
    MainWindowFixture fixture;
    fixture.settings->values.insert(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), QStringLiteral("es"));
    ::testing::internal::CaptureStdout();
    auto window = fixture.make();
    window->resize(1600, 970);
    window->show();
    window->add_diagram_instance(official_template_definitions().front().diagram_type);
    WalkWindow::settle();
    ::testing::internal::GetCapturedStdout();
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    QWidget* page = tabs->currentWidget();
    ASSERT_NE(page, nullptr);
    QStringList failures;
    const auto check = [&](const QString& where) {
        TextWalker walker(active_ui_language());
        walker.walk(page);
        for (const Finding& f : walker.findings)
            failures << QStringLiteral("[%1] %2 %3: \"%4\"").arg(where, f.widget_class, f.path, f.text);
    };
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("es")}) {
        tabs->setCurrentIndex(0);
        WalkWindow::settle();
        window->set_interface_language(language);
        WalkWindow::settle();
        tabs->setCurrentWidget(page);
        WalkWindow::settle();
        check(language);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Rows of options that name what they offer: every design preset and its description,
// and the Pearce label groups, read in the language; only the reference points keep
// their published names.
TEST(LanguageWalk, PresetsAndLabelGroupsSpeakTheLanguage)
{
    for (const DiagramDesignPreset& preset : diagram_design_presets()) {
        for (const QString& text : {preset.name, preset.description}) {
            EXPECT_NE(translate_text(text, u"es"), text) << text.toStdString();
            EXPECT_EQ(translate_text(translate_text(text, u"es"), u"en"), text) << text.toStdString();
        }
    }
    const QString before = active_ui_language();
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        set_active_ui_language(language);
        PearceLabelsPanel panel(default_pearce_template_labels());
        QStringList titles;
        for (QGroupBox* group : panel.findChildren<QGroupBox*>()) titles << group->title();
        const QStringList expected =
            language == QLatin1String("es")
                ? QStringList{QString::fromUtf8("Arreglo de arco volcánico"), QStringLiteral("Arreglo MORB-OIB"),
                              QStringLiteral("N-MORB"), QStringLiteral("E-MORB"), QStringLiteral("OIB")}
                : QStringList{QStringLiteral("Volcanic arc array"), QStringLiteral("MORB-OIB array"),
                              QStringLiteral("N-MORB"), QStringLiteral("E-MORB"), QStringLiteral("OIB")};
        EXPECT_EQ(titles, expected);
    }
    // A template's options group names the template as the menu does.
    EXPECT_EQ(translate_text(QStringLiteral("Wilson (1989) Plutonic Rocks Options"), u"es"),
              QString::fromUtf8("Opciones de Wilson (1989) Rocas plutónicas"));
    EXPECT_EQ(translate_text(QString::fromUtf8("Opciones de Wilson (1989) Rocas plutónicas"), u"en"),
              QStringLiteral("Wilson (1989) Plutonic Rocks Options"));
    set_active_ui_language(before);
}

// A refusal of each road (a workbook, a CSV file, a project, a template, a save) is one
// language from its first line to its last, in either language.
TEST(LanguageWalk, RefusalBoxesOfEveryRoadSpeakOneLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The files' names are data that stand in the messages: they hold no word of either language.
    const QString workbook = dir.filePath(QStringLiteral("w1.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARONITE_SOURCE_DIR "/tests/fixtures/workbooks/not_a_zip.xlsx"), workbook));
    const QString csv = write(QStringLiteral("q1.csv"), "Sample,SiO2\nA-1,\"50\nA-2,51\n");
    const QString syntax = write(QStringLiteral("p1.varonite"), "{\"format\": \"varonite_project\",\n  \"version\": 1,\n  \"x\": +49.2}\n");
    const QString foreign = write(QStringLiteral("p2.varonite"), R"({"format": "otra_cosa", "version": 2})");
    const QString bom = write(QStringLiteral("p3.varonite"), "\xEF\xBB\xBF{\"format\": \"varonite_project\"}");
    const QString template_syntax = write(QStringLiteral("t1.varonite_template"), "{\"format\": \"varonite_custom_template\",\n \"x\": +49.2}");
    const QString template_kind = write(QStringLiteral("t2.varonite_template"), R"({"format": "otra_cosa"})");
    const QString missing_template = dir.filePath(QStringLiteral("t3.varonite_template"));
    // A save into a folder that cannot be made: a file stands where the folder would be.
    const QString blocked = write(QStringLiteral("b1"), "x");
    const QString save_target = blocked + QStringLiteral("/b2/p4.varonite");
    // Exports of the page on screen into a path under a file and into a folder that is not there.
    const QString export_under_file = blocked + QStringLiteral("/b3/e1.svg");
    const QString export_nowhere = dir.filePath(QStringLiteral("g1/e2.pdf"));

    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        testing_support::KitDialogRecorder prompts;
        MainWindowFixture fixture;
        fixture.settings->values.insert(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), language);
        QStringList boxes;
        for (auto* hook : {&kit_dialogs().warning, &kit_dialogs().critical})
            *hook = [&boxes](QWidget*, const QString& text) { boxes << text; };
        // A road that goes through (a refusal given up) reports instead of refusing.
        QStringList reports;
        kit_dialogs().information = [&reports](QWidget*, const QString& text) { reports << text; };
        kit_dialogs().listed_message = show_listed_message_as_text;
        QString answer;
        kit_dialogs().open_file = [&answer](const OpenFileRequest&) { return answer; };
        kit_dialogs().save_file = [&answer](const SaveFileRequest&) { return answer; };
        auto window = fixture.make();
        ASSERT_EQ(active_ui_language(), language);
        // Every road is refused, so nothing is ever changed to be asked about.
        int unsaved_questions = 0;
        window->ask_unsaved_changes = [&unsaved_questions](QWidget*) {
            ++unsaved_questions;
            return UnsavedChangesAnswer::Discard;
        };
        const std::pair<QString, std::function<void()>> roads[] = {
            {workbook, [&] { window->import_data(); }},
            {csv, [&] { window->import_data(); }},
            {syntax, [&] { window->open_project(); }},
            {foreign, [&] { window->open_project(); }},
            {bom, [&] { window->open_project(); }},
            {template_syntax, [&] { window->open_custom_template_diagram(); }},
            {template_kind, [&] { window->open_custom_template_diagram(); }},
            {missing_template, [&] { window->open_custom_template_diagram(); }},
            {save_target, [&] { window->save_project_as(); }},
            {export_under_file, [&] { DiagramPage::of(window->diagram_tab_widget()->currentWidget())->export_svg(); }},
            {export_nowhere, [&] { DiagramPage::of(window->diagram_tab_widget()->currentWidget())->export_pdf(); }},
        };
        QStringList failures;
        for (const auto& [path, road] : roads) {
            answer = path;
            boxes.clear();
            reports.clear();
            unsaved_questions = 0;
            for (const QString& dialog : dialogs_left_open(road, std::chrono::seconds(20)))
                failures << QStringLiteral("[%1] %2: a dialog left waiting: %3").arg(language, path, dialog);
            for (const QString& report : reports)
                failures << QStringLiteral("[%1] %2: a report instead of a refusal: %3").arg(language, path, report);
            if (unsaved_questions > 0)
                failures << QStringLiteral("[%1] %2: asked about unsaved changes that no refused road makes").arg(language, path);
            if (boxes.size() != 1) {
                failures << QStringLiteral("[%1] %2: %3 boxes").arg(language, path).arg(boxes.size());
                continue;
            }
            for (const QString& line : boxes.front().split(u'\n'))
                if (wrong_language(line, language))
                    failures << QStringLiteral("[%1] %2: \"%3\"").arg(language, QFileInfo(path).fileName(), line);
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    }
}

TEST(InterfaceTextTable, EachTextHasOneCounterpartPerLanguage)
{
    // Older spellings kept as extra rows so that texts written with them still
    // translate; the last row of each is the form shown.
    const QSet<QString> older_spellings = {
        QStringLiteral("Tick width"), QStringLiteral("Grid width"), QStringLiteral("Marker edge width"),
        QStringLiteral("Fit the complete canvas in the viewer"), QStringLiteral("Add condition"),
        QStringLiteral("Reset canonical zoom"), QStringLiteral("Reset legend position"),
        QStringLiteral("Axis number size"), QStringLiteral("Axis title size"), QStringLiteral("Mostrar grilla"),
        QStringLiteral("Seleccionar todas")};
    QHash<QString, QString> spanish_of;
    QHash<QString, QString> english_of;
    QStringList conflicts;
    for (const auto& [en, es] : interface_text_pairs()) {
        if (const auto it = spanish_of.constFind(en);
            it != spanish_of.constEnd() && *it != es && !older_spellings.contains(en))
            conflicts << QStringLiteral("\"%1\" -> \"%2\" and \"%3\"").arg(en, *it, es);
        if (const auto it = english_of.constFind(es);
            it != english_of.constEnd() && *it != en && !older_spellings.contains(es))
            conflicts << QStringLiteral("\"%1\" <- \"%2\" and \"%3\"").arg(es, *it, en);
        spanish_of.insert(en, es);
        english_of.insert(es, en);
    }
    EXPECT_TRUE(conflicts.isEmpty()) << conflicts.join(u'\n').toStdString();
}

// Not a check: writes, in both languages and at a laptop's size, the window on the TAS,
// Piper, QAPF, Whalen, REE, spider and an official template's pages, with a saved View
// in the Views tab, a file dialog and the import report, to the folder named by
// VARONITE_SHOTS_DIR (run with --gtest_also_run_disabled_tests).
TEST(LanguageWalk, DISABLED_Screenshots)
{
    const QString folder = qEnvironmentVariable("VARONITE_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "VARONITE_SHOTS_DIR is not set";
    WalkWindow walk(QStringLiteral("es"));
    const QStringList import_report = walk.messages;
    walk.check_saved_view();
    walk.window->resize(1100, 760);
    const QString official = official_template_definitions().front().diagram_type;
    const std::pair<QString, const char*> pages[] = {{QStringLiteral("TAS"), "tas"},
                                                     {QStringLiteral("PIPER_HYDROCHEMISTRY"), "piper"},
                                                     {QStringLiteral("QAP_STRECKEISEN_1967"), "qapf"},
                                                     {QStringLiteral("WHALEN_1987_MATRIX"), "whalen"},
                                                     {QStringLiteral("REE_CHONDRITE"), "ree"},
                                                     {QStringLiteral("SPIDER_PRIMITIVE_MANTLE"), "spider"},
                                                     {official, "official_template"}};
    const auto settle = [] {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    };
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        walk.switch_to(language);
        // The samples panel on its Views tab, the saved View listed.
        if (QTabBar* bar = walk.window->table_tabs; bar && bar->count() > 0) bar->setCurrentIndex(bar->count() - 1);
        for (const auto& [type, name] : pages) {
            GroupedDiagramTabs* tabs = walk.window->diagram_tab_widget();
            for (int i = 0; i < tabs->count(); ++i) {
                const DiagramInstancePtr instance = walk.window->_diagram_instance_for_widget(tabs->widget(i));
                if (instance && instance->diagram_type == type) {
                    tabs->setCurrentIndex(i);
                    break;
                }
            }
            settle();
            const QString path = folder + QStringLiteral("/%1_%2.png").arg(QLatin1String(name), language);
            EXPECT_TRUE(walk.window->grab().save(path)) << path.toStdString();
        }
        QFileDialog dialog(walk.window.get(), QStringLiteral("Varonite"), walk.files.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
        dialog.resize(760, 480);
        dialog.show();
        settle();
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/file_dialog_%1.png").arg(language)));
        dialog.reject();
        QMessageBox report(QMessageBox::Information, QStringLiteral("Varonite"),
                           translate_text(import_report.value(0), language), QMessageBox::Ok, walk.window.get());
        report.show();
        settle();
        EXPECT_TRUE(report.grab().save(folder + QStringLiteral("/import_report_%1.png").arg(language)));
        report.close();
    }
}

// Not a check: writes the window on the Stiff page of five waters whose names begin
// alike, in both languages, at 1366 × 768 and 1100 × 760, to the folder named by
// VARONITE_SHOTS_DIR, and prints the titles the panels draw (run with
// --gtest_also_run_disabled_tests, on a real display or the offscreen platform).
TEST(LanguageWalk, DISABLED_StiffPanelNames)
{
    const QString folder = qEnvironmentVariable("VARONITE_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "VARONITE_SHOTS_DIR is not set";
    MainWindowFixture fixture;
    auto window = fixture.make();
    window->show();
    std::vector<SamplePtr> samples;
    int n = 0;
    for (const char* name : {"Pozo profundo A", "Pozo profundo B", "Pozo profundo Estancia San Martín 2023-07 A",
                             "Pozo profundo Estancia San Martín 2023-07 B", "Manantial termal Quebrada del Toro norte"}) {
        const QString id = QStringLiteral("W%1").arg(++n);
        Sample made{.name = QString::fromUtf8(name), .sample_id = id, .dataset_id = "ds"};
        const std::pair<const char*, double> ions[] = {{"Ca", 60.0 + 8 * n}, {"Mg", 12.0}, {"Na", 20.0 + 5 * n},
                                                       {"K", 3.0},           {"HCO3", 180.0}, {"Cl", 30.0 + 6 * n},
                                                       {"SO4", 25.0}};
        for (const auto& [ion, value] : ions) made.chemistry.insert_or_assign(QString::fromLatin1(ion), value);
        samples.push_back(make_sample(std::move(made)));
    }
    window->current_project().add_datasets({make_dataset(Dataset{.name = "ds", .id = "ds", .samples = samples})});
    window->refresh_tas_samples();
    window->add_diagram_instance(STIFF_DIAGRAM_TYPE);
    const auto settle = [] {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    };
    settle();
    GroupedDiagramTabs* tabs = window->diagram_tab_widget();
    QWidget* stiff = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
        if (const DiagramInstancePtr instance = window->_diagram_instance_for_widget(tabs->widget(i));
            instance && instance->diagram_type == STIFF_DIAGRAM_TYPE)
            stiff = tabs->widget(i);
    ASSERT_NE(stiff, nullptr);
    tabs->setCurrentWidget(stiff);
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en")}) {
        window->set_interface_language(language);
        for (const QSize size : {QSize(1366, 768), QSize(1100, 760)}) {
            window->resize(size);
            settle();
            QStringList titles;
            DiagramPage* page = DiagramPage::of(stiff);
            for (QGraphicsItem* item : page->diagram_view()->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->font().bold())
                    titles << text->toPlainText();
            std::printf("%s %dx%d: %s\n", qPrintable(language), size.width(), size.height(),
                        qPrintable(titles.join(QStringLiteral(" | "))));
            const QString path = folder + QStringLiteral("/stiff_%1_%2x%3.png").arg(language).arg(size.width()).arg(size.height());
            EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        }
    }
}
