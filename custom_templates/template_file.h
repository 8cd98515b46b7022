#pragma once
// The custom template document (one JSON object: "format", "version", "template")
// and its files. The writer emits every field in a fixed order; the reader is
// strict about kinds, names a failing field by its path ("template.x_axis.min_value
// must be numeric."), repairs missing and repeated object ids and ends with the
// template's complete check.
//
// Template files and project snapshots are outside input: the reader bounds file
// size, nesting, counts (objects, points, Bezier segments, overlays, metadata
// entries) and text lengths before it builds anything, and refuses non-finite
// numbers inside the metadata so a template that loads can be saved again.

#include "custom_templates/geometry_editing.h"

#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

inline const QString VARONITE_CUSTOM_TEMPLATE_FORMAT = QStringLiteral("varonite_custom_template");
inline constexpr int VARONITE_CUSTOM_TEMPLATE_VERSION = 1;
inline const QString VARONITE_CUSTOM_TEMPLATE_EXTENSION = QStringLiteral(".varonite_template");

// Bounds of what a template file or snapshot may hold.
inline constexpr long long MAX_TEMPLATE_FILE_BYTES = 64LL * 1024 * 1024;
inline constexpr int MAX_TEMPLATE_JSON_DEPTH = 64;
inline constexpr long long MAX_TEMPLATE_GEOMETRY_OBJECTS = 100000;
inline constexpr long long MAX_TEMPLATE_OBJECT_POINTS = 100000;
inline constexpr long long MAX_TEMPLATE_GEOMETRY_POINTS = 2000000;
inline constexpr long long MAX_TEMPLATE_BEZIER_SEGMENTS = 10000;
inline constexpr long long MAX_TEMPLATE_OVERLAYS = 1000;
inline constexpr long long MAX_TEMPLATE_METADATA_ENTRIES = 200000;
inline constexpr qsizetype MAX_TEMPLATE_ID_LENGTH = 1000;
inline constexpr qsizetype MAX_TEMPLATE_TEXT_LENGTH = 10000;
inline constexpr qsizetype MAX_TEMPLATE_PATH_LENGTH = 4096;

// ---------------------------------------------------------------------------
// Writing

Record template_to_dict(const CustomDiagramTemplate& diagram_template);
// CustomTemplateFileError "Axis calibration is required." for no axis.
Record axis_to_dict(const std::optional<CustomAxisCalibration>& axis);
std::optional<Record> ternary_calibration_to_dict(const std::optional<CustomTernaryCalibration>& calibration);
Record geometry_to_dict(const CustomTemplateGeometry& geometry);

// Writes the document through a temporary file that replaces the target; the
// extension is forced to ".varonite_template". Returns the path written. Refuses
// (CustomTemplateFileError, the earlier file kept) a read-only target, and a document
// the reader would refuse: past its size or its bounds.
QString save_template(const QString& path, const CustomDiagramTemplate& diagram_template);
// True when the file a save of `path` would replace is read-only.
bool template_file_is_read_only(const QString& path);
// The path save_template writes for a wanted path.
QString template_file_target_path(const QString& path);

// ---------------------------------------------------------------------------
// Reading

CustomDiagramTemplate template_from_dict(const Record& document);
// CustomTemplateFileError "Could not read custom template file: ..." when the file
// is missing, not a regular file, too large, not UTF-8 or not JSON.
CustomDiagramTemplate load_template(const QString& path);

CustomAxisCalibration axis_from_dict(const Record* value, const QString& label);
CustomTernaryCalibration ternary_calibration_from_dict(const Record* value, const QString& label);
std::pair<CustomTemplateGeometry, std::vector<GeometryIdRepair>> geometry_from_dict_with_repairs(const Record* value);
CustomTemplateGeometry geometry_from_dict(const Record* value);
void _debug_geometry_id_repairs(const std::vector<GeometryIdRepair>& repairs);

// Field checks: `value` null pointer stands for an absent member. Each raises
// CustomTemplateFileError with `label` followed by its fixed phrase.
const Record& require_mapping(const Record* value, const QString& label);
QString require_string(const Record* value, const QString& label);
std::optional<QString> optional_string(const Record* value, const QString& label);
double require_number(const Record* value, const QString& label);
std::optional<double> optional_number(const Record* value, const QString& label);
TemplatePoint require_point(const Record* value, const QString& label);
TemplateSide require_side(const Record* value, const QString& label);
QStringList require_string_triplet(const Record* value, const QString& label);
std::array<TemplatePoint, 3> require_point_triplet(const Record* value, const QString& label);
std::optional<ImagePixelSize> optional_size(const Record* value, const QString& label);

}  // namespace varonite
