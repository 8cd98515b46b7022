#pragma once
// Interface texts for the views: translate_text and the active language come from
// the core layer; this header adds the marks that keep user data out of run-time
// retranslation.

#include "core/interface_text.h"

#include <QStringList>
#include <QVariant>

class QComboBox;
class QObject;
class QTabWidget;

namespace varonite {

// Dynamic property: a widget or action whose own texts are user data (a sheet name,
// a diagram name, a project title). The language manager never rewrites them, even
// when such a text happens to equal an interface text ("Template", "Samples").
inline constexpr char USER_TEXT_PROPERTY[] = "varoniteUserText";

// Marks (or unmarks) an object's texts as user data. On a QTabWidget or QTabBar the
// mark covers every tab text of it.
void mark_user_text(QObject* object, bool user_text = true);
bool is_user_text(const QObject* object);

// A text for a widget that reads "&" as a shortcut mark (buttons, check boxes,
// actions, group boxes): every "&" doubled, so a name like "Irvine & Baragar" shows
// its ampersand. unescape_mnemonics undoes it.
QString escape_mnemonics(const QString& text);
QString unescape_mnemonics(const QString& text);

// Dynamic property: a combo box whose every item text is an interface text (colour,
// pattern, line style, marker shape names...). The language manager retranslates all
// its items; the item data, which is what callers read and store, never changes.
inline constexpr char INTERFACE_ITEMS_PROPERTY[] = "varoniteInterfaceItems";
void mark_interface_items(QComboBox* combo);
bool has_interface_items(const QObject* object);

// The English name shown for a stored id (marker shapes, line styles, label anchors);
// the id itself when it has none.
QString id_display_name(const QString& id);
// Fills a combo with one entry per id: its name in the interface language, the id as
// item data. The combo is marked so that later switches retranslate the names.
void add_id_items(QComboBox* combo, const QStringList& ids);
// Selects the entry whose item data is `data`; false (selection unchanged) when none is.
bool select_item_data(QComboBox* combo, const QVariant& data);

// Marks one tab of a tab widget as user data through its page, so the mark follows
// the tab when tabs move.
void mark_user_tab(QTabWidget* tabs, int index, bool user_text = true);

}  // namespace varonite
