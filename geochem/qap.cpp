/*
 * Reads Q, A, P and F from a sample and decides whether they can be placed on the QAPF diagram.
 * Components and omission reasons start from the same reading and the same test, so a sample
 * yields components exactly when its list of reasons is empty. The warning sentence and the
 * summary counts are both built from that list, so a new reason id needs a label and a counter as
 * well.
 */
#include "geochem/qap.h"

namespace varonite {

namespace {

// Q, A and P stay optional so that a missing value can be told from a measured zero; F has no such
// state.
struct RawQap {
    std::optional<double> q, a, p;
    double f = 0.0;
};

RawQap read_qap(const Sample& sample)
{
    RawQap r;
    r.q = sample.value(QStringLiteral("Q"));
    r.a = sample.value(QStringLiteral("A"));
    r.p = sample.value(QStringLiteral("P"));
    // A sample without F counts as having none of it, which is why there is no reason id for a
    // missing F.
    r.f = sample.value(QStringLiteral("F")).value_or(0.0);
    return r;
}

// Shared by the components and the reasons so that both always agree.
QString first_failing_test(const RawQap& r)
{
    // Q, A and P must hold values here, so both callers test for missing ones first. The order of
    // the tests decides which single reason is reported: Q 5, A -1, P 10, F 3 fails the first two
    // and is given as negative_component.
    const double q = *r.q, a = *r.a, p = *r.p, f = r.f;
    if (q < 0.0 || a < 0.0 || p < 0.0 || f < 0.0) return QStringLiteral("negative_component");
    if (q > 0.0 && f > 0.0) return QStringLiteral("q_and_f_positive");
    // Written as a negation so that a NaN total fails too; NaN slips through the comparisons
    // above.
    if (!(((q + a) + p) + f > 0.0)) return QStringLiteral("nonpositive_total");
    return {};
}

}  // namespace

std::array<double, 4> QapComponents::normalized_percent() const
{
    const double total = ((q + a) + p) + f;
    // Keeps a default-constructed record, whose total is zero, from dividing by zero. With Q 10, A
    // 20, P 20 and F 0 the total is 50 and the result 20, 40, 40, 0.
    if (!(total > 0.0)) return {0.0, 0.0, 0.0, 0.0};
    return {q * 100.0 / total, a * 100.0 / total, p * 100.0 / total, f * 100.0 / total};
}

std::optional<QapComponents> qap_components(const Sample& sample)
{
    const RawQap r = read_qap(sample);
    if (!r.q || !r.a || !r.p) return std::nullopt;
    if (!first_failing_test(r).isEmpty()) return std::nullopt;
    return QapComponents{*r.q, *r.a, *r.p, r.f};
}

QStringList qap_omission_reasons(const Sample& sample)
{
    const RawQap r = read_qap(sample);
    QStringList reasons;
    if (!r.q) reasons << QStringLiteral("missing_q");
    if (!r.a) reasons << QStringLiteral("missing_a");
    if (!r.p) reasons << QStringLiteral("missing_p");
    // Returning here keeps missing ids apart from the others and guards the dereferences in
    // first_failing_test.
    if (!reasons.isEmpty()) return reasons;
    const QString failing = first_failing_test(r);
    if (!failing.isEmpty()) reasons << failing;
    return reasons;
}

QString qap_omission_reason_label(const QString& reason)
{
    if (reason == QStringLiteral("missing_q")) return QStringLiteral("Q (quartz)");
    if (reason == QStringLiteral("missing_a")) return QStringLiteral("A (alkali feldspar)");
    if (reason == QStringLiteral("missing_p")) return QStringLiteral("P (plagioclase)");
    if (reason == QStringLiteral("negative_component")) return QStringLiteral("negative Q/A/P/F component");
    if (reason == QStringLiteral("q_and_f_positive"))
        return QStringLiteral("Q and F are both positive (mineralogically incompatible)");
    if (reason == QStringLiteral("nonpositive_total")) return QStringLiteral("non-positive Q + A + P + F total");
    // An id without a label is passed through, so it still shows up in the warning.
    return reason;
}

std::optional<QString> qap_omission_warning(const Sample& sample)
{
    const QStringList reasons = qap_omission_reasons(sample);
    if (reasons.isEmpty()) return std::nullopt;
    QStringList labels;
    for (const QString& id : reasons) labels << qap_omission_reason_label(id);
    return QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from QAPF: ") +
           labels.join(QStringLiteral(", ")) + u'.';
}

// Every pointer must be non-null. total_omitted counts samples while the other fields count
// reasons: a sample without Q and A adds one to the total and one to each of two counters, so the
// counters can sum to more than the total.
QapOmissionSummary summarize_qap_omissions(const std::vector<const Sample*>& samples)
{
    QapOmissionSummary s;
    for (const Sample* sample : samples) {
        const QStringList reasons = qap_omission_reasons(*sample);
        if (reasons.isEmpty()) continue;
        ++s.total_omitted;
        for (const QString& id : reasons) {
            if (id == QStringLiteral("missing_q")) ++s.missing_q;
            else if (id == QStringLiteral("missing_a")) ++s.missing_a;
            else if (id == QStringLiteral("missing_p")) ++s.missing_p;
            else if (id == QStringLiteral("negative_component")) ++s.negative_component;
            else if (id == QStringLiteral("nonpositive_total")) ++s.nonpositive_total;
            else if (id == QStringLiteral("q_and_f_positive")) ++s.q_and_f_positive;
        }
    }
    return s;
}

QapOmissionSummary summarize_qap_omissions(const std::vector<SamplePtr>& samples)
{
    // The pointers are only borrowed; the samples stay owned by the caller's vector during the
    // call.
    std::vector<const Sample*> pointers;
    pointers.reserve(samples.size());
    for (const auto& s : samples) pointers.push_back(s.get());
    return summarize_qap_omissions(pointers);
}

}  // namespace varonite
