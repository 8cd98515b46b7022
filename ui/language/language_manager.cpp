#include "ui/language/language_manager.h"

#include "core/interface_text.h"
#include "ui/kit/i18n.h"
#include "ui/kit/options_panel_layout.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>

namespace varonite {

namespace {

std::atomic<long long> g_translation_walks{0};

template <typename T>
bool contains_object(const QList<QPointer<T>>& list, const QObject* item)
{
    for (const auto& entry : list)
        if (entry.data() == item) return true;
    return false;
}

// A tab's text is user data when its owner is marked, or (in a tab widget) its page is.
bool is_user_tab(const QTabWidget* tabs, int index)
{
    return is_user_text(tabs) || is_user_text(tabs->widget(index));
}

bool is_user_tab(const QTabBar* bar, int index)
{
    if (is_user_text(bar)) return true;
    if (auto* owner = qobject_cast<const QTabWidget*>(bar->parent()); owner && owner->tabBar() == bar)
        return is_user_tab(owner, index);
    return false;
}

// Qt's own dialogs and buttons (file dialogs, standard buttons) speak the language
// through Qt's "qtbase" catalogue when the system has it; one translator serves the
// whole program, as Qt's translators do.
void install_qt_translation(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static QPointer<QTranslator> translator;
    if (!translator) translator = new QTranslator(app);
    QCoreApplication::removeTranslator(translator);
    // English is Qt's own language; without a catalogue Qt's texts stay English.
    if (normalize_language_code(language) == QLatin1String("en")) return;
    if (translator->load(QLocale(normalize_language_code(language)), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

}  // namespace

long long ApplicationLanguageManager::translation_walk_count() { return g_translation_walks.load(); }

void translate_pages_when_shown(QStackedWidget* stack)
{
    if (stack) stack->setProperty(TRANSLATE_PAGES_WHEN_SHOWN_PROPERTY, true);
}

ApplicationLanguageManager::ApplicationLanguageManager(std::optional<LanguageSettings> language_settings,
                                                       QObject* parent)
    : QObject(parent),
      settings(language_settings ? std::move(*language_settings) : LanguageSettings()),
      current_language(settings.language())
{
    set_active_ui_language(current_language);
    install_qt_translation(current_language);
}

void ApplicationLanguageManager::register_root(QWidget* root)
{
    if (!root) return;
    _roots.removeIf([](const QPointer<QWidget>& entry) { return entry.isNull(); });
    if (!contains_object(_roots, root)) _roots.append(root);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    retranslate(root);
}

QString ApplicationLanguageManager::set_language(const QString& language, bool persist)
{
    const QString code = persist ? settings.set_language(language) : normalize_language_code(language);
    current_language = code;
    set_active_ui_language(code);
    install_qt_translation(code);
    const QList<QPointer<QWidget>> roots = _roots;
    for (const QPointer<QWidget>& root : roots)
        if (root) retranslate(root);
    Q_EMIT language_changed(code);
    return code;
}

void ApplicationLanguageManager::retranslate(QObject* root)
{
    if (root) _translate_and_refit(root);
}

bool ApplicationLanguageManager::_waits_for_show(const QObject* item, const QObject* root)
{
    // A page that is not current in a stack marked for it (the diagram tabs), in a
    // window on screen: its texts change when it is shown, so a language switch costs
    // only what can be seen. A window not shown yet is translated whole.
    if (item == root || !item->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(item);
    if (!widget->isHidden()) return false;
    const auto* stack = qobject_cast<const QStackedWidget*>(widget->parentWidget());
    return stack && stack->property(TRANSLATE_PAGES_WHEN_SHOWN_PROPERTY).toBool() && widget->window()->isVisible();
}

void ApplicationLanguageManager::_translate_tree(QObject* root, bool refresh_model_headers)
{
    ++g_translation_walks;
    QList<QPointer<QObject>> objects;
    // Depth first, in the order findChildren would give, leaving out the subtrees of
    // pages that wait for their show.
    QList<QObject*> pending{root};
    while (!pending.isEmpty()) {
        QObject* item = pending.takeLast();
        if (_waits_for_show(item, root)) {
            if (!_waiting_for_show.contains(item)) {
                _waiting_for_show.insert(item);
                connect(item, &QObject::destroyed, this, &ApplicationLanguageManager::_forget_object,
                        Qt::UniqueConnection);
            }
            continue;
        }
        objects.append(item);
        const QObjectList& children = item->children();
        for (auto child = children.crbegin(); child != children.crend(); ++child) pending.append(*child);
    }

    QSet<const QObject*> visited;
    for (const QPointer<QObject>& item : objects) {
        // A setter can destroy objects further down the list; those are skipped.
        if (!item || visited.contains(item.data())) continue;
        visited.insert(item.data());
        _translate_object(item);
        if (item) _set_mark(item, current_language);
    }
    if (refresh_model_headers) _refresh_model_headers(objects);
}

void ApplicationLanguageManager::_translate_and_refit(QObject* root)
{
    _translate_tree(root, /*refresh_model_headers=*/true);
    _refit_visible_options_panels(root);
    _queue_layout_refit(root);
}

void ApplicationLanguageManager::_refit_visible_options_panels(QObject* root)
{
    QList<QObject*> pending{root};
    while (!pending.isEmpty()) {
        QObject* item = pending.takeLast();
        if (_waits_for_show(item, root)) continue;
        if (auto* panel = qobject_cast<QScrollArea*>(item);
            panel && panel->property(OPTIONS_PANEL_CONTENT_FIT_PROPERTY).toBool())
            fit_diagram_options_panel_width(panel);
        for (QObject* child : item->children()) pending.append(child);
    }
}

void ApplicationLanguageManager::_set_if_changed(const std::function<QString()>& getter,
                                                 const std::function<void(const QString&)>& setter,
                                                 const QString& language)
{
    const QString current = getter();
    const QString translated = translate_text(current, language);
    if (translated != current) setter(translated);
}

namespace {

// The text of a control that reads "&" as a shortcut mark, in the language; the
// shown text when it has no translation. The table holds texts as shown: a doubled
// "&" is a literal ampersand, and an ampersand that a translation brings in is
// doubled so that it stays visible.
QString translated_control_text(const QString& shown, const QString& language)
{
    const bool escaped = shown.contains(QStringLiteral("&&"));
    const QString plain = escaped ? unescape_mnemonics(shown) : shown;
    const QString translated = translate_text(plain, language);
    if (translated == plain) return shown;
    const bool shortcut_mark = !escaped && shown.contains(u'&');
    return shortcut_mark ? translated : escape_mnemonics(translated);
}

}  // namespace

void ApplicationLanguageManager::_translate_object(QObject* item)
{
    // User data (a sheet or diagram name that happens to equal an interface text)
    // is never rewritten.
    if (is_user_text(item)) return;
    const QString& language = current_language;

    if (auto* action = qobject_cast<QAction*>(item)) {
        const QString shown = action->text();
        const QString translated = translated_control_text(shown, language);
        if (translated != shown) action->setText(translated);
        _set_if_changed([action] { return action->toolTip(); }, [action](const QString& t) { action->setToolTip(t); },
                        language);
        _set_if_changed([action] { return action->statusTip(); },
                        [action](const QString& t) { action->setStatusTip(t); }, language);
    }
    auto* widget = qobject_cast<QWidget*>(item);
    if (!widget) return;
    _set_if_changed([widget] { return widget->windowTitle(); },
                    [widget](const QString& t) { widget->setWindowTitle(t); }, language);
    _set_if_changed([widget] { return widget->toolTip(); }, [widget](const QString& t) { widget->setToolTip(t); },
                    language);
    _set_if_changed([widget] { return widget->statusTip(); }, [widget](const QString& t) { widget->setStatusTip(t); },
                    language);

    if (auto* menu = qobject_cast<QMenu*>(widget))
        _set_if_changed([menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); }, language);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        _set_if_changed([label] { return label->text(); }, [label](const QString& t) { label->setText(t); }, language);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString shown = button->text();
        const QString translated = translated_control_text(shown, language);
        if (translated != shown) button->setText(translated);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        const QString shown = box->title();
        const QString translated = translated_control_text(shown, language);
        if (translated != shown) box->setTitle(translated);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        _set_if_changed([edit] { return edit->placeholderText(); },
                        [edit](const QString& t) { edit->setPlaceholderText(t); }, language);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        _set_if_changed([combo] { return combo->placeholderText(); },
                        [combo](const QString& t) { combo->setPlaceholderText(t); }, language);
        const bool interface_items = has_interface_items(combo);
        bool items_changed = false;
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (!interface_items && !is_combo_translatable(text)) continue;
            const QString translated = translate_text(text, language);
            if (translated == text) continue;
            combo->setItemText(i, translated);
            items_changed = true;
        }
        // A combo sized on its first show keeps the width of the words it showed then;
        // a longer translation would be cut. Changing the policy drops that width, and
        // the next size hint measures the new words.
        if (items_changed && combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        }
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (is_user_tab(tabs, i)) continue;
            _set_if_changed([tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); },
                            language);
            _set_if_changed([tabs, i] { return tabs->tabToolTip(i); },
                            [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); }, language);
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < bar->count(); ++i) {
            if (is_user_tab(bar, i)) continue;
            _set_if_changed([bar, i] { return bar->tabText(i); }, [bar, i](const QString& t) { bar->setTabText(i, t); },
                            language);
            _set_if_changed([bar, i] { return bar->tabToolTip(i); },
                            [bar, i](const QString& t) { bar->setTabToolTip(i, t); }, language);
        }
    }
    if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        for (int column = 0; column < table->columnCount(); ++column)
            if (QTableWidgetItem* header = table->horizontalHeaderItem(column))
                _set_if_changed([header] { return header->text(); },
                                [header](const QString& t) { header->setText(t); }, language);
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        if (QTreeWidgetItem* header = tree->headerItem()) {
            for (int column = 0; column < tree->columnCount(); ++column)
                _set_if_changed([header, column] { return header->text(column); },
                                [header, column](const QString& t) { header->setText(column, t); }, language);
        }
    }
}

