/*
 * Marks widgets and combo boxes with dynamic properties that tell run-time retranslation which
 * texts to leave alone and which to translate, and builds combos whose entries show a translated
 * name but carry a stable id. add_id_items() joins the parts: it looks up the English name,
 * translates it, stores the id as item data and marks the combo. select_item_data() later finds an
 * entry by that id, so a selection does not depend on the interface language.
 */
#include "ui/kit/i18n.h"

#include "core/interface_text.h"

#include <QComboBox>
#include <QHash>
#include <QObject>
#include <QTabWidget>
#include <QVariant>

namespace varonite {

void mark_user_text(QObject* object, bool user_text)
{
    // Setting an invalid QVariant removes a dynamic property, so unmarking leaves no trace on the
    // object.
    if (object) object->setProperty(USER_TEXT_PROPERTY, user_text ? QVariant(true) : QVariant());
}

bool is_user_text(const QObject* object)
{
    return object && object->property(USER_TEXT_PROPERTY).toBool();
}

QString escape_mnemonics(const QString& text)
{
    QString escaped = text;
    // Not idempotent: "A & B" becomes "A && B", and a second call would give "A &&&& B". Escape a
    // text once, just before it goes to the widget.
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

QString unescape_mnemonics(const QString& text)
{
    QString plain = text;
    // Pairs are replaced from left to right, so "&&&&" gives "&&"; a single "&" stays as it is.
    plain.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return plain;
}

void mark_interface_items(QComboBox* combo)
{
    if (combo) combo->setProperty(INTERFACE_ITEMS_PROPERTY, true);
}

bool has_interface_items(const QObject* object)
{
    return object && object->property(INTERFACE_ITEMS_PROPERTY).toBool();
}

QString id_display_name(const QString& id)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("circle_hollow"), QStringLiteral("Hollow circle")},
        {QStringLiteral("circle"), QStringLiteral("Circle")},
        {QStringLiteral("square_hollow"), QStringLiteral("Hollow square")},
        {QStringLiteral("square"), QStringLiteral("Square")},
        {QStringLiteral("triangle_up_hollow"), QStringLiteral("Hollow triangle up")},
        {QStringLiteral("triangle_up"), QStringLiteral("Triangle up")},
        {QStringLiteral("triangle_down_hollow"), QStringLiteral("Hollow triangle down")},
        {QStringLiteral("triangle_down"), QStringLiteral("Triangle down")},
        {QStringLiteral("triangle_left_hollow"), QStringLiteral("Hollow triangle left")},
        {QStringLiteral("triangle_left"), QStringLiteral("Triangle left")},
        {QStringLiteral("triangle_right_hollow"), QStringLiteral("Hollow triangle right")},
        {QStringLiteral("triangle_right"), QStringLiteral("Triangle right")},
        {QStringLiteral("diamond_hollow"), QStringLiteral("Hollow diamond")},
        {QStringLiteral("diamond"), QStringLiteral("Diamond")},
        {QStringLiteral("pentagon_hollow"), QStringLiteral("Hollow pentagon")},
        {QStringLiteral("pentagon"), QStringLiteral("Pentagon")},
        {QStringLiteral("hexagon_hollow"), QStringLiteral("Hollow hexagon")},
        {QStringLiteral("hexagon"), QStringLiteral("Hexagon")},
        {QStringLiteral("star_hollow"), QStringLiteral("Hollow star")},
        {QStringLiteral("star"), QStringLiteral("Star")},
        {QStringLiteral("cross"), QStringLiteral("Cross")},
        {QStringLiteral("plus"), QStringLiteral("Plus")},
        {QStringLiteral("cross_thick"), QStringLiteral("Thick cross")},
        {QStringLiteral("x"), QStringLiteral("X mark")},
        {QStringLiteral("x_thick"), QStringLiteral("Thick X mark")},
        {QStringLiteral("solid"), QStringLiteral("Solid")},
        {QStringLiteral("dashed"), QStringLiteral("Dashed")},
        {QStringLiteral("dotted"), QStringLiteral("Dotted")},
    };
    // An id without an entry is its own name, so a new id still shows up in a combo, only
    // unpolished.
    return names.value(id, id);
}

void add_id_items(QComboBox* combo, const QStringList& ids)
{
    if (!combo) return;
    const QString language = active_ui_language();
    // Entries are appended after those already there, and a repeated id gives a repeated entry.
    // Clear the combo first when refilling it.
    for (const QString& id : ids) combo->addItem(translate_text(id_display_name(id), language), id);
    // The mark covers the whole combo, so a combo filled here must not also hold user data as item
    // texts.
    mark_interface_items(combo);
}

bool select_item_data(QComboBox* combo, const QVariant& data)
{
    // A null combo and a missing value both end up as -1. With duplicates, findData() gives the
    // first match.
    const int index = combo ? combo->findData(data) : -1;
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    return true;
}

void mark_user_tab(QTabWidget* tabs, int index, bool user_text)
{
    if (!tabs) return;
    // widget() gives null for an index out of range, so a bad index marks nothing.
    if (QWidget* page = tabs->widget(index)) mark_user_text(page, user_text);
}

}  // namespace varonite
