// Run-time retranslation of registered windows, and the options panel fit it triggers.

#include "core/interface_text.h"
#include "core/language.h"
#include "core/user_settings.h"
#include "ui/kit/i18n.h"
#include "ui/language/language_manager.h"
#include "ui/kit/options_panel_layout.h"

#include <gtest/gtest.h>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace varonite;

namespace {

// Checks language switching at run time on a live widget tree, and how the diagram options panel
// fits its width and folds its rows. The language tests build a Window, register it with an
// ApplicationLanguageManager, switch the language and read the texts back. The settings usually
// come from the fixture's in-memory store, whose flushes are counted here. The active language is
// shared by the whole process, so the fixture puts Spanish back after each test. The panel tests
// need no manager: they build a form, fit or fold it, and compare widths and visibility, often
// after a short wait because Qt posts layout requests.
struct CountingStore : MemorySettingsBackend {
    int syncs = 0;
    void sync() override { ++syncs; }
};

// Interface texts stand here beside user data that reads the same, so a walk that translates too
// much fails as surely as one that translates too little. The raw pointers are borrowed: once the
// central widget is set, the QMainWindow member owns the whole tree and deletes it. Tests declare
// the Window before the manager, so the manager is destroyed first.
struct Window {
    QMainWindow window;
    QWidget* central = new QWidget;
    QMenu* file_menu = nullptr;
    QAction* open_action = nullptr;
    QLabel* label = nullptr;
    QLabel* unknown_label = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* check = nullptr;
    QGroupBox* group = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QTabWidget* tabs = nullptr;
    QTabBar* sheet_tabs = nullptr;
    QTreeWidget* tree = nullptr;

    Window()
    {
        window.setWindowTitle("Varonite");
        file_menu = window.menuBar()->addMenu("Archivo");
        open_action = file_menu->addAction("Abrir proyecto...");
        // QAction derives a tool tip from its text when none is set. A tool tip with a different
        // sentence shows that the two are translated separately.
        open_action->setToolTip("Guardar proyecto");
        auto* layout = new QVBoxLayout(central);
        label = new QLabel("Mostrar leyenda");
        // A text with no translation, which must come through every switch unchanged.
        unknown_label = new QLabel("Basalto del norte");
        button = new QPushButton("Cancelar");
        check = new QCheckBox("Mostrar grilla");
        check->setToolTip("Mostrar marcas menores");
        group = new QGroupBox("Opciones del diagrama");
        edit = new QLineEdit;
        edit->setPlaceholderText("Buscar muestras");
        // Typed content that equals the menu's title: if the walk translated the content as well
        // as the placeholder, the field would read "File".
        edit->setText("Archivo");
        combo = new QComboBox;
        // Items 0 and 3 change with the language and "Visible" reads the same in both. "Archivo"
        // is translated as a menu title but is expected to stay as a combo item, so a match with
        // some other interface text is not enough.
        combo->addItems({"Hacia dentro", "Visible", "Archivo", "Personalizado / seleccionar preajuste"});
        tabs = new QTabWidget;
        tabs->addTab(new QWidget, "Muestras");
        tabs->setTabToolTip(0, "Diagrama");
        tabs->addTab(new QWidget, "Template");  // a diagram the user named "Template"
        // Marks one tab by its index, so tab 0 of the same widget still follows the language. The
        // sheet bar below is marked as a whole instead.
        mark_user_tab(tabs, 1);
        sheet_tabs = new QTabBar;  // sheet names are user data
        sheet_tabs->addTab("Samples");
        sheet_tabs->addTab("Muestras");
        mark_user_text(sheet_tabs);
        tree = new QTreeWidget;
        tree->setColumnCount(2);
        tree->setHeaderLabels({"Nombre", "Tipo"});
        // The cells of a tree are data even when they equal an interface text; only the header
        // labels are expected to change.
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Archivo", "Muestra"}));
        // The list's type is spelled out because these pointers have different types and a bare
        // braced list could not be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{label, unknown_label, button, check, group, edit, combo, tabs,
                                                          sheet_tabs, tree})
            layout->addWidget(w);
        window.setCentralWidget(central);
    }
};

// The store is a shared pointer, so a test can hand it to LanguageSettings and still read what the
// manager wrote to it.
class LanguageManagerTest : public ::testing::Test {
protected:
    // A new store for each test, so a language saved by one is not the starting language of the
    // next.
    void SetUp() override { store = std::make_shared<CountingStore>(); }
    // Several tests end in English. Without this reset the next one would start with the process
    // in the wrong language.
    void TearDown() override { set_active_ui_language(u"es"); }
    std::shared_ptr<CountingStore> store;
};

}  // namespace

