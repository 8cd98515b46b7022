/*
 * Overloads of PrintTo turn compared records into readable text, and GoogleTest finds them by
 * argument-dependent lookup, so they must stay in the namespace of the types they print. Stored
 * records go through their dictionary form and print_record, while render items write a short line
 * of chosen fields. Both kinds only write to the stream they are given and share no state. A test
 * file has to include this header before it compares such records, or GoogleTest falls back to its
 * own printing.
 */
#pragma once
// Lets GoogleTest print the records tests compare as their fields (the key-value form
// the project file writes, or the record's own to_dict), not as bytes, when a
// comparison fails.

#include "core/diagram/annotations.h"
#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/json_io.h"
#include "core/project_records.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/render_primitives.h"
#include "projects/project_sections.h"
#include "support/number_text.h"

#include <ostream>

namespace varonite {

namespace test_printing {
// Writes the record as compact JSON, or as a raw dump when that conversion throws.
inline void print_record(const Record& record, std::ostream* out)
{
    // The JSON text is complete before anything reaches the stream, so a throw leaves no
    // half-written record ahead of the fallback text.
    try {
        *out << compact_json(record).toStdString();
    } catch (const std::exception&) {
        *out << record.dump();  // a non-finite number the writer refuses
    }
}
// The quotes make an empty string or a trailing space visible in a failure message.
inline std::string text_of(const QString& text) { return '"' + text.toStdString() + '"'; }
// Writes coordinates in the shortest form that reads back exactly, so two points that differ only
// in a late digit still print differently; x 80 and y 46 give (80, 46).
inline std::string point_text(const Point& p)
{
    return '(' + testing_support::text_of(p.x) + ", " + testing_support::text_of(p.y) + ')';
}
}  // namespace test_printing

inline void PrintTo(const Sample& sample, std::ostream* out) { test_printing::print_record(sample_to_dict(sample), out); }
inline void PrintTo(const Dataset& dataset, std::ostream* out) { test_printing::print_record(dataset_to_dict(dataset), out); }
inline void PrintTo(const GroupStyle& style, std::ostream* out) { test_printing::print_record(group_style_to_dict(style), out); }
inline void PrintTo(const LegendScheme& scheme, std::ostream* out)
{
    test_printing::print_record(legend_scheme_to_dict(scheme), out);
}
inline void PrintTo(const DiagramInstance& instance, std::ostream* out)
{
    test_printing::print_record(diagram_instance_to_dict(instance), out);
}
inline void PrintTo(const View& view, std::ostream* out) { test_printing::print_record(view_to_dict(view), out); }
inline void PrintTo(const Diagram& diagram, std::ostream* out) { test_printing::print_record(diagram.to_dict(), out); }
inline void PrintTo(const DiagramStyle& style, std::ostream* out) { test_printing::print_record(style.to_dict(), out); }
inline void PrintTo(const LineAnnotation& a, std::ostream* out) { test_printing::print_record(a.to_dict(), out); }
inline void PrintTo(const TextAnnotation& a, std::ostream* out) { test_printing::print_record(a.to_dict(), out); }
inline void PrintTo(const PolygonAnnotation& a, std::ostream* out) { test_printing::print_record(a.to_dict(), out); }

// Render records: the parts that tell one item from another.
inline void PrintTo(const Point& p, std::ostream* out) { *out << test_printing::point_text(p); }
// Position goes through point_text, but the radius follows the stream's own precision, so two
// radii that differ slightly may print alike.
inline void PrintTo(const RenderPoint& p, std::ostream* out)
{
    *out << "RenderPoint{" << test_printing::text_of(p.kind) << ", sample " << test_printing::text_of(p.sample_id) << " at "
         << test_printing::point_text(p.position) << ", radius " << p.radius << ", " << test_printing::text_of(p.shape) << ' '
         << test_printing::text_of(p.fill_color) << '/' << test_printing::text_of(p.edge_color) << (p.selected ? ", selected" : "")
         << '}';
}
inline void PrintTo(const RenderText& t, std::ostream* out)
{
    *out << "RenderText{" << test_printing::text_of(t.kind) << ", " << test_printing::text_of(t.text) << " at "
         << test_printing::point_text(t.position) << ", " << t.font_size << " pt " << test_printing::text_of(t.anchor) << ", rotation "
         << t.rotation << ", role " << test_printing::text_of(t.role) << '}';
}
inline void PrintTo(const RenderLine& l, std::ostream* out)
{
    *out << "RenderLine{" << test_printing::text_of(l.kind) << ", " << test_printing::point_text(l.start) << " to "
         << test_printing::point_text(l.end) << ", " << test_printing::text_of(l.color) << ' ' << l.width << ' '
         << test_printing::text_of(l.line_style) << '}';
}
inline void PrintTo(const RenderPolyline& l, std::ostream* out)
{
    *out << "RenderPolyline{" << test_printing::text_of(l.kind) << ", " << l.points.size() << " points";
    // An empty polyline has no first or last point to read, so it prints "0 points" and goes
    // straight on to the colour.
    if (!l.points.empty()) *out << " from " << test_printing::point_text(l.points.front()) << " to " << test_printing::point_text(l.points.back());
    *out << ", " << test_printing::text_of(l.color) << ' ' << l.width << '}';
}
// A missing fill prints as none without quotes, which tells it from a fill colour whose text is
// "none", printed with quotes.
inline void PrintTo(const RenderPolygon& p, std::ostream* out)
{
    *out << "RenderPolygon{" << test_printing::text_of(p.kind) << ' ' << test_printing::text_of(p.annotation_id) << ", "
         << p.points.size() << " points, fill " << (p.fill_color ? test_printing::text_of(*p.fill_color) : "none") << ", border "
         << test_printing::text_of(p.border_color) << ' ' << p.border_width << '}';
}
// Shape and fill are both optional and are tested before they are read; either one prints as a
// bare none when it is absent.
inline void PrintTo(const RenderLegendEntry& e, std::ostream* out)
{
    *out << "RenderLegendEntry{" << test_printing::text_of(e.kind) << ", " << test_printing::text_of(e.label) << ", shape "
         << (e.shape ? test_printing::text_of(*e.shape) : "none") << ", fill "
         << (e.fill_color ? test_printing::text_of(*e.fill_color) : "none") << '}';
}

}  // namespace varonite
