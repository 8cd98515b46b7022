// The sample table's own header and layout: row numbers measured one length at a time
// come out as the style measures each, and a reset with new column widths held quiet
// paints the table once, laid out as it would lay itself out.

#include "app/sample_table_view.h"
#include "support/paint_counter.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

using testing_support::PaintCounter;

void fill(QStandardItemModel& model, int rows, int columns)
{
    model.clear();
    model.setRowCount(rows);
    model.setColumnCount(columns);
    for (int row = 0; row < std::min(rows, 40); ++row)
        for (int column = 0; column < columns; ++column)
            model.setItem(row, column, new QStandardItem(QString::number(row * 0.25 + column, 'f', 2)));
}

// A table of a few rows as the window shows one, on screen.
void show_small_table(SampleTableView& view, QStandardItemModel& model)
{
    fill(model, 5, 3);
    view.horizontalHeader()->setStretchLastSection(true);
    view.setModel(&model);
    view.resize(640, 360);
    view.show();
}

}  // namespace

// Against a plain header over the same rows: short and long tables (the first and last
// hundred rows are measured), row labels that are not numbers, and a larger font.
TEST(SampleTableView, RowNumbersAreAsWideAsTheStyleMeasuresThem)
{
    for (const int rows : {1, 9, 10, 99, 250, 12000}) {
        QStandardItemModel model(rows, 2);
        SampleTableView view;
        view.setModel(&model);
        QHeaderView plain(Qt::Vertical);
        plain.setModel(&model);
        EXPECT_EQ(view.verticalHeader()->sizeHint(), plain.sizeHint()) << rows << " rows";

        QFont large = view.verticalHeader()->font();
        large.setPointSize(large.pointSize() + 7);
        view.verticalHeader()->setFont(large);
        plain.setFont(large);
        EXPECT_EQ(view.verticalHeader()->sizeHint(), plain.sizeHint()) << rows << " rows, larger font";
    }
    QStandardItemModel labelled(3, 1);
    labelled.setVerticalHeaderLabels({QStringLiteral("7"), QStringLiteral("BAS-1"), QStringLiteral("0000012")});
    SampleTableView view;
    view.setModel(&labelled);
    QHeaderView plain(Qt::Vertical);
    plain.setModel(&labelled);
    EXPECT_EQ(view.verticalHeader()->sizeHint(), plain.sizeHint());
}

// The column header keeps the smallest width a plain header works out, in its font and
// style, and lays out a table's last section as a plain header does.
TEST(SampleTableView, ColumnsKeepThePlainHeadersSmallestWidthAcrossFontChanges)
{
    QStandardItemModel model(2, 40);
    SampleTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setStretchLastSection(true);
    QTableView plain_view;
    plain_view.setModel(&model);
    plain_view.horizontalHeader()->setStretchLastSection(true);
    QHeaderView* header = view.horizontalHeader();
    QHeaderView* plain = plain_view.horizontalHeader();
    EXPECT_TRUE(header->sectionsClickable());
    EXPECT_TRUE(header->highlightSections());
    EXPECT_EQ(header->minimumSectionSize(), plain->minimumSectionSize());
    for (const int grow : {9, -4}) {
        QFont font = header->font();
        font.setPointSize(font.pointSize() + grow);
        header->setFont(font);
        plain->setFont(font);
        EXPECT_EQ(header->minimumSectionSize(), plain->minimumSectionSize()) << grow;
    }
    for (QTableView* v : {static_cast<QTableView*>(&view), &plain_view}) {
        v->resize(900, 300);
        v->show();
        v->setColumnWidth(39, 5);
    }
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(39), plain->sectionSize(39));
    EXPECT_EQ(header->length(), plain->length());
}

TEST(SampleTableView, AQuietResetIsPaintedOnceAndLaidOutInFull)
{
    QStandardItemModel model;
    SampleTableView view;
    show_small_table(view, model);
    // The same reset, left to the table itself, for the layout it comes to.
    QStandardItemModel other_model;
    SampleTableView other;
    show_small_table(other, other_model);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowExposed(&other));
    QTest::qWait(30);

    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    {
        const SampleTableView::QuietColumns quiet(&view);
        fill(model, 3000, 40);
        for (int column = 0; column < 40; ++column) view.setColumnWidth(column, 70 + column % 5);
    }
    fill(other_model, 3000, 40);
    for (int column = 0; column < 40; ++column) other.setColumnWidth(column, 70 + column % 5);
    QTest::qWait(120);

    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), other.horizontalScrollBar()->maximum());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), other.verticalScrollBar()->maximum());
    EXPECT_EQ(view.viewport()->geometry(), other.viewport()->geometry());
    EXPECT_EQ(view.verticalHeader()->width(), other.verticalHeader()->width());

    // Hidden, the table is laid out when it is shown again.
    view.hide();
    {
        const SampleTableView::QuietColumns quiet(&view);
        fill(model, 200, 12);
        for (int column = 0; column < 12; ++column) view.setColumnWidth(column, 90);
    }
    fill(other_model, 200, 12);
    for (int column = 0; column < 12; ++column) other.setColumnWidth(column, 90);
    view.show();
    QTest::qWait(120);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), other.horizontalScrollBar()->maximum());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), other.verticalScrollBar()->maximum());
    EXPECT_EQ(view.verticalHeader()->width(), other.verticalHeader()->width());
}
