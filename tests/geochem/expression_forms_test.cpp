/*
 * Compares the single-pass matchers for normalised ratios, divisions and multiplications by a
 * number with regular expressions that define the expected captures. Random texts, many shaped
 * like one of the forms, go through both, and each captured part must be equal. Two further tests
 * go through the name canonicaliser: one with very long runs of blanks, where backtracking would
 * be costly, and one with thousands of distinct texts that put pressure on a cache.
 */
#include <gtest/gtest.h>

#include "core/text_utils.h"
#include "geochem/generic_xy.h"

#include <QRegularExpression>

#include <chrono>
#include <random>

using namespace varonite;

namespace {

#define WS "[\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"
// A leading plus is allowed but no minus, and digits may be missing on one side of the point: +2,
// 2. and .5e-3 match, -2 does not.
#define NUMBER "([+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?)"

// The three forms written as backtracking patterns: the single-pass matchers must
// capture exactly what these capture.
const QRegularExpression normalized(QStringLiteral("\\A\\(" WS "*([^()/]+?)" WS "*/" WS "*([^()/]+?)" WS "*\\)" WS
                                                   "*([cCmM])\\z"),
                                    QRegularExpression::UseUnicodePropertiesOption);
// The lazy name group leaves trailing blanks to the blank class after it, so the capture comes out
// trimmed. The name may hold a star: a*b/2 divides a*b by 2.
const QRegularExpression division(QStringLiteral("\\A" WS "*([^+/()]+?)" WS "*/" WS "*" NUMBER WS "*\\z"),
                                  QRegularExpression::UseUnicodePropertiesOption);
// Both multiplication signs are barred from the name, so a*b*2 does not match at all.
const QRegularExpression multiplication(QStringLiteral("\\A" WS "*([^+*/\u00d7()]+?)" WS "*[*\u00d7]" WS "*" NUMBER WS
                                                       "*\\z"),
                                        QRegularExpression::UseUnicodePropertiesOption);

template <size_t N>
std::optional<std::array<QString, N>> captures(const QRegularExpression& re, const QString& text)
{
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    std::array<QString, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = m.captured(int(i) + 1);
    return out;
}

std::string show(const QString& text)
{
    std::string out;
    for (QChar c : text) out += c.unicode() < 0x80 && c.unicode() >= 0x20 ? char(c.unicode()) : '?';
    return out;
}

}  // namespace

TEST(ExpressionForms, SinglePassMatchersAgreeWithPatterns)
{
    // U+0663 is a decimal digit outside ASCII. With Unicode properties on, the digit class accepts
    // it, and the matchers must too.
    const QString alphabet = QStringLiteral("()/+*\u00d7  \u00a0\u001c\u3000aBxcCmM19.eE-\u0663");
    // A fixed seed gives the same texts again, so a mismatch can be reproduced.
    std::mt19937 random(20240611);
    int matched[3] = {0, 0, 0};
    for (int round = 0; round < 60000; ++round) {
        auto fragment = [&](int max_length) {
            QString out;
            const int length = int(random() % (max_length + 1));
            for (int i = 0; i < length; ++i) out += alphabet[int(random() % alphabet.size())];
            return out;
        };
        QString text;
        switch (random() % 4) {
        case 0: text = fragment(14); break;
        case 1:  // shaped like a normalised ratio
            text = fragment(1) + u'(' + fragment(4) + u'/' + fragment(4) + u')' + fragment(2) +
                   alphabet[int(random() % alphabet.size())] + fragment(1);
            break;
        case 2: text = fragment(5) + u'/' + fragment(5); break;
        default: text = fragment(5) + (random() % 2 ? u'*' : u'\u00d7') + fragment(5); break;
        }
        const auto hand = detail::expression_captures(text);
        // Only this pattern has no room for blanks at its ends, so it gets trimmed text; the other
        // two absorb them.
        EXPECT_EQ(hand.normalized_ratio, captures<3>(normalized, trim_text(text))) << show(text);
        EXPECT_EQ(hand.scalar_division, captures<2>(division, text)) << show(text);
        EXPECT_EQ(hand.scalar_multiplication, captures<2>(multiplication, text)) << show(text);
        matched[0] += hand.normalized_ratio.has_value();
        matched[1] += hand.scalar_division.has_value();
        matched[2] += hand.scalar_multiplication.has_value();
        if (HasFailure()) break;
    }
    // The random texts reach every form many times.
    for (int count : matched) EXPECT_GT(count, 100);
}

TEST(ExpressionForms, LongRunsOfBlanksStayLinear)
{
    // Quadratic matching would take minutes here.
    const QString blanks(200000, u' ');
    for (const QString& text : {QStringLiteral("(") + blanks + QStringLiteral("x"),
                                QStringLiteral("x") + blanks + QStringLiteral("y/3"),
                                QStringLiteral("x") + blanks + QStringLiteral("y*3")}) {
        const auto captures = detail::expression_captures(text);
        // The second text is a valid division with the blanks inside its name, so only the ratio
        // form can be ruled out for all three.
        EXPECT_FALSE(captures.normalized_ratio);
        EXPECT_EQ(canonical_variable_name(text).size() > 0, true);
    }
    EXPECT_EQ(canonical_variable_name(QStringLiteral("(La") + blanks + QStringLiteral("/Yb)c")), "(La/Yb)c");
}

TEST(ExpressionForms, ManyDistinctTextsKeepTheirCaptures)
{
    // Enough texts to refill the per-thread memo of captures while the parsers recurse.
    for (int i = 0; i < 9000; ++i) {
        const QString n = QString::number(i);
        ASSERT_EQ(canonical_variable_name(QStringLiteral("( a%1 / b%1 )c").arg(n)), QStringLiteral("(a%1/b%1)c").arg(n));
        ASSERT_EQ(canonical_variable_name(QStringLiteral("x%1 \u00d7 2").arg(n)), QStringLiteral("x%1*2").arg(n));
    }
}
