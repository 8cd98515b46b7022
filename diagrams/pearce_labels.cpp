/*
 * Supplies the default label sequence and the lookups and edits made on such sequences. Edits work
 * on a copy and return it, so the caller's sequence and the shared defaults stay unchanged. Labels
 * are matched by key, and the keys of the defaults are the ones a reset accepts.
 */
#include "diagrams/pearce_labels.h"

#include "core/errors.h"
#include "diagrams/pearce_geometry.h"

namespace varonite {

// The volcanic arc label lies at the geometric mean of its line's visible ends: the square root of
// 0.1 * 0.825 is about 0.287, and of 1.31 * 10 about 3.619. Reference labels are their point's x
// times about 1.0906 and y times about 1.1245. The renderer compares positions with these values
// to tell whether a label was moved.
const PearceTemplateLabels& default_pearce_template_labels()
{
    // The array labels sit on their lines and follow them (no rotation of their own);
    // each reference label sits one small log step up and right of its point.
    static const PearceTemplateLabels labels{
        {VOLCANIC_ARC_ARRAY_LABEL, QStringLiteral("Volcanic arc array"), 0.28722813232690136, 3.619392214170772, 10.0,
         std::nullopt, true},
        {MORB_OIB_ARRAY_LABEL, QStringLiteral("MORB-OIB array"), 20.0, 0.55, 10.0, std::nullopt, true},
        {N_MORB_LABEL, QStringLiteral("N-MORB"), 0.8179219548900061, 0.04497913283357289, 10.0, 0.0, true},
        {E_MORB_LABEL, QStringLiteral("E-MORB"), 4.362250426080033, 0.2811195802098304, 10.0, 0.0, true},
        {OIB_LABEL, QStringLiteral("OIB"), 25.23561871487296, 2.13650880959471, 10.0, 0.0, true},
    };
    return labels;
}

// Must know the names in pearce_reference_points(), since the renderer uses the key without
// testing for none.
std::optional<QString> reference_label_key(const QString& reference_name)
{
    if (reference_name == u"N-MORB") return N_MORB_LABEL;
    if (reference_name == u"E-MORB") return E_MORB_LABEL;
    if (reference_name == u"OIB") return OIB_LABEL;
    return std::nullopt;
}

// The result refers into `labels`, so the sequence must outlive it.
const PearceTemplateLabelStyle& pearce_template_label(const PearceTemplateLabels& labels, const QString& key)
{
    for (const PearceTemplateLabelStyle& label : labels)
        if (label.key == key) return label;
    throw MissingKeyError(QString());
}

PearceTemplateLabels replace_pearce_template_label(const PearceTemplateLabels& labels, const QString& key,
                                                   const PearceLabelChanges& changes)
{
    PearceTemplateLabels out = labels;
    for (PearceTemplateLabelStyle& label : out) {
        if (label.key != key) continue;
        if (changes.key) label.key = *changes.key;
        if (changes.text) label.text = *changes.text;
        if (changes.x) label.x = *changes.x;
        if (changes.y) label.y = *changes.y;
        if (changes.font_size) label.font_size = *changes.font_size;
        // The outer optional says whether to change the rotation at all; the inner one may be
        // empty, which sets the label to follow its line.
        if (changes.rotation) label.rotation = *changes.rotation;
        if (changes.visible) label.visible = *changes.visible;
    }
    return out;
}

PearceTemplateLabels reset_pearce_template_label(const PearceTemplateLabels& labels, const QString& key)
{
    // Taken as a copy before the loop, so an unknown key throws even when `labels` is empty.
    const PearceTemplateLabelStyle default_label = pearce_template_label(default_pearce_template_labels(), key);
    PearceTemplateLabels out = labels;
    for (PearceTemplateLabelStyle& label : out)
        if (label.key == key) label = default_label;
    return out;
}

namespace {

// Bound above first, then below, so that NaN ends at the maximum.
double clamp_axis(double v, double lo, double hi)
{
    const double m = v < hi ? v : hi;
    return m > lo ? m : lo;
}

}  // namespace

// A position of (0, 25) becomes (0.1, 10), which keeps later logarithms finite.
std::pair<double, double> clamp_pearce_label_position(double x, double y)
{
    const XYPlotSpec& spec = pearce_spec();
    return {clamp_axis(x, spec.x_axis.minimum, spec.x_axis.maximum),
            clamp_axis(y, spec.y_axis.minimum, spec.y_axis.maximum)};
}

}  // namespace varonite
