/*
 * Explains the rules by which a table row is told from a sample, with the messages that report
 * such a row, and holds small tests on names and figures for judging one. record_kinds keeps the
 * catalogue and record_kind finds an entry by its rule's position. The tests on sample names split
 * them with name_words and compare the words exactly with sets made from the vocabulary lists;
 * follows_its_mean builds on names_uncertainties_of and narrows it. Each test gives a bare yes or
 * no, so weighing several together is the caller's part. The sets are constants built at first
 * use, and the functions may be called in any order.
 */
#include "data_io/kinds/record_kinds.h"

#include "core/text_utils.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/record_marks.h"
#include "data_io/vocabulary/statistics_marks.h"

#include <QChar>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cassert>

namespace varonite::detail {

// The rows stand in the order of the RecordRule enumerators, because record_kind uses the
// enumerator's value as the index. A new rule needs its row at the same place as its enumerator; a
// row put elsewhere shifts those after it, and they would answer for the wrong rules. The table is
// built once and the reference stays valid for the rest of the run.
const std::vector<RecordKindRow>& record_kinds()
{
    // After the rule and its kind come what the rule takes, what it leaves as an analysis, the
    // message for one row and the message for several. In the first message %1 is the row and %2
    // its label; in the second %1 is the count, %2 the first row and %3 its label. The deviations
    // rule differs: its second message has the rows in %2 and the first of them in %3, and it
    // alone sets the closing flag. Reworded messages must keep these places.
    static const std::vector<RecordKindRow> rows{
        {RecordRule::limits, RecordKind::limit,
         "its label names detection limits (\"Detection Limit\", \"LOD (ppm)\"), or a row of limits with their unit "
         "under a units row",
         "an analysis whose name holds such words beside figures of a sample",
         u"Row %1 gives the columns' detection limits (%2) and was not read as a sample.",
         u"%1 rows give the columns' detection limits, the first row %2 (%3): they were not read as samples."},
        {RecordRule::methods, RecordKind::limit, "its label names the columns' methods (\"Analysis Method\")",
         "an analysis", u"Row %1 names the columns' methods (%2) and was not read as a sample.",
         u"%1 rows name the columns' methods, the first row %2 (%3): they were not read as samples."},
        {RecordRule::settings, RecordKind::limit,
         "its label names an instrument's settings (\"On-peak count time\", \"Primary standards\")", "an analysis",
         u"Row %1 gives the instrument's settings (%2) and was not read as a sample.",
         u"%1 rows give the instrument's settings, the first row %2 (%3): they were not read as samples."},
        {RecordRule::calculations, RecordKind::model,
         "its label names a calculation (\"Constant\", \"Factor\", a formula of names \"Spec1*Constant\")",
         "an analysis", u"Row %1 holds a calculation beside the analyses (%2) and was not read as a sample.",
         u"%1 rows hold calculations beside the analyses, the first row %2 (%3): they were not read as samples."},
        {RecordRule::references, RecordKind::reference,
         "under a block's summary statistics, a label of reference values or deviations (\"Working values\", "
         "\"Published\", \"Preferred\") and the unnamed rows right under the last so labelled",
         "an analysis: a standard's measured mean of n runs is the laboratory's analysis of it",
         u"Row %1, under a block's summary statistics, gives reference values or their deviations (%2) and was not "
         u"read as a sample.",
         u"%1 rows under blocks' summary statistics give reference values or their deviations, the first row %2 "
         u"(%3): they were not read as samples."},
        {RecordRule::reference_marks, RecordKind::reference,
         "in a column of each row's kind of values, beside the laboratory's own (\"Preferred\" beside \"Mean\"), "
         "a mark of a reference material's published, preferred or certified values",
         "an analysis: a table whose rows all bear the mark, or a column of many kinds, gives samples",
         u"Row %1 gives a reference material's published or preferred values beside the laboratory's own analysis "
         u"of it (%2) and was not read as a sample.",
         u"%1 rows give reference materials' published or preferred values beside the laboratory's own analyses, "
         u"the first row %2 (%3): they were not read as samples."},
        {RecordRule::citations, RecordKind::reference,
         "in the sample column, a publication's authors and year (\"Lin et al. (2023)\", \"Wood (1990)\"), beside "
         "analyses named otherwise, fewer than they",
         "an analysis: a name with a year and no author's form (\"Hekla 1991\"), or a column of references",
         u"Row %1 names a publication (%2): the published analysis beside the laboratory's, not read as a sample.",
         u"%1 rows name a publication, the first row %2 (%3): published analyses beside the laboratory's, not read as "
         u"samples."},
        {RecordRule::controls, RecordKind::control,
         "a column of the rows' kinds (\"NORM\" on most rows) marks it a laboratory's blank, spike or check standard "
         "(\"BLANK\", \"Method blank\", \"Matrix spike\", \"LCS\", \"CCV\"), or a duplicate (\"DUPLICATE\") where the "
         "column names such a check too; a blank's figures under a fifth of the samples' in three columns in four",
         "an analysis: a sample whose name holds the word (\"Blank Creek 1\"), a blank whose figures are the "
         "samples', a table of blanks alone, a duplicate in a column naming no blank or check (\"REG\", \"DUP\": "
         "a water sampled again)",
         u"Row %1 is a laboratory's blank or check (%2) beside the samples and was not read as a sample.",
         u"%1 rows are a laboratory's blanks or checks beside the samples, the first row %2 (%3): they were not read "
         u"as samples."},
        {RecordRule::zeros, RecordKind::code,
         "every chemistry cell empty, 0 where the table shows 0 is its code, the table's negative code, or a mark of "
         "no value (\"NA\", a pair of quotes)",
         "an analysis: a named row of zeros where 0 is a figure",
         u"Row %1 gives no measured value (%2; its chemistry cells hold 0, the code for no value, or nothing) and was "
         u"not read as a sample.",
         u"%1 rows give no measured value (their chemistry cells hold 0, the code for no value, or nothing), the "
         u"first row %2 (%3): they were not read as samples."},
        {RecordRule::unheaded, RecordKind::code, "nothing but figures in columns without a header (a row index)",
         "an analysis where a headed column holds a figure",
         u"Row %1 holds nothing but a figure in a column without a header (%2: a row index or a stray figure) and was "
         u"not read as a sample.",
         u"%1 rows hold nothing but figures in columns without a header (a row index or stray figures), the first "
         u"row %2 (%3): they were not read as samples."},
        {RecordRule::figure_note, RecordKind::caption, "below the last analysis, a sentence and one figure",
         "an analysis above the last one",
         u"Row %1, below the last analysis, holds a sentence and one figure (%2): a note, not read as a sample.",
         u"%1 rows below the last analysis hold a sentence and one figure each, the first row %2 (%3): notes, not "
         u"read as samples."},
        {RecordRule::uncertainties, RecordKind::uncertainty,
         "right after an analysis, a name of uncertainty words besides the analysis's (\"Uncertainty_BHVO-2\", \"1σ "
         "StDev\", \"2SE\"): one by its name where a word says so or the name stands twice, else by figures under "
         "half the analysis's; two such lines at least",
         "an analysis (\"SD-1\" beside \"B-1\" with figures of their size)",
         u"Row %1 gives the uncertainties of the analysis beside it (%2) and was not read as a sample.",
         u"%1 rows give the uncertainties of the analyses beside them, the first row %2 (%3): they were not read as "
         u"samples."},
        {RecordRule::deviations, RecordKind::uncertainty,
         "a spread's label right under a row: in words no sample's code is (\"1σ\", \"StDev\") whatever its figures, "
         "else (\"stdev\", \"SD\") where its figures are three quarters under the row's; above it "
         "a block's mean labelled where the spread is and naming no sample; a rock's unnamed row of figures summing "
         "to a tenth of the analysis above",
         "an analysis; under the last named analysis, the table's statistic",
         u"Row %1 gives the deviation of the row above it (%2) and was not read as a sample.",
         u"%1 rows give the deviations of the rows right above them, or a block's mean above its deviation, rows %2 "
         u"(the first %3): they were not read as samples.",
         true},
        {RecordRule::sums, RecordKind::statistic,
         "without a name, the sums column by column of the rows right under or above it",
         "an analysis",
         u"Row %1 gives, column by column, the sums of the rows beside it (%2) and was not read as a sample.",
         u"%1 rows give, column by column, the sums of the rows beside them, the first row %2 (%3): they were not "
         u"read as samples."},
        {RecordRule::group_statistics, RecordKind::statistic,
         "without a name, a group's mean or total (\"HM avg\", \"Wells Total\") of the rows above",
         "an analysis",
         u"Row %1 names no sample and gives a group's mean or total (%2) and was not read as a sample.",
         u"%1 rows name no sample and give groups' means or totals, the first row %2 (%3): they were not read as "
         u"samples."},
        {RecordRule::recoveries, RecordKind::statistic,
         "without a label or a name, under a rock's analysis, major oxides between 50 and 200, three in four (the "
         "runs' recoveries in per cent of the preferred values, adding up to far over 100)",
         "an analysis",
         u"Row %1 names no sample and gives the recoveries of the runs above it, its figures near 100 (%2): it was "
         u"not read as a sample.",
         u"%1 rows name no sample and give the recoveries of the runs above them, their figures near 100, the first "
         u"row %2 (%3): they were not read as samples."},
        {RecordRule::session_label, RecordKind::caption,
         "only a session's label or its date (\"Mon night mid\", \"2020-02-01\") above its runs", "an analysis",
         u"Row %1 holds only the label of a session or its date (%2) above the analyses under it and was not read as "
         u"a sample.",
         u"%1 rows hold only the labels of sessions or their dates above the analyses under them, the first row %2 "
         u"(%3): they were not read as samples."},
        {RecordRule::group_title, RecordKind::caption,
         "one text above records: beside the sample column a text its column gives once (a sentence too), in the "
         "sample column a name of another shape than the analyses' beside it",
         "a sample without values (\"S-4\" among \"S-3\" and \"S-5\"), told as a missing value",
         u"Row %1 holds one text above the records under it (%2, a group's title) and was not read as a sample.",
         u"%1 rows hold one text above the records under them (groups' titles), the first row %2 (%3): they were not "
         u"read as samples."},
        {RecordRule::replicate_means, RecordKind::statistic,
         "a name of a mean's word (\"ref_1_avg_1\", \"Site A mean\") right under two to six replicates whose names "
         "hold its other words, its figures their means column by column within their rounding",
         "an analysis: a mean without its runs beside it (a standard's measured mean) is the laboratory's analysis",
         u"Row %1 gives the means of the replicates right above it (%2) and was not read as a sample.",
         u"%1 rows give the means of the replicates right above them, the first row %2 (%3): they were not read as "
         u"samples; the replicates were."},
    };
    return rows;
}

// Direct lookup by position, without a search; the returned row belongs to the static table and
// must not be freed or kept as a changeable copy of it.
const RecordKindRow& record_kind(RecordRule rule)
{
    const std::vector<RecordKindRow>& rows = record_kinds();
    const auto at = static_cast<std::size_t>(rule);
    // Checks both that the value lies inside the table and that the row found bears the rule asked
    // for, so a row out of order shows at its first lookup in a build with assertions.
    assert(at < rows.size() && rows[at].rule == rule);
    return rows[at];
}


namespace {

// Joins the two vocabulary lists, so that a bare uncertainty word and a label's word count alike.
// The words go in as they are written there, and a match needs them in the very form name_words
// gives.
const QSet<QString>& uncertainty_name_words()
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* word : uncertainty_words()) out.insert(QString::fromUtf16(word));
        for (const char16_t* word : uncertainty_label_words()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    return words;
}

}  // namespace

