#pragma once
// The element rules the light readers share: which rows and cells of a worksheet's
// part count, where a cell stands, which text is its value, and how many cells a sheet
// may cost. What a reader keeps of each cell and row is its own (light_workbook_reader.cpp).

#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/readers/xml_stream_handler.h"
#include "data_io/tables/light_sheet_parsing.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite::detail {

// The sheets to read, named as every reader names them.
std::vector<std::pair<QString, QString>> sheets_of(const WorkbookPackageMap& map);

// A short run of ASCII digits as a number; none for anything else, which the general
// integer reading then judges (and words its refusal).
std::optional<std::int64_t> plain_digits(std::string_view text);

// Thrown by a light reader's first reading when the part stores rows or cells out of
// worksheet order, a position twice, or a cell under another row's element: the part
// is read again with every cell gathered first and placed by its reference.
struct CellsNeedPlacing {};
// Thrown when an inline string is cut at what a cell holds on a road that reads every
// byte: the part is read again passing over the rest of such strings.
struct TextNeedsPassingOver {};

// The element rules of the light readers: which rows and cells count, where a cell
// stands, which text is its value, and how many cells a sheet may cost. What a reader
// keeps of each cell and row is its own (cell_finished, row_finished).
class LightSheetHandler : public XmlStreamHandler {
public:
    explicit LightSheetHandler(CellBudget* budget)
        : _budget(budget), _budget_at_start(budget != nullptr ? *budget : CellBudget(0))
    {
    }

    bool budget_exhausted = false;
    QString part;  // the worksheet part, for messages
    // What the cells' style indexes are judged by, as the grid readers judge them (no
    // light reader keeps a style); none judges none.
    const StyleIndexRule* styles = nullptr;
    CellDoubts doubts;
    // Merged ranges the grid readers leave out, as they word them; the light readers
    // read no merge, but warn alike.
    QStringList merge_warnings;
    QStringList warnings() const
    {
        QStringList out;
        if (styles != nullptr && !styles->warning().isEmpty()) out.append(styles->warning());
        out += doubts.warnings() + merge_warnings;
        if (const QString shown = percentage_cells_warning(); !shown.isEmpty()) out.append(shown);
        if (const QString over = percentage_over_whole_warning(); !over.isEmpty()) out.append(over);
        return out;
    }
    // What the report says of the number cells read as the percentages they show.
    QString percentage_cells_warning() const;
    QString percentage_over_whole_warning() const;
    // What each cell format shows a number as (none: every number as it is held): a
    // number cell shown as a date is imported as the date's text, as the Excel review
    // imports it, and one shown as a percentage as the number it shows (0.501 as 50.1);
    // and the date system.
    static constexpr char kShownAsDate = 1;
    static constexpr char kShownAsPercentage = 2;
    // A date format that shows a time of day alone: a fraction of a day is that time.
    static constexpr char kShownAsTimeOfDay = 3;
    const std::vector<char>* date_styles = nullptr;
    bool date_1904 = false;
    // Set before the second reading: cells are gathered, then placed by replay().
    bool gather = false;
    // What follows the cut of an inline string at what a cell holds: the rest is dropped
    // as it streams by (a parser that passes over nothing), the part is handed back to be
    // read again (TextNeedsPassingOver), or the parser is asked to pass over the rest.
    enum class PastTheCut : unsigned char { drop, hand_back, pass_over };
    PastTheCut past_the_cut = PastTheCut::drop;
    // Hands the gathered cells to the reader row by row in worksheet order, one cell
    // per position (the last one stored), as the first reading does for a part in order.
    void replay();
    std::int64_t rows_built = 0;  // rows with cells
    std::int64_t widest = 0;

    // Where the reading stands, for messages: "cell B2", "row 7" or nothing.
    QString place() const;

    void start_element(std::string_view ns, std::string_view local, const char** attrs) final;

    void end_element(std::string_view, std::string_view) final;

    void character_data(std::string_view data) final;

protected:
    enum class CellType : unsigned char { Other, Shared, Inline };

    virtual void row_started() {}
    virtual void cell_finished() = 0;
    virtual void row_finished(std::int64_t width) = 0;

    // The cell's shared-string entry, checked against the table.
    std::int64_t shared_index(const std::vector<QString>& shared) const;
    // The cell's text: its inline string, its shared string or its value as written.
    QString cell_text(const std::vector<QString>& shared) const;
    // A number cell shown with a date format that holds a date: the date's text.
    std::optional<QString> date_text() const;
    // Whether the cell is a number cell with a value: its bytes are the number, in the
    // form the file format writes numbers, whatever its sheet's texts write.
    bool holds_number() const { return _type == CellType::Other && _number_type && _v_has_text; }
    // A number cell shown as a percentage: the number it shows.
    std::optional<QString> percentage_text() const;
    // How many number cells were read as the percentages they show, by column (counted
    // from 0), for the report.
    mutable std::vector<std::int64_t> percentage_cells;
    // Those shown as more than 100 %, read as the numbers they store.
    mutable std::int64_t percentage_over_whole = 0;
    mutable std::int64_t _percentage_row = -1;
    mutable std::int64_t _percentage_column = -1;
    std::int64_t _style_index = 0;  // the cell's style, when dates are read

    std::int64_t _row = 0;  // worksheet number of the current (or last) row
    std::int64_t _column = 0;
    CellType _type = CellType::Other;
    bool _has_f = false;
    bool _v_has_text = false;
    bool _inline_seen = false;  // the cell holds a <t>
    std::string _v;
    std::string _inline;
    // An inline string is read up to what a cell holds, as a shared string is; the
    // rest of the element holding it is passed over (at that element's depth).
    std::int64_t _inline_characters = 0;
    bool _inline_cut = false;
    std::size_t _passed_over_depth = 0;

private:
    struct GatheredCell {
        std::int64_t row = 0;
        std::int64_t column = 0;
        CellType type = CellType::Other;
        bool has_f = false;
        bool v_has_text = false;
        bool inline_seen = false;
        bool number_type = false;
        std::string v;
        std::string inline_text;
        std::int64_t style = 0;
    };
    std::vector<GatheredCell> _gathered;
    std::int64_t _cell_row = 0;  // the current cell's row, from its reference
    enum class Kind : unsigned char { Other, SheetData, Row, Cell, Value, T, Phonetic, MergeCells };

    void start_row(const char* r);

    void start_cell(const char* r, const char* t);

    void finish_row();

    CellBudget* _budget;
    CellBudget _budget_at_start;
    std::vector<Kind> _stack;
    int _open_cells = 0;  // open cell elements, so "inside a cell" needs no scan of the stack
    int _phonetic_depth = 0;  // open <rPh> elements inside a cell
    std::int64_t _built_cells = 0;
    std::int64_t _previous_column = -1;
    std::int64_t _row_widest = -1;
    bool _row_has_cell = false;
    bool _in_row = false;  // a row element is open
    bool _cell_has_ref = false;
    std::string _cell_ref;
    bool _has_v = false, _closed = false, _too_large = false;
    bool _number_type = false;
    bool _check_literal = false;
    std::string _type_text;  // the cell's "t" when it is judged
    bool _style_doubtful = false;
    std::string _style_text;  // the cell's "s" when it is judged
    void note_style(const char* s)
    {
        _style_doubtful = false;
        if (s == nullptr || *s == '\0') return;
        const std::optional<std::int64_t> digits = plain_digits(s);
        if (digits && styles->holds(*digits)) return;
        _style_doubtful = true;
        _style_text.assign(s);
    }
};

}  // namespace varonite::detail
