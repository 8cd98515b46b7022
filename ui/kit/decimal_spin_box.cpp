#include "ui/kit/decimal_spin_box.h"

#include <QLocale>

#include <algorithm>

namespace varonite {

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

QString DecimalSpinBox::textFromValue(double value) const
{
    return decimal_text(value, decimals(), locale(), isGroupSeparatorShown());
}

}  // namespace varonite