void ApplicationLanguageManager::_refresh_model_headers(const QList<QPointer<QObject>>& objects)
{
    QList<QPointer<QAbstractItemModel>> models;
    for (const QPointer<QObject>& item : objects) {
        auto* view = qobject_cast<QAbstractItemView*>(item.data());
        if (!view || !view->model()) continue;
        // Cells that show interface words (a sample's style source) are painted again.
        view->viewport()->update();
        if (!contains_object(models, view->model())) models.append(view->model());
    }
    for (const QPointer<QAbstractItemModel>& model : models) {
        if (!model) continue;
        const int columns = model->columnCount();
        const int rows = model->rowCount();
        if (columns != 0) Q_EMIT model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
        if (rows != 0 && model) Q_EMIT model->headerDataChanged(Qt::Vertical, 0, rows - 1);
    }
}

void ApplicationLanguageManager::_queue_layout_refit(QObject* root)
{
    if (!root) return;
    if (!contains_object(_pending_layout_refits, root)) _pending_layout_refits.append(root);
    if (_layout_refit_scheduled) return;
    _layout_refit_scheduled = true;
    QTimer::singleShot(0, this, &ApplicationLanguageManager::_flush_layout_refits);
}

void ApplicationLanguageManager::_flush_layout_refits()
{
    _layout_refit_scheduled = false;
    const QList<QPointer<QObject>> targets = std::exchange(_pending_layout_refits, {});
    for (const QPointer<QObject>& target : targets)
        if (target) _refit_visible_options_panels(target);
}

