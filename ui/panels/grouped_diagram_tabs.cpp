#include "ui/panels/grouped_diagram_tabs.h"

#include "core/ids.h"
#include "core/text_utils.h"
#include "ui/kit/i18n.h"
#include "ui/language/language_manager.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace varonite {

namespace {

const QString kTabPrefix = QStringLiteral("tab:");
const QString kGroupPrefix = QStringLiteral("group:");

// Tab names come from users and templates ("Peccerillo & Taylor"): an ampersand is
// shown as itself, not taken as a keyboard mnemonic.
QString shown_tab_text(QString label) { return label.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A token is "kind:rest"; only the first colon splits it, so runtime keys keep theirs.
QString token_rest(const QString& token) { return token.mid(token.indexOf(QLatin1Char(':')) + 1); }

std::optional<QString> tab_token(const QTabBar* bar, int index)
{
    if (index < 0 || index >= bar->count()) return std::nullopt;
    const QVariant data = bar->tabData(index);
    if (data.typeId() != QMetaType::QString) return std::nullopt;
    return data.toString();
}

// Text form of a record value used as an id, name or key.
QString record_text(const Record& value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromStdString(value.dump());
}

bool id_present(const Record& value)
{
    if (value.is_null()) return false;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    return !value.empty();
}

}  // namespace

// ---------------------------------------------------------------- DiagramDragTabBar

DiagramDragTabBar::DiagramDragTabBar(const QString& scope_, std::optional<QString> group_id_, QWidget* parent)
    : QTabBar(parent), scope(scope_), group_id(std::move(group_id_))
{
    setAcceptDrops(true);
    setExpanding(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

int DiagramDragTabBar::startDragDistance() { return QApplication::startDragDistance(); }

void DiagramDragTabBar::mousePressEvent(QMouseEvent* event)
{
    _press_position = event->position().toPoint();
    _pressed_index = tabAt(_press_position);
    QTabBar::mousePressEvent(event);
}

void DiagramDragTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (_pressed_index >= 0 && (event->buttons() & Qt::LeftButton) &&
        (position - _press_position).manhattanLength() >= startDragDistance()) {
        const std::optional<QString> token = tab_token(this, _pressed_index);
        if (token && !token->isEmpty()) {
            auto* drag = new QDrag(this);
            auto* mime = new QMimeData;
            mime->setData(QString::fromLatin1(TAB_DRAG_MIME), token->toUtf8());
            drag->setMimeData(mime);
            // The drop runs inside exec(); it may take this bar's group away, so the bar
            // is only touched again when it still exists.
            QPointer<DiagramDragTabBar> self(this);
            drag->exec(Qt::MoveAction);
            if (self) self->_pressed_index = -1;
            return;
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void DiagramDragTabBar::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(TAB_DRAG_MIME))) {
        event->acceptProposedAction();
        return;
    }
    QTabBar::dragEnterEvent(event);
}

void DiagramDragTabBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(TAB_DRAG_MIME))) {
        event->acceptProposedAction();
        return;
    }
    QTabBar::dragMoveEvent(event);
}

void DiagramDragTabBar::dropEvent(QDropEvent* event)
{
    const QString format = QString::fromLatin1(TAB_DRAG_MIME);
    if (!event->mimeData()->hasFormat(format)) {
        QTabBar::dropEvent(event);
        return;
    }
    // A payload that is not valid UTF-8 is refused rather than repaired into another key.
    const QByteArray payload = event->mimeData()->data(format);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString token = decoder.decode(payload);
    if (decoder.hasError()) return;
    Q_EMIT tab_drop_requested(token, event->position().toPoint(), this);
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- DiagramTabGroupPage

DiagramTabGroupPage::DiagramTabGroupPage(const QString& group_id_, QWidget* parent)
    : QWidget(parent),
      group_id(group_id_),
      tab_bar(new DiagramDragTabBar(QStringLiteral("child"), group_id_, this)),
      stack(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tab_bar);
    layout->addWidget(stack, 1);
    translate_pages_when_shown(stack);
    connect(tab_bar, &QTabBar::currentChanged, this, &DiagramTabGroupPage::_current_changed);
}

QWidget* DiagramTabGroupPage::current_widget() const { return stack->count() > 0 ? stack->currentWidget() : nullptr; }

void DiagramTabGroupPage::_current_changed(int index)
{
    if (index >= 0 && index < stack->count()) stack->setCurrentIndex(index);
    Q_EMIT active_child_changed();
}