// Goes from Spanish to English, back, and then to Spanish again, checking each kind of text and
// its counterpart that must stay. The way back matters as much as the way out: "Template" and
// "Samples" are English texts in user data, which only the switch to Spanish could spoil.
TEST_F(LanguageManagerTest, SwitchesRegisteredWindowBothWays)
{
    Window w;
    ApplicationLanguageManager manager{LanguageSettings(store)};
    EXPECT_EQ(manager.current_language, "es");
    manager.register_root(&w.window);

    // Attached after the registration, so it counts the calls of set_language alone: one for
    // English, two after the return to Spanish, three after the repeated Spanish.
    QSignalSpy spy(&manager, &ApplicationLanguageManager::language_changed);
    // The code is normalised before it is used: "EN_us" comes back as "en", and the same short
    // form is stored, made active and sent with the signal.
    EXPECT_EQ(manager.set_language("EN_us"), "en");
    EXPECT_EQ(active_ui_language(), "en");
    EXPECT_EQ(store->values.value(LANGUAGE_SETTINGS_KEY), "en");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "en");

    EXPECT_EQ(w.file_menu->title(), "File");
    EXPECT_EQ(w.open_action->text(), "Open project...");
    EXPECT_EQ(w.open_action->toolTip(), "Save project");
    EXPECT_EQ(w.label->text(), "Show legend");
    EXPECT_EQ(w.unknown_label->text(), "Basalto del norte");
    EXPECT_EQ(w.button->text(), "Cancel");
    EXPECT_EQ(w.check->text(), "Show grid");
    EXPECT_EQ(w.check->toolTip(), "Show minor ticks");
    EXPECT_EQ(w.group->title(), "Diagram Options");
    EXPECT_EQ(w.edit->placeholderText(), "Search samples");
    EXPECT_EQ(w.edit->text(), "Archivo");  // typed text stays
    EXPECT_EQ(w.combo->itemText(0), "Inside");
    EXPECT_EQ(w.combo->itemText(1), "Visible");
    EXPECT_EQ(w.combo->itemText(2), "Archivo");  // not a combo text
    EXPECT_EQ(w.combo->itemText(3), "Custom / select preset");
    EXPECT_EQ(w.tabs->tabText(0), "Samples");
    EXPECT_EQ(w.tabs->tabToolTip(0), "Diagram");
    EXPECT_EQ(w.tabs->tabText(1), "Template");
    EXPECT_EQ(w.sheet_tabs->tabText(1), "Muestras");
    EXPECT_EQ(w.tree->headerItem()->text(0), "Name");
    EXPECT_EQ(w.tree->headerItem()->text(1), "Type");
    EXPECT_EQ(w.tree->topLevelItem(0)->text(0), "Archivo");

    manager.set_language("es");
    EXPECT_EQ(w.file_menu->title(), "Archivo");
    EXPECT_EQ(w.open_action->text(), "Abrir proyecto...");
    EXPECT_EQ(w.check->text(), "Mostrar grilla");
    EXPECT_EQ(w.combo->itemText(0), "Hacia dentro");
    // User data equal to an interface text is left alone in both directions.
    EXPECT_EQ(w.tabs->tabText(1), "Template");
    // "Samples" is what the unmarked tab "Muestras" becomes in English, so without its mark this
    // sheet name would turn into "Muestras" here.
    EXPECT_EQ(w.sheet_tabs->tabText(0), "Samples");
    EXPECT_EQ(w.tabs->tabText(0), "Muestras");

    manager.set_language("es");  // same language: still runs and signals
    EXPECT_EQ(spy.count(), 3);
}

// Follows two labels through a marked stack. A switch translates the page on screen at once and
// leaves the hidden one until it is shown, while the unmarked stack beside it translates both
// pages at the switch. The texts are read straight after each call, so a translation that waited
// for the event loop would fail.
TEST_F(LanguageManagerTest, HiddenPagesOfAMarkedStackFollowTheSwitchWhenShown)
{
    Window w;
    auto* stack = new QStackedWidget;
    // The stack is marked while still empty; the pages added further down are covered all the
    // same.
    translate_pages_when_shown(stack);
    auto* shown_page = new QLabel("Mostrar leyenda");
    auto* hidden_page = new QWidget;
    auto* hidden_label = new QLabel("Mostrar grilla", hidden_page);
    auto* unmarked = new QStackedWidget;  // a stack not marked translates all its pages at once
    unmarked->addWidget(new QLabel("Cancelar"));
    auto* unmarked_hidden = new QLabel("Cancelar");
    unmarked->addWidget(unmarked_hidden);
    stack->addWidget(shown_page);
    stack->addWidget(hidden_page);
    w.central->layout()->addWidget(stack);
    w.central->layout()->addWidget(unmarked);
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    // Hidden pages wait only in a window that is on screen, so it is shown before the first
    // switch.
    w.window.show();
    QCoreApplication::processEvents();

    manager.set_language("en");
    EXPECT_EQ(shown_page->text(), "Show legend");
    EXPECT_EQ(unmarked_hidden->text(), "Cancel");
    // Shown after two switches: translated into the language of the moment, before it
    // paints (no event loop turn in between).
    manager.set_language("es");
    // The hidden page has missed two switches by now and still holds its first Spanish text. It
    // must take the language current when it is shown, not replay the switches one by one.
    manager.set_language("en");
    stack->setCurrentWidget(hidden_page);
    EXPECT_EQ(hidden_label->text(), "Show grid");
    // Back in Spanish while it is the page on screen: at once, like any shown widget.
    manager.set_language("es");
    EXPECT_EQ(hidden_label->text(), "Mostrar grilla");
    EXPECT_EQ(shown_page->text(), "Show legend");  // now hidden: waits for its show
    stack->setCurrentWidget(shown_page);
    EXPECT_EQ(shown_page->text(), "Mostrar leyenda");

    // In a window not shown yet every page is translated at the switch.
    w.window.hide();
    manager.set_language("en");
    EXPECT_EQ(hidden_label->text(), "Show grid");
}

