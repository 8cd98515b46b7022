#pragma once
// The five movable labels of the Pearce diagram (the two arrays and the three
// reference compositions): the immutable label record, the defaults, and the pure
// operations the page, the view and the renderer use on a label sequence.

#include "diagrams/render_primitives.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

inline const QString MORB_OIB_ARRAY_LABEL = QStringLiteral("morb_oib_array");
inline const QString VOLCANIC_ARC_ARRAY_LABEL = QStringLiteral("volcanic_arc_array");
inline const QString N_MORB_LABEL = QStringLiteral("n_morb");
inline const QString E_MORB_LABEL = QStringLiteral("e_morb");
inline const QString OIB_LABEL = QStringLiteral("oib");

struct PearceTemplateLabelStyle {
    QString key;
    QString text;
    double x = 0.0;  // Nb/Yb itself, not its logarithm
    double y = 0.0;  // Th/Yb
    double font_size = 10.0;
    // Degrees; none lets the renderer follow the label's line.
    std::optional<double> rotation = 0.0;
    bool visible = true;

    Point position() const { return {x, y}; }
    bool operator==(const PearceTemplateLabelStyle&) const = default;
};

using PearceTemplateLabels = std::vector<PearceTemplateLabelStyle>;

// Fields to replace in a label; the others keep their values.
struct PearceLabelChanges {
    std::optional<QString> key{};
    std::optional<QString> text{};
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<double> font_size{};
    std::optional<std::optional<double>> rotation{};
    std::optional<bool> visible{};
};

const PearceTemplateLabels& default_pearce_template_labels();
// The label key of a reference composition ("N-MORB" -> "n_morb"); none for others.
std::optional<QString> reference_label_key(const QString& reference_name);

// The first label with that key; MissingKeyError (no message) when there is none.
const PearceTemplateLabelStyle& pearce_template_label(const PearceTemplateLabels& labels, const QString& key);
// Every label with that key changed; nothing validated or clamped.
PearceTemplateLabels replace_pearce_template_label(const PearceTemplateLabels& labels, const QString& key,
                                                   const PearceLabelChanges& changes);
// Every label with that key back to its default. A key that is not a default key
// raises MissingKeyError before the sequence is looked at.
PearceTemplateLabels reset_pearce_template_label(const PearceTemplateLabels& labels, const QString& key);
// Into the domain, in data units, limits included. NaN gives the maximum.
std::pair<double, double> clamp_pearce_label_position(double x, double y);

}  // namespace varonite
