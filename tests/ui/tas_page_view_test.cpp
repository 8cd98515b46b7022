// The TAS page as a user sees it: text that grows with the zoom, a view that opens
// fitted, texts in the interface language, and samples drawn by batched layers.

#include "ui/pages/tas_graphics_view.h"

#include "diagram_view_test_support.h"

#include "core/interface_text.h"
#include "core/language.h"
#include "core/user_settings.h"
#include "diagrams/line_casings.h"
#include "ui/kit/i18n.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/views/marker_drawing.h"
#include "ui/views/sample_batch_item.h"
#include "ui/kit/ui_text.h"
#include "ui_language_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace varonite;

namespace {

// Only these three oxides are set, which is what TAS needs: SiO2 gives x, and Na2O + K2O gives y.
// With 42.0, 1.0 and 0.5 the sample plots at (42.0, 1.5).
SamplePtr tas_sample(const QString& id, double sio2, double na2o, double k2o, const QString& group = "Basalts")
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("Na2O", na2o);
    s.chemistry.insert_or_assign("K2O", k2o);
    return make_sample(std::move(s));
}

// Values come from remainders, so each run gets the same samples. For i = 8: SiO2 50.0, Na2O 2.0,
// K2O 3.5, group G2. The cycles of 30, 7, 5 and 3 meet again after 210 samples, so a longer list
// holds markers that share one spot.
std::vector<SamplePtr> spread_samples(int count)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back(tas_sample(QStringLiteral("s%1").arg(i), 42.0 + (i % 30), 1.0 + (i % 7), 0.5 + (i % 5),
                                     QStringLiteral("G%1").arg(i % 3)));
    }
    return samples;
}

// Runs the pending show, resize and layout events. Geometry read before this can still belong to
// the old window size.
void settle() { QApplication::processEvents(); }

// The viewport rectangle that the item covers on screen.
QRect on_screen(const TasGraphicsView* view, const QGraphicsItem* item)
{
    // mapFromScene returns a polygon, so its bounding box is taken. The result is in whole pixels,
    // which is why the height comparison below needs a tolerance.
    return view->mapFromScene(item->sceneBoundingRect()).boundingRect();
}

// Finds the item behind the first recorded label box by position, because the bounds map holds
// rectangles and not items. Returns null when no label was drawn or no text item starts at that
// corner. The scene owns the result, and a redraw may replace it, so look it up again after a
// zoom.
QGraphicsTextItem* first_field_label(const TasGraphicsView* view)
{
    if (view->_tas_field_label_bounds.empty()) return nullptr;
    const Rect box = view->_tas_field_label_bounds.at(view->_tas_field_label_bounds.begin()->first);
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        const QRectF bounds = item->sceneBoundingRect();
        // The cast gives null for items that are not text. The tolerance of 1e-6 absorbs
        // floating-point noise from the scene transform, and is far too small to match a
        // neighbouring label.
        if (text && std::abs(bounds.left() - box.left) < 1e-6 && std::abs(bounds.top() - box.top) < 1e-6) return text;
    }
    return nullptr;
}

}  // namespace

// ---- text and zoom ------------------------------------------------------------------

TEST(TasPageZoom, FieldLabelGrowsWithTheZoom)
{
    // Declared before the page, so the page is built with English texts and is gone before the
    // previous language comes back.
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    page.resize(1400, 900);
    page.show();
    settle();
    // The page opens at whatever zoom fits the window, so the starting zoom is fixed here to make
    // the expected ratio exactly 2.
    page.view->set_zoom_percent(100.0);
    QGraphicsTextItem* label = first_field_label(page.view);
    ASSERT_NE(label, nullptr);
    const int height_100 = on_screen(page.view, label).height();
    page.view->set_zoom_percent(200.0);
    label = first_field_label(page.view);
    ASSERT_NE(label, nullptr);
    const int height_200 = on_screen(page.view, label).height();
    // A label only a few pixels high would make the ratio below meaningless through rounding. From
    // 18 pixels, a result of 36 or 37 gives 2.0 or 2.06, both inside the tolerance.
    EXPECT_GT(height_100, 5);
    EXPECT_NEAR(static_cast<double>(height_200) / height_100, 2.0, 0.1);
    // Text is drawn in scene units: no text item of the diagram keeps a pixel size.
    for (QGraphicsItem* item : page.view->scene()->items()) {
        if (qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            // With this flag an item keeps its pixel size at any zoom, and the ratio above would
            // be 1.
            EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIgnoresTransformations);
        }
    }
}