// Registration has already walked the tree once, and the spies are attached after it. A second
// walk in the same language must leave the title and the combo's model silent, since each needless
// signal would set off work in whatever listens to it.
TEST_F(LanguageManagerTest, UnchangedTextsAreNotWritten)
{
    Window w;
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    QSignalSpy title_changes(&w.window, &QWidget::windowTitleChanged);
    QSignalSpy combo_changes(w.combo->model(), &QAbstractItemModel::dataChanged);
    manager.retranslate(&w.window);
    EXPECT_EQ(title_changes.count(), 0);
    EXPECT_EQ(combo_changes.count(), 0);
}

TEST_F(LanguageManagerTest, AComboSizedOnItsFirstShowWidensForALongerTranslation)
{
    // A style preset combo shown in English, then switched to Spanish: its width must
    // hold "Predeterminado de Varonite", as a combo first shown in Spanish does.
    store->setValue(LANGUAGE_SETTINGS_KEY, "en");
    Window w;
    auto* preset = new QComboBox;
    preset->addItems({"Predeterminado de Varonite", "Personalizado / seleccionar preajuste"});
    // Marks the items as interface text, so they follow the language; the checks below depend on
    // item 0 being translated in both directions.
    mark_interface_items(preset);
    w.central->layout()->addWidget(preset);
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    w.window.show();
    // A combo with this size policy settles its width when it is first shown, so the window must
    // really be on screen in English before the width is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    ASSERT_EQ(preset->itemText(0), "Varonite default");
    const int english_width = preset->sizeHint().width();

    manager.set_language("es");
    ASSERT_EQ(preset->itemText(0), "Predeterminado de Varonite");
    // A reference that has only ever held the Spanish items, so its size hint carries nothing over
    // from English. The switched combo must ask for exactly the same width.
    QComboBox shown_in_spanish;
    shown_in_spanish.addItems({preset->itemText(0), preset->itemText(1)});
    EXPECT_GT(preset->sizeHint().width(), english_width);
    EXPECT_EQ(preset->sizeHint().width(), shown_in_spanish.sizeHint().width());
    // The width must be renewed without changing the policy, or the combo would resize with its
    // content from then on.
    EXPECT_EQ(preset->sizeAdjustPolicy(), QComboBox::AdjustToContentsOnFirstShow);
}

// With persist off the window and the active language change, but the stored value stays "es" and
// nothing is flushed, so the next start would still be in Spanish.
TEST_F(LanguageManagerTest, WithoutPersistTheStoreIsUntouched)
{
    Window w;
    store->setValue(LANGUAGE_SETTINGS_KEY, "es");
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    EXPECT_EQ(manager.set_language("en", /*persist=*/false), "en");
    EXPECT_EQ(w.label->text(), "Show legend");
    EXPECT_EQ(active_ui_language(), "en");
    EXPECT_EQ(store->values.value(LANGUAGE_SETTINGS_KEY), "es");
    EXPECT_EQ(store->syncs, 0);
}

// The stored "en_GB" is reduced to "en" when the manager is built, and registering the window is
// enough to translate it: set_language is never called.
TEST_F(LanguageManagerTest, StartsInTheStoredLanguage)
{
    store->setValue(LANGUAGE_SETTINGS_KEY, "en_GB");
    Window w;
    ApplicationLanguageManager manager{LanguageSettings(store)};
    EXPECT_EQ(manager.current_language, "en");
    EXPECT_EQ(active_ui_language(), "en");
    manager.register_root(&w.window);
    EXPECT_EQ(w.button->text(), "Cancel");
}

// Covers widgets that join the registered tree after the switch. Their translation is queued,
// because a child announces itself to its parent while it is still being built, before its texts
// are set. The label therefore still reads in Spanish right after its creation and changes once
// events are processed.
TEST_F(LanguageManagerTest, WidgetsAddedOrShownLaterFollowTheLanguage)
{
    Window w;
    w.window.show();
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    manager.set_language("en");

    // A dialog made after the switch, owned by the window.
    auto* dialog = new QDialog(&w.window);
    dialog->setWindowTitle("Configurar filtros de muestras");
    auto* dialog_label = new QLabel("Filtro global", dialog);
    EXPECT_EQ(dialog_label->text(), "Filtro global");
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->windowTitle(), "Configure sample filters");
    EXPECT_EQ(dialog_label->text(), "Global filter");

    // A child added to a panel of the central widget.
    auto* late = new QLabel("Mostrar leyenda", w.central);
    w.central->layout()->addWidget(late);
    QCoreApplication::processEvents();
    EXPECT_EQ(late->text(), "Show legend");

    // Showing an already translated dialog queues nothing; its texts are not touched again.
    dialog_label->setText("Sin filtro");  // set by the program without translation
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog_label->text(), "Sin filtro");
    dialog->hide();

    // Windows outside every registered tree are never touched.
    QLabel stray("Mostrar leyenda");
    // Showing it sends the same kind of event as the dialog's show, but it has no parent in a
    // registered window, so its Spanish text must stay.
    stray.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(stray.text(), "Mostrar leyenda");
}