// ---------------------------------------------------------------- GroupedDiagramTabs: tree and keys

GroupedDiagramTabs::GroupedDiagramTabs(QWidget* parent)
    : QTabWidget(parent), master_bar(new DiagramDragTabBar(QStringLiteral("master"), std::nullopt, this))
{
    QTabWidget::setTabBar(master_bar);
    // Tab texts are diagram and group names: user data, never retranslated.
    mark_user_text(this);
    // Only the page on screen follows a language switch at once; the others when shown.
    translate_pages_when_shown(findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly));
    connect(master_bar, &DiagramDragTabBar::tab_drop_requested, this, &GroupedDiagramTabs::_tab_drop_requested);
    connect(master_bar, &QWidget::customContextMenuRequested, this, &GroupedDiagramTabs::_master_context_menu);
    connect(master_bar, &QTabBar::tabBarDoubleClicked, this, &GroupedDiagramTabs::_master_double_clicked);
    connect(this, &QTabWidget::currentChanged, this, [this](int) { Q_EMIT active_diagram_changed(); });
    connect(this, &QTabWidget::tabCloseRequested, this, &GroupedDiagramTabs::_master_close_requested);
}

QString GroupedDiagramTabs::_widget_key(QWidget* widget) const
{
    const QString key = widget->property(DIAGRAM_TAB_KEY_PROPERTY).toString();
    if (!key.isEmpty()) return key;
    const QString runtime = QStringLiteral("runtime:") + random_uuid_hex();
    widget->setProperty(DIAGRAM_TAB_KEY_PROPERTY, runtime);
    return runtime;
}

QString GroupedDiagramTabs::_token_for(QWidget* widget) const { return kTabPrefix + _widget_key(widget); }

QWidget* GroupedDiagramTabs::_widget_for_key(const QString& key) const
{
    for (QWidget* page : _pages)
        if (_widget_key(page) == key) return page;
    return nullptr;
}

GroupedDiagramTabs::GroupRecord* GroupedDiagramTabs::_group_for_widget(const QWidget* widget) const
{
    if (!widget) return nullptr;
    for (const auto& group : _groups)
        if (group->page->stack->indexOf(const_cast<QWidget*>(widget)) >= 0) return group.get();
    return nullptr;
}

GroupedDiagramTabs::GroupRecord* GroupedDiagramTabs::_group(const QString& group_id) const
{
    for (const auto& group : _groups)
        if (group->group_id == group_id) return group.get();
    return nullptr;
}

DiagramTabGroupPage* GroupedDiagramTabs::group_page(const QString& group_id) const
{
    const GroupRecord* group = _group(group_id);
    return group ? group->page : nullptr;
}

int GroupedDiagramTabs::_direct_top_index(QWidget* widget) const { return QTabWidget::indexOf(widget); }

// ---------------------------------------------------------------- tab-widget operations

int GroupedDiagramTabs::count() const { return static_cast<int>(_pages.size()); }

QWidget* GroupedDiagramTabs::widget(int index) const
{
    return index >= 0 && index < _pages.size() ? _pages.at(index) : nullptr;
}

int GroupedDiagramTabs::indexOf(const QWidget* widget) const
{
    return widget ? static_cast<int>(_pages.indexOf(const_cast<QWidget*>(widget))) : -1;
}

QWidget* GroupedDiagramTabs::currentWidget() const
{
    QWidget* current = QTabWidget::currentWidget();
    if (auto* group_page = qobject_cast<DiagramTabGroupPage*>(current)) return group_page->current_widget();
    return current;
}

int GroupedDiagramTabs::currentIndex() const { return indexOf(currentWidget()); }

void GroupedDiagramTabs::setCurrentIndex(int index)
{
    if (QWidget* page = widget(index)) setCurrentWidget(page);
}

void GroupedDiagramTabs::setCurrentWidget(QWidget* widget)
{
    GroupRecord* group = _group_for_widget(widget);
    if (!group) {
        const int top_index = QTabWidget::indexOf(widget);
        if (top_index >= 0) QTabWidget::setCurrentIndex(top_index);
        return;
    }
    const int top_index = QTabWidget::indexOf(group->page);
    const int child_index = group->page->stack->indexOf(widget);
    if (child_index >= 0) {
        group->page->tab_bar->setCurrentIndex(child_index);
        group->page->stack->setCurrentIndex(child_index);
    }
    if (top_index >= 0) QTabWidget::setCurrentIndex(top_index);
    Q_EMIT active_diagram_changed();
}

