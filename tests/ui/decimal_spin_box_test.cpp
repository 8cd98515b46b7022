// Number boxes of the option panels write values as people write them: as many
// decimals as the value needs, up to the box's precision.

#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/style_controls.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace varonite;

TEST(DecimalText, AsManyDecimalsAsTheValueNeedsUpToThePrecision)
{
    struct Case {
        double value;
        int decimals;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {45.0, 6, "45", "45"},
        {0.01, 6, "0.01", "0,01"},
        {-0.4015, 6, "-0.4015", "-0,4015"},
        {10.6315, 6, "10.6315", "10,6315"},
        {1.5, 2, "1.5", "1,5"},
        {1.25, 2, "1.25", "1,25"},
        {0.333, 1, "0.3", "0,3"},
        {2.0, 0, "2", "2"},
        {100.0, 0, "100", "100"},
        {1e-06, 6, "0.000001", "0,000001"},
        {1234567.5, 4, "1234567.5", "1234567,5"},  // no group separators unless the box shows them
        {-0.00001, 2, "0", "0"},                   // rounds to zero: no sign
        {0.0, 8, "0", "0"},
        {12.0000004, 6, "12", "12"},  // beyond the precision
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(decimal_text(c.value, c.decimals, english), QString::fromUtf8(c.english));
        EXPECT_EQ(decimal_text(c.value, c.decimals, spanish), QString::fromUtf8(c.spanish));
    }
    EXPECT_EQ(decimal_text(1234567.5, 2, english, true), "1,234,567.5");
}

TEST(DecimalSpinBox, TheSharedOptionBoxShowsAndReadsBackShortNumbers)
{
    // The range boxes of the option panels keep six decimals.
    std::unique_ptr<QDoubleSpinBox> box(value_spin(-1e12, 1e12, 0.1, 45.0, 6));
    box->setLocale(QLocale::c());
    EXPECT_EQ(box->text(), "45");
    box->setValue(-0.4015);
    EXPECT_EQ(box->text(), "-0.4015");
    box->setValue(10.6315);
    EXPECT_EQ(box->text(), "10.6315");
    // What a user types is read as before, and shown short once done.
    box->selectAll();
    QTest::keyClicks(box.get(), "0.010000");
    box->interpretText();
    EXPECT_DOUBLE_EQ(box->value(), 0.01);
    EXPECT_EQ(box->text(), "0.01");
    // A box of two decimals rounds as it always did.
    std::unique_ptr<QDoubleSpinBox> width(line_width_spin(1.5));
    width->setLocale(QLocale::c());
    EXPECT_EQ(width->text(), "1.5");
    width->setValue(1.257);
    EXPECT_DOUBLE_EQ(width->value(), 1.26);
    EXPECT_EQ(width->text(), "1.26");
}

// The window writes numbers with a decimal point whatever the system's locale, and a
// comma typed is that decimal point, as in the sample table: "0,25" is a quarter, also
// in a box wide enough that a comma could pass for a thousands separator.
TEST(DecimalSpinBox, ADecimalPointInEverySystemLocaleAndACommaTypedReadsAsOne)
{
    const QLocale system;
    for (const QLocale& locale : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale::c(),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        SCOPED_TRACE(locale.name().toStdString());
        std::unique_ptr<QDoubleSpinBox> width(line_width_spin(0.25));
        EXPECT_EQ(width->text(), "0.25");
        std::unique_ptr<QDoubleSpinBox> wide(value_spin(-1e12, 1e12, 0.1, 1234.5, 6));
        EXPECT_EQ(wide->text(), "1234.5");
        for (const char* typed : {"0,25", "0.25"}) {
            wide->selectAll();
            QTest::keyClicks(wide.get(), typed);
            wide->interpretText();
            EXPECT_DOUBLE_EQ(wide->value(), 0.25) << typed;
            EXPECT_EQ(wide->text(), "0.25") << typed;
        }
        // A box that shows every decimal it keeps, as the zoom box does.
        DecimalSpinBox zoom;
        zoom.set_all_decimals_shown(true);
        zoom.setRange(10.0, 800.0);
        zoom.setDecimals(1);
        zoom.setValue(100.0);
        EXPECT_EQ(zoom.text(), "100.0");
        zoom.selectAll();
        QTest::keyClicks(&zoom, "87,5");
        zoom.interpretText();
        EXPECT_DOUBLE_EQ(zoom.value(), 87.5);
    }
    QLocale::setDefault(system);
}
