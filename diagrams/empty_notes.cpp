/*
 * Words the notes that tell a reader why samples are not drawn, and finds room for them in the
 * figure. The wording functions turn column names and counts into translated sentences;
 * empty_note_text wraps such a sentence into a text marked with EMPTY_NOTE_KIND. Once the figure's
 * texts and lines are in the display list, place_empty_notes picks the notes out by that kind and
 * moves them in place. It must run last, since it only avoids what is already in the list.
 */
#include "diagrams/empty_notes.h"

#include "core/interface_text.h"
#include "core/sample.h"
#include "core/text_frames.h"
#include "diagrams/label_placement.h"
#include "diagrams/text_metrics.h"
#include "geochem/water_chemistry.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varonite {

const QString EMPTY_NOTE_KIND = QStringLiteral("empty_note");

bool is_screen_only_kind(const QString& kind)
{
    return kind == EMPTY_NOTE_KIND;
}

// Joins the columns as "A, B and C"; a single column stands alone and an empty list gives an empty
// name. The counts appear only when total is not 1.
QString missing_columns_note(const QStringList& columns, qsizetype lacking, qsizetype total)
{
    const QString language = active_ui_language();
    QString list = columns.value(0);
    if (columns.size() > 1) {
        list = columns.mid(0, columns.size() - 1).join(QStringLiteral(", "));
        // The conjunction alone: a "%1 and %2" row would read every English text
        // holding " and " as a frame and half-translate it.
        list += u' ' + translate_text(QStringLiteral("and"), language) + u' ' + columns.last();
    }
    const QString pattern = total == 1 ? QStringLiteral("Needs %1: the sample lacks them.")
                                       : QStringLiteral("Needs %1: %2 of %3 samples lack them.");
    QString text = translate_text(pattern, language).arg(list);
    // The one-sample pattern has no markers left after the list, so the counts are filled in only
    // for the other one.
    if (total != 1) text = text.arg(lacking).arg(total);
    return text;
}

// Counts the lacking samples per column. With columns Ca, Mg and Na and three samples, two without
// Ca and one without Na, the note names all three columns and ends with "Ca 2, Na 1". The caller's
// lacking count is used only when falling back to the plain note.
QString missing_ions_note(const QStringList& columns, std::span<const std::shared_ptr<Sample>> samples,
                          qsizetype lacking)
{
    qsizetype total = 0;
    std::vector<qsizetype> without(static_cast<std::size_t>(columns.size()), 0);
    for (const std::shared_ptr<Sample>& sample : samples) {
        // Null entries are skipped and do not count towards the total.
        if (!sample) continue;
        ++total;
        for (qsizetype c = 0; c < columns.size(); ++c)
            if (!sample->value(columns[c])) ++without[static_cast<std::size_t>(c)];
    }
    QStringList counted;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (without[static_cast<std::size_t>(c)] > 0)
            counted.append(columns[c] + u' ' + QString::number(without[static_cast<std::size_t>(c)]));
    // Every sample lacking every column (rocks on a water page) is said as one.
    const bool all_lack_all = std::ranges::all_of(without, [&](qsizetype n) { return n == total; });
    // A breakdown says nothing more when no column is lacking, when there is at most one sample,
    // or when all counts equal the total. The larger of total and lacking is passed on, so the
    // note never reports more lacking samples than there are.
    if (counted.isEmpty() || total <= 1 || all_lack_all)
        return missing_columns_note(columns, lacking, std::max(total, lacking));
    const QString language = active_ui_language();
    QString list = columns.value(0);
    if (columns.size() > 1)
        list = columns.mid(0, columns.size() - 1).join(QStringLiteral(", ")) + u' '
               + translate_text(QStringLiteral("and"), language) + u' ' + columns.last();
    return translate_frame(QStringLiteral("Needs %1; the samples that lack each, of %#2: %3."),
                           {list, QString::number(total), counted.join(QStringLiteral(", "))}, language);
}