std::pair<QTabBar*, int> GroupedDiagramTabs::_bar_of(QWidget* page) const
{
    if (GroupRecord* group = _group_for_widget(page)) {
        const int at = group->page->stack->indexOf(page);
        return {at >= 0 ? group->page->tab_bar : nullptr, at};
    }
    const int at = QTabWidget::indexOf(page);
    return {at >= 0 ? master_bar : nullptr, at};
}

QString GroupedDiagramTabs::tabText(int index) const
{
    QWidget* page = widget(index);
    if (!page) return {};
    const auto it = _metadata.constFind(page);
    return it == _metadata.constEnd() ? QString() : it->label;
}

void GroupedDiagramTabs::setTabText(int index, const QString& text)
{
    QWidget* page = widget(index);
    if (!page) return;
    _metadata[page].label = text;
    // A bar lays out all its tabs again at every change, even to the text it shows: a
    // project of thirty pages marking its tabs would have them laid out ninety times.
    const auto [bar, at] = _bar_of(page);
    const QString shown = shown_tab_text(text);
    if (!bar || bar->tabText(at) == shown) return;
    if (bar == master_bar)
        QTabWidget::setTabText(at, shown);
    else
        bar->setTabText(at, shown);
}

void GroupedDiagramTabs::setTabIcon(int index, const QIcon& icon)
{
    QWidget* page = widget(index);
    if (!page) return;
    TabMetadata& metadata = _metadata[page];
    metadata.icon = icon;
    metadata.has_icon = true;
    // As for the text: the icon the bar shows already is not set again.
    const auto [bar, at] = _bar_of(page);
    if (!bar || bar->tabIcon(at).cacheKey() == icon.cacheKey()) return;
    if (bar == master_bar)
        QTabWidget::setTabIcon(at, icon);
    else
        bar->setTabIcon(at, icon);
}

void GroupedDiagramTabs::setTabToolTip(int index, const QString& text)
{
    QWidget* page = widget(index);
    if (!page) return;
    _metadata[page].tooltip = text;
    if (GroupRecord* group = _group_for_widget(page)) {
        group->page->tab_bar->setTabToolTip(group->page->stack->indexOf(page), text);
        return;
    }
    const int top_index = QTabWidget::indexOf(page);
    if (top_index >= 0) QTabWidget::setTabToolTip(top_index, text);
}

void GroupedDiagramTabs::setTabTextColor(int index, const QColor& color)
{
    QWidget* page = widget(index);
    if (!page) return;
    _metadata[page].text_color = color;
    if (GroupRecord* group = _group_for_widget(page)) {
        group->page->tab_bar->setTabTextColor(group->page->stack->indexOf(page), color);
        return;
    }
    const int top_index = QTabWidget::indexOf(page);
    if (top_index >= 0) master_bar->setTabTextColor(top_index, color);
}

int GroupedDiagramTabs::addTab(QWidget* widget, const QString& label) { return insertTab(count(), widget, label); }

int GroupedDiagramTabs::insertTab(int index, QWidget* widget, const QString& label)
{
    if (!widget) return -1;
    if (_pages.contains(widget)) removeTab(indexOf(widget));
    index = std::clamp(index, 0, count());
    // Registered before the tab exists, so a current-tab handler run by the insertion
    // already finds the page through count, widget and indexOf.
    _pages.insert(index, widget);
    _metadata.insert(widget, TabMetadata{label, {}, false, {}, {}});
    const int top_index = std::min(index, QTabWidget::count());
    QTabWidget::insertTab(top_index, widget, shown_tab_text(label));
    master_bar->setTabData(top_index, _token_for(widget));
    return index;
}

void GroupedDiagramTabs::removeTab(int index)
{
    QWidget* page = widget(index);
    if (!page) return;
    if (GroupRecord* group = _group_for_widget(page)) {
        const int child_index = group->page->stack->indexOf(page);
        group->page->tab_bar->removeTab(child_index);
        group->page->stack->removeWidget(page);
        if (group->page->stack->count() == 0) _remove_empty_group(group->group_id);
    } else {
        const int top_index = QTabWidget::indexOf(page);
        if (top_index >= 0) QTabWidget::removeTab(top_index);
    }
    _pages.removeAll(page);
    _metadata.remove(page);
    page->setParent(nullptr);
    _notify_organization_changed();
}

