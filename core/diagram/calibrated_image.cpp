/*
 * Repairs, writes and reads the settings that calibrate a guide picture to the axes of a diagram.
 * from_dict converts the stored values one by one and hands them to the constructor, where
 * normalized() repairs them together before they become the object. Axis lines pass through one
 * pair of helpers for both writing and reading, and construction uses the same pair as its check.
 * The fields stay public, so to_dict writes a later assignment as it stands, and the next read
 * repairs it.
 */
#include "core/diagram/calibrated_image.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/value_conversions.h"

#include <cmath>
#include <tuple>

namespace varonite {

// The shape is checked before any item is converted, so the indexing stays inside the arrays. For
// example, [[10, 200], [310, 200]] gives a line from (10, 200) to (310, 200), while [[10, 200],
// [310]] gives none because its second point has one item.
std::optional<ImageAxisLine> _axis_line_from_dict(const Record& value)
{
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    const Record& first = value[0];
    const Record& second = value[1];
    if (!first.is_array() || !second.is_array() || first.size() != 2 || second.size() != 2) return std::nullopt;
    try {
        const ImagePoint a{to_number(first[0]), to_number(first[1])};
        const ImagePoint b{to_number(second[0]), to_number(second[1])};
        // A line that is not finite places nothing and could not be saved again.
        for (double v : {a.x, a.y, b.x, b.y})
            if (!std::isfinite(v)) return std::nullopt;
        return ImageAxisLine{a, b};
    } catch (const InvalidValueError&) {
        return std::nullopt;
    } catch (const WrongTypeError&) {
        return std::nullopt;
    }
}

Record _axis_line_to_dict(const std::optional<ImageAxisLine>& value)
{
    // Null is not an array, so _axis_line_from_dict reads it back as no line.
    if (!value) return Record(nullptr);
    return Record::array({Record::array({value->first.x, value->first.y}), Record::array({value->second.x, value->second.y})});
}

namespace {

// The comparison is negated so that a NaN bound fails it too; the finite checks then catch a range
// such as minus infinity to 5, which does increase. Both bounds are replaced together: 8 to 3
// becomes 0 to 1, not 3 to 8.
void repair_range(double& minimum, double& maximum)
{
    // A range that does not increase is reset; so is one that is not finite, which
    // could neither be drawn nor saved.
    if (!(minimum < maximum) || !std::isfinite(minimum) || !std::isfinite(maximum)) {
        minimum = 0.0;
        maximum = 1.0;
    }
}

DiagramCalibratedImageFields normalized(DiagramCalibratedImageFields f)
{
    // An absent size stays absent; a present one is raised side by side, so 0 x 600 becomes 1 x
    // 600.
    if (f.source_image_size) {
        f.source_image_size->width = std::max<long long>(1, f.source_image_size->width);
        f.source_image_size->height = std::max<long long>(1, f.source_image_size->height);
    }
    f.opacity = clamp(f.opacity, 0.0, 1.0);
    if (f.coordinate_system != u"linear_xy" && f.coordinate_system != u"categorical_log" &&
        f.coordinate_system != u"log_xy")
        f.coordinate_system = QStringLiteral("linear_xy");
    // The ranges are repaired before the log step below, which counts on finite, increasing bounds
    // and looks only at the sign of the minimum.
    repair_range(f.x_min, f.x_max);
    repair_range(f.y_min, f.y_max);
    // The match is exact: any text other than "log", including "Log", becomes "linear".
    f.x_scale = f.x_scale == u"log" ? QStringLiteral("log") : QStringLiteral("linear");
    f.y_scale = f.y_scale == u"log" ? QStringLiteral("log") : QStringLiteral("linear");
    // A log axis needs a positive minimum. When its maximum is not positive either,
    // the range is settled at once as a second write and read would settle it.
    for (auto [scale, minimum, maximum] : {std::tuple{&f.x_scale, &f.x_min, &f.x_max}, std::tuple{&f.y_scale, &f.y_min, &f.y_max}}) {
        // The tuple holds pointers, so these writes reach f itself. On a log axis -5 to 100
        // becomes 1e-9 to 100, while -5 to -2 becomes 1e-9 to 1.
        if (*scale != u"log" || *minimum > 0.0) continue;
        *minimum = 1e-9;
        if (!(*minimum < *maximum)) *maximum = 1.0;
    }
    // Writing the line to a record and reading it back applies the finite check of the reader, so
    // a line with a NaN or infinite coordinate is dropped here as well.
    f.x_axis_line_image_points = _axis_line_from_dict(_axis_line_to_dict(f.x_axis_line_image_points));
    f.y_axis_line_image_points = _axis_line_from_dict(_axis_line_to_dict(f.y_axis_line_image_points));
    return f;
}

std::optional<ImageSize> read_size(const Record& value)
{
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    try {
        return ImageSize{to_integer(value[0]), to_integer(value[1])};
    } catch (const VaroniteError&) {
        // The size is only a hint measured when the picture was added.
        return std::nullopt;
    }
}

}  // namespace

DiagramCalibratedImage::DiagramCalibratedImage(DiagramCalibratedImageFields fields)
    : DiagramCalibratedImageFields(normalized(std::move(fields)))
{
}

Record DiagramCalibratedImage::to_dict() const
{
    Record r = Record::object();
    r["image_path"] = image_path;
    r["source_image_size"] = source_image_size
                                 ? Record::array({source_image_size->width, source_image_size->height})
                                 : Record(nullptr);
    r["visible"] = visible;
    r["opacity"] = opacity;
    r["coordinate_system"] = coordinate_system;
    r["x_min"] = x_min;
    r["x_max"] = x_max;
    r["y_min"] = y_min;
    r["y_max"] = y_max;
    r["x_scale"] = x_scale;
    r["y_scale"] = y_scale;
    r["x_axis_line_image_points"] = _axis_line_to_dict(x_axis_line_image_points);
    r["y_axis_line_image_points"] = _axis_line_to_dict(y_axis_line_image_points);
    r["z_order"] = z_order;
    return r;
}

DiagramCalibratedImage DiagramCalibratedImage::from_dict(const Record& data)
{
    if (!data.is_object())
        throw NotARecordError(QStringLiteral("Calibrated image record must be a key-value record, not ") +
                              record_kind_name(data));
    // The fields start at their defaults and a key overwrites its field only when it is found. The
    // order of the reads does not matter, because bounds and scales are weighed against each other
    // only at construction.
    DiagramCalibratedImageFields f;
    auto find = [&](const char* key) { return record_find(data, key); };
    if (auto v = find("image_path")) f.image_path = to_text(*v);
    if (auto v = find("source_image_size")) f.source_image_size = read_size(*v);
    if (auto v = find("visible")) f.visible = truth_value(*v);
    if (auto v = find("opacity")) f.opacity = to_number(*v);
    if (auto v = find("coordinate_system")) f.coordinate_system = to_text(*v);
    if (auto v = find("x_min")) f.x_min = to_number(*v);
    if (auto v = find("x_max")) f.x_max = to_number(*v);
    if (auto v = find("y_min")) f.y_min = to_number(*v);
    if (auto v = find("y_max")) f.y_max = to_number(*v);
    if (auto v = find("x_scale")) f.x_scale = to_text(*v);
    if (auto v = find("y_scale")) f.y_scale = to_text(*v);
    if (auto v = find("x_axis_line_image_points")) f.x_axis_line_image_points = _axis_line_from_dict(*v);
    if (auto v = find("y_axis_line_image_points")) f.y_axis_line_image_points = _axis_line_from_dict(*v);
    if (auto v = find("z_order")) f.z_order = to_integer(*v);
    return DiagramCalibratedImage(std::move(f));
}

}  // namespace varonite
