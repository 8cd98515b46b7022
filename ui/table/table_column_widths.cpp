#include "ui/table/table_column_widths.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace varonite {

namespace {

// The text of a cell that is a single line of text drawn by the standard delegate in
// the view's own font, with nothing beside it; none for any other cell.
std::optional<QString> plain_text_of_cell(const QAbstractItemView* view, const QModelIndex& index)
{
    const QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
    if (!delegate || delegate->metaObject() != &QStyledItemDelegate::staticMetaObject) return std::nullopt;
    for (const int role : {Qt::DecorationRole, Qt::CheckStateRole, Qt::FontRole, Qt::SizeHintRole})
        if (index.data(role).isValid()) return std::nullopt;
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.isValid() && display.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    QString text = display.toString();
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return std::nullopt;
    return text;
}

// The characters of a number's text whose advances TextAdvances checks: the ten
// digits first.
constexpr char16_t kNumberCharacters[] = u"0123456789.-";
constexpr std::size_t kDigits = 10;

bool is_number_character(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// Every digit as wide as the others, and a text holding every pair of the number
// characters side by side exactly as wide as its characters one by one: no pair
// kerns. Advances are sums of fixed-point values, which a double holds exactly.
bool digits_alike_in_metrics(const QFontMetricsF& metrics)
{
    const std::u16string_view characters(kNumberCharacters);
    std::vector<qreal> single;
    for (const char16_t c : characters) single.push_back(metrics.horizontalAdvance(QChar(c)));
    if (!std::all_of(single.begin(), single.begin() + kDigits, [&](qreal a) { return a == single.front(); }))
        return false;
    QString pairs;
    qreal sum = 0.0;
    for (std::size_t a = 0; a < characters.size(); ++a)
        for (std::size_t b = 0; b < characters.size(); ++b) {
            pairs += QChar(characters[a]);
            pairs += QChar(characters[b]);
            sum += single[a] + single[b];
        }
    return metrics.horizontalAdvance(pairs) == sum;
}

}  // namespace

bool digits_alike_in(const QFont& font)
{
    // Asked once per font: a table refitted as its cells change asks again and again.
    thread_local QHash<QString, bool> by_font;
    const QString key = font.key();
    auto known = by_font.constFind(key);
    if (known == by_font.cend()) known = by_font.insert(key, digits_alike_in_metrics(QFontMetricsF(font)));
    return *known;
}

qreal TextAdvances::of(const QString& text)
{
    const auto known = _known.constFind(text);
    if (known != _known.cend()) return *known;
    // A number's text stands for every text of its pattern, digits written as zeros.
    const bool number = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), is_number_character);
    if (number && _digits_alike < 0) _digits_alike = digits_alike_in(_font) ? 1 : 0;
    if (number && _digits_alike == 1) {
        QString pattern = text;
        for (QChar& c : pattern)
            if (c != u'.' && c != u'-') c = u'0';
        auto same = _known.constFind(pattern);
        if (same == _known.cend()) same = _known.insert(pattern, _metrics.horizontalAdvance(pattern));
        const qreal advance = *same;
        _known.insert(text, advance);
        return advance;
    }
    const qreal advance = _metrics.horizontalAdvance(text);
    _known.insert(text, advance);
    return advance;
}

int fitted_column_width(const QAbstractItemView* view, const QHeaderView* header, int column, int max_width,
                        TextAdvances* advances)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return 0;
    int width = header->sectionSizeHint(column);
    const int rows = std::min(model->rowCount(view->rootIndex()), MEASURED_ROWS);
    // A table draws a grid line between cells; the delegate's hint does not count it.
    const auto* table = qobject_cast<const QTableView*>(view);
    const int grid = table && table->showGrid() ? 1 : 0;
    // A cell of plain text under the standard delegate is as wide as its text's advance
    // plus margins that are the same for every such cell of the column, so only the
    // widest of those texts needs the delegate's measure, which lays the text out and
    // costs far more than the advance. Advances are sums of glyph advances in fixed
    // point: texts of equal advance measure alike, and one of each is measured. Any
    // other cell (an icon, a check box, a font of its own, a line break, a delegate of
    // its own) is measured as it is.
    std::optional<TextAdvances> own;
    if (!advances) advances = &own.emplace(view->font());
    struct Candidate {
        qreal advance;
        int row;
    };
    std::vector<Candidate> plain;
    plain.reserve(static_cast<std::size_t>(rows));
    qreal widest = -1.0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, column, view->rootIndex());
        if (const std::optional<QString> text = plain_text_of_cell(view, index)) {
            const qreal advance = advances->of(*text);
            plain.push_back({advance, row});
            widest = std::max(widest, advance);
            continue;
        }
        width = std::max(width, view->sizeHintForIndex(index).width() + grid);
    }
    // The delegate lays out whole pixels: a text within a pixel of the widest may still
    // come out as wide, so each distinct advance there is measured.
    std::vector<qreal> measured;
    for (const Candidate& candidate : plain) {
        if (candidate.advance < widest - 1.0) continue;
        if (std::find(measured.begin(), measured.end(), candidate.advance) != measured.end()) continue;
        measured.push_back(candidate.advance);
        const QModelIndex index = model->index(candidate.row, column, view->rootIndex());
        width = std::max(width, view->sizeHintForIndex(index).width() + grid);
    }
    return std::min(width, max_width);
}

void fit_columns_to_texts(QAbstractItemView* view, QHeaderView* header, int max_width)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return;
    TextAdvances advances(view->font());
    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
        if (header->isSectionHidden(column)) continue;
        header->resizeSection(column, fitted_column_width(view, header, column, max_width, &advances));
    }
}

void keep_columns_fitted_to_texts(QAbstractItemView* view, QHeaderView* header)
{
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header) return;
    const auto refit = [view, header] { fit_columns_to_texts(view, header); };
    // The header is the connections' context: a tree widget deletes its header before
    // the model it owns, whose last reset must then reach nothing.
    QObject::connect(model, &QAbstractItemModel::modelReset, header, refit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, header, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, header, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, header, refit);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, header,
                     [refit](Qt::Orientation orientation) {
                         if (orientation == Qt::Horizontal) refit();
                     });
    refit();
}

int compact_row_height(const QAbstractItemView* view) { return view->fontMetrics().height() + 6; }

void use_compact_rows(QTableView* view)
{
    const int row_height = compact_row_height(view);
    view->verticalHeader()->setMinimumSectionSize(row_height);
    view->verticalHeader()->setDefaultSectionSize(row_height);
}

int table_height_for_rows(const QAbstractItemView* view, const QHeaderView* header, int rows, int row_height)
{
    const int header_height = header && !header->isHidden() ? header->sizeHint().height() : 0;
    return header_height + rows * row_height + view->horizontalScrollBar()->sizeHint().height() +
           2 * view->frameWidth();
}

}  // namespace varonite