bool GroupedDiagramTabs::replace_widget(QWidget* old, QWidget* fresh, const std::function<void()>& while_hidden)
{
    const int index = indexOf(old);
    if (index < 0 || !fresh || _pages.contains(fresh)) return false;
    // The tab's token is made from the key: the fresh page takes the old one's, so the
    // bars, the stored organisation and drags in flight still find it.
    fresh->setProperty(DIAGRAM_TAB_KEY_PROPERTY, _widget_key(old));
    // The arrangement is the same: this widget reports no change of tab or page.
    const QSignalBlocker quiet(this);
    _pages[index] = fresh;
    _metadata.insert(fresh, _metadata.take(old));
    // Inserted beside old, which stays current meanwhile: fresh is laid out at old's size
    // and shown once, as a page that was always in its tab.
    const auto ready = [&] {
        fresh->setGeometry(old->geometry());
        if (while_hidden) while_hidden();
    };
    // Only the stack of pages changes; the bar's tab stays as it is (its text, its token,
    // its place), so the bar is not laid out again. The top level's stack tells the tab
    // widget of every page it loses: that report is held, as the tab must stay.
    GroupRecord* group = _group_for_widget(old);
    QStackedWidget* stack = group ? group->page->stack : findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const int at = stack->indexOf(old);
    const bool shown = stack->currentWidget() == old;
    {
        const QSignalBlocker held(group ? nullptr : stack);
        stack->insertWidget(at, fresh);
        ready();
        if (shown) stack->setCurrentWidget(fresh);
        stack->removeWidget(old);
    }
    old->setParent(nullptr);
    return true;
}

void GroupedDiagramTabs::setTabsClosable(bool closable)
{
    _tabs_closable = closable;
    QTabWidget::setTabsClosable(closable);
    for (const auto& group : _groups) group->page->tab_bar->setTabsClosable(closable);
}

// ---------------------------------------------------------------- internal moves

void GroupedDiagramTabs::_insert_direct_widget(int top_index, QWidget* widget)
{
    const TabMetadata metadata = _metadata.value(widget);
    QTabWidget::insertTab(top_index, widget, shown_tab_text(metadata.label));
    master_bar->setTabData(top_index, _token_for(widget));
    if (metadata.has_icon) QTabWidget::setTabIcon(top_index, metadata.icon);
    QTabWidget::setTabToolTip(top_index, metadata.tooltip);
    master_bar->setTabTextColor(top_index, metadata.text_color);
}

void GroupedDiagramTabs::_add_widget_to_group(QWidget* widget, GroupRecord& group, int index)
{
    const TabMetadata metadata = _metadata.value(widget);
    QStackedWidget* stack = group.page->stack;
    DiagramDragTabBar* bar = group.page->tab_bar;
    index = std::clamp(index, 0, stack->count());
    // The stack first: a current-tab change of the bar must already find the page.
    stack->insertWidget(index, widget);
    bar->insertTab(index, shown_tab_text(metadata.label));
    bar->setTabData(index, _token_for(widget));
    if (metadata.has_icon) bar->setTabIcon(index, metadata.icon);
    bar->setTabToolTip(index, metadata.tooltip);
    bar->setTabTextColor(index, metadata.text_color);
    bar->setCurrentIndex(index);
    stack->setCurrentIndex(index);
}

void GroupedDiagramTabs::_remove_widget_from_group(QWidget* widget, GroupRecord& group, bool remove_empty)
{
    const int child_index = group.page->stack->indexOf(widget);
    if (child_index < 0) return;
    group.page->tab_bar->removeTab(child_index);
    group.page->stack->removeWidget(widget);
    if (remove_empty && group.page->stack->count() == 0) _remove_empty_group(group.group_id);
}

void GroupedDiagramTabs::_remove_empty_group(const QString& group_id)
{
    const auto it = std::find_if(_groups.begin(), _groups.end(),
                                 [&](const auto& group) { return group->group_id == group_id; });
    if (it == _groups.end()) return;
    DiagramTabGroupPage* page = (*it)->page;
    _groups.erase(it);
    const int top_index = QTabWidget::indexOf(page);
    if (top_index >= 0) QTabWidget::removeTab(top_index);
    // Later, not now: this may run inside a drag started by the page's own bar.
    page->deleteLater();
}

void GroupedDiagramTabs::_notify_organization_changed()
{
    if (_applying_organization || !_organization_updates_enabled) return;
    Q_EMIT organization_changed();
    Q_EMIT active_diagram_changed();
}