TEST(TasPageZoom, OpensFittedAndRefitsOnResizeUntilTheUserZooms)
{
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    page.set_samples(spread_samples(40));
    page.resize(1400, 900);
    page.show();
    settle();
    EXPECT_TRUE(page.view->follows_canvas_fit());
    // Fitting alone could shrink the diagram until it is unreadable, so the opening zoom has a
    // floor as well.
    EXPECT_GE(page.view->current_zoom_percent(), 50.0);
    EXPECT_TRUE(test::canvas_inside_viewport(page.view));

    // A smaller window refits; so does the legend, which widens the canvas.
    const double zoom_large = page.view->current_zoom_percent();
    page.resize(1000, 680);
    settle();
    EXPECT_LT(page.view->current_zoom_percent(), zoom_large);
    EXPECT_TRUE(test::canvas_inside_viewport(page.view));
    page.show_legend_check->setChecked(true);
    settle();
    EXPECT_TRUE(test::canvas_inside_viewport(page.view));

    // After a wheel zoom the camera is the user's: a resize keeps it.
    test::wheel_at_centre(page.view, 120);
    settle();
    const double zoomed = page.view->current_zoom_percent();
    EXPECT_FALSE(page.view->follows_canvas_fit());
    page.resize(1300, 850);
    settle();
    // The size differs from the one before the wheel zoom, so a refit would have given another
    // number. Exact equality shows that the zoom was left alone.
    EXPECT_DOUBLE_EQ(page.view->current_zoom_percent(), zoomed);

    // "Reset view" fits again and resumes following the window.
    page.view->reset_view();
    EXPECT_TRUE(page.view->follows_canvas_fit());
    EXPECT_TRUE(test::canvas_inside_viewport(page.view));
    // A second resize after the reset tells following the window apart from a single fit.
    page.resize(1400, 900);
    settle();
    EXPECT_TRUE(test::canvas_inside_viewport(page.view));
    const QRectF box = page.view->current_scene_view_box();
    // The visible box may fall short of the scene rectangle by up to 2 scene units on a side,
    // which leaves room for rounding in the fit.
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(page.view->scene()->sceneRect()));
}

// ---- options panel ------------------------------------------------------------------

TEST(TasPageOptions, PanelIsFittedWithoutSidewaysScrolling)
{
    // Label lengths differ between the languages, so a panel that fits in one may still be too
    // narrow in the other.
    for (const char* language : {"en", "es"}) {
        const QString previous = active_ui_language();
        // Set before the page is built, so its first layout already measures the texts of this
        // language.
        set_active_ui_language(QString::fromLatin1(language));
        TasDiagramWidget page;
        page.resize(1000, 680);
        page.show();
        settle();
        QScrollArea* panel = page.options_scroll;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << language;
        EXPECT_GE(panel->width(), 260) << language;
        // Nothing of the content is cut at the right edge.
        EXPECT_LE(panel->widget()->minimumSizeHint().width(), panel->viewport()->width()) << language;
        set_active_ui_language(previous);
    }
}

// ---- texts in the interface language -------------------------------------------------

namespace {

// Every text the page shows: widget and action texts, titles, tool tips, combo entries.
QStringList visible_texts(QWidget* root)
{
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        // Blank texts are dropped, since they have nothing to translate.
        if (!text.trimmed().isEmpty()) texts << text;
    };
    // findChildren leaves out the object it is called on, so the root is put in by hand.
    QList<QObject*> objects{root};
    objects += root->findChildren<QObject*>();
    for (QObject* object : objects) {
        if (auto* action = qobject_cast<QAction*>(object)) {
            add(unescape_mnemonics(action->text()));
            // QAction falls back on its text when no tool tip was set, so an equal tool tip would
            // only repeat the entry above.
            if (action->toolTip() != action->text()) add(action->toolTip());
        }
        auto* widget = qobject_cast<QWidget*>(object);
        // Actions, layouts and other plain objects end here; what follows needs a widget.
        if (!widget) continue;
        add(widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(unescape_mnemonics(button->text()));
        if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box->title());
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Entries that are not current count too, since the user sees them on opening the
            // list.
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        }
    }
    return texts;
}

}  // namespace