QString outside_range_note(qsizetype outside, qsizetype total)
{
    const QString language = active_ui_language();
    if (total == 1) return translate_text(QStringLiteral("The sample lies outside the range shown."), language);
    return translate_text(QStringLiteral("%1 of %2 samples lie outside the range shown."), language)
        .arg(outside)
        .arg(total);
}

// A zero count adds no sentence, so the result is empty when both are zero.
QString nothing_drawn_note(const QStringList& columns, qsizetype lacking, qsizetype outside, qsizetype total)
{
    QStringList sentences;
    if (lacking > 0) sentences << missing_columns_note(columns, lacking, total);
    if (outside > 0) sentences << outside_range_note(outside, total);
    return sentences.join(u' ');
}

// Lists the columns in the order the note names them, cations before anions. Potassium, carbonate
// and fluoride are left out when a missing value counts as zero, since their absence then keeps no
// sample off the plot. Carbonate also drops out in the CaCO3 alkalinity mode, and fluoride unless
// it is included.
QStringList water_note_columns(const WaterIonInputs& inputs)
{
    QStringList columns{inputs.calcium_column, inputs.magnesium_column, inputs.sodium_column};
    if (!inputs.optional_missing_as_zero) columns << inputs.potassium_column;
    columns << inputs.bicarbonate_column;
    if (!inputs.optional_missing_as_zero && inputs.carbonate_mode != STIFF_ALKALINITY_AS_CACO3)
        columns << inputs.carbonate_column;
    columns << inputs.sulfate_column << inputs.chloride_column;
    if (!inputs.optional_missing_as_zero && inputs.include_fluoride) columns << inputs.fluoride_column;
    return columns;
}

namespace {

QString wrapped_note(const QString& text, double max_width, double font_size)
{
    return wrapped_words(text, max_width, font_size, estimated_text_width);
}

// Uses the same width estimate as the wrapping, so a share of this width is a meaningful limit for
// wrapping again.
double widest_note_line(const RenderText& note)
{
    double widest = 0.0;
    for (const QString& line : note.text.split(u'\n'))
        widest = std::max(widest, estimated_text_width(line, note.font_size));
    return widest;
}

}  // namespace

RenderText empty_note_text(const QString& text, Point center, double max_width, const QString& font_family,
                           double font_size)
{
    // A long list of columns stays inside a small panel.
    RenderText note;
    note.kind = EMPTY_NOTE_KIND;
    note.text = wrapped_note(text, max_width, font_size);
    note.position = center;
    note.color = QStringLiteral("#64748b");
    note.font_family = font_family;
    note.font_size = font_size;
    note.anchor = QStringLiteral("center");
    return note;
}