// Queues two dialogs and destroys one before the queue is worked through. The label in the second
// shows that the flush gets past the destroyed dialog and still reaches what follows.
TEST_F(LanguageManagerTest, ManyChildrenLeadToOneWalkAndDestroyedTargetsAreSkipped)
{
    Window w;
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    manager.set_language("en");

    auto* first = new QDialog(&w.window);
    auto* second = new QDialog(&w.window);
    auto* kept = new QLabel("Filtro global", second);
    QList<QLabel*> labels;
    for (int i = 0; i < 10; ++i) labels.append(new QLabel("Mostrar grilla", first));
    // Takes its ten labels with it, so no pointer to the dialog or to them may be followed when
    // the events run.
    delete first;  // queued, then destroyed before the flush
    QCoreApplication::processEvents();
    EXPECT_EQ(kept->text(), "Global filter");
}

// A view takes its header texts from its model, so after a language change the model has to
// announce them again. Five columns give one signal for sections 0 to 4. A model with no columns
// gives none, as its range would run from 0 to -1, and neither model has rows for a vertical
// header.
TEST_F(LanguageManagerTest, ModelHeadersAreAnnouncedAgain)
{
    Window w;
    auto* empty = new QTableView(w.central);
    empty->setModel(new QStandardItemModel(0, 0, empty));
    auto* columns_only = new QTableView(w.central);
    auto* model = new QStandardItemModel(0, 5, columns_only);
    columns_only->setModel(model);
    QSignalSpy empty_spy(empty->model(), &QAbstractItemModel::headerDataChanged);
    QSignalSpy spy(model, &QAbstractItemModel::headerDataChanged);

    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    EXPECT_EQ(empty_spy.count(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 4);
}

TEST_F(LanguageManagerTest, PreferenceSurvivesARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path applies only to QSettings objects made after this call, so it has to come before
    // the first manager.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        Window w;
        ApplicationLanguageManager manager;  // the platform store
        manager.register_root(&w.window);
        manager.set_language("en");
    }
    set_active_ui_language(u"es");
    Window w;
    // The first manager is gone and the active language was put back to Spanish by hand, so
    // English can only come from the stored setting.
    ApplicationLanguageManager manager;
    EXPECT_EQ(manager.current_language, "en");
    manager.register_root(&w.window);
    EXPECT_EQ(w.file_menu->title(), "File");
}

// Returning true from an event filter stops the event there: widgets would miss their own show,
// and parents would not hear of new children. The filter may only watch, so it is called directly
// and must return false for both kinds.
TEST_F(LanguageManagerTest, EventsPassTheFilterUnconsumed)
{
    Window w;
    ApplicationLanguageManager manager{LanguageSettings(store)};
    manager.register_root(&w.window);
    QEvent show(QEvent::Show);
    EXPECT_FALSE(manager.eventFilter(w.label, &show));
    QChildEvent added(QEvent::ChildAdded, w.label);
    EXPECT_FALSE(manager.eventFilter(w.central, &added));
}

// --- options panel fit -----------------------------------------------------------

namespace {

// Content whose size hints are set by the test, so the expected widths are plain numbers and not
// font measurements. Changing a field tells no layout, which is why each change is followed by an
// explicit refit.
class SizedContent : public QWidget {
public:
    QSize hint{300, 10};
    QSize minimum{280, 10};
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return minimum; }
};

}  // namespace