// ---------------------------------------------------------------- groups

QStringList GroupedDiagramTabs::group_names() const
{
    QStringList names;
    for (const auto& group : _groups) names << group->name;
    return names;
}

QString GroupedDiagramTabs::unique_group_name(const QString& requested, const std::optional<QString>& exclude_group_id) const
{
    QString base = requested.trimmed();
    if (base.isEmpty()) base = QStringLiteral("Grupo");
    QSet<QString> existing;
    for (const auto& group : _groups)
        if (!exclude_group_id || group->group_id != *exclude_group_id) existing.insert(casefold(group->name));
    if (!existing.contains(casefold(base))) return base;
    for (int suffix = 2;; ++suffix) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(suffix);
        if (!existing.contains(casefold(candidate))) return candidate;
    }
}

bool GroupedDiagramTabs::can_group_widget(QWidget* widget) const
{
    return widget && _widget_key(widget) != QLatin1String(MAP_TAB_KEY);
}

std::optional<QString> GroupedDiagramTabs::group_id_for_widget(QWidget* widget) const
{
    const GroupRecord* group = _group_for_widget(widget);
    if (!group) return std::nullopt;
    return group->group_id;
}

std::optional<QString> GroupedDiagramTabs::create_group_with_widget(QWidget* widget, const QString& name,
                                                                    const std::optional<QString>& requested_id)
{
    if (!widget || !_pages.contains(widget) || !can_group_widget(widget)) return std::nullopt;
    const QString group_id = requested_id && !requested_id->isEmpty()
                                 ? *requested_id
                                 : QStringLiteral("diagram-group-") + random_uuid_hex();
    if (_group(group_id)) return group_id;
    const QString group_name = unique_group_name(name);

    int top_index = QTabWidget::count();
    const int direct_index = QTabWidget::indexOf(widget);
    if (direct_index >= 0) {
        QTabWidget::removeTab(direct_index);
        top_index = direct_index;
    } else if (GroupRecord* old_group = _group_for_widget(widget)) {
        const int old_top = QTabWidget::indexOf(old_group->page);
        top_index = old_group->page->stack->count() == 1 ? old_top : old_top + 1;
        _remove_widget_from_group(widget, *old_group, true);
    }

    auto* page = new DiagramTabGroupPage(group_id, this);
    page->tab_bar->setTabsClosable(_tabs_closable);
    DiagramDragTabBar* bar = page->tab_bar;
    connect(bar, &DiagramDragTabBar::tab_drop_requested, this, &GroupedDiagramTabs::_tab_drop_requested);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& position) { _child_context_menu(bar, position); });
    connect(bar, &QTabBar::tabBarDoubleClicked, this, [this, bar](int index) { _child_double_clicked(bar, index); });
    connect(bar, &QTabBar::tabCloseRequested, this, [this, bar](int index) { _child_close_requested(bar, index); });
    connect(page, &DiagramTabGroupPage::active_child_changed, this, [this] { Q_EMIT active_diagram_changed(); });

    _groups.push_back(std::make_unique<GroupRecord>(GroupRecord{group_id, group_name, page}));
    GroupRecord& record = *_groups.back();
    top_index = std::clamp(top_index, 0, QTabWidget::count());
    QTabWidget::insertTab(top_index, page, shown_tab_text(group_name));
    master_bar->setTabData(top_index, kGroupPrefix + group_id);
    _add_widget_to_group(widget, record, 0);
    QTabWidget::setCurrentIndex(top_index);
    _notify_organization_changed();
    return group_id;
}

bool GroupedDiagramTabs::move_widget_to_group(QWidget* widget, const QString& group_id, std::optional<int> index)
{
    if (!widget || !_pages.contains(widget) || !can_group_widget(widget)) return false;
    GroupRecord* target = _group(group_id);
    if (!target) return false;
    GroupRecord* source = _group_for_widget(widget);
    if (source == target) {
        QStackedWidget* stack = target->page->stack;
        DiagramDragTabBar* bar = target->page->tab_bar;
        const int current = stack->indexOf(widget);
        const int last = stack->count() - 1;
        const int destination = std::clamp(index.value_or(last), 0, last);
        if (current != destination) {
            bar->moveTab(current, destination);
            QWidget* moved = stack->widget(current);
            stack->removeWidget(moved);
            stack->insertWidget(destination, moved);
            // Bring the stack back to the page of the bar's current tab, so what is shown
            // and what currentWidget() names stay the same diagram.
            const int shown = bar->currentIndex();
            if (shown >= 0 && shown < stack->count()) stack->setCurrentIndex(shown);
        }
        _notify_organization_changed();
        return true;
    }
    if (!source) {
        const int direct_index = QTabWidget::indexOf(widget);
        if (direct_index >= 0) QTabWidget::removeTab(direct_index);
    } else {
        _remove_widget_from_group(widget, *source, true);
    }
    const int children = target->page->stack->count();
    const int destination = index ? std::clamp(*index, 0, children) : children;
    _add_widget_to_group(widget, *target, destination);
    setCurrentWidget(widget);
    _notify_organization_changed();
    return true;
}

