#pragma once
// A number box that writes its value as people write it: as many decimals as the
// value needs, never more than the box keeps ("45", "0.01", "10.6315" in a box of six
// decimals, not "45.000000"). What it stores and reads back is QDoubleSpinBox's own.
//
// The window writes every number with a decimal point and without digit grouping, in
// both interface languages and whatever the system's locale: the box keeps its own
// locale for that, and a comma typed is read as the decimal point, as the sample table
// reads one (so "0,25" is a quarter, never twenty-five).

#include <QDoubleSpinBox>
#include <QString>

class QLocale;

namespace varonite {

// `value` rounded to `decimals` in the locale's digits, trailing zeros and a bare
// decimal point dropped; a value that rounds to zero is "0", without a sign.
QString decimal_text(double value, int decimals, const QLocale& locale, bool group_separators = false);

// The locale of the numbers a user reads and types: a decimal point, no grouping.
QLocale interface_number_locale();

class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);
    // Every decimal the box keeps, as a plain QDoubleSpinBox writes it ("100.0" in a
    // box of one decimal), instead of the short form. Set before the box's value.
    void set_all_decimals_shown(bool shown);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    bool _all_decimals_shown = false;
};

}  // namespace varonite
