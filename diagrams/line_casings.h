#pragma once
// The casings of the lines drawn over the sample markers, giving way around a marker
// that lies on the line among a few: a sample on a boundary keeps its symbol readable
// (the line itself still runs through it), while the markers merely beside a line stay
// parted from it by the band of canvas colour. Where the markers crowd along the line
// the casing stays whole, so that the boundary still reads over a dense cloud.

#include "diagrams/render_primitives.h"

#include <memory>
#include <vector>

namespace varonite {

class CasingGaps {
public:
    // The sample markers of the picture (legend swatches left out), and the ends of its
    // lines drawn over them.
    explicit CasingGaps(const RenderedDiagram& rendered);
    ~CasingGaps();
    CasingGaps(const CasingGaps&) = delete;
    CasingGaps& operator=(const CasingGaps&) = delete;

    // The runs of a casing of this width along the points that pass by no marker's
    // middle, save where the markers crowd along the line: the whole line when none
    // lies on it alone, nothing shorter than a hair.
    std::vector<PointList> runs(const PointList& points, double width) const;
    // Whether another line drawn over the markers ends where one ends: there the casing
    // runs on, rather than stop short as it does where a boundary meets the frame.
    bool continues_at(Point end) const;

private:
    struct Index;
    std::unique_ptr<Index> _index;
};

// The casing of an above-samples line in the pieces the markers on it leave, drawn like
// line_casing's.
std::vector<RenderLine> casing_pieces(const RenderLine& line, const QString& canvas_color, const CasingGaps& gaps);
std::vector<RenderPolyline> casing_pieces(const RenderPolyline& line, const QString& canvas_color,
                                          const CasingGaps& gaps);

// The casing pieces of the lines and polylines of `rendered` drawn over the markers, by
// the line's place in its list (none for a line left uncased): each line's casing is
// cut apart from the others', side by side, for the callers to draw in the lines' order.
enum class CasedLines { every_line, but_legend_lines, polylines_only };
struct LineCasings {
    std::vector<std::vector<RenderLine>> lines;
    std::vector<std::vector<RenderPolyline>> polylines;
};
LineCasings casings_over_markers(const RenderedDiagram& rendered, const CasingGaps& gaps, CasedLines cased);

}  // namespace varonite