void ApplicationLanguageManager::_queue_dynamic_retranslation(QObject* item)
{
    if (!item || contains_object(_pending_targets, item)) return;
    _pending_targets.append(item);
    if (_flush_scheduled) return;
    _flush_scheduled = true;
    QTimer::singleShot(0, this, &ApplicationLanguageManager::_flush_dynamic_retranslations);
}

void ApplicationLanguageManager::_flush_dynamic_retranslations()
{
    _flush_scheduled = false;
    const QList<QPointer<QObject>> queued = std::exchange(_pending_targets, {});
    // Only widgets and actions carry interface texts; whatever else a widget gains as
    // a child (an animation of a relayout, a timer, a layout) is no reason to walk.
    // A target is walked once, with its subtree, and only while it still shows
    // another language than the current one.
    QSet<const QObject*> targets;
    for (const QPointer<QObject>& item : queued) {
        if (item && (item->isWidgetType() || qobject_cast<QAction*>(item.data()))
            && _object_language(item) != current_language)
            targets.insert(item.data());
    }
    const auto has_queued_ancestor = [&targets](const QObject* item) {
        for (const QObject* current = item->parent(); current; current = current->parent())
            if (targets.contains(current)) return true;
        return false;
    };
    for (const QPointer<QObject>& item : queued) {
        if (!item || !targets.contains(item.data()) || has_queued_ancestor(item)) continue;
        if (_object_language(item) == current_language) continue;  // walked with an earlier target
        _translate_tree(item, /*refresh_model_headers=*/false);
        // A new widget may widen the options panel it landed in.
        if (item && item->isWidgetType()) {
            refit_diagram_options_panels(item);
            refit_enclosing_options_panel(item);
        }
    }
}