TEST(TasPageLanguage, EveryTextWithARowShowsTheActiveLanguage)
{
    const QString previous = active_ui_language();
    TasDiagramWidget page;
    page.show();
    ApplicationLanguageManager manager{LanguageSettings(std::make_shared<MemorySettingsBackend>())};
    // The page was built before the manager, so it has to be registered before the first switch
    // for its texts to follow.
    manager.register_root(&page);
    // Spanish comes twice, so the texts must also find their way back after having been English.
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("es")}) {
        manager.set_language(language, false);
        settle();
        for (const QString& text : visible_texts(&page)) {
            // A text already in the right language is left as it is by its own translation. If the
            // Spanish page still showed "Show Irvine & Baragar line", the translation would differ
            // from it and the check would fail with both named. A text without a row comes back
            // unchanged and passes.
            EXPECT_EQ(translate_text(text, language), text)
                << "shows \"" << text.toStdString() << "\" in " << language.toStdString();
        }
    }
    // The ampersand of the name is shown, not taken as a shortcut mark.
    EXPECT_EQ(unescape_mnemonics(page.show_irvine_baragar_check->text()), "Mostrar línea de Irvine y Baragar");
    manager.set_language(QStringLiteral("en"), false);
    // Qt draws a doubled ampersand as a single one, so the raw text of the check box keeps both.
    EXPECT_EQ(page.show_irvine_baragar_check->text(), "Show Irvine && Baragar line");
    set_active_ui_language(previous);
}

// ---- batched sample layers ---------------------------------------------------------------

TEST(TasSampleLayers, SamplesAreOneItemAndSelectionTouchesOnlyTheHalos)
{
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    page.resize(1400, 900);
    page.show();
    settle();
    // Axes, fields and labels are counted first, so that the difference below is due to the
    // samples alone.
    const int items_without_samples = page.view->scene()->items().size();
    page.set_samples(spread_samples(500));
    // Samples add no item of their own (the legend is off); with markers drawn, each
    // boundary over them gets its casing, in the pieces the markers on it leave.
    std::size_t casings = 0;
    const RenderedDiagram& drawn_record = *page.view->rendered();
    // Built from the same record as the lines, so the casing pieces counted here are split at the
    // gaps of the markers actually drawn.
    const CasingGaps gaps(drawn_record);
    for (const RenderLine& line : drawn_record.lines)
        if (line.above_samples) casings += casing_pieces(line, drawn_record.background_color, gaps).size();
    for (const RenderPolyline& line : drawn_record.polylines)
        if (line.above_samples) casings += casing_pieces(line, drawn_record.background_color, gaps).size();
    // Two extra items are allowed besides the casings. If each of the 500 markers were an item,
    // the count would pass this limit by 498.
    EXPECT_LE(static_cast<std::size_t>(page.view->scene()->items().size()), items_without_samples + 2 + casings);
    std::vector<RenderPoint> drawn;
    for (const RenderPoint& point : page.view->rendered()->points) {
        if (point.kind == "sample") drawn.push_back(point);
    }
    EXPECT_EQ(drawn.size(), 500u);

    // The address is kept and compared after the selection, so a record put in its place would be
    // noticed even with equal contents.
    const RenderedDiagram* record = page.view->rendered();
    page.set_selected_sample_ids({"s1", "s2", "s3"});
    EXPECT_EQ(page.view->rendered(), record);  // no render for a selection
    EXPECT_EQ(page.view->selected_sample_ids, (QSet<QString>{"s1", "s2", "s3"}));

    // The pick goes through the index and finds the marker under the pointer.
    const RenderPoint& target = drawn[7];
    const QPoint at = page.view->mapFromScene(QPointF(target.position.x, target.position.y));
    const std::optional<RenderPoint> picked = page.view->_sample_point_at(at);
    ASSERT_TRUE(picked.has_value());
    // Positions are compared, not ids: with 500 samples, those 210 apart lie on the same spot, and
    // the pick may rightly return another of them.
    EXPECT_EQ(picked->position.x, target.position.x);
    EXPECT_EQ(picked->position.y, target.position.y);
    // A point in the viewport's corner, away from the markers, must give no pick instead of the
    // nearest one at any distance.
    EXPECT_FALSE(page.view->_sample_point_at(QPoint(2, 2)).has_value());
}