bool GroupedDiagramTabs::ungroup_widget(QWidget* widget, std::optional<int> top_index)
{
    GroupRecord* group = _group_for_widget(widget);
    if (!group) return false;
    const int group_top_index = QTabWidget::indexOf(group->page);
    const bool group_will_be_removed = group->page->stack->count() == 1;
    const int default_index = group_will_be_removed ? group_top_index : group_top_index + 1;
    int requested_index = top_index.value_or(default_index);
    _remove_widget_from_group(widget, *group, true);
    if (group_will_be_removed && top_index && requested_index > group_top_index) --requested_index;
    const int destination = std::clamp(requested_index, 0, QTabWidget::count());
    _insert_direct_widget(destination, widget);
    setCurrentWidget(widget);
    _notify_organization_changed();
    return true;
}

bool GroupedDiagramTabs::dissolve_group(const QString& group_id)
{
    const auto it = std::find_if(_groups.begin(), _groups.end(),
                                 [&](const auto& group) { return group->group_id == group_id; });
    if (it == _groups.end()) return false;
    DiagramTabGroupPage* page = (*it)->page;
    const int top_index = QTabWidget::indexOf(page);
    QList<QWidget*> children;
    for (int i = 0; i < page->stack->count(); ++i) children << page->stack->widget(i);
    QTabWidget::removeTab(top_index);
    _groups.erase(it);
    for (int offset = 0; offset < children.size(); ++offset) {
        page->stack->removeWidget(children.at(offset));
        _insert_direct_widget(top_index + offset, children.at(offset));
    }
    page->deleteLater();
    _notify_organization_changed();
    return true;
}

std::optional<QString> GroupedDiagramTabs::rename_group(const QString& group_id, const QString& requested)
{
    GroupRecord* record = _group(group_id);
    if (!record || requested.trimmed().isEmpty()) return std::nullopt;
    const QString name = unique_group_name(requested, group_id);
    record->name = name;
    const int top_index = QTabWidget::indexOf(record->page);
    if (top_index >= 0) QTabWidget::setTabText(top_index, shown_tab_text(name));
    _notify_organization_changed();
    return name;
}

void GroupedDiagramTabs::place_widget_after(QWidget* widget, QWidget* source)
{
    if (!widget || !source) return;
    if (GroupRecord* source_group = _group_for_widget(source)) {
        QStackedWidget* stack = source_group->page->stack;
        const int source_child = stack->indexOf(source);
        const int widget_child = stack->indexOf(widget);
        const int index = widget_child >= 0 && widget_child < source_child ? source_child : source_child + 1;
        move_widget_to_group(widget, source_group->group_id, index);
        return;
    }
    if (_group_for_widget(widget)) ungroup_widget(widget);
    const int source_top = QTabWidget::indexOf(source);
    const int widget_top = QTabWidget::indexOf(widget);
    if (source_top < 0 || widget_top < 0) return;
    master_bar->moveTab(widget_top, widget_top < source_top ? source_top : source_top + 1);
    _notify_organization_changed();
}

// ---------------------------------------------------------------- organisation record

Record GroupedDiagramTabs::organization_state() const
{
    Record top_level = Record::array();
    for (int top = 0; top < QTabWidget::count(); ++top) {
        const std::optional<QString> token = tab_token(master_bar, top);
        if (!token) continue;
        const qsizetype colon = token->indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        Record entry = Record::object();
        entry["kind"] = token->left(colon).toStdString();
        entry["id"] = token->mid(colon + 1).toStdString();
        top_level.push_back(std::move(entry));
    }
    Record groups = Record::object();
    for (const auto& group : _groups) {
        Record children = Record::array();
        for (int i = 0; i < group->page->stack->count(); ++i)
            children.push_back(_widget_key(group->page->stack->widget(i)).toStdString());
        QWidget* shown = group->page->current_widget();
        Record entry = Record::object();
        entry["name"] = group->name.toStdString();
        entry["children"] = std::move(children);
        entry["activeChild"] = shown ? _widget_key(shown).toStdString() : std::string();
        groups[group->group_id.toStdString()] = std::move(entry);
    }
    Record state = Record::object();
    state["version"] = 1;
    state["topLevel"] = std::move(top_level);
    state["groups"] = std::move(groups);
    return state;
}