bool ApplicationLanguageManager::_is_root(const QObject* item) const { return contains_object(_roots, item); }

std::optional<QString> ApplicationLanguageManager::_object_language(QObject* item) const
{
    const auto it = _translated_language.constFind(item);
    if (it == _translated_language.constEnd()) return std::nullopt;
    return *it;
}

bool ApplicationLanguageManager::_is_in_registered_tree(QObject* item) const
{
    for (QObject* current = item; current; current = current->parent())
        if (_is_root(current)) return true;
    return false;
}

void ApplicationLanguageManager::_set_mark(QObject* item, const QString& language)
{
    // The manager may sit inside the tree it translates (a child of its window); its own
    // destroyed signal arrives after its members are gone, so it never listens to itself.
    if (!_translated_language.contains(item) && item != this)
        connect(item, &QObject::destroyed, this, &ApplicationLanguageManager::_forget_object, Qt::UniqueConnection);
    _translated_language.insert(item, language);
}

void ApplicationLanguageManager::_forget_object(QObject* item)
{
    _translated_language.remove(item);
    _waiting_for_show.remove(item);
}

bool ApplicationLanguageManager::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here: only three types cost anything.
    const QEvent::Type type = event->type();
    if (type != QEvent::ChildAdded && type != QEvent::Show && type != QEvent::ShowToParent) return false;
    if (_roots.isEmpty() || !_is_in_registered_tree(watched)) return false;
    if (type == QEvent::ChildAdded) {
        // The child is not fully built yet: what it is, is looked at when the queue runs.
        if (QObject* child = static_cast<QChildEvent*>(event)->child()) _queue_dynamic_retranslation(child);
    } else if (_waiting_for_show.remove(watched)) {
        // A page left out of a language switch: translated before it paints.
        if (_object_language(watched) != current_language) _translate_and_refit(watched);
    } else if (_object_language(watched) != current_language) {
        _queue_dynamic_retranslation(watched);
    }
    return false;
}

}  // namespace varonite
