#pragma once
// A number box that writes its value as people write it: as many decimals as the
// value needs, never more than the box keeps ("45", "0.01", "10.6315" in a box of six
// decimals, not "45.000000"). What it stores and reads back is QDoubleSpinBox's own.

#include <QDoubleSpinBox>
#include <QString>

class QLocale;

namespace varonite {

// `value` rounded to `decimals` in the locale's digits, trailing zeros and a bare
// decimal point dropped; a value that rounds to zero is "0", without a sign.
QString decimal_text(double value, int decimals, const QLocale& locale, bool group_separators = false);

class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override;
};

}  // namespace varonite
