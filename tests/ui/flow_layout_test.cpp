// The wrapping bar layout: items flow onto a new line only when the next one would not fit.

#include "ui/kit/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace varonite;

TEST(FlowLayout, WrapsOnlyWhenTheNextItemDoesNotFit)
{
    QWidget bar;
    auto* layout = new FlowLayout(&bar, 10, 5);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QWidget;
        item->setFixedSize(100, 20);
        layout->addWidget(item);
        items.push_back(item);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(320, 20));
    EXPECT_EQ(layout->heightForWidth(320), 20);
    EXPECT_EQ(layout->heightForWidth(319), 45);   // the third item goes to a second line
    EXPECT_EQ(layout->heightForWidth(100), 70);   // one item per line
    EXPECT_EQ(layout->minimumSize().width(), 100);

    layout->setGeometry(QRect(0, 0, 250, 100));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(110, 0, 100, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 25, 100, 20));
    // Having wrapped, the bar asks for the height of both lines.
    EXPECT_EQ(layout->minimumSize().height(), 45);

    // Hidden items take no place.
    items[1]->hide();
    EXPECT_EQ(layout->heightForWidth(250), 20);
}
