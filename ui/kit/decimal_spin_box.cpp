#include "ui/kit/decimal_spin_box.h"

#include <QLocale>

#include <algorithm>

namespace varonite {

namespace {

// A comma typed where the box's locale has a decimal point is that decimal point: the
// box shows no grouping, so a comma can mean nothing else.
QString with_decimal_point(QString text, const QLocale& locale)
{
    if (locale.decimalPoint() == QLatin1String(".")) text.replace(u',', u'.');
    return text;
}

}  // namespace

QString decimal_text(double value, int decimals, const QLocale& locale, bool group_separators)
{
    QString text = locale.toString(value, 'f', std::max(0, decimals));
    if (!group_separators) text.remove(locale.groupSeparator());
    const QString point = locale.decimalPoint();
    if (decimals > 0 && text.contains(point)) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero)) text.chop(zero.size());
        if (text.endsWith(point)) text.chop(point.size());
    }
    // -0.00001 in a box of two decimals reads "0", not "-0".
    const QString minus = locale.negativeSign();
    if (text.startsWith(minus) && locale.toDouble(text) == 0.0) text.remove(0, minus.size());
    return text;
}

QLocale interface_number_locale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setLocale(interface_number_locale());
}

void DecimalSpinBox::set_all_decimals_shown(bool shown) { _all_decimals_shown = shown; }

QString DecimalSpinBox::textFromValue(double value) const
{
    if (_all_decimals_shown) return QDoubleSpinBox::textFromValue(value);
    return decimal_text(value, decimals(), locale(), isGroupSeparatorShown());
}

double DecimalSpinBox::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(with_decimal_point(text, locale()));
}

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const
{
    input = with_decimal_point(input, locale());
    return QDoubleSpinBox::validate(input, pos);
}

}  // namespace varonite