TEST(TasSampleLayers, IndexAnswersLikeAFullWalk)
{
    // The fixed seed gives the same points and probes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 500.0);
    std::vector<RenderPoint> points;
    for (int i = 0; i < 3000; ++i) {
        RenderPoint point;
        point.kind = "sample";
        point.sample_id = QString::number(i);
        point.position = {coordinate(random), coordinate(random)};
        // Sizes and shapes are mixed because the reach of a marker counts in a pick. An index that
        // searched only for the small radius would lose some of the large markers that the full
        // walk finds.
        point.radius = i % 3 == 0 ? 6.0 : 3.0;
        point.shape = i % 2 ? "star" : "circle";
        point.fill_color = "#2563eb";
        point.edge_color = "#111827";
        point.edge_width = 1.0;
        points.push_back(point);
    }
    // Two markers on one spot: the earlier wins the tie.
    points.push_back(points[10]);
    points.back().sample_id = "twin";
    SampleBatchItem item({}, points, Rect{0.0, 0.0, 500.0, 500.0});
    EXPECT_EQ(item.item_count_replaced(), points.size());

    // The same probes are made zoomed out, at natural size and zoomed in, since the scale is part
    // of the hit test.
    for (const double scale : {0.3, 1.0, 4.0}) {
        for (int probe = 0; probe < 200; ++probe) {
            const QPointF at(coordinate(random), coordinate(random));
            const std::optional<RenderPoint> expected = nearest_render_point(points, Point{at.x(), at.y()}, scale);
            const std::optional<std::size_t> found = item.marker_at(at, scale);
            // Misses must agree as well as hits, so an index that reaches too far fails just like
            // one that falls short.
            ASSERT_EQ(found.has_value(), expected.has_value()) << scale;
            if (found) {
                EXPECT_EQ(points[*found].sample_id, expected->sample_id);
            }
        }
        const std::optional<std::size_t> twin = item.marker_at(QPointF(points[10].position.x, points[10].position.y), scale);
        ASSERT_TRUE(twin.has_value());
        // Both twins are equally near the probe. An index that let the later one win would answer
        // 3000.
        EXPECT_EQ(*twin, 10u);
    }
    const QRectF band(100.0, 120.0, 150.0, 90.0);
    // Filled in ascending order, so the comparison below also requires markers_in to return its
    // indices sorted and without repeats.
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (band.contains(QPointF(points[i].position.x, points[i].position.y))) expected.push_back(i);
    }
    EXPECT_EQ(item.markers_in(band), expected);
    EXPECT_TRUE(item.markers_in(QRectF(900.0, 900.0, 5.0, 5.0)).empty());
}

TEST(TasSampleLayers, ZoomStepKeepsTheMarkerLayer)
{
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    page.resize(1400, 900);
    page.show();
    page.set_samples(spread_samples(300));
    settle();
    // The scene may hold more than one batch layer, such as one for selection halos, so the one
    // with the most markers is taken. It returns null when there is none.
    const auto find_layer = [&]() -> const SampleBatchItem* {
        const SampleBatchItem* largest = nullptr;
        for (QGraphicsItem* item : page.view->scene()->items()) {
            const auto* layer = dynamic_cast<const SampleBatchItem*>(item);
            if (layer && (!largest || layer->marker_count() > largest->marker_count())) largest = layer;
        }
        return largest;
    };
    const SampleBatchItem* layer = find_layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->marker_count(), 300u);
    page.view->zoom_by_factor(ZOOM_STEP_FACTOR);
    // Comparing addresses shows that the zoom step kept the very item, and did not build an equal
    // one.
    EXPECT_EQ(find_layer(), layer);
    // A marker change rebuilds its content, still in the same layer.
    page.marker_size_spin->setValue(page.marker_size_spin->value() + 1.0);
    EXPECT_EQ(find_layer(), layer);
    EXPECT_EQ(layer->marker_count(), 300u);
}

