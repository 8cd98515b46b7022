/*
 * Computes Nb/Yb and Th/Yb for a sample, and explains why a sample has no ratios. Both ways of
 * reading the three elements, directly or through kept readers, end in ratios_of. The reasons are
 * short codes that the warning turns into words and the summary counts. The tests in ratios_of and
 * pearce_omission_reasons must stay in step, so that a sample has reasons exactly when it has no
 * ratios.
 */
#include "geochem/pearce.h"

namespace varonite {

namespace {

struct Values {
    std::optional<double> nb, th, yb;
};

Values read(const Sample& sample)
{
    return {sample.value(QStringLiteral("Nb")), sample.value(QStringLiteral("Th")), sample.value(QStringLiteral("Yb"))};
}

// All three values must be present and above 0, Nb and Th included although they are only
// numerators. Nb 6, Th 3, Yb 2 give 3 and 1.5.
std::optional<PearceRatios> ratios_of(const Values& v)
{
    if (!v.nb || !v.th || !v.yb) return std::nullopt;
    if (*v.nb <= 0.0 || *v.th <= 0.0 || *v.yb <= 0.0) return std::nullopt;
    return PearceRatios{*v.nb / *v.yb, *v.th / *v.yb};
}

QString label(const QString& reason)
{
    if (reason == QStringLiteral("missing_nb")) return QStringLiteral("missing Nb");
    if (reason == QStringLiteral("missing_th")) return QStringLiteral("missing Th");
    if (reason == QStringLiteral("missing_yb")) return QStringLiteral("missing Yb");
    if (reason == QStringLiteral("nonpositive")) return QStringLiteral("non-positive Nb, Th, or Yb");
    // An unknown code is shown as it is, so a new reason without a label still appears in the
    // warning.
    return reason;
}

}  // namespace

std::optional<PearceRatios> pearce_ratios(const Sample& sample) { return ratios_of(read(sample)); }

PearceRatioReader::PearceRatioReader()
    : _nb(QStringLiteral("Nb")), _th(QStringLiteral("Th")), _yb(QStringLiteral("Yb"))
{
}

std::optional<PearceRatios> PearceRatioReader::ratios(const Sample& sample)
{
    return ratios_of({_nb.value(sample), _th.value(sample), _yb.value(sample)});
}

QStringList pearce_omission_reasons(const Sample& sample)
{
    const Values v = read(sample);
    QStringList reasons;
    if (!v.nb) reasons << QStringLiteral("missing_nb");
    if (!v.th) reasons << QStringLiteral("missing_th");
    if (!v.yb) reasons << QStringLiteral("missing_yb");
    bool nonpositive = false;
    // Absent values are skipped here, and the code is added once however many values fail. Without
    // Nb and with Th 0 the reasons are missing_nb and nonpositive.
    for (const auto& x : {v.nb, v.th, v.yb})
        if (x && *x <= 0.0) nonpositive = true;
    if (nonpositive) reasons << QStringLiteral("nonpositive");
    return reasons;
}

std::optional<QString> pearce_omission_warning(const Sample& sample)
{
    const QStringList reasons = pearce_omission_reasons(sample);
    if (reasons.isEmpty()) return std::nullopt;
    QStringList labels;
    for (const QString& r : reasons) labels << label(r);
    return QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from Pearce: ") +
           labels.join(QStringLiteral(", ")) + u'.';
}

// A sample with several reasons adds to several counts but once to total_omitted, so the counts
// can sum to more than the total. The pointers must not be null.
PearceOmissionSummary summarize_pearce_omissions(const std::vector<const Sample*>& samples)
{
    PearceOmissionSummary summary;
    for (const Sample* s : samples) {
        const QStringList reasons = pearce_omission_reasons(*s);
        if (reasons.isEmpty()) continue;
        ++summary.total_omitted;
        if (reasons.contains(QStringLiteral("missing_nb"))) ++summary.missing_nb;
        if (reasons.contains(QStringLiteral("missing_th"))) ++summary.missing_th;
        if (reasons.contains(QStringLiteral("missing_yb"))) ++summary.missing_yb;
        if (reasons.contains(QStringLiteral("nonpositive"))) ++summary.nonpositive;
    }
    return summary;
}

PearceOmissionSummary summarize_pearce_omissions(const std::vector<SamplePtr>& samples)
{
    // Borrowed pointers, valid because the caller's vector holds the samples during the call.
    std::vector<const Sample*> raw;
    raw.reserve(samples.size());
    for (const auto& s : samples) raw.push_back(s.get());
    return summarize_pearce_omissions(raw);
}

}  // namespace varonite
