// Every sentence the import, the sample table, the import's dialogs and the start-up
// compose for a reader has its row in the text table, so that the window never shows
// one in the other language. Fixtures reach only the sentences their files call for;
// this walks the code that composes them instead: each sentence written in those
// sources, with its places (%1, %^2, ...) standing for any data, must be a side of a
// row, or a part of one (the pieces a sentence is put together from).

#include "core/interface_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

struct Written {
    QString where;
    QString text;
};

// The text of a C++ string literal's inside: its escapes read.
QString literal_text(QStringView inside)
{
    QString text;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if (c != u'\\' || i + 1 >= inside.size()) {
            text += c;
            continue;
        }
        const QChar e = inside[++i];
        if (e == u'n') text += u'\n';
        else if (e == u't') text += u'\t';
        else if (e == u'u' && i + 4 < inside.size()) {
            text += QChar(char16_t(inside.sliced(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
        } else text += e;
    }
    return text;
}

// The literals a file hands to QStringLiteral, QLatin1String or QString::fromUtf8,
// adjacent pieces joined as the compiler joins them.
std::vector<Written> literals_of(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression call(
        QStringLiteral(R"re((?:QStringLiteral|QLatin1String|QString::fromUtf8)\s*\(\s*((?:u8|u)?"(?:[^"\\]|\\.)*"(?:\s*(?:u8|u)?"(?:[^"\\]|\\.)*")*)\s*\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    std::vector<Written> found;
    for (auto match = call.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        QString text;
        for (auto p = piece.globalMatch(m.captured(1)); p.hasNext();) text += literal_text(p.next().captured(1));
        const qsizetype line = source.first(m.capturedStart()).count(u'\n') + 1;
        found.push_back({name + u':' + QString::number(line), text.trimmed()});
    }
    return found;
}

// A sentence for a reader: words, not a style sheet, a pattern, a key or a log's label.
bool is_sentence(const QString& text)
{
    static const QRegularExpression words(QStringLiteral("[a-z]{3,}"));
    if (text.split(u' ', Qt::SkipEmptyParts).size() < 5 || !text.contains(words)) return false;
    return !text.contains(u'{') && !text.startsWith(u'^') && !text.contains(QStringLiteral("(?"));
}

// The written sentence as a pattern: its places match any text.
QRegularExpression as_pattern(const QString& text)
{
    static const QRegularExpression place(QStringLiteral(R"re(%[\^@#~]?\d)re"));
    QString pattern;
    qsizetype from = 0;
    for (auto m = place.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch p = m.next();
        pattern += QRegularExpression::escape(text.sliced(from, p.capturedStart() - from)) + QStringLiteral(".+");
        from = p.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.sliced(from));
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

std::vector<Written> sentences_in(const QStringList& folders, const QStringList& files)
{
    const QDir root(QStringLiteral(VARONITE_SOURCE_DIR));
    QStringList paths;
    for (const QString& folder : folders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) paths.append(it.next());
    }
    for (const QString& file : files) paths.append(root.filePath(file));
    paths.sort();
    std::vector<Written> sentences;
    for (const QString& path : paths)
        for (Written& written : literals_of(path, root.relativeFilePath(path)))
            if (is_sentence(written.text)) sentences.push_back(std::move(written));
    return sentences;
}

}  // namespace

TEST(ComposedSentences, EverySentenceTheImportAndTheStartUpWriteHasItsRow)
{
    const std::vector<Written> sentences =
        sentences_in({QStringLiteral("data_io"), QStringLiteral("ui/table"), QStringLiteral("ui/dialogs")},
                     {QStringLiteral("app/launcher.cpp")});
    ASSERT_GT(sentences.size(), 300u);
    // The import writes English, some of the window's code Spanish: either side reads.
    QStringList rows;
    for (const auto& [english, spanish] : interface_text_pairs()) rows << english << spanish;
    // The technical log of a failed start-up is written for whoever mends the program,
    // in English, never shown in the box.
    const QStringList log_only{QStringLiteral("an error of unknown kind"),
                               QStringLiteral("The above error led to the following one:")};
    QStringList missing;
    for (const Written& written : sentences) {
        if (log_only.contains(written.text)) continue;
        const QRegularExpression pattern = as_pattern(written.text);
        if (std::none_of(rows.begin(), rows.end(), [&](const QString& row) { return pattern.match(row).hasMatch(); }))
            missing.append(written.where + QStringLiteral(": ") + written.text);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " sentence(s) with no row:\n"
                                   << missing.join(u'\n').toStdString();
}

// The walk finds what it is for: a sentence written in pieces around its data, with
// escapes, and leaves out what is no sentence.
TEST(ComposedSentences, TheWalkReadsLiteralsAsTheCompilerDoes)
{
    EXPECT_EQ(literal_text(u"Close the quote (\\\") \\u2026 now"), QStringLiteral("Close the quote (\") \u2026 now"));
    EXPECT_TRUE(as_pattern(QStringLiteral("Column %1 gives %^2 here.")).match(u"Column %1 gives %^3 here.").hasMatch());
    EXPECT_FALSE(as_pattern(QStringLiteral("Column %1 gives %2 here.")).match(u"Column %1 gave %2 here.").hasMatch());
    EXPECT_FALSE(is_sentence(QStringLiteral("QLabel { color: white; background: none; }")));
    EXPECT_FALSE(is_sentence(QStringLiteral("^(\\[.*\\] )?Column (\\d+) has no header")));
    EXPECT_TRUE(is_sentence(QStringLiteral("The header contains an empty field.")));
}

// A count the import writes grouped in English is grouped the Spanish way in Spanish:
// "115,777" would read as a decimal there.
TEST(ComposedSentences, CountsInASentenceFollowTheReadersGrouping)
{
    const QString english = QStringLiteral(
        "The table writes 0 for a value it did not measure (0 stands under 'K', 'Na', which no water lacks, beside "
        "figures of other columns): 115,777 cell(s) of 0 in 30 chemistry column(s) were read as missing values.");
    const QString spanish = translate_text(english, u"es");
    EXPECT_TRUE(spanish.contains(QStringLiteral("115\u00a0777 celda(s)"))) << spanish.toStdString();
    EXPECT_EQ(translate_text(spanish, u"en"), english);
}

namespace {

// The arguments of a call whose opening parenthesis stands at `open`, split at its own
// commas; `end` is set past its closing parenthesis.
QStringList call_arguments(const QString& source, qsizetype open, qsizetype& end)
{
    QStringList arguments;
    QString current;
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'"' || c == u'\'') {
            // A literal, whatever it holds.
            const qsizetype from = i;
            for (++i; i < source.size() && source[i] != c; ++i)
                if (source[i] == u'\\') ++i;
            current += source.sliced(from, i - from + 1);
            continue;
        }
        if (c == u'(') {
            if (depth++ == 0) continue;
        } else if (c == u')') {
            if (--depth == 0) {
                arguments.append(current.trimmed());
                end = i + 1;
                return arguments;
            }
        } else if (c == u',' && depth == 1) {
            arguments.append(std::exchange(current, QString()).trimmed());
            continue;
        }
        current += c;
    }
    end = source.size();
    return {};
}

struct GroupedCount {
    QString where;
    QString frame;
    int placeholder;
};

// The place-holders of each literal sentence that `.arg` fills with a count grouped as
// English groups it (grouped_digits): chained calls, and calls of several arguments,
// fill the lowest place-holders first, as Qt does. A literal chosen by a condition
// ("(one ? QStringLiteral(A) : QStringLiteral(B)).arg(...)") counts for both.
std::vector<GroupedCount> grouped_counts_in(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression literal(
        QStringLiteral(R"re(QStringLiteral\s*\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression then_arg(
        QStringLiteral(R"re(\G\s*(?::\s*QStringLiteral\s*\(\s*(?:"(?:[^"\\]|\\.)*"\s*)+\))?\s*\)*\s*\.arg\s*\()re"));
    static const QRegularExpression place(QStringLiteral(R"re(%[\^@#~]?([1-9]))re"));
    std::vector<GroupedCount> found;
    for (auto match = literal.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        QString text;
        for (auto p = piece.globalMatch(m.captured(1)); p.hasNext();) text += literal_text(p.next().captured(1));
        std::vector<int> places;
        for (auto p = place.globalMatch(text); p.hasNext();) {
            const int number = p.next().captured(1).toInt();
            if (std::find(places.begin(), places.end(), number) == places.end()) places.push_back(number);
        }
        std::sort(places.begin(), places.end());
        qsizetype at = m.capturedEnd();
        std::size_t next = 0;
        for (;;) {
            const QRegularExpressionMatch call = then_arg.match(source, at);
            if (!call.hasMatch()) break;
            qsizetype end = 0;
            const QStringList arguments = call_arguments(source, call.capturedEnd() - 1, end);
            for (const QString& argument : arguments) {
                if (next >= places.size()) break;
                if (argument.contains(QStringLiteral("grouped_digits(")))
                    found.push_back({name + u':' + QString::number(source.first(m.capturedStart()).count(u'\n') + 1),
                                     text.trimmed(), places[next]});
                ++next;
            }
            at = end;
        }
    }
    return found;
}

}  // namespace

// A count the import writes grouped ("1,300") is read back through a place-holder that
// groups it the reader's way: through one that shows its value as it is, a Spanish
// sentence would read "1,300 celda(s)" as one point three.
TEST(ComposedSentences, EveryCountGroupedInEnglishIsGroupedInTheReadersLanguage)
{
    const QDir root(QStringLiteral(VARONITE_SOURCE_DIR));
    QStringList paths;
    QDirIterator it(root.filePath(QStringLiteral("data_io")), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(it.next());
    paths.sort();
    QHash<QString, QString> rows;
    for (const auto& [english, spanish] : interface_text_pairs()) rows.insert(english, spanish);
    std::vector<GroupedCount> counts;
    for (const QString& path : paths)
        for (GroupedCount& count : grouped_counts_in(path, root.relativeFilePath(path))) counts.push_back(std::move(count));
    ASSERT_FALSE(counts.empty());
    QStringList plain;
    for (const GroupedCount& count : counts) {
        const QString grouped = QStringLiteral("%#") + QString::number(count.placeholder);
        // The frame's row: the literal itself, or with its places standing for any text
        // (a part composed apart, "%4", stands for the words the row gives there). A
        // literal written after other text ("part + ...") numbers its places otherwise,
        // and is left to the walk above.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(as_pattern(count.frame).pattern()),
                                         QRegularExpression::DotMatchesEverythingOption);
        QString english;
        for (const bool whole : {true, false})
            for (auto row = rows.constBegin(); row != rows.constEnd() && english.isEmpty(); ++row) {
                QString as_written = row.key();
                as_written.replace(QStringLiteral("%#"), QStringLiteral("%"));
                if (whole ? as_written == count.frame : pattern.match(as_written).hasMatch()) english = row.key();
            }
        if (english.isEmpty()) continue;  // the walk above asks every sentence for its row
        if (!english.contains(grouped) || !rows.value(english).contains(grouped))
            plain.append(count.where + QStringLiteral(": ") + english);
    }
    EXPECT_TRUE(plain.isEmpty()) << plain.size() << " count(s) shown as written:\n"
                                 << plain.join(u'\n').toStdString();
}