// Traces one panel with a base minimum of 260. A content hint of 300 gives 300 plus the extra
// width, 400 gives 400 plus the extra, and 100 falls back to 260. Minimum and maximum end up equal
// each time, which fixes the width.
TEST(OptionsPanelLayoutTest, FitsToContentNeverBelowBase)
{
    QScrollArea panel;
    // Has to be set before the first fit, which records it as the base in a property and then
    // overwrites the minimum with the fitted width.
    panel.setMinimumWidth(260);
    auto* content = new SizedContent;
    panel.setWidget(content);
    // What the panel needs around its content: the frame on both sides, room for the vertical
    // scroll bar and the padding. With the horizontal bar switched off, content wider than the
    // viewport could not be reached.
    const int extra = 2 * panel.frameWidth() + panel.verticalScrollBar()->sizeHint().width() + OPTIONS_PANEL_WIDTH_PADDING;

    fit_diagram_options_panel_width(&panel);
    EXPECT_EQ(panel.minimumWidth(), 300 + extra);
    EXPECT_EQ(panel.maximumWidth(), 300 + extra);
    EXPECT_TRUE(panel.property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool());
    EXPECT_EQ(panel.property(OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY).toInt(), 260);
    EXPECT_EQ(panel.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A fit that took its own last result as the base, or added the extra twice, would grow here.
    fit_diagram_options_panel_width(&panel);  // stable
    EXPECT_EQ(panel.minimumWidth(), 300 + extra);

    content->hint = {400, 10};
    refit_diagram_options_panels(&panel);
    EXPECT_EQ(panel.maximumWidth(), 400 + extra);

    content->hint = {100, 10};
    // Both sizes drop, so neither the hint nor the old minimum of 280 can hold the panel above its
    // base.
    content->minimum = {90, 10};
    refit_diagram_options_panels(&panel);
    EXPECT_EQ(panel.minimumWidth(), 260);
    EXPECT_EQ(panel.maximumWidth(), 260);
}

// Long row names wrap over two lines and long notes within the fields' width, so the
// panel stays narrow; a new text that fits goes back to one line; a label the page
// sized is left as it is; nothing is cut.
TEST(OptionsPanelLayoutTest, LongLabelsWrapSoThePanelStaysNarrow)
{
    QWidget page;
    page.resize(1200, 700);
    auto* panel = new QScrollArea();
    auto* content = new QWidget();
    auto* form = new QFormLayout(content);
    auto* long_name = new QLabel(QString::fromUtf8("Tamaño de las etiquetas de campos de roca"));
    auto* spin = new QDoubleSpinBox();
    form->addRow(long_name, spin);
    auto* short_name = new QLabel(QStringLiteral("Opacidad"));
    form->addRow(short_name, new QSpinBox());
    auto* note = new QLabel(QStringLiteral("24 muestra(s) omitida(s): falta Q, falta A, falta P, componente negativo, "
                                           "Q y F ambos positivos, suma no positiva"));
    form->addRow(note);
    auto* sized = new QLabel(QStringLiteral("Un texto que la página dejó a su ancho fijo, largo como el otro"));
    // A width set by the page itself marks this label as one to leave alone: no wrapping and no
    // cap, although its text is as long as a wrapped one.
    sized->setMinimumWidth(40);
    form->addRow(sized);
    panel->setWidget(content);
    auto* view = new QWidget();
    auto* row = create_diagram_content_layout(view, panel);
    page.setLayout(row);
    page.show();
    // The layout passes are posted, so the widths and heights below are final only after the event
    // loop has run.
    QTest::qWait(20);

    const QFontMetrics metrics(long_name->font());
    const int name_cap = metrics.averageCharWidth() * OPTIONS_FORM_LABEL_CHARACTERS;
    EXPECT_TRUE(long_name->wordWrap());
    EXPECT_LE(long_name->width(), name_cap);
    // Every word shows: the label is as tall as its wrapped text.
    EXPECT_GE(long_name->height(), long_name->heightForWidth(long_name->width()));
    EXPECT_GE(long_name->height(), 2 * metrics.height());
    EXPECT_FALSE(short_name->wordWrap());
    EXPECT_TRUE(note->wordWrap());
    EXPECT_LE(note->width(), metrics.averageCharWidth() * OPTIONS_NOTE_CHARACTERS);
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_FALSE(sized->wordWrap());
    EXPECT_EQ(sized->maximumWidth(), QT_MAX_WIDGET_SIZE);
    // The field is as wide as its values need, not as the widest row.
    EXPECT_EQ(spin->width(), spin->sizeHint().width());

    // Another language with a short text: back on one line, and the panel fits again.
    const int wrapped_width = panel->width();
    // Undoing a wrap takes two steps, word wrap off and the width cap lifted; a cap left behind
    // would hold back a later, longer text.
    long_name->setText(QStringLiteral("Label size"));
    refit_diagram_options_panels(&page);
    QTest::qWait(20);
    EXPECT_FALSE(long_name->wordWrap());
    EXPECT_EQ(long_name->maximumWidth(), QT_MAX_WIDGET_SIZE);
    // Not strictly less, because the note or the fixed label may be the row that sets the panel's
    // width.
    EXPECT_LE(panel->width(), wrapped_width);

    // A text set after the fit, without a fit called: the panel follows once it lays out.
    note->setText(QStringLiteral("ok"));
    // Shortened as well, because this row does not wrap and its long text would keep the panel
    // wide whatever the note says.
    sized->setText(QStringLiteral("ok"));
    // Read before events are processed, so it is still the width for the long texts.
    const int before = panel->width();
    QTest::qWait(30);
    EXPECT_LT(panel->width(), before);
    const QWidget* inner = panel->widget();
    // The larger of the content's two size hints must fit in the viewport, or the right edge would
    // be cut off.
    EXPECT_LE(std::max(inner->sizeHint().width(), inner->minimumSizeHint().width()), panel->viewport()->width());
}

// A long row name breaks where its two lines come out most even, so the panel is no
// wider than that: a break at the last space would leave one long first line.
TEST(OptionsPanelLayoutTest, ALongRowNameBreaksAtItsMostEvenSpace)
{
    for (const char* text : {"Tamaño de las etiquetas de campo", "Line width of the field boundaries"}) {
        SCOPED_TRACE(text);
        QWidget page;
        page.resize(1200, 700);
        auto* panel = new QScrollArea();
        auto* content = new QWidget();
        auto* form = new QFormLayout(content);
        auto* name = new QLabel(QString::fromUtf8(text));
        form->addRow(name, new QDoubleSpinBox());
        panel->setWidget(content);
        page.setLayout(create_diagram_content_layout(new QWidget(), panel));
        page.show();
        QTest::qWait(20);

        const QFontMetrics metrics(name->font());
        const QStringList words = name->text().split(QLatin1Char(' '));
        // Starts from the text on a single line, then tries a break at each space and keeps the
        // smallest width of the longer half. Counted in characters, "Tamaño de las etiquetas de
        // campo" is 32 long; the break after "las" gives 13 and 18, so 18 wins, while the break at
        // the last space leaves 26.
        int even = metrics.horizontalAdvance(name->text());
        for (qsizetype at = 1; at < words.size(); ++at)
            even = std::min(even, std::max(metrics.horizontalAdvance(words.mid(0, at).join(' ')),
                                           metrics.horizontalAdvance(words.mid(at).join(' '))));
        const int last_space = metrics.horizontalAdvance(words.mid(0, words.size() - 1).join(' '));
        // Checks the sample text itself: the even break must be clearly narrower than both the
        // break at the last space and the general cap, or the width check below would also pass
        // for a label broken elsewhere.
        ASSERT_LT(even + 8, std::min(last_space, metrics.averageCharWidth() * OPTIONS_FORM_LABEL_CHARACTERS));
        EXPECT_TRUE(name->wordWrap());
        EXPECT_LE(name->width(), even + 6);
        EXPECT_GE(name->height(), 2 * metrics.height());
        // Together with the line above this means exactly two lines: a label squeezed further
        // would need a third.
        EXPECT_LT(name->height(), 3 * metrics.height());
    }
}

// A row name is measured in its own font: the same words fit in one font and wrap in
// a larger one, in either order, however often the panel is fitted.
TEST(OptionsPanelLayoutTest, TheSameRowNameIsMeasuredInTheFontItShows)
{
    const QString text = QStringLiteral("Opacidad del relleno");
    // Builds a whole page for one font scale and returns three answers: whether the name wraps,
    // whether its text is wider than the cap, and whether the label stays within the larger of the
    // two.
    const auto wraps_at = [&text](double scale) {
        QWidget page;
        page.resize(1200, 700);
        auto* panel = new QScrollArea();
        auto* content = new QWidget();
        auto* form = new QFormLayout(content);
        auto* name = new QLabel(text);
        QFont font = name->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        name->setFont(font);
        form->addRow(name, new QDoubleSpinBox());
        panel->setWidget(content);
        page.setLayout(create_diagram_content_layout(new QWidget(), panel));
        page.show();
        QTest::qWait(20);
        // A second fit on a page already laid out, which must reach the same result as the first.
        refit_diagram_options_panels(&page);
        // The cap comes from the content's font and the text's width from the label's own, so
        // enlarging the label's font alone pushes the same words over the limit.
        const int cap = QFontMetrics(content->font()).averageCharWidth() * OPTIONS_FORM_LABEL_CHARACTERS;
        const int width = QFontMetrics(font).horizontalAdvance(text);
        return std::tuple(name->wordWrap(), width > cap, name->width() <= std::max(cap, width));
    };
    // Changes font in both directions and returns to each. A measurement remembered by text alone
    // would give the width of the previous font from the second round on.
    for (const double scale : {1.0, 3.0, 1.0, 3.0}) {
        SCOPED_TRACE(scale);
        const auto [wrapped, too_wide, within] = wraps_at(scale);
        // Confirms the premise: the words fit under the cap at the normal size and exceed it at
        // three times that size. Without this the next check could pass with no wrap ever tried.
        EXPECT_EQ(too_wide, scale > 1.0);
        EXPECT_EQ(wrapped, too_wide);
        EXPECT_TRUE(within);
    }
}

// A wheel turned over the options passes an unfocused field on to the panel, which
// scrolls: the field keeps its value until the user clicks into it.
TEST(OptionsPanelLayoutTest, AWheelOverAnUnfocusedFieldScrollsThePanelInstead)
{
    QWidget page;
    page.resize(900, 300);
    auto* panel = new QScrollArea();
    auto* content = new QWidget();
    auto* form = new QFormLayout(content);
    auto* marker_size = new QDoubleSpinBox();
    marker_size->setValue(4.0);
    auto* shape = new QComboBox();
    shape->addItems({QStringLiteral("circle"), QStringLiteral("square"), QStringLiteral("triangle")});
    form->addRow(QStringLiteral("Marker size"), marker_size);
    form->addRow(QStringLiteral("Shape"), shape);
    // Filler rows that make the form much taller than the 300 pixels of the page, so the panel has
    // something to scroll.
    for (int i = 0; i < 40; ++i) form->addRow(QStringLiteral("Row %1").arg(i), new QSpinBox());
    // The view beside the panel holds the focus, as a page's view does.
    auto* view = new QWidget();
    view->setFocusPolicy(Qt::StrongFocus);
    panel->setWidget(content);
    page.setLayout(create_diagram_content_layout(view, panel));
    page.show();
    view->setFocus();
    QTest::qWait(20);

    // True when the field took the wheel; an event it leaves goes on to the panel.
    const auto wheel_over = [](QWidget* field) {
        const QPointF at(field->width() / 2.0, field->height() / 2.0);
        // A delta of -120 is one notch towards the user, which lowers a spin box and moves a combo
        // to its next item, so a field that took it would show a changed value.
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(wheel_over(marker_size));
    EXPECT_FALSE(wheel_over(shape));
    EXPECT_EQ(marker_size->value(), 4.0);
    EXPECT_EQ(shape->currentIndex(), 0);
    // Spin boxes accept focus from the wheel by default. If the first notch focused the field, the
    // next one would change its value.
    EXPECT_FALSE(marker_size->hasFocus());

    // Clicked into, the field takes the wheel.
    marker_size->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(marker_size->hasFocus());
    EXPECT_TRUE(wheel_over(marker_size));
    EXPECT_LT(marker_size->value(), 4.0);
}

// Options sit in group boxes, whose size their parent learns only when a posted layout
// request arrives: a fit measures them as they are after the wrapping, so the width it
// gives is the one the panel keeps, and the page is not laid out (and its view drawn)
// a second time at another width.
TEST(OptionsPanelLayoutTest, AFitThroughGroupBoxesGivesTheWidthThePanelKeeps)
{
    // Nests the form as content, group box, then rows, so a change in a label has to pass through
    // the group box before the panel's content reports its new size.
    auto* group = new QGroupBox(QStringLiteral("Opciones"));
    auto* form = new QFormLayout(group);
    auto* note = new QLabel(QStringLiteral("ok"));
    note->setWordWrap(true);
    form->addRow(note);
    auto* name = new QLabel(QStringLiteral("Opacidad"));
    form->addRow(name, new QDoubleSpinBox());
    auto* content = new QWidget();
    (new QVBoxLayout(content))->addWidget(group);
    auto* panel = new QScrollArea();
    panel->setWidget(content);
    QWidget page;
    page.setLayout(create_diagram_content_layout(new QWidget(), panel));
    page.resize(1200, 700);
    page.show();
    QTest::qWait(20);

    // Makes the note long, then the name, then both, then neither, so the panel has to grow and
    // shrink with a different row setting its width.
    const struct {
        const char* note;
        const char* name;
    } texts[] = {
        {"Variable X: SiO2 (Lineal), variable Y: K2O (Lineal), 100000 muestras en la regresión de todas juntas",
         "Opacidad"},
        {"ok", "Tamaño de las etiquetas de campos de roca"},
        {"24 muestra(s) omitida(s): falta Q, falta A, falta P, componente negativo, suma no positiva",
         "Tamaño de las etiquetas de campos de roca"},
        {"ok", "Opacidad"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.note);
        note->setText(QString::fromUtf8(text.note));
        name->setText(QString::fromUtf8(text.name));
        // Starts from a widget deep inside the form: the panel to fit is found by going up from
        // the note.
        refit_enclosing_options_panel(note);
        // Read before the posted layout requests run. If the fit had used sizes from before the
        // wrapping, the wait below would move the width away from this value.
        const int fitted = panel->minimumWidth();
        QTest::qWait(30);
        EXPECT_EQ(panel->minimumWidth(), fitted);
        EXPECT_EQ(panel->maximumWidth(), fitted);
        EXPECT_LE(std::max(content->sizeHint().width(), content->minimumSizeHint().width()),
                  panel->viewport()->width());
    }
}

TEST(OptionsPanelLayoutTest, LeavesOtherWidgetsAndUnmarkedPanelsAlone)
{
    QWidget page;
    auto* view = new QWidget(&page);
    auto* plain = new QWidget(&page);
    // A width of the page's own choosing, there to show that the layout neither fits nor marks a
    // widget that is not a scroll area.
    plain->setMaximumWidth(123);
    QHBoxLayout* row = create_diagram_content_layout(view, plain);
    EXPECT_EQ(row->count(), 2);
    // The view takes all the spare width and the options keep to their own.
    EXPECT_EQ(row->stretch(0), 1);
    EXPECT_EQ(row->stretch(1), 0);
    EXPECT_FALSE(plain->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).isValid());
    EXPECT_EQ(plain->maximumWidth(), 123);
    // The layout was never set on a widget, so nothing else deletes it. The view and the plain
    // widget belong to the page and outlive it.
    delete row;

    auto* empty_panel = new QScrollArea(&page);
    empty_panel->setMinimumWidth(50);
    empty_panel->setMaximumWidth(70);
    // With no content there is nothing to measure: the minimum of 50 stays and the maximum of 70
    // is lifted, so the panel is not held narrow.
    fit_diagram_options_panel_width(empty_panel);
    EXPECT_EQ(empty_panel->minimumWidth(), 50);
    EXPECT_EQ(empty_panel->maximumWidth(), QT_MAX_WIDGET_SIZE);

    auto* marked = new QScrollArea(&page);
    auto* content = new SizedContent;
    marked->setWidget(content);
    fit_diagram_options_panel_width(marked);
    // A scroll area inside the options that was never fitted itself. The refit of the page must
    // pass it by and leave its 77, while the panel around it follows the new hint of 500.
    auto* nested = new QScrollArea(content);
    nested->setMaximumWidth(77);
    content->hint = {500, 10};
    refit_diagram_options_panels(&page);
    EXPECT_GT(marked->maximumWidth(), 500);
    EXPECT_EQ(nested->maximumWidth(), 77);
}

// Folds a run of rows twice, the second run enclosing the first. The rows start as kept, A, b,
// Hidden, C, After, numbered 0 to 5; folding moves the run behind a header at the end of the form,
// and showing or hiding it must respect what the page had hidden.
TEST(OptionsPanelLayoutTest, FoldedRowsMoveUnderTheirHeaderAndUnfoldAsTheyWere)
{
    QWidget page;
    auto* form = new QFormLayout(&page);
    auto* kept = new QCheckBox(QStringLiteral("kept"));
    auto* a = new QLineEdit;
    auto* b = new QCheckBox(QStringLiteral("b"));
    auto* hidden = new QLineEdit;
    auto* c = new QLineEdit;
    auto* after = new QLineEdit;
    form->addRow(kept);
    form->addRow(QStringLiteral("A"), a);
    form->addRow(b);
    form->addRow(QStringLiteral("Hidden"), hidden);
    form->addRow(QStringLiteral("C"), c);
    form->addRow(QStringLiteral("After"), after);
    hidden->hide();  // hidden by the page on purpose

    // The run goes from the row of a up to, but not including, the row of c: A, b and Hidden move.
    // The form then reads kept 0, C 1, After 2, header 3, A 4, b 5.
    QToolButton* header = fold_form_rows(form, QStringLiteral("More"), {{a, c}});
    // A widget counts as visible only once its parents are shown, so the visibility checks would
    // mean nothing before this call.
    page.show();
    // The folded rows follow their header at the end, labels and spanning rows kept.
    const auto row_of = [form](QWidget* widget) {
        // Stays at -1 when the widget is not in the form, so a row lost in the move cannot match
        // an expected position.
        int row = -1;
        QFormLayout::ItemRole role{};
        form->getWidgetPosition(widget, &row, &role);
        return std::pair{row, role};
    };
    EXPECT_EQ(row_of(c).first, 1);
    EXPECT_EQ(row_of(header), std::pair(3, QFormLayout::SpanningRole));
    EXPECT_EQ(row_of(a), std::pair(4, QFormLayout::FieldRole));
    EXPECT_EQ(row_of(b), std::pair(5, QFormLayout::SpanningRole));
    // The label has to travel with its field, or it would be left behind in a row of its own.
    EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(a))->text(), "A");
    EXPECT_FALSE(header->isChecked());
    EXPECT_TRUE(kept->isVisible() && c->isVisible() && after->isVisible());
    EXPECT_FALSE(a->isVisible() || form->labelForField(a)->isVisible() || b->isVisible());

    header->click();
    EXPECT_TRUE(a->isVisible() && form->labelForField(a)->isVisible() && b->isVisible());
    // Unfolding restores the rows as they were, which does not include a field the page itself had
    // hidden.
    EXPECT_FALSE(hidden->isVisible());
    header->click();
    EXPECT_FALSE(a->isVisible() || b->isVisible());

    // Rows in use start unfolded; a run to the form's end takes every row after its first.
    QToolButton* open = fold_form_rows(form, QStringLiteral("Open"), {{c, nullptr}}, false);
    EXPECT_TRUE(open->isChecked());
    EXPECT_TRUE(c->isVisible() && after->isVisible());
    // The second run starts at C and has no end, so it takes everything behind it, the first
    // header and its rows included. The order becomes kept, Open, C, After, More, A, b.
    EXPECT_GT(row_of(a).first, row_of(header).first);
    EXPECT_GT(row_of(after).first, row_of(open).first);
    open->click();
    // Closing the outer run hides the inner header too, so no button is left over rows that cannot
    // be seen.
    EXPECT_FALSE(c->isVisible() || after->isVisible() || header->isVisible());
}

// A header over nothing but hidden rows would be a button without effect, so it must stay out of
// sight. The loop folds the same rows again on the second pass, this time starting unfolded, which
// must not bring back the fields the page hid.
TEST(OptionsPanelLayoutTest, AHeaderOverRowsAllHiddenByThePageIsNotShown)
{
    QWidget page;
    auto* form = new QFormLayout(&page);
    auto* kept = new QCheckBox(QStringLiteral("kept"));
    auto* hidden = new QLineEdit;
    auto* also_hidden = new QCheckBox(QStringLiteral("also hidden"));
    form->addRow(kept);
    form->addRow(QStringLiteral("Hidden"), hidden);
    form->addRow(also_hidden);
    hidden->hide();
    also_hidden->hide();

    for (const bool start_folded : {true, false}) {
        QToolButton* header = fold_form_rows(form, QStringLiteral("Nothing"), {{hidden, nullptr}}, start_folded);
        page.show();
        EXPECT_FALSE(header->isVisible());
        EXPECT_TRUE(kept->isVisible());
        EXPECT_FALSE(hidden->isVisible() || also_hidden->isVisible());
    }
}
