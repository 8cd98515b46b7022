#pragma once
// Switches the interface language of the running program and rewrites, in place,
// the interface texts of every registered window. Texts are always translated from
// what a widget shows at that moment, so nothing remembers earlier forms; parts of
// a window that appear or are shown later follow the current language. In a window
// on screen, the pages of a marked stack that are not current (the other diagram
// tabs) are translated when they are shown, not at the switch.

#include "core/language.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QStackedWidget;
class QWidget;

namespace varonite {

inline constexpr char TRANSLATE_PAGES_WHEN_SHOWN_PROPERTY[] = "varoniteTranslatePagesWhenShown";
// Marks a stack whose hidden pages a language switch leaves for their next show.
void translate_pages_when_shown(QStackedWidget* stack);

class ApplicationLanguageManager : public QObject {
    Q_OBJECT
public:
    // Without settings, opens the preference on the default store. The stored language
    // becomes the active interface language at once.
    explicit ApplicationLanguageManager(std::optional<LanguageSettings> settings = std::nullopt,
                                        QObject* parent = nullptr);

    // Registers a window (held weakly), follows it through the application's event
    // filter when an application exists, and translates it now.
    void register_root(QWidget* root);
    // Switches every registered window; with persist, stores the preference first.
    // Runs in full even when the language does not change.
    QString set_language(const QString& language, bool persist = true);
    // Translates one tree now, item-model headers included.
    void retranslate(QObject* root);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // How many trees every manager walked so far (a language change, a registration,
    // a widget made later); an idle window adds none.
    static long long translation_walk_count();

    LanguageSettings settings;
    QString current_language;

Q_SIGNALS:
    void language_changed(const QString& language);

private:
    void _translate_tree(QObject* root, bool refresh_model_headers);
    void _translate_object(QObject* item);
    static void _set_if_changed(const std::function<QString()>& getter,
                                const std::function<void(const QString&)>& setter, const QString& language);
    void _translate_and_refit(QObject* root);
    // Fits the options panels at or below root that are not in a page waiting for its show.
    void _refit_visible_options_panels(QObject* root);
    static bool _waits_for_show(const QObject* item, const QObject* root);
    void _refresh_model_headers(const QList<QPointer<QObject>>& objects);
    void _queue_layout_refit(QObject* root);
    void _flush_layout_refits();
    void _queue_dynamic_retranslation(QObject* item);
    void _flush_dynamic_retranslations();
    std::optional<QString> _object_language(QObject* item) const;
    bool _is_in_registered_tree(QObject* item) const;
    void _set_mark(QObject* item, const QString& language);
    void _forget_object(QObject* item);
    bool _is_root(const QObject* item) const;

    QList<QPointer<QWidget>> _roots;
    QHash<const QObject*, QString> _translated_language;
    QList<QPointer<QObject>> _pending_targets;
    bool _flush_scheduled = false;
    QList<QPointer<QObject>> _pending_layout_refits;
    bool _layout_refit_scheduled = false;
    // Pages a walk left out because they were hidden; each is translated when shown.
    QSet<const QObject*> _waiting_for_show;
};

}  // namespace varonite