void place_empty_notes(RenderedDiagram& rendered, std::span<const Rect> frames)
{
    // Edges count as inside. A NaN coordinate fails the comparisons, so a box with one is turned
    // down before its bounds are taken.
    auto holds = [](const Rect& r, Point p) {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    };
    // The lines a reader reads the figure by: boundaries, reference lines, axes. A grid
    // or a tick may pass under a note.
    const std::vector<LabelSegment> lines = label_segments(rendered, [](const QString& kind) {
        return !is_legend_kind(kind) && !kind.contains(QLatin1String("grid")) && !kind.contains(QLatin1String("tick"));
    });
    // Each line's bounds, a hair wider than its ends: a note's place is tried against the
    // lines that reach near it, not every line of every panel.
    std::vector<Rect> line_bounds;
    line_bounds.reserve(lines.size());
    for (const LabelSegment& line : lines) {
        // The margin grows with the coordinates, so rounding cannot hide a line that just touches:
        // for a largest coordinate of 999 it is 0.000001.
        const double hair = 1e-9 * (1.0 + std::max({std::abs(line.start.x), std::abs(line.start.y),
                                                    std::abs(line.end.x), std::abs(line.end.y)}));
        line_bounds.push_back({std::min(line.start.x, line.end.x) - hair, std::min(line.start.y, line.end.y) - hair,
                               std::max(line.start.x, line.end.x) + hair, std::max(line.start.y, line.end.y) + hair});
    }
    for (std::size_t index = 0; index < rendered.texts.size(); ++index) {
        RenderText& note = rendered.texts[index];
        if (note.kind != EMPTY_NOTE_KIND) continue;
        const auto frame = std::ranges::find_if(frames, [&](const Rect& r) { return holds(r, note.position); });
        // A note whose position lies in none of the frames keeps its place and look.
        if (frame == frames.end()) continue;
        // Collects the other texts where they stand now: notes handled earlier count at their new
        // places, later ones at the places first asked for.
        std::vector<LabelBox> taken;
        for (std::size_t other = 0; other < rendered.texts.size(); ++other) {
            const RenderText& text = rendered.texts[other];
            if (other == index || is_legend_kind(text.kind) || text.text.trimmed().isEmpty()) continue;
            taken.push_back(label_box(text));
        }
        auto fits = [&](const RenderText& candidate) {
            // The box is grown by 2 before the tests, which keeps the note clear of the frame's
            // edge as well as of lines and texts.
            const LabelBox box = grown_label_box(label_box(candidate), 2.0);
            if (!std::ranges::all_of(box, [&](const Point& p) { return holds(*frame, p); })) return false;
            // Inside the frame, so its corners are numbers.
            Rect reach{box[0].x, box[0].y, box[0].x, box[0].y};
            for (const Point& p : box) {
                reach.left = std::min(reach.left, p.x);
                reach.top = std::min(reach.top, p.y);
                reach.right = std::max(reach.right, p.x);
                reach.bottom = std::max(reach.bottom, p.y);
            }
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const Rect& near = line_bounds[i];
                // Skips only lines whose bounds miss the box entirely; the exact crossing test
                // decides the rest.
                if (near.left > reach.right || near.right < reach.left || near.top > reach.bottom ||
                    near.bottom < reach.top)
                    continue;
                if (label_box_crosses(box, lines[i])) return false;
            }
            return std::ranges::none_of(taken, [&](const LabelBox& other) { return label_boxes_overlap(box, other); });
        };
        // Every place of a grid over the frame, nearest the asked one first.
        const Point asked = note.position;
        // A font size of 10 gives a step of 4. The floor of 2 keeps the grid from growing too
        // dense for small fonts and the loops advancing when the size is zero.
        const double step = std::max(2.0, 0.4 * note.font_size);
        std::vector<Point> places;
        for (double y = frame->top; y <= frame->bottom; y += step)
            for (double x = frame->left; x <= frame->right; x += step) places.push_back({x, y});
        // The stable sort leaves equally distant places in row order, so the same figure gives the
        // same result each time.
        std::ranges::stable_sort(places, [&](const Point& a, const Point& b) {
            return std::hypot(a.x - asked.x, a.y - asked.y) < std::hypot(b.x - asked.x, b.y - asked.y);
        });
        // The asked position rarely falls on the grid, so it is added in front; a note that
        // already fits does not move.
        places.insert(places.begin(), asked);
        RenderText candidate = note;
        bool placed = false;
        // As it was wrapped first, then in narrower columns: a panel that boundaries
        // cut into small fields often has room for a narrow note in one of them.
        const double first_width = widest_note_line(note);
        // Width comes before nearness: a narrower wrapping is tried only after the wider one
        // failed at all places. A note 200 wide is wrapped again at 140, 100 and 70.
        for (const double share : {1.0, 0.7, 0.5, 0.35}) {
            if (share < 1.0) {
                const QString narrower = wrapped_note(note.text, share * first_width, note.font_size);
                // The same text has already failed everywhere, so another search would be wasted.
                if (narrower == candidate.text) continue;
                candidate.text = narrower;
            }
            for (const Point& place : places) {
                candidate.position = place;
                if (fits(candidate)) {
                    placed = true;
                    break;
                }
            }
            if (placed) break;
        }
        note.background_color.reset();
        if (placed) {
            note.position = candidate.position;
            note.text = candidate.text;
        } else {
            // With no free place the note keeps its asked position and first wrapping, and a halo
            // sets it off from what it covers.
            note.halo = true;
            note.halo_opacity = LIGHT_HALO_OPACITY;
        }
    }
}

}  // namespace varonite
