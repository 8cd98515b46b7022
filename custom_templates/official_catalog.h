#pragma once
// The 13 published diagrams delivered as read-only official templates: their
// catalogue records, the loader that reads an installed template file and checks
// that it is the official one, the default settings of an official diagram, the
// SHA-256 digest that projects store with a template snapshot and the check that
// verifies such a snapshot, and the checks of the overlays official files carry.
//
// The official checks raise InvalidValueError itself (messages beginning
// "Official" or "Every official"), not the template error kinds.

#include "custom_templates/template_file.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace varonite {

inline const QString TECTONIC_RATIOS_CATEGORY = QStringLiteral("Tectónicos / Ratios");
inline const QString CLASSIFICATION_CATEGORY = QStringLiteral("Clasificación");

inline const QString HOLLOCHER_LA_YB_TH_NB_PRIME_TYPE = QStringLiteral("HOLLOCHER_LA_YB_TH_NB_PRIME");
inline const QString HOLLOCHER_LA_YB_NB_PRIME_LA_TYPE = QStringLiteral("HOLLOCHER_LA_YB_NB_PRIME_LA");
inline const QString PEARCE_NORRY_ZR_ZR_Y_TYPE = QStringLiteral("PEARCE_NORRY_ZR_ZR_Y");
inline const QString EWART_1982_SIO2_K2O_TYPE = QStringLiteral("EWART_1982_SIO2_K2O");
inline const QString PECCERILLO_TAYLOR_1976_SIO2_K2O_TYPE = QStringLiteral("PECCERILLO_TAYLOR_1976_SIO2_K2O");
inline const QString GORTON_SCHANDL_2000_TA_YB_TH_YB_TYPE = QStringLiteral("GORTON_SCHANDL_2000_TA_YB_TH_YB");
inline const QString HANSEN_2002_SR_Y_Y_TYPE = QStringLiteral("HANSEN_2002_SR_Y_Y");
inline const QString HANSEN_2002_LA_YB_N_YB_N_TYPE = QStringLiteral("HANSEN_2002_LA_YB_N_YB_N");
inline const QString WILSON_1989_PLUTONIC_ROCKS_TYPE = QStringLiteral("WILSON_1989_PLUTONIC_ROCKS");
inline const QString WOOD_1980_HF_3_TH_TA_TYPE = QStringLiteral("WOOD_1980_HF_3_TH_TA");
inline const QString PEARCE_CANN_1973_TI_ZR_Y_TYPE = QStringLiteral("PEARCE_CANN_1973_TI_ZR_Y");
inline const QString PEARCE_CANN_1973_TI_ZR_SR_TYPE = QStringLiteral("PEARCE_CANN_1973_TI_ZR_SR");
inline const QString PEARCE_1996_NB_Y_ZR_TI_TYPE = QStringLiteral("PEARCE_1996_NB_Y_ZR_TI");

inline const QString HOLLOCHER_DEFINITION_ID = QStringLiteral("hollocher-2012-la-yb-th-nb-prime");
inline const QString HOLLOCHER_NB_PRIME_LA_DEFINITION_ID = QStringLiteral("hollocher-2012-la-yb-nb-prime-la");
inline const QString PEARCE_NORRY_ZR_ZR_Y_DEFINITION_ID = QStringLiteral("pearce-norry-1979-zr-zr-y");
inline const QString EWART_1982_SIO2_K2O_DEFINITION_ID = QStringLiteral("ewart-1982-sio2-k2o");
inline const QString PECCERILLO_TAYLOR_1976_SIO2_K2O_DEFINITION_ID = QStringLiteral("peccerillo-taylor-1976-sio2-k2o");
inline const QString GORTON_SCHANDL_2000_TA_YB_TH_YB_DEFINITION_ID = QStringLiteral("gorton-schandl-2000-ta-yb-th-yb");
inline const QString HANSEN_2002_SR_Y_Y_DEFINITION_ID = QStringLiteral("hansen-2002-sr-y-y");
inline const QString HANSEN_2002_LA_YB_N_YB_N_DEFINITION_ID = QStringLiteral("hansen-2002-la-yb-n-yb-n");
inline const QString WILSON_1989_PLUTONIC_ROCKS_DEFINITION_ID = QStringLiteral("wilson-1989-plutonic-rocks");
inline const QString WOOD_1980_HF_3_TH_TA_DEFINITION_ID = QStringLiteral("wood-1980-hf-3-th-ta");
inline const QString PEARCE_CANN_1973_TI_ZR_Y_DEFINITION_ID = QStringLiteral("pearce-cann-1973-ti-zr-y");
inline const QString PEARCE_CANN_1973_TI_ZR_SR_DEFINITION_ID = QStringLiteral("pearce-cann-1973-ti-zr-sr");
inline const QString PEARCE_1996_NB_Y_ZR_TI_DEFINITION_ID = QStringLiteral("pearce-1996-nb-y-zr-ti");

// One font-size control that governs several template labels at once.
struct OfficialLabelSizeGroup {
    QString id{};
    QString display_name{};
    QStringList label_ids{};
    bool operator==(const OfficialLabelSizeGroup&) const = default;
};

struct OfficialTemplateDefinition {
    QString diagram_type{};
    QString definition_id{};
    int version = 1;
    QString display_name{};
    QString category{};
    QString citation{};
    QString source_url{};
    QString resource_name{};
    std::vector<OfficialLabelSizeGroup> label_size_groups{};
    bool show_ungrouped_label_size_controls = true;
    QString field_line_width_control_label{};

    // The official template folder joined with resource_name; the disk is not consulted.
    QString resource_path() const;
    // "diagram_type", "definition_id", "version", "display_name", "citation", "source_url".
    Record to_dict() const;

    bool operator==(const OfficialTemplateDefinition&) const = default;
};

// The folder of the installed official template files: "custom_templates/
// official_templates" below the program's folder, symbolic links resolved. (The
// program file itself is named "varonite", so no folder of that name can sit beside it.)
QString official_template_directory();
// Points the catalogue at another folder (tests, the source tree); empty restores
// the installed folder.
void set_official_template_directory(const QString& directory);

// The 13 records in catalogue order.
const std::vector<OfficialTemplateDefinition>& official_template_definitions();
// MissingKeyError carrying the text for a key outside the catalogue.
const OfficialTemplateDefinition& official_template_definition(const QString& diagram_type);
bool is_official_template_diagram_type(const QString& diagram_type);

// Reads the installed file (never cached) and checks it against its record.
CustomDiagramTemplate load_official_template(const QString& diagram_type);
void _validate_official_template(const CustomDiagramTemplate& diagram_template,
                                 const OfficialTemplateDefinition& definition);

// "type", "officialTemplateDefinition", "customTemplateSnapshot",
// "custom_template_style", "custom_template_config"; new maps on every call.
Record official_template_default_config(const QString& diagram_type);
// The record's to_dict() plus "definition_sha256"; without a template the
// installed file is loaded.
Record official_template_definition_state(const QString& diagram_type,
                                          const CustomDiagramTemplate* diagram_template = nullptr);
// SHA-256 (lowercase hexadecimal) of the canonical text of the template document.
QString official_template_sha256(const CustomDiagramTemplate& diagram_template);
void validate_official_template_snapshot(const CustomDiagramTemplate& diagram_template, const Record& definition_state);

void _validate_plot_relative_overlays(const CustomDiagramTemplate& diagram_template);
void _validate_data_coordinate_overlays(const CustomDiagramTemplate& diagram_template);

}  // namespace varonite