// Judges by the names alone and never looks at figures. The name must hold a mean's mark and at
// least one word of its own, and each such word must occur in every replicate's name; the
// replicates may hold further words.
bool names_a_mean_of(const QString& name, const QStringList& replicates)
{
    static const QSet<QString> means = [] {
        QSet<QString> out;
        for (const char16_t* mark : mean_marks()) out.insert(QString::fromUtf16(mark));
        return out;
    }();
    static const QSet<QString> qualifiers = [] {
        QSet<QString> out;
        for (const char16_t* word : mean_qualifiers()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    // Without this, all_of over an empty list would be true and any marked name would pass as the
    // mean of nothing.
    if (replicates.isEmpty()) return false;
    const QStringList words = name_words(name);
    bool mean = false;
    QStringList others;
    // The mark is tested first, so a word in both lists counts as a mark. Qualifiers and bare
    // numbers are dropped, since a mean's number need not be its replicates'. With the words
    // "ref", "1", "avg", "1" and "avg" as the mark, only "ref" is left to look for.
    for (const QString& word : words) {
        if (means.contains(word)) mean = true;
        else if (!qualifiers.contains(word) && !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
            others.append(word);
    }
    // A lone mark ("AVE", "Mean") is the table's statistic, told by the rows' rules.
    if (!mean || others.isEmpty()) return false;
    return std::all_of(replicates.begin(), replicates.end(), [&](const QString& replicate) {
        const QStringList theirs = name_words(replicate);
        return std::all_of(others.begin(), others.end(), [&](const QString& word) { return theirs.contains(word); });
    });
}

// One qualifier word is enough. No mean's mark is asked for, so a qualified name that speaks of no
// mean gives true as well.
bool names_a_mean_of_means(const QString& name)
{
    const QStringList words = name_words(name);
    for (const char16_t* word : mean_qualifiers())
        if (words.contains(QString::fromUtf16(word))) return true;
    return false;
}

// Every word of the name must be explained: shared with the row above, that row's initials, an
// uncertainty word or a bare number. At least one uncertainty word must remain that the row above
// does not hold itself. An empty name gives false.
bool names_uncertainties_of(const QString& name, const QString& above)
{
    const QSet<QString>& uncertainty = uncertainty_name_words();
    const QStringList own = name_words(above);
    // The analysis's name shortened to its words' initials ("crs" of "Carbonate-Rich
    // Shale", "c" of "Carbonatite"), as an export names each uncertainty after its sample.
    QString initials;
    // Words that begin with a figure give no initial; if all do, the initials stay empty and the
    // comparison below is skipped.
    for (const QString& word : own)
        if (!word.isEmpty() && word.front().isLetter()) initials.append(word.front());
    bool said = false;
    for (const QString& word : name_words(name)) {
        // Shared words are passed over before the uncertainty test, so that a code is not taken
        // for a label. For "SD-2" under "SD-1", "sd" is shared and "2" is a number: nothing says
        // an uncertainty and the answer is false.
        if (own.contains(word) || (!initials.isEmpty() && word == initials)) continue;
        if (uncertainty.contains(word)) {
            said = true;
            continue;
        }
        // A number may differ from the one above without harm, but any other foreign word means
        // that the name belongs to something else.
        bool digits = true;
        for (const QChar c : word) digits = digits && c.isDigit();
        if (!digits) return false;
    }
    return said;
}

// True where the name is the one above with the mean's word exchanged for an uncertainty's, as
// "BHVO-2 stdev" under "BHVO-2 avg".
bool follows_its_mean(const QString& name, const QString& above)
{
    static const QSet<QString> means = [] {
        QSet<QString> out;
        for (const char16_t* mark : mean_marks()) out.insert(QString::fromUtf16(mark));
        return out;
    }();
    // This accepts differing numbers and initials; the loop below does not, since each word above
    // other than a mark must stand in the name itself. "BHVO-1 stdev" under "BHVO-2 avg" passes
    // here and fails there on "2".
    if (!names_uncertainties_of(name, above)) return false;
    const QStringList own = name_words(name);
    bool mean = false;
    for (const QString& word : name_words(above)) {
        if (means.contains(word)) mean = true;
        else if (!own.contains(word)) return false;
    }
    // Equal word counts keep the exchange one for one: a name with an extra number or a second
    // uncertainty word is refused.
    return mean && own.size() == name_words(above).size();
}

// Stricter than the set of uncertainty words: the weak ones are short enough to be part of a
// sample's code and prove nothing alone. They do not count against a name either, if a stronger
// word stands beside them.
bool says_an_uncertainty(const QString& name)
{
    // "3S" of "2002/3S-1", "SEM" of a microscope's spot.
    static const QSet<QString> weak{QStringLiteral("sd"),  QStringLiteral("se"),  QStringLiteral("std"),
                                    QStringLiteral("cv"),  QStringLiteral("ci"),  QStringLiteral("dev"),
                                    QStringLiteral("unc"), QStringLiteral("err"), QStringLiteral("1s"),
                                    QStringLiteral("2s"),  QStringLiteral("3s"),  QStringLiteral("sem")};
    const QSet<QString>& uncertainty = uncertainty_name_words();
    for (const QString& word : name_words(name))
        if (uncertainty.contains(word) && !weak.contains(word)) return true;
    // The plus-minus sign is looked for in the name as written, and is enough without any word.
    return name.contains(QChar(0x00b1));
}

// Takes counts the caller has made: columns compared, and those where the figure was low enough.
// Nine in ten must be, reckoned in whole numbers: 9 of 10 passes (90 against 90), 8 of 9 fails (80
// against 81), so below ten columns all must be low. The floor of two also keeps 0 of 0 from
// passing.
bool figures_of_an_uncertainty(int compared, int below) { return compared >= 2 && below * 10 >= compared * 9; }

// Finds a count of runs anywhere in the label, as in "BHVO-2 (n=6)".
bool counts_its_runs(const QString& label)
{
    // "n=6", "(n = 6)", "N=12", "n: 6".
    static const QRegularExpression runs(QStringLiteral("(^|[^A-Za-z])[nN]\\s*[=:]\\s*[0-9]+"));
    // The group before the letter wants the start of the text or something other than a Latin
    // letter, so "Zn=6" or "Mn: 3" is not read as a count.
    return runs.match(label).hasMatch();
}

// Major dissolved ions of natural waters, where a 0 is unlikely to be a figure. The match is exact
// and case-sensitive, so the bare variable name is needed, not a header with a unit or charge.
bool seldom_zero_in_a_water(const QString& variable)
{
    static const QSet<QString> seldom{QStringLiteral("Ca"), QStringLiteral("Mg"), QStringLiteral("Na"),
                                      QStringLiteral("K"), QStringLiteral("Cl")};
    return seldom.contains(variable);
}

// Exact, case-sensitive match like the one above, over a wider set: the five variables there are
// all here too, and a change to one set should be held against the other.
bool is_a_water_major_ion(const QString& variable)
{
    static const QSet<QString> ions{QStringLiteral("Ca"),  QStringLiteral("Mg"),  QStringLiteral("Na"),
                                    QStringLiteral("K"),   QStringLiteral("Cl"),  QStringLiteral("SO4"),
                                    QStringLiteral("HCO3"), QStringLiteral("CO3"), QStringLiteral("NO3"),
                                    QStringLiteral("NO2"), QStringLiteral("F"),   QStringLiteral("Br"),
                                    QStringLiteral("NH4"), QStringLiteral("PO4")};
    return ions.contains(variable);
}

// Reads the header as a formula from left to right and accepts it only if nothing is left over.
// "SO4--" and "NH4+" pass; "SO4 mg/L" fails at the space, and a subscript figure fails because
// QChar does not count it as a decimal digit.
bool names_a_species(const QString& header)
{
    static const QSet<QString> symbols = [] {
        QSet<QString> out;
        for (const char* symbol : NATURAL_ELEMENT_SYMBOLS) out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    // Only signs at the very end are taken off as a charge. "SO42-" becomes "SO42" and passes,
    // while "SO4-2" keeps its inner sign and is refused.
    QString text = header.trimmed();
    while (!text.isEmpty() && (text.back() == u'-' || text.back() == u'+')) text.chop(1);
    bool figure = false;
    int elements = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isDigit()) {
            figure = true;
            ++i;
            continue;
        }
        if (!text[i].isUpper()) return false;
        // The two-letter symbol is tried first: read by single letters, "SiO2" would give S and
        // then fail on the small "i". The lower-case test keeps "CO3" as C and O, while "Co3" is
        // cobalt, one element only. At the last letter mid gives one character, hence the size
        // test before the second is read.
        const QString two = text.mid(i, 2);
        if (two.size() == 2 && two[1].isLower() && symbols.contains(two)) {
            i += 2;
        } else if (symbols.contains(text.mid(i, 1))) {
            ++i;
        } else {
            return false;
        }
        ++elements;
    }
    // Both conditions are needed: "NaCl" has no figure and "O2" only one element, so neither
    // counts as a species here. Elements are counted by occurrence, not by kind.
    return figure && elements >= 2;
}

}  // namespace varonite::detail
