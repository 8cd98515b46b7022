/*
 * Keeps the user-text mark as a property on the object itself, and converts ampersands between
 * plain text and widget labels.
 */
#include "ui/i18n.h"

#include <QObject>
#include <QTabWidget>
#include <QVariant>

namespace varonite {

void mark_user_text(QObject* object, bool user_text)
{
    // Setting an invalid QVariant removes a dynamic property, so an unmarked object reads as false
    // again.
    if (object) object->setProperty(USER_TEXT_PROPERTY, user_text ? QVariant(true) : QVariant());
}

bool is_user_text(const QObject* object)
{
    return object && object->property(USER_TEXT_PROPERTY).toBool();
}

QString escape_mnemonics(const QString& text)
{
    QString escaped = text;
    // "A&B" becomes "A&&B", which widgets draw as one ampersand instead of a shortcut underline.
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

QString unescape_mnemonics(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return plain;
}

void mark_user_tab(QTabWidget* tabs, int index, bool user_text)
{
    if (!tabs) return;
    if (QWidget* page = tabs->widget(index)) mark_user_text(page, user_text);
}

}  // namespace varonite
