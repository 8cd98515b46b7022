/*
 * Turns a sample's oxides into the A, F and M corners, or into the reasons why it has none. One
 * template reads the raw values through a lookup it is handed, so the plain functions, which ask
 * the sample itself, and AfmComponentReader, which keeps a reader for each key, follow the same
 * rules. The raw values then go either to components_of or to omission_reasons_of, which must test
 * the same conditions. The warnings and the summaries are built from the reason codes alone, and
 * the filtered summary also classifies each plottable sample by alkalinity.
 */
#include "geochem/afm.h"

#include "geochem/alkalinity.h"
#include "geochem/derived.h"

namespace varonite {

namespace {

// What was found, before any check of sign or sum. An empty optional means the value is missing,
// which is not the same as a measured zero, and iron_source stays empty when f does.
struct RawComponents {
    std::optional<double> a, f, m;
    QString iron_source;
};

// This and the next two functions return the same object on each call. AfmComponentReader::value
// tells keys apart by address, so returning a copy or a fresh string would break its lookup.
const QString& sodium_key()
{
    static const QString key = QStringLiteral("Na2O");
    return key;
}
const QString& potassium_key()
{
    static const QString key = QStringLiteral("K2O");
    return key;
}
const QString& magnesium_key()
{
    static const QString key = QStringLiteral("MgO");
    return key;
}

// The components from `read(key)`, the sample's finite value under one of the keys
// above, TOTAL_ALKALIS or the total-iron rule's (none where it holds none).
template <typename Read>
RawComponents read_components_by(Read&& read)
{
    RawComponents r;
    // A stored total is taken as it is, and the two oxides are read only without one. Na2O 3.0
    // with K2O 2.0 then gives A = 5.0, while Na2O alone gives no A.
    r.a = read(TOTAL_ALKALIS);
    if (!r.a) r.a = total_alkalis(read(sodium_key()), read(potassium_key()));
    r.m = read(magnesium_key());
    // F is total iron, by the one rule: a ferrous FeO beside Fe2O3 or a stated total
    // would otherwise place the sample by part of its iron.
    if (const std::optional<TotalIron> iron = total_iron_by(read)) {
        r.f = iron->value;
        r.iron_source = total_iron_source_name(iron->source);
    }
    return r;
}

RawComponents read_components(const Sample& sample)
{
    return read_components_by([&sample](const QString& key) { return sample.value(key); });
}

// Laboratories sometimes code below-detection values as negative numbers; such a
// sample would be drawn outside the triangle, so it is left out instead.
bool has_negative(const RawComponents& r) { return *r.a < 0.0 || *r.f < 0.0 || *r.m < 0.0; }

// The pointers are borrowed: they hold only while the shared pointers in `samples` keep their
// samples alive.
std::vector<const Sample*> pointers(const std::vector<SamplePtr>& samples)
{
    std::vector<const Sample*> out;
    out.reserve(samples.size());
    for (const auto& s : samples) out.push_back(s.get());
    return out;
}

// One sample can raise several counters, as when it lacks both MgO and iron, so the counters may
// add up to more than total_omitted.
void count_reasons(const QStringList& reasons, AfmOmissionSummary& summary)
{
    if (reasons.contains(QStringLiteral("missing_mgo"))) ++summary.missing_mgo;
    if (reasons.contains(QStringLiteral("missing_iron"))) ++summary.missing_iron;
    if (reasons.contains(QStringLiteral("missing_alkalis"))) ++summary.missing_alkalis;
    if (reasons.contains(QStringLiteral("nonpositive_total"))) ++summary.nonpositive_total;
    if (reasons.contains(QStringLiteral("negative_component"))) ++summary.negative_component;
}

std::optional<AfmComponents> components_of(const RawComponents& r)
{
    // This test must come first, since has_negative and the sum dereference all three values.
    if (!r.a || !r.f || !r.m) return std::nullopt;
    if (has_negative(r)) return std::nullopt;
    if ((*r.a + *r.f) + *r.m <= 0.0) return std::nullopt;
    return AfmComponents{*r.a, *r.f, *r.m, r.iron_source};
}

// Empty exactly when components_of gives a value, so a condition added to one must be added to the
// other. Missing components are all listed together; the sign and the sum are looked at only when
// none is missing.
QStringList omission_reasons_of(const RawComponents& r)
{
    QStringList reasons;
    if (!r.a) reasons << QStringLiteral("missing_alkalis");
    if (!r.f) reasons << QStringLiteral("missing_iron");
    if (!r.m) reasons << QStringLiteral("missing_mgo");
    if (!reasons.isEmpty()) return reasons;
    // With negatives taken out here, the branch after it is left with the case of three zeros. A =
    // -1, F = 8, M = 4 is reported as negative although its sum is 11.
    if (has_negative(r))
        reasons << QStringLiteral("negative_component");
    else if ((*r.a + *r.f) + *r.m <= 0.0)
        reasons << QStringLiteral("nonpositive_total");
    return reasons;
}

}  // namespace

std::optional<double> afm_total_alkalis(const Sample& sample)
{
    if (const auto stored = sample.value(TOTAL_ALKALIS)) return stored;
    return total_alkalis(sample);
}

std::optional<AfmComponents> afm_components(const Sample& sample) { return components_of(read_components(sample)); }

QStringList afm_omission_reasons(const Sample& sample) { return omission_reasons_of(read_components(sample)); }

// The four readers are bound to the keys that `value` compares against; the iron keys are left to
// _iron.
AfmComponentReader::AfmComponentReader()
    : _total_alkalis(TOTAL_ALKALIS), _na2o(sodium_key()), _k2o(potassium_key()), _mgo(magnesium_key())
{
}

std::optional<AfmComponents> AfmComponentReader::components(const Sample& sample)
{
    // The lambda hands the key on by reference. Taking it by value would give it a new address,
    // and `value` would send every key to the iron readers.
    return components_of(read_components_by([&](const QString& key) { return value(sample, key); }));
}

QStringList AfmComponentReader::omission_reasons(const Sample& sample)
{
    return omission_reasons_of(read_components_by([&](const QString& key) { return value(sample, key); }));
}

// Comparing addresses spares four string comparisons for each value read. A key with equal text
// but another address would match none of the tests and fall through to the iron readers.
std::optional<double> AfmComponentReader::value(const Sample& sample, const QString& key)
{
    // read_components_by asks by the keys' own objects: each has its reader, the
    // total-iron rule's among the iron readers.
    if (&key == &TOTAL_ALKALIS) return _total_alkalis.value(sample);
    if (&key == &sodium_key()) return _na2o.value(sample);
    if (&key == &potassium_key()) return _k2o.value(sample);
    if (&key == &magnesium_key()) return _mgo.value(sample);
    return _iron.value(sample, key);
}

// Only the missing components have a label; another code comes back unchanged.
QString omission_reason_label(const QString& reason)
{
    if (reason == QStringLiteral("missing_alkalis")) return QStringLiteral("A (Na2O + K2O)");
    if (reason == QStringLiteral("missing_iron")) return QStringLiteral("F (FeO or Fe2O3)");
    if (reason == QStringLiteral("missing_mgo")) return QStringLiteral("M (MgO)");
    return reason;
}

std::optional<QString> afm_omission_warning(const Sample& sample)
{
    return afm_omission_warning(sample, afm_omission_reasons(sample));
}

std::optional<QString> afm_omission_warning(const Sample& sample, const QStringList& reasons)
{
    if (reasons.isEmpty()) return std::nullopt;
    QStringList labels;
    // The two codes left out here name no missing component and have sentences of their own below.
    // For "missing_iron" and "missing_mgo" the text ends "missing F (FeO or Fe2O3), M (MgO)."
    for (const QString& code : reasons)
        if (code != QStringLiteral("nonpositive_total") && code != QStringLiteral("negative_component"))
            labels << omission_reason_label(code);
    const QString head = QStringLiteral("Sample ") + sample.name;
    if (!labels.isEmpty())
        return head + QStringLiteral(" omitted from AFM: missing ") + labels.join(QStringLiteral(", ")) + u'.';
    if (reasons.contains(QStringLiteral("negative_component")))
        return head + QStringLiteral(" omitted from AFM: A, F and M must not be negative.");
    return head + QStringLiteral(" omitted from AFM: A + F + M must be greater than zero.");
}

// A sample adds one to total_omitted however many reasons it has. The valid and alkalinity
// counters stay at zero here, as only the filtered summary fills them.
AfmOmissionSummary summarize_afm_omissions(const std::vector<const Sample*>& samples)
{
    AfmOmissionSummary summary;
    for (const Sample* s : samples) {
        const QStringList reasons = afm_omission_reasons(*s);
        if (reasons.isEmpty()) continue;
        ++summary.total_omitted;
        count_reasons(reasons, summary);
    }
    return summary;
}

AfmOmissionSummary summarize_afm_omissions(const std::vector<SamplePtr>& samples)
{
    return summarize_afm_omissions(pointers(samples));
}

// Counts in two steps: samples without components first, then those the alkalinity filter drops.
// Of 10 samples, 2 without MgO, 5 subalkaline, 2 alkaline and 1 unclassified give
// valid_afm_samples 8, plotted_subalkaline_samples 5 and total_omitted 2 + 2 + 1 = 5.
AfmOmissionSummary summarize_afm_omissions_with_alkalinity_filter(const std::vector<const Sample*>& samples)
{
    AfmOmissionSummary summary;
    for (const Sample* s : samples) {
        const QStringList reasons = afm_omission_reasons(*s);
        if (!reasons.isEmpty()) {
            ++summary.total_omitted;
            count_reasons(reasons, summary);
            continue;
        }
        ++summary.valid_afm_samples;
        const AlkalinityClassification c = classify_alkalinity_irvine_baragar(*s);
        switch (c.classification) {
        case AlkalinityClass::SUBALKALINE: ++summary.plotted_subalkaline_samples; break;
        case AlkalinityClass::ALKALINE:
            ++summary.omitted_alkaline_samples;
            ++summary.total_omitted;
            break;
        case AlkalinityClass::UNCLASSIFIED:
            ++summary.omitted_unclassified_alkalinity_samples;
            ++summary.total_omitted;
            break;
        }
        // These counters say why a sample was left unclassified. It is already in total_omitted,
        // so they must not add to that again.
        if (c.reason == QStringLiteral("missing_sio2")) ++summary.missing_sio2;
        if (c.reason == QStringLiteral("missing_alkalis")) ++summary.missing_alkalinity_alkalis;
        if (c.reason == QStringLiteral("outside_line_range")) ++summary.outside_irvine_baragar_range;
    }
    return summary;
}

AfmOmissionSummary summarize_afm_omissions_with_alkalinity_filter(const std::vector<SamplePtr>& samples)
{
    return summarize_afm_omissions_with_alkalinity_filter(pointers(samples));
}

}  // namespace varonite