void GroupedDiagramTabs::apply_organization_state(const Record& state_in)
{
    const Record state = state_in.is_object() ? state_in : Record::object();
    const Record* groups_value = record_find(state, "groups");
    const Record* top_value = record_find(state, "topLevel");
    const Record groups = groups_value && groups_value->is_object() ? *groups_value : Record::object();
    const Record top_level = top_value && top_value->is_array() ? *top_value : Record::array();

    _applying_organization = true;
    auto guard = qScopeGuard([this] { _applying_organization = false; });

    QStringList existing_ids;
    for (const auto& group : _groups) existing_ids << group->group_id;
    for (const QString& id : existing_ids) dissolve_group(id);

    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const Record& entry = it.value();
        if (!entry.is_object()) continue;
        QList<QWidget*> widgets;
        if (const Record* children = record_find(entry, "children"); children && children->is_array()) {
            for (const Record& child : *children) {
                const QString key = record_text(child);
                if (key.isEmpty()) continue;
                QWidget* page = _widget_for_key(key);
                if (page && can_group_widget(page)) widgets << page;
            }
        }
        if (widgets.isEmpty()) continue;
        const Record* name_value = record_find(entry, "name");
        const QString name = name_value ? record_text(*name_value) : QStringLiteral("Grupo");
        const std::optional<QString> group_id =
            create_group_with_widget(widgets.first(), name, QString::fromStdString(it.key()));
        if (!group_id) continue;
        for (qsizetype i = 1; i < widgets.size(); ++i) move_widget_to_group(widgets.at(i), *group_id);
        const Record* active_value = record_find(entry, "activeChild");
        QWidget* active = _widget_for_key(active_value ? record_text(*active_value) : QString());
        if (active && group_id_for_widget(active) == group_id) {
            DiagramTabGroupPage* page = _group(*group_id)->page;
            const int child_index = page->stack->indexOf(active);
            page->tab_bar->setCurrentIndex(child_index);
            page->stack->setCurrentIndex(child_index);
        }
    }

    QStringList desired_tokens;
    for (const Record& entry : top_level) {
        if (!entry.is_object()) continue;
        const Record* kind = record_find(entry, "kind");
        const Record* id = record_find(entry, "id");
        if (!kind || !kind->is_string() || !id || !id_present(*id)) continue;
        const QString kind_text = record_text(*kind);
        if (kind_text != QLatin1String("tab") && kind_text != QLatin1String("group")) continue;
        desired_tokens << kind_text + QLatin1Char(':') + record_text(*id);
    }
    for (qsizetype target_index = 0; target_index < desired_tokens.size(); ++target_index) {
        int current_index = -1;
        for (int top = 0; top < QTabWidget::count(); ++top) {
            if (tab_token(master_bar, top) == desired_tokens.at(target_index)) {
                current_index = top;
                break;
            }
        }
        if (current_index >= 0 && current_index != target_index)
            master_bar->moveTab(current_index, static_cast<int>(target_index));
    }
    guard.dismiss();
    _applying_organization = false;
    Q_EMIT active_diagram_changed();
}

// ---------------------------------------------------------------- drag and drop

int GroupedDiagramTabs::_drop_insertion_index(const QTabBar* bar, const QPoint& position)
{
    const int index = bar->tabAt(position);
    if (index < 0) return bar->count();
    return position.x() > bar->tabRect(index).center().x() ? index + 1 : index;
}

bool GroupedDiagramTabs::_drop_is_centered(const QTabBar* bar, int index, const QPoint& position)
{
    const QRect rect = bar->tabRect(index);
    const int margin = std::max(4, rect.width() / 5);
    return rect.left() + margin <= position.x() && position.x() <= rect.right() - margin;
}

