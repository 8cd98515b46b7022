/*
 * Links a dataset's two records of a warning, its English sentence and its structured finding, by
 * the sentence's exact text and not by position. add_finding stores both with the same wording,
 * and findings_of pairs them up again. A line of `warnings` reworded in between therefore loses
 * its finding and comes back as a plain `Sentence`.
 */
#include "core/import_findings.h"

#include "core/interface_text.h"
#include "core/sample.h"
#include "core/text_frames.h"

#include <QHash>

namespace varonite {

QString ImportFinding::sentence(QStringView language) const
{
    QString body = code == FindingCode::Sentence ? translate_text(frame, language)
                                                 : translate_frame(frame, values, language);
    if (sheet.isEmpty()) return body;
    // Put on after translation, so the sheet's name is never read as interface text.
    return u'[' + sheet + QStringLiteral("] ") + body;
}

ImportFinding sentence_finding(const QString& sentence)
{
    ImportFinding finding;
    finding.frame = sentence;
    // With this set, english() gives the warning back as it stands, without a table lookup.
    finding.said = sentence;
    return finding;
}

void add_finding(Dataset& dataset, ImportFinding finding)
{
    // A finding that already has `said` keeps it, even if its frame or values changed since.
    finding.said = finding.english();
    dataset.warnings.append(finding.said);
    dataset.findings.push_back(std::move(finding));
}

std::vector<ImportFinding> findings_of(const Dataset& dataset)
{
    std::vector<ImportFinding> out;
    out.reserve(static_cast<std::size_t>(dataset.warnings.size()));
    if (dataset.findings.empty()) {
        for (const QString& warning : dataset.warnings) out.push_back(sentence_finding(warning));
        return out;
    }
    // The findings by their sentence, each taken once, in their order: a line a road
    // added, prepended or left out around them changes nothing of the others.
    QHash<QString, std::vector<std::size_t>> by_sentence;
    for (std::size_t i = 0; i < dataset.findings.size(); ++i) by_sentence[dataset.findings[i].english()].push_back(i);
    QHash<QString, std::size_t> taken;
    for (const QString& warning : dataset.warnings) {
        const auto found = by_sentence.constFind(warning);
        if (found != by_sentence.constEnd()) {
            // Two findings and three warnings of one sentence: the third warning falls through to
            // a `Sentence`.
            std::size_t& next = taken[warning];
            if (next < found->size()) {
                out.push_back(dataset.findings[(*found)[next++]]);
                continue;
            }
        }
        out.push_back(sentence_finding(warning));
    }
    return out;
}

// Reads `findings` alone, so a warning without a finding is not seen, even for `Sentence`.
bool holds_finding(const Dataset& dataset, FindingCode code)
{
    for (const ImportFinding& finding : dataset.findings)
        if (finding.code == code) return true;
    return false;
}

std::int64_t findings_given(const std::vector<ImportFinding>& findings)
{
    std::int64_t given = 0;
    // Counts of 1, 0 and 5 give 7.
    for (const ImportFinding& finding : findings) given += std::max<std::int64_t>(finding.count, 1);
    return given;
}

}  // namespace varonite
