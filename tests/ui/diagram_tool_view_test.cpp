// The views with creation tools share their pan handling: each one, made as the window
// makes it, pans with the middle button before any tool or selection sees the press.

#include "ui/pages/diagram_page.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/diagram_tool_view.h"

#include "diagram_view_test_support.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace varonite {
namespace {

TEST(DiagramToolViews, MiddleButtonPansEveryToolViewAndLetsGo)
{
    for (const char* type : {"TAS", "AFM", "PIPER_HYDROCHEMISTRY", "STIFF_HYDROCHEMISTRY", "QFR_SANDSTONE_CLASSIFICATION",
                             "HARKER_MATRIX", "REE_CHONDRITE", "PEARCE_NB_YB_TH_YB", "GENERIC_XY"}) {
        SCOPED_TRACE(type);
        std::unique_ptr<QWidget> widget(create_diagram_widget(QString::fromLatin1(type)));
        DiagramPage* page = DiagramPage::of(widget.get());
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<DiagramToolView*>(page->diagram_view());
        ASSERT_NE(view, nullptr);
        widget->resize(1000, 750);
        widget->show();
        QApplication::processEvents();
        view->set_zoom_percent(400.0);  // room to scroll both ways
        QApplication::processEvents();
        QScrollBar* horizontal = view->horizontalScrollBar();
        QScrollBar* vertical = view->verticalScrollBar();
        horizontal->setValue((horizontal->minimum() + horizontal->maximum()) / 2);
        vertical->setValue((vertical->minimum() + vertical->maximum()) / 2);
        const int x0 = horizontal->value(), y0 = vertical->value();

        const QPoint from(view->viewport()->width() / 2, view->viewport()->height() / 2);
        test::send_mouse(view, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
        EXPECT_TRUE(view->_pan_last.has_value());
        test::send_mouse(view, QEvent::MouseMove, from + QPoint(30, 20), Qt::NoButton, Qt::MiddleButton);
        EXPECT_EQ(horizontal->value(), x0 - 30);
        EXPECT_EQ(vertical->value(), y0 - 20);
        EXPECT_FALSE(view->follows_canvas_fit());
        test::send_mouse(view, QEvent::MouseButtonRelease, from + QPoint(30, 20), Qt::MiddleButton, Qt::NoButton);
        EXPECT_FALSE(view->_pan_last.has_value());

        // After the release a move no longer scrolls.
        test::hover(view, from);
        EXPECT_EQ(horizontal->value(), x0 - 30);
        EXPECT_EQ(vertical->value(), y0 - 20);
    }
}

}  // namespace
}  // namespace varonite
