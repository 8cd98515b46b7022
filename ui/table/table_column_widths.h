#pragma once
// Column widths and row heights for the small tables of the samples panel (legend
// categories, saved Views and their samples): every header and cell text whole up to
// a sensible width, and rows as tall as their text needs, so a laptop screen shows
// enough of them.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

class QAbstractItemView;
class QHeaderView;
class QTableView;

namespace varonite {

// The rows each of the samples panel's smaller tables (legend categories, saved Views,
// a View's samples) shows at least on a laptop screen, where the panel has a quarter of
// the height and the diagram the rest.
inline constexpr int MIN_VISIBLE_PANEL_TABLE_ROWS = 3;
// Beyond this a text ends in an ellipsis instead of pushing the other columns away.
inline constexpr int SENSIBLE_COLUMN_WIDTH = 240;
// The rows whose texts are measured: the cost stays the same for a table of any length.
inline constexpr int MEASURED_ROWS = 64;

// Whether, in `font`, every digit is as wide as the others and no pair of digits,
// points and minus signs kerns: then number texts of one pattern ("12.5" and "40.1")
// are as wide as each other. Worked out once per font.
bool digits_alike_in(const QFont& font);

// The advances of texts in one font, each text shaped once: tables that show the same
// cells (the unified table and a dataset's tab) are sized with one of these between
// them, for shaping a text costs far more than looking it up. In a font whose digits
// are all as wide and never kern against each other, a point or a minus, numbers of
// one pattern ("12.5" and "40.1") are as wide, and one of them is shaped for all.
class TextAdvances {
public:
    explicit TextAdvances(const QFont& font) : _font(font), _metrics(font) {}
    const QFont& font() const { return _font; }
    qreal of(const QString& text);

private:
    QFont _font;
    QFontMetricsF _metrics;
    QHash<QString, qreal> _known;
    int _digits_alike = -1;  // not asked yet
};

// The width column `column` needs for its header (text, margins, sort mark) and for
// the cells of the first MEASURED_ROWS rows, at most `max_width`; the header alone
// when the table has no rows. `advances`, when given, must be in the view's font.
int fitted_column_width(const QAbstractItemView* view, const QHeaderView* header, int column,
                        int max_width = SENSIBLE_COLUMN_WIDTH, TextAdvances* advances = nullptr);
// Every column that is not hidden resized to fitted_column_width.
void fit_columns_to_texts(QAbstractItemView* view, QHeaderView* header, int max_width = SENSIBLE_COLUMN_WIDTH);
// fit_columns_to_texts now and again whenever the model's rows, cells or header texts
// (a language switch) change.
void keep_columns_fitted_to_texts(QAbstractItemView* view, QHeaderView* header);

// The height of one row of text with a small padding; a table's rows set to it.
int compact_row_height(const QAbstractItemView* view);
void use_compact_rows(QTableView* view);

// The height a table (or tree) needs to show `rows` whole rows of `row_height` under
// its header, with room for a horizontal scroll bar.
int table_height_for_rows(const QAbstractItemView* view, const QHeaderView* header, int rows, int row_height);

}  // namespace varonite