// A redraw reads the samples as they are now: after an in-place edit of a value and a
// group, and after putting them back, the page draws what a fresh page draws.
TEST(TasSampleLayers, RedrawAfterAnEditDrawsWhatAFreshPageDraws)
{
    testing_support::EnglishInterface english;
    TasDiagramWidget page;
    page.resize(1000, 700);
    page.show();
    // The page and the fresh pages below share these sample objects, so an edit made through this
    // list reaches the page without a second set_samples.
    const std::vector<SamplePtr> samples = spread_samples(60);
    page.set_samples(samples);
    settle();
    // A copy, because the redraws below change what the view's record holds.
    const RenderedTasDiagram original = *page.view->rendered_tas();

    const auto expect_fresh_page = [&](const char* step) {
        TasDiagramWidget fresh;
        fresh.resize(1000, 700);
        fresh.show();
        fresh.set_samples(samples);
        settle();
        // An edit made directly in a sample sends no signal, so the redraw is asked for here.
        page.view->redraw();
        const RenderedTasDiagram& drawn = *page.view->rendered_tas();
        const RenderedTasDiagram& expected = *fresh.view->rendered_tas();
        EXPECT_TRUE(drawn.points == expected.points) << step;
        EXPECT_EQ(drawn.legend_entries, expected.legend_entries) << step;
        EXPECT_EQ(drawn.regression_results.size(), expected.regression_results.size()) << step;
    };
    const double sio2 = samples[5]->chemistry.at("SiO2");
    const QString group = samples[6]->group;
    const double na2o = samples[7]->chemistry.at("Na2O");
    samples[5]->chemistry.insert_or_assign(QStringLiteral("SiO2"), 71.0);
    samples[6]->group = QStringLiteral("Dykes");
    // A sum with NaN is NaN, so this sample has no height on the diagram. The redraw must deal
    // with it as a fresh page does.
    samples[7]->chemistry.insert_or_assign(QStringLiteral("Na2O"), std::nan(""));
    expect_fresh_page("edited");
    // Shows that the edits were visible at all; otherwise a page that ignored them could still
    // pass once they are undone.
    EXPECT_FALSE(page.view->rendered_tas()->points == original.points);

    samples[5]->chemistry.insert_or_assign(QStringLiteral("SiO2"), sio2);
    samples[6]->group = group;
    samples[7]->chemistry.insert_or_assign(QStringLiteral("Na2O"), na2o);
    expect_fresh_page("undone");
    EXPECT_TRUE(page.view->rendered_tas()->points == original.points);
    EXPECT_EQ(page.view->rendered_tas()->legend_entries, original.legend_entries);
}

// ---- view errors go through the kit's dialogs ----------------------------------------------

TEST(TasPageErrors, ZoomBarErrorIsShownThroughTheKitWarning)
{
    testing_support::EnglishInterface english;
    QStringList warnings;
    // The hook is shared by the whole process and refers to a local list, so it must be taken out
    // again before this test returns.
    kit_dialogs().warning = [&warnings](QWidget*, const QString& text) { warnings << text; };
    TasDiagramWidget page;
    DiagramZoomControl zoom;
    zoom.set_active_view(page.view);
    const double before = page.view->current_zoom_percent();
    zoom._set_zoom_percent(std::nan(""));
    // Done before the ASSERT, which would leave the function early and let the hook outlive the
    // list.
    reset_kit_dialogs();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.front(), "Zoom percent must be a number");
    // NaN equals nothing, itself included, so this also fails if the bad value was stored.
    EXPECT_DOUBLE_EQ(page.view->current_zoom_percent(), before);
}
