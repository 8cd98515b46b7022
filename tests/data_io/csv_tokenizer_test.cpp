// The tokenizer's fields where they cross the stretches it looks through at once: a
// field longer than a stretch, one that ends on a stretch's last byte, a range that
// starts or ends inside a stretch with stops just outside it.

#include "data_io/tables/csv_tokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace varonite::detail {
namespace {

using Record = std::vector<std::string>;  // each field's text

std::vector<Record> records_of(const QByteArray& bytes, std::size_t begin, std::size_t end)
{
    std::vector<Record> out;
    std::string unescaped;
    CsvDialect dialect;
    parse_csv(bytes, begin, end, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
        Record fields;
        for (const CsvGrid::Cell& cell : record) {
            if (cell.size & CsvGrid::kUnescaped)
                fields.push_back("unescaped:" + unescaped.substr(cell.offset, cell.size & ~CsvGrid::kUnescaped));
            else
                fields.emplace_back(bytes.constData() + cell.offset, cell.size);
        }
        out.push_back(std::move(fields));
    });
    return out;
}

// Plain fields split at every comma and line end, as a reader of the text by hand.
std::vector<Record> records_by_hand(const QByteArray& bytes, std::size_t begin, std::size_t end)
{
    std::vector<Record> out;
    std::size_t i = begin;
    while (i < end) {
        Record fields;
        if (bytes[i] != '\n' && bytes[i] != '\r') {
            for (;;) {
                const std::size_t start = i;
                while (i < end && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r') ++i;
                fields.emplace_back(bytes.constData() + start, i - start);
                if (i < end && bytes[i] == ',') {
                    ++i;
                    continue;
                }
                break;
            }
        }
        if (i < end) i += (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
        out.push_back(std::move(fields));
    }
    return out;
}

QByteArray random_text(std::mt19937& random, bool quotes)
{
    static const char* const pieces[] = {",", "\n", "\r\n", "\r", "7", "62.19", "a", "Sample ", "x"};
    std::uniform_int_distribution<int> piece(0, 8);
    std::uniform_int_distribution<int> run(0, 9);
    std::uniform_int_distribution<int> count(1, 120);
    QByteArray text;
    const int pieces_in_text = count(random);
    for (int p = 0; p < pieces_in_text; ++p) {
        const int chosen = piece(random);
        // Now and then a field longer than a stretch of 64 bytes.
        if (chosen == 8 && run(random) == 0) text.append(QByteArray(70 + run(random) * 9, 'y'));
        else if (quotes && chosen == 7 && run(random) < 3) text.append("\"in \"\"quotes\"\", 1\"");
        else text.append(pieces[chosen]);
    }
    return text;
}

TEST(CsvTokenizer, PlainFieldsEndAtEveryStopWhereverTheRangeStartsAndEnds)
{
    std::mt19937 random(20270103);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = random_text(random, false);
        const auto size = static_cast<std::size_t>(text.size());
        std::uniform_int_distribution<std::size_t> place(0, size);
        std::size_t begin = place(random);
        std::size_t end = place(random);
        if (begin > end) std::swap(begin, end);
        // A range starts where a record does; the whole text as well as a part of it.
        while (begin > 0 && text[static_cast<qsizetype>(begin) - 1] != '\n') --begin;
        for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, size}, {begin, end}})
            ASSERT_EQ(records_of(text, from, to), records_by_hand(text, from, to))
                << "round " << round << ", bytes " << from << " to " << to << " of \"" << text.toStdString() << "\"";
    }
}

TEST(CsvTokenizer, QuotedFieldsReadAlikeAtAnyPlaceOfTheBytes)
{
    // The same records wherever the text stands among other bytes: before it (the
    // stretches then fall elsewhere in it) and after it (stops past the range's end).
    std::mt19937 random(31);
    for (int round = 0; round < 2000; ++round) {
        const QByteArray text = random_text(random, true);
        const std::vector<Record> alone = [&] {
            std::vector<Record> out;
            try {
                out = records_of(text, 0, static_cast<std::size_t>(text.size()));
            } catch (const UnclosedQuote&) {
            }
            return out;
        }();
        if (alone.empty()) continue;
        for (const int before : {1, 13, 63, 64, 65}) {
            const QByteArray among = QByteArray(before - 1, 'z') + '\n' + text + QByteArray(80, ',');
            const auto from = static_cast<std::size_t>(before);
            ASSERT_EQ(records_of(among, from, from + static_cast<std::size_t>(text.size())), alone) << "round " << round << ", " << before << " bytes before \"" << text.toStdString()
                                     << "\"";
        }
    }
}

}  // namespace
}  // namespace varonite::detail
