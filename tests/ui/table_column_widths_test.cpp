#include "ui/table/table_column_widths.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace varonite;

namespace {

// What the delegate itself measures for every cell of the first MEASURED_ROWS rows,
// the header included: the width fitted_column_width must give.
int measured_by_delegate(const QTableView& view, int column)
{
    int width = view.horizontalHeader()->sectionSizeHint(column);
    const int rows = std::min(view.model()->rowCount(), MEASURED_ROWS);
    for (int row = 0; row < rows; ++row)
        width = std::max(width, view.sizeHintForIndex(view.model()->index(row, column)).width() + 1);
    return std::min(width, SENSIBLE_COLUMN_WIDTH);
}

// A delegate that asks for more room than its text needs.
class WideDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(37, 0);
    }
};

}  // namespace

// Each column holds the case that must not be missed among plain texts: numbers of
// equal advance, a wider text past the measured rows, texts within a pixel of each
// other, a cell with a check box, an icon, a font of its own, a line break, a tab, and
// a column with a delegate of its own.
TEST(TableColumnWidths, FittedWidthsAreTheDelegatesOwn)
{
    QStandardItemModel model(80, 8);
    for (int row = 0; row < 80; ++row) {
        model.setItem(row, 0, new QStandardItem(QString::number(10.0 + row * 0.125, 'f', 3)));
        model.setItem(row, 1, new QStandardItem(row == 70 ? QStringLiteral("far too wide to be measured here")
                                                          : QStringLiteral("ab")));
        model.setItem(row, 2, new QStandardItem(row % 2 ? QStringLiteral("iiiiii") : QStringLiteral("llllll")));
        auto* checked = new QStandardItem(QStringLiteral("x"));
        if (row == 5) checked->setCheckable(true), checked->setCheckState(Qt::Checked);
        model.setItem(row, 3, checked);
        auto* icon = new QStandardItem(QStringLiteral("ww"));
        if (row == 9) {
            QPixmap pixmap(24, 24);
            pixmap.fill(Qt::red);
            icon->setIcon(QIcon(pixmap));
        }
        model.setItem(row, 4, icon);
        auto* font = new QStandardItem(QStringLiteral("Basalt"));
        if (row == 3) {
            QFont large;
            large.setPointSize(30);
            font->setFont(large);
        }
        model.setItem(row, 5, font);
        model.setItem(row, 6, new QStandardItem(row == 2 ? QStringLiteral("a\tb\ncccccccccccccc") : QStringLiteral("abc")));
        model.setItem(row, 7, new QStandardItem(QStringLiteral("dd")));
    }
    model.setHorizontalHeaderLabels({QStringLiteral("SiO2"), QStringLiteral("Far"), QStringLiteral("Close"),
                                     QStringLiteral("Check"), QStringLiteral("Icon"), QStringLiteral("Font"),
                                     QStringLiteral("Lines"), QStringLiteral("Own")});
    QTableView view;
    view.setModel(&model);
    view.setItemDelegateForColumn(7, new WideDelegate(&view));
    // Advances shared over every column (and the tables sized together) measure alike.
    TextAdvances advances(view.font());
    for (int column = 0; column < model.columnCount(); ++column) {
        EXPECT_EQ(fitted_column_width(&view, view.horizontalHeader(), column), measured_by_delegate(view, column))
            << "column " << column;
        EXPECT_EQ(fitted_column_width(&view, view.horizontalHeader(), column, SENSIBLE_COLUMN_WIDTH, &advances),
                  measured_by_delegate(view, column))
            << "column " << column;
    }
    // The wide text lies past the measured rows and is left out.
    EXPECT_LT(fitted_column_width(&view, view.horizontalHeader(), 1), 150);
}