void GroupedDiagramTabs::_tab_drop_requested(const QString& token, const QPoint& position, DiagramDragTabBar* target_bar)
{
    if (!target_bar) return;
    if (token.startsWith(kGroupPrefix)) {
        if (target_bar->scope == QLatin1String("master")) _move_master_token(token, position);
        return;
    }
    if (!token.startsWith(kTabPrefix)) return;
    QWidget* page = _widget_for_key(token_rest(token));
    if (!page) return;
    if (target_bar->scope == QLatin1String("child") && target_bar->group_id && _group(*target_bar->group_id)) {
        if (!can_group_widget(page)) return;
        int index = _drop_insertion_index(target_bar, position);
        GroupRecord* group = _group(*target_bar->group_id);
        if (_group_for_widget(page) == group && index > group->page->stack->indexOf(page)) --index;
        move_widget_to_group(page, *target_bar->group_id, index);
        return;
    }
    const int target_index = target_bar->tabAt(position);
    const std::optional<QString> target_token = tab_token(target_bar, target_index);
    if (can_group_widget(page) && target_token && target_token->startsWith(kGroupPrefix) &&
        _drop_is_centered(target_bar, target_index, position)) {
        move_widget_to_group(page, token_rest(*target_token));
        return;
    }
    const int insertion_index = _drop_insertion_index(target_bar, position);
    if (_group_for_widget(page)) {
        ungroup_widget(page, insertion_index);
        return;
    }
    _move_master_token(token, position);
}

void GroupedDiagramTabs::_move_master_token(const QString& token, const QPoint& position)
{
    int current = -1;
    for (int top = 0; top < QTabWidget::count(); ++top) {
        if (tab_token(master_bar, top) == token) {
            current = top;
            break;
        }
    }
    if (current < 0) return;
    int destination = _drop_insertion_index(master_bar, position);
    if (destination > current) --destination;
    destination = std::max(0, std::min(destination, QTabWidget::count() - 1));
    if (destination == current) return;
    master_bar->moveTab(current, destination);
    _notify_organization_changed();
}

// ---------------------------------------------------------------- bar requests

void GroupedDiagramTabs::_master_close_requested(int top_index)
{
    const std::optional<QString> token = tab_token(master_bar, top_index);
    if (token && token->startsWith(kGroupPrefix)) {
        Q_EMIT group_close_requested(token_rest(*token));
        return;
    }
    QWidget* page = QTabWidget::widget(top_index);
    if (page && _pages.contains(page)) Q_EMIT diagram_close_requested(page);
}

void GroupedDiagramTabs::_child_close_requested(QTabBar* bar, int index)
{
    const std::optional<QString> token = tab_token(bar, index);
    if (!token || !token->startsWith(kTabPrefix)) return;
    if (QWidget* page = _widget_for_key(token_rest(*token))) Q_EMIT diagram_close_requested(page);
}

void GroupedDiagramTabs::_master_context_menu(const QPoint& position)
{
    const std::optional<QString> token = tab_token(master_bar, master_bar->tabAt(position));
    if (!token) return;
    const QPoint global_position = master_bar->mapToGlobal(position);
    if (token->startsWith(kGroupPrefix)) {
        Q_EMIT group_context_menu_requested(token_rest(*token), global_position);
        return;
    }
    if (!token->startsWith(kTabPrefix)) return;
    if (QWidget* page = _widget_for_key(token_rest(*token))) Q_EMIT diagram_context_menu_requested(page, global_position);
}

void GroupedDiagramTabs::_child_context_menu(QTabBar* bar, const QPoint& position)
{
    const std::optional<QString> token = tab_token(bar, bar->tabAt(position));
    if (!token || !token->startsWith(kTabPrefix)) return;
    if (QWidget* page = _widget_for_key(token_rest(*token)))
        Q_EMIT diagram_context_menu_requested(page, bar->mapToGlobal(position));
}

void GroupedDiagramTabs::_master_double_clicked(int index)
{
    const std::optional<QString> token = tab_token(master_bar, index);
    if (!token) return;
    if (token->startsWith(kGroupPrefix)) {
        Q_EMIT group_double_clicked(token_rest(*token));
        return;
    }
    if (!token->startsWith(kTabPrefix)) return;
    if (QWidget* page = _widget_for_key(token_rest(*token))) Q_EMIT diagram_double_clicked(page);
}

void GroupedDiagramTabs::_child_double_clicked(QTabBar* bar, int index)
{
    const std::optional<QString> token = tab_token(bar, index);
    if (!token || !token->startsWith(kTabPrefix)) return;
    if (QWidget* page = _widget_for_key(token_rest(*token))) Q_EMIT diagram_double_clicked(page);
}

}  // namespace varonite
