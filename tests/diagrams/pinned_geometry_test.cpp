// The boundaries of the classification diagrams, vertex by vertex, against listings
// typed here once from the published tables (Le Bas et al. 1986, Irvine & Baragar 1971,
// Streckeisen 1974, Folk 1970, Pettijohn 1975, Pearce 2008, Piper 1944, Whalen et al.
// 1987, Pearce et al. 1984, Frost et al. 2001, Frost & Frost 2008), never with the
// program's own constants. A vertex moved by a fraction of a percent fails here.

#include "core/tas_classification.h"
#include "core/tas_geometry.h"
#include "diagrams/afm_geometry.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/piper_geometry.h"
#include "diagrams/qap_geometry.h"
#include "geochem/qfr_geometry.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

// An absolute tolerance in each diagram's own units. It absorbs decimal-to-binary rounding and
// nothing more, so a program constant has to match the typed digits themselves, including where a
// listing is rounded.
constexpr double kTolerance = 1e-9;

// A plain pair with no link to the program's own Point, so the typed listings stay independent of
// the types under test. The axes depend on the table that uses it.
struct XY {
    double x;
    double y;
};

// Both checks are non-fatal, so one bad vertex reports x and y and the caller's loop goes on to
// the next. A NaN on either side fails, which typed_tas_point relies on.
void expect_vertex(double x, double y, XY want, const std::string& what)
{
    EXPECT_NEAR(x, want.x, kTolerance) << what;
    EXPECT_NEAR(y, want.y, kTolerance) << what;
}

// ---- TAS (Le Bas et al. 1986) ------------------------------------------------------

struct NamedXY {
    const char* id;
    double x;
    double y;
};

// Points are (SiO2, Na2O + K2O) in wt %, in the order the program's container yields them, because
// the test walks both together. The two ph_ points are computed extensions to alkalis = 16. For
// example, the line from (57.6, 11.7) through (52.5, 14.0) gains 2.3 over 5.1 of SiO2, so two more
// units put x at 52.5 - 2 x 5.1 / 2.3 = 48.0652. The right one extends (57.6, 11.7) to (61.0,
// 13.5) in the same way.
const NamedXY kTasPoints[] = {
    {"p41_3", 41.0, 3.0},
    {"p41_0", 41.0, 0.0},
    {"p41_7", 41.0, 7.0},
    {"p45_3", 45.0, 3.0},
    {"p45_0", 45.0, 0.0},
    {"p45_5", 45.0, 5.0},
    {"p45_9_4", 45.0, 9.4},
    {"p48_4_11_5", 48.4, 11.5},
    {"p49_4_7_3", 49.4, 7.3},
    {"p52_0_5", 52.0, 0.5},
    {"p52_0", 52.0, 0.0},
    {"p52_5", 52.0, 5.0},
    {"p52_5_14", 52.5, 14.0},
    {"p53_9_3", 53.0, 9.3},
    {"p57_0_5", 57.0, 0.5},
    {"p57_0", 57.0, 0.0},
    {"p57_5_9", 57.0, 5.9},
    {"p57_6_11_7", 57.6, 11.7},
    {"p61_13_5", 61.0, 13.5},
    {"p63_0_5", 63.0, 0.5},
    {"p63_0", 63.0, 0.0},
    {"p63_7", 63.0, 7.0},
    {"p69_8", 69.0, 8.0},
    {"p69_13", 69.0, 13.0},
    {"p77_0", 77.0, 0.0},
    {"ph_left_top", 48.065217391304344, 16.0},
    {"ph_right_top", 65.72222222222223, 16.0},
};

// Ends are ids looked up in kTasPoints, so each coordinate is typed once and the segments cannot
// disagree with the point listing.
struct NamedSegment {
    const char* id;
    const char* start;
    const char* end;
};

// Order and direction both count, because segments are compared by index and start with start. The
// ids ph_left_top and ph_right_top name a segment here and a point in kTasPoints; the point is the
// start of the first segment but the end of the second.
const NamedSegment kTasSegments[] = {
    {"pc_left_lower", "p41_0", "p41_3"},
    {"pc_right_lower", "p45_0", "p45_3"},
    {"pc_b", "p41_3", "p45_3"},
    {"pc_u1", "p41_3", "p41_7"},
    {"b_s1", "p45_3", "p45_5"},
    {"b_o1", "p52_0", "p52_5"},
    {"o1_o2", "p57_0", "p57_5_9"},
    {"o2_o3", "p63_0", "p63_7"},
    {"u1_u2_lower", "p41_7", "p45_9_4"},
    {"s1_s2_lower", "p45_5", "p49_4_7_3"},
    {"s1_s2_upper", "p49_4_7_3", "p52_5"},
    {"s2_s3_lower", "p52_5", "p57_5_9"},
    {"s2_s3_upper", "p53_9_3", "p57_5_9"},
    {"s3_t_lower", "p57_5_9", "p63_7"},
    {"t_o3", "p63_7", "p69_8"},
    {"t_r", "p69_8", "p69_13"},
    {"u1_s1", "p45_5", "p52_5"},
    {"u1_u2", "p45_9_4", "p49_4_7_3"},
    {"u2_s2", "p49_4_7_3", "p53_9_3"},
    {"u2_u3", "p48_4_11_5", "p53_9_3"},
    {"u3_s3", "p53_9_3", "p57_6_11_7"},
    {"s3_t_upper", "p57_6_11_7", "p63_7"},
    {"u2_foidite", "p45_9_4", "p48_4_11_5"},
    {"u3_foidite", "p48_4_11_5", "p52_5_14"},
    {"u3_ph", "p52_5_14", "p57_6_11_7"},
    {"ph_t", "p57_6_11_7", "p61_13_5"},
    {"ph_left_top", "ph_left_top", "p52_5_14"},
    {"ph_right_top", "p61_13_5", "ph_right_top"},
    {"r_lower_extension", "p69_8", "p77_0"},
};

// An open polyline in (SiO2, Na2O + K2O). Both coordinates rise from vertex to vertex, so a
// swapped pair of rows or a mistyped digit that breaks the rise is easy to spot when editing.
const XY kIrvineBaragarTas[] = {
    {39.2921, 0.003}, {40.0691, 0.3765}, {40.9941, 0.8301}, {41.9191, 1.2837}, {42.9552, 1.7906},
    {43.9172, 2.2442}, {44.9902, 2.7245}, {45.9152, 3.1248}, {47.0253, 3.5785}, {47.8393, 3.8988},
    {48.9493, 4.2993}, {49.8373, 4.6462}, {50.7254, 4.9399}, {51.9834, 5.3819}, {52.9824, 5.7378},
    {53.9814, 6.0701}, {54.9805, 6.3935}, {55.9425, 6.7079}, {56.9785, 7.0313}, {57.9406, 7.331},
    {58.9766, 7.6396}, {60.0085, 7.9245}, {60.9746, 8.1709}, {61.9737, 8.4144}, {62.9727, 8.6252},
    {63.9717, 8.8006}, {64.9707, 8.9552}, {65.9615, 9.098}, {66.9688, 9.2438}, {67.9514, 9.3511},
    {68.9668, 9.4672}, {69.9741, 9.5745}, {70.9649, 9.6758}, {71.9557, 9.7831}, {72.9629, 9.8845},
    {73.9661, 9.9917}, {74.998, 10.105}, {75.96, 10.2004}
};

// Rings are left open: the last vertex joins the first without repeating it. Neighbours share
// whole edges, such as (52, 0) to (52, 5) between B and O1, so moving a shared vertex means
// changing it in both fields or a gap or overlap appears.
const std::pair<const char*, std::vector<XY>> kTasFilterFields[] = {
    {"B", {{45.0, 0.0}, {52.0, 0.0}, {52.0, 5.0}, {45.0, 5.0}}},
    {"O1", {{52.0, 0.0}, {57.0, 0.0}, {57.0, 5.9}, {52.0, 5.0}}},
    {"O2", {{57.0, 0.0}, {63.0, 0.0}, {63.0, 7.0}, {57.0, 5.9}}},
    {"O3", {{63.0, 0.0}, {77.0, 0.0}, {69.0, 8.0}, {63.0, 7.0}}},
    {"R", {{69.0, 8.0}, {77.0, 0.0}, {80.0, 0.0}, {80.0, 16.0}, {69.0, 13.0}}},
};

XY typed_tas_point(const QString& id)
{
    // A linear search over the typed listing, never over the program's geometry, so a segment end
    // is checked against an independent value.
    for (const NamedXY& p : kTasPoints)
        if (id == QLatin1String(p.id)) return {p.x, p.y};
    // Reached when a segment names an id that kTasPoints lacks. The failure is non-fatal, and the
    // NaN pair returned next makes the following comparison fail as well instead of matching some
    // default coordinate.
    ADD_FAILURE() << "no typed point " << id.toStdString();
    return {NAN, NAN};
}

// ---- AFM (Irvine & Baragar 1971), as (A, F, M) ----------------------------------------

const std::array<double, 3> kIrvineBaragarAfm[] = {
    {62.1, 32.9, 5.0},  {53.4, 38.6, 8.0},  {44.5, 44.5, 11.0}, {36.6, 49.4, 14.0}, {30.3, 52.7, 17.0},
    {25.7, 54.3, 20.0}, {22.6, 54.4, 23.0}, {20.6, 53.4, 26.0}, {19.4, 51.6, 29.0}, {18.8, 49.2, 32.0},
    {18.3, 46.7, 35.0}, {17.9, 44.1, 38.0}, {17.2, 41.8, 41.0}, {16.5, 39.5, 44.0}, {15.5, 37.5, 47.0},
    {14.4, 35.6, 50.0}, {13.3, 33.7, 53.0}, {12.3, 31.7, 56.0},
};

// ---- QAPF (Streckeisen 1974) in its frame: x = P + Q/2, y = Q x H / 100 (F below) ----

struct TypedSegment {
    XY start;
    XY end;
    // Solid is the default, so a row of the listing spells out the flag just where a line is
    // dashed.
    bool dashed = false;
};

// The height of an equilateral triangle of side 100, that is 50 x sqrt(3), typed to ten decimals.
// That is within 5e-11 of the exact value, well inside kTolerance.
constexpr double kQapH = 86.6025403784;

// The four sides run from the left corner over the top, right and bottom corners and back to the
// left. Q is 100 at the top, F is 100 at the bottom, and the A-P edge lies along y = 0.
const TypedSegment kQapOutline[] = {
    {{0.0, 0.0}, {50.0, kQapH}}, {{50.0, kQapH}, {100.0, 0.0}}, {{100.0, 0.0}, {50.0, -kQapH}},
    {{50.0, -kQapH}, {0.0, 0.0}},
};

// Rows run from the A-P edge through the horizontals and ratio lines of the upper triangle to
// those of the lower one. The test body picks rows by index, so a row put in the middle shifts
// those picks. Heights are typed to eight decimals but compared at 1e-9: 17.32050808 lies about
// 4.3e-9 above 10 x sqrt(3), so a height recomputed at full precision fails.
const TypedSegment kQapBoundaries[] = {
    {{0.0, 0.0}, {100.0, 0.0}},
    {{45.0, 77.94228634}, {55.0, 77.94228634}},
    {{30.0, 51.96152423}, {70.0, 51.96152423}},
    {{10.0, 17.32050808}, {90.0, 17.32050808}},
    {{2.5, 4.33012702}, {97.5, 4.33012702}},
    {{10.0, 0.0}, {34.0, 51.96152423}},
    {{35.0, 0.0}, {38.0, 17.32050808}},
    {{38.0, 17.32050808}, {44.0, 51.96152423}, true},
    {{65.0, 0.0}, {56.0, 51.96152423}},
    {{90.0, 0.0}, {66.0, 51.96152423}},
    {{5.0, -8.66025404}, {95.0, -8.66025404}},
    {{30.0, -51.96152423}, {70.0, -51.96152423}},
    {{10.0, 0.0}, {34.0, -51.96152423}},
    {{35.0, 0.0}, {36.5, -8.66025404}},
    {{65.0, 0.0}, {63.5, -8.66025404}},
    {{90.0, 0.0}, {66.0, -51.96152423}},
    {{50.0, -8.66025404}, {50.0, -51.96152423}},
};

// ---- QFR (Folk 1970; Pettijohn 1975), as (Q, F, R) --------------------------------

using QFR = std::array<double, 3>;
// Each composition sums to 100. Sharing these names between boundaries and regions keeps a corner
// such as (50, 25, 25) identical wherever lines and fields meet.
const QFR kQ{100, 0, 0}, kFsp{0, 100, 0}, kLithic{0, 0, 100}, kQ95F{95, 5, 0}, kQ95L{95, 0, 5},
    kFsp5Lithic5{90, 5, 5}, kFsp25Side{75, 25, 0}, kLithic25Side{75, 0, 25}, kFsp25Lithic25{50, 25, 25},
    kBaseCenter{0, 50, 50};

// The first two lines hold Q constant at 95 and 75. The other three hold F:R constant at 3:1, 1:1
// and 1:3: 18.75 / 6.25 and 75 / 25 both give 3. The middle one starts at Q = 95, its neighbours
// at Q = 75.
const std::pair<QFR, QFR> kFolkBoundaries[] = {
    {{95, 5, 0}, {95, 0, 5}},          {{75, 25, 0}, {75, 0, 25}},   {{75, 18.75, 6.25}, {0, 75, 25}},
    {{95, 2.5, 2.5}, {0, 50, 50}},     {{75, 6.25, 18.75}, {0, 25, 75}},
};
// The last line keeps F equal to R from (90, 5, 5) down to (0, 50, 50). It passes through (50, 25,
// 25), where the two 25 % lines end, without being split there.
const std::pair<QFR, QFR> kPettijohnAreniteBoundaries[] = {
    {kQ95F, kFsp5Lithic5}, {kQ95L, kFsp5Lithic5}, {kFsp25Side, kFsp25Lithic25}, {kLithic25Side, kFsp25Lithic25},
    {kFsp5Lithic5, kBaseCenter},
};
// The wacke template has no lines near the quartz corner, so its centre line starts at (50, 25,
// 25) and not at (90, 5, 5).
const std::pair<QFR, QFR> kPettijohnWackeBoundaries[] = {
    {kFsp25Side, kFsp25Lithic25}, {kLithic25Side, kFsp25Lithic25}, {kFsp25Lithic25, kBaseCenter},
};
// Vertices are compared by position, so a ring that covers the same area but starts at another
// corner or runs the other way fails. The closing edge is implied.
const std::pair<const char*, std::vector<QFR>> kPettijohnAreniteRegions[] = {
    {"quartz-arenite", {kQ, kQ95F, kFsp5Lithic5, kQ95L}},
    {"arkosic-arenite", {kFsp25Side, kFsp, kBaseCenter, kFsp25Lithic25}},
    {"lithic-arenite", {kFsp25Lithic25, kBaseCenter, kLithic, kLithic25Side}},
    {"subarkose", {kQ95F, kFsp25Side, kFsp25Lithic25, kFsp5Lithic5}},
    {"sublitharenite", {kFsp5Lithic5, kFsp25Lithic25, kLithic25Side, kQ95L}},
};
// The quartz-wacke ring covers the area that quartz-arenite, subarkose and sublitharenite divide
// between them in the arenite template. The other two rings have the same corners as the arkosic
// and lithic arenites.
const std::pair<const char*, std::vector<QFR>> kPettijohnWackeRegions[] = {
    {"feldspathic-wacke", {kFsp25Side, kFsp, kBaseCenter, kFsp25Lithic25}},
    {"lithic-wacke", {kFsp25Lithic25, kBaseCenter, kLithic, kLithic25Side}},
    {"quartz-wacke", {kQ, kFsp25Side, kFsp25Lithic25, kLithic25Side}},
};

// Components 0, 1 and 2 are Q, F and R. All three are checked although two would fix a normalized
// point, so a program vertex that does not sum to 100 fails too.
void expect_qfr(const QfrPoint& got, const QFR& want, const std::string& what)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], kTolerance) << what << " component " << k;
}

// Taking the listing as a reference to an array lets the compiler deduce N, so the expected count
// follows the table when rows are added.
template <std::size_t N>
void expect_qfr_boundaries(const std::vector<QfrBoundary>& got, const std::pair<QFR, QFR> (&want)[N], const char* name)
{
    // The size check guards the indexing below. ASSERT leaves just this helper, which must
    // therefore return void, so the calling test still goes on to its other templates.
    ASSERT_EQ(got.size(), N) << name;
    for (std::size_t i = 0; i < N; ++i) {
        // The labels passed below say no more than "start" or "end"; the trace adds the template
        // and the one-based boundary number to any failure in this pass.
        SCOPED_TRACE(testing::Message() << name << " boundary " << i + 1);
        expect_qfr(got[i].start, want[i].first, "start");
        expect_qfr(got[i].end, want[i].second, "end");
    }
}

template <std::size_t N>
void expect_qfr_regions(const std::vector<QfrRegion>& got, const std::pair<const char*, std::vector<QFR>> (&want)[N])
{
    ASSERT_EQ(got.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(got[i].id, QLatin1String(want[i].first));
        // A vertex count that differs ends the helper here, before the loop could index past the
        // shorter ring. Regions after this one are then not compared.
        ASSERT_EQ(got[i].vertices.size(), want[i].second.size()) << want[i].first;
        for (std::size_t v = 0; v < want[i].second.size(); ++v)
            expect_qfr(got[i].vertices[v], want[i].second[v], std::string(want[i].first) + " vertex " + std::to_string(v + 1));
    }
}

// ---- Matrix panels (Whalen et al. 1987; Pearce et al. 1984; Frost) --------------

struct WhalenPanel {
    const char* id;
    std::vector<XY> solid;
    // Empty for panels with a single reference line. The test takes this both as the expected line
    // count and as the sign to skip the second comparison.
    std::vector<XY> dashed;
};

// Each solid line is a box edge in three vertices, and the middle one is where both limits meet:
// (2.6, 250) for whalen_ga_al_zr. The outer vertices fix how far the edges are drawn, and moving
// them fails too.
const WhalenPanel kWhalenPanels[] = {
    {"whalen_sum_feot_mgo", {{350.0, 1.0}, {350.0, 16.0}, {50.0, 16.0}}, {{50.0, 4.0}, {350.0, 4.0}}},
    {"whalen_sum_alkali_cao", {{350.0, 1.0}, {350.0, 28.0}, {50.0, 28.0}}, {{50.0, 7.0}, {350.0, 7.0}}},
    {"whalen_ga_al_alkalis", {{2.6, 1.0}, {2.6, 8.5}, {1.0, 8.5}}, {}},
    {"whalen_ga_al_alkali_cao", {{2.6, 1.0}, {2.6, 10.0}, {1.0, 10.0}}, {}},
    {"whalen_ga_al_k2o_mgo", {{2.6, 1.0}, {2.6, 16.0}, {1.0, 16.0}}, {}},
    {"whalen_ga_al_feot_mgo", {{2.6, 1.0}, {2.6, 10.0}, {1.0, 10.0}}, {}},
    {"whalen_ga_al_zr", {{2.6, 10.0}, {2.6, 250.0}, {1.0, 250.0}}, {}},
    {"whalen_ga_al_nb", {{2.6, 1.0}, {2.6, 20.0}, {1.0, 20.0}}, {}},
    {"whalen_ga_al_ce", {{2.6, 1.0}, {2.6, 100.0}, {1.0, 100.0}}, {}},
    {"whalen_ga_al_y", {{2.6, 1.0}, {2.6, 80.0}, {1.0, 80.0}}, {}},
    {"whalen_ga_al_zn", {{2.6, 1.0}, {2.6, 100.0}, {1.0, 100.0}}, {}},
    {"whalen_ga_al_agpaitic", {{2.6, 0.5}, {2.6, 0.85}, {1.0, 0.85}}, {}},
};

// A single straight stretch with its own style. Bent boundaries are typed as several of these,
// because the program is expected to hold one reference line per stretch.
struct TwoPointLine {
    std::pair<XY, XY> points;
    bool dashed;
};

struct PearceGranitePanel {
    const char* id;
    std::vector<TwoPointLine> lines;
};

// Stretches that meet repeat the shared point exactly: in pearce1984_rb_y_nb both (55, 300) and
// (51.5, 8) occur three times. When a junction changes, change each copy, or the boundaries no
// longer join.
const PearceGranitePanel kPearce1984Panels[] = {
    {"pearce1984_rb_y_nb", {{{{2.0, 80.0}, {55.0, 300.0}}, false}, {{{55.0, 300.0}, {400.0, 2000.0}}, false}, {{{55.0, 300.0}, {51.5, 8.0}}, false}, {{{51.5, 8.0}, {50.0, 1.0}}, false}, {{{51.5, 8.0}, {2000.0, 400.0}}, false}}},
    {"pearce1984_nb_y", {{{{1.0, 200.0}, {50.0, 10.0}}, false}, {{{40.0, 1.0}, {50.0, 10.0}}, false}, {{{50.0, 10.0}, {1000.0, 100.0}}, false}, {{{25.0, 25.0}, {1000.0, 400.0}}, true}}},
    {"pearce1984_rb_yb_ta", {{{{0.5, 140.0}, {6.0, 200.0}}, false}, {{{6.0, 200.0}, {50.0, 2000.0}}, false}, {{{6.0, 200.0}, {6.0, 8.0}}, false}, {{{6.0, 8.0}, {6.0, 1.0}}, false}, {{{6.0, 8.0}, {200.0, 400.0}}, false}}},
    {"pearce1984_ta_yb", {{{{0.55, 20.0}, {3.0, 2.0}}, false}, {{{0.1, 0.35}, {3.0, 2.0}}, false}, {{{3.0, 2.0}, {5.0, 1.0}}, false}, {{{5.0, 0.05}, {5.0, 1.0}}, false}, {{{5.0, 1.0}, {100.0, 7.0}}, false}, {{{3.0, 2.0}, {100.0, 20.0}}, true}}},
};

// Looking up by id lets the panels stand in any order. The pointer refers into the caller's vector
// and lasts no longer than its elements. A missing id records a failure and gives null, so callers
// just skip that panel.
const MatrixPanel* find_panel(const std::vector<MatrixPanel>& panels, const char* id)
{
    for (const MatrixPanel& panel : panels)
        if (panel.id == QLatin1String(id)) return &panel;
    ADD_FAILURE() << "no panel " << id;
    return nullptr;
}

// Checks style, count and then each vertex in order, so a line with its ends swapped fails
// although it would be drawn the same.
void expect_line(const MatrixReferenceLine& got, const std::vector<XY>& want, bool dashed, const std::string& what)
{
    EXPECT_EQ(got.line_style, dashed ? QStringLiteral("dashed") : QStringLiteral("solid")) << what;
    ASSERT_EQ(got.points.size(), want.size()) << what;
    for (std::size_t v = 0; v < want.size(); ++v)
        expect_vertex(got.points[v].first, got.points[v].second, want[v], what + " vertex " + std::to_string(v + 1));
}

// A boundary sampled at 161 evenly spaced SiO2 values from `start` to `stop`.
std::vector<XY> sampled(double start, double stop, double (*f)(double))
{
    std::vector<XY> out;
    for (int i = 0; i < 161; ++i) {
        // 161 points make 160 equal steps and include both ends. From 50 to 77 the step is 27 /
        // 160 = 0.16875, and i = 160 lands on 77 itself. Multiplying by i before dividing avoids
        // adding up a rounded step.
        const double x = start + (stop - start) * i / 160.0;
        out.push_back({x, f(x)});
    }
    return out;
}

// The three curves of the alkali-lime index against SiO2, from the highest to the lowest over the
// sampled ranges. At 60 % SiO2 they give 4.268, 1.948 and -0.474. The 2001 and 2008 panels share
// them and differ just in the SiO2 range.
double mali_1(double x) { return -41.86 + 1.112 * x - 0.00572 * x * x; }
double mali_2(double x) { return -44.72 + 1.094 * x - 0.00527 * x * x; }
double mali_3(double x) { return -45.36 + 1.0043 * x - 0.00427 * x * x; }
// Rises from 0.716 at 50 % SiO2 to 0.8402 at 77 %.
double fe_number_2001(double x) { return 0.486 + 0.0046 * x; }
// A separate line from the 2001 one, though close to it: at 60 % SiO2 this gives 0.76 and the
// older one 0.762. Using either in the other's panel fails at this tolerance.
double fe_number_2008(double x) { return 0.46 + 0.005 * x; }

// The sampled curves agree with the formula to rounding, not to the last bit.
void expect_curve(const MatrixReferenceLine& got, const std::vector<XY>& want, const std::string& what)
{
    EXPECT_EQ(got.line_style, QStringLiteral("solid")) << what;
    // This pins the sampling as well as the curve. A program that draws the same formula with
    // another number of points fails here.
    ASSERT_EQ(got.points.size(), want.size()) << what;
    for (std::size_t v = 0; v < want.size(); ++v) {
        EXPECT_NEAR(got.points[v].first, want[v].x, 1e-9) << what << " vertex " << v;
        EXPECT_NEAR(got.points[v].second, want[v].y, 1e-9) << what << " vertex " << v;
    }
}

}  // namespace

TEST(PinnedGeometry, TasPointsSegmentsDividingLineAndFilterFields)
{
    const TasGeometry& g = tas_geometry();
    // The loop below advances its own index into the typed array, so equal sizes must be certain
    // before it starts.
    ASSERT_EQ(g.points.size(), std::size(kTasPoints));
    int index = 0;
    // The two listings are walked in step, which makes the container's order part of the test.
    // Sorting by id would fail at once, since p41_0 would come before p41_3.
    for (const auto& [id, p] : g.points) {
        const NamedXY& want = kTasPoints[index++];
        EXPECT_EQ(id, QLatin1String(want.id));
        expect_vertex(p.x, p.y, {want.x, want.y}, "TAS point " + id.toStdString());
    }
    ASSERT_EQ(g.segments.size(), std::size(kTasSegments));
    for (std::size_t i = 0; i < std::size(kTasSegments); ++i) {
        // Both ends are resolved twice, once through the program's own lookup and once through the
        // typed listing. The ids of the ends are not compared, just the segment's id and the
        // coordinates.
        const TasSegment& s = g.segments[i];
        const NamedSegment& want = kTasSegments[i];
        EXPECT_EQ(s.id, QLatin1String(want.id));
        // Compared as coordinates, so a segment that points at a moved point fails too.
        const Point a = g.point(s.start), b = g.point(s.end);
        expect_vertex(a.x, a.y, typed_tas_point(want.start), "TAS segment " + s.id.toStdString() + " start");
        expect_vertex(b.x, b.y, typed_tas_point(want.end), "TAS segment " + s.id.toStdString() + " end");
    }

    const std::vector<Point>& line = irvine_baragar_1971_line();
    ASSERT_EQ(line.size(), std::size(kIrvineBaragarTas));
    for (std::size_t i = 0; i < line.size(); ++i)
        expect_vertex(line[i].x, line[i].y, kIrvineBaragarTas[i], "TAS dividing line vertex " + std::to_string(i + 1));

    const auto& fields = tas_filter_field_polygons();
    ASSERT_EQ(fields.size(), std::size(kTasFilterFields));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].first, QLatin1String(kTasFilterFields[i].first));
        // Checked per field, since a polygon with too few vertices would otherwise be read past
        // its end in the loop below or pass on a partial match.
        ASSERT_EQ(fields[i].second.size(), kTasFilterFields[i].second.size());
        for (std::size_t v = 0; v < fields[i].second.size(); ++v)
            expect_vertex(fields[i].second[v].x, fields[i].second[v].y, kTasFilterFields[i].second[v],
                          std::string("TAS field ") + kTasFilterFields[i].first + " vertex " + std::to_string(v + 1));
    }
}

TEST(PinnedGeometry, AfmDividingLine)
{
    ASSERT_EQ(AFM_IRVINE_BARAGAR_1971_LINE.size(), std::size(kIrvineBaragarAfm));
    // Each typed row sums to 100, and M climbs in steps of 3 from 5 to 56, which helps when
    // checking a row by eye. Comparing A, F and M separately also catches a vertex whose
    // components were reordered.
    for (std::size_t i = 0; i < std::size(kIrvineBaragarAfm); ++i) {
        const AfmPoint& p = AFM_IRVINE_BARAGAR_1971_LINE[i];
        const auto& want = kIrvineBaragarAfm[i];
        const std::string what = "AFM vertex " + std::to_string(i + 1);
        EXPECT_NEAR(p.a, want[0], kTolerance) << what;
        EXPECT_NEAR(p.f, want[1], kTolerance) << what;
        EXPECT_NEAR(p.m, want[2], kTolerance) << what;
    }
}

TEST(PinnedGeometry, QapfOutlineAndBoundaries)
{
    const auto check = [](const std::vector<QapBoundary>& got, const auto& want, const char* name) {
        // The generic parameter keeps the listing an array, so std::size works for both tables.
        // ASSERT returns from the lambda alone, and a wrong outline count does not hide the
        // boundary check.
        ASSERT_EQ(got.size(), std::size(want)) << name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::string what = std::string(name) + " " + std::to_string(i + 1);
            expect_vertex(got[i].start.x, got[i].start.y, want[i].start, what + " start");
            expect_vertex(got[i].end.x, got[i].end.y, want[i].end, what + " end");
            EXPECT_EQ(got[i].dashed, want[i].dashed) << what;
        }
    };
    check(qap_outer_boundaries(), kQapOutline, "QAPF outline");
    check(qap_boundaries(), kQapBoundaries, "QAPF boundary");

    // Each ratio line of the listing lies where its composition puts it: x = P + Q/2 with
    // P = ratio x (100 - Q) / 100 (the same below the A-P edge with F for Q).
    const auto frame_x = [](double ratio, double q) { return ratio * (100.0 - q) / 100.0 + q / 2.0; };
    // These four lines test the typed table itself, not the program. Here frame_x(10, 60) is 10 x
    // 40 / 100 + 60 / 2 = 34, the x typed for the 10 % line at Q = 60. Indexes count from zero.
    EXPECT_NEAR(kQapBoundaries[5].end.x, frame_x(10, 60), 1e-12);
    EXPECT_NEAR(kQapBoundaries[7].end.x, frame_x(35, 60), 1e-12);
    EXPECT_NEAR(kQapBoundaries[13].end.x, frame_x(35, 10), 1e-12);
    EXPECT_NEAR(kQapBoundaries[16].start.x, frame_x(50, 10), 1e-12);
}

TEST(PinnedGeometry, QfrFolkAndPettijohnTemplates)
{
    // The five calls are independent: a wrong count in one ends that helper and the next still
    // runs.
    expect_qfr_boundaries(folk_boundaries(), kFolkBoundaries, "Folk");
    expect_qfr_boundaries(pettijohn_arenite_boundaries(), kPettijohnAreniteBoundaries, "Pettijohn arenite");
    expect_qfr_boundaries(pettijohn_wacke_boundaries(), kPettijohnWackeBoundaries, "Pettijohn wacke");
    expect_qfr_regions(pettijohn_arenite_regions(), kPettijohnAreniteRegions);
    expect_qfr_regions(pettijohn_wacke_regions(), kPettijohnWackeRegions);
}

TEST(PinnedGeometry, PearceArraysAndReferenceCompositions)
{
    // Each line passes through the published points that define it, in log space.
    const auto through = [](const LogLine& line, double nb_yb, double th_yb, const char* what) {
        // y_log takes log10 of Nb/Yb and returns log10 of Th/Yb, so both published values are
        // converted first. Passing the plain ratios would test a different point.
        EXPECT_NEAR(line.y_log(std::log10(nb_yb)), std::log10(th_yb), 1e-12) << what;
    };
    // Two points fix the lower line completely. Its slope comes out as log10(450) / log10(333.3),
    // about 1.052.
    through(morb_oib_lower(), 0.3, 0.01, "MORB-OIB lower line");
    through(morb_oib_lower(), 100.0, 4.5, "MORB-OIB lower line");
    // One point is enough for the upper line, because the next check requires it to be parallel to
    // the lower one.
    through(morb_oib_upper(), 0.108, 0.01, "MORB-OIB upper line");
    EXPECT_NEAR(morb_oib_upper().slope, morb_oib_lower().slope, 1e-15);
    through(volcanic_arc_line(), 0.1, 1.31, "volcanic arc line");
    through(volcanic_arc_line(), 0.825, 10.0, "volcanic arc line");

    // The band's outline, to the ten digits of the listing.
    const XY band[] = {{0.108, 0.01},  {0.3, 0.01},        {76.92273973, 3.414921793}, {100.0, 4.5},
                       {100.0, 10.0},  {76.92273973, 10.0}, {0.3, 0.02928324748},       {0.108, 0.01}};
    // This ring repeats its first vertex at the end, unlike the TAS fields. The upper line meets
    // Th/Yb = 10 at Nb/Yb = 76.92, and the lower edge has a vertex at that same x, where it
    // reaches 3.4149.
    const std::vector<Point> outline = morb_oib_band_polygon();
    ASSERT_EQ(outline.size(), std::size(band));
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // The tolerance is relative here, because the values run from 0.01 to 100 and are typed to
        // ten significant digits. An absolute 1e-9 would be loose for the small values and
        // needlessly tight for the large ones.
        EXPECT_NEAR(outline[i].x, band[i].x, 1e-9 * band[i].x) << "band vertex " << i + 1;
        EXPECT_NEAR(outline[i].y, band[i].y, 1e-9 * band[i].y) << "band vertex " << i + 1;
    }

    // Name, Nb/Yb and Th/Yb, in the order the program lists them, since the loop pairs them by
    // index.
    const std::array<std::tuple<const char*, double, double>, 3> references{
        {{"N-MORB", 0.75, 0.04}, {"E-MORB", 4.0, 0.25}, {"OIB", 23.14, 1.9}}};
    const auto& points = pearce_reference_points();
    for (std::size_t i = 0; i < references.size(); ++i) {
        EXPECT_EQ(points[i].name, QLatin1String(std::get<0>(references[i])));
        expect_vertex(points[i].nb_yb, points[i].th_yb, {std::get<1>(references[i]), std::get<2>(references[i])},
                      std::get<0>(references[i]));
    }
}

TEST(PinnedGeometry, PiperFrames)
{
    // Computed here so that the check does not lean on the program's own H. The triangles have
    // side 1 with a gap of 1 between them, and the diamond's bottom corner (1.5, h) is where 60
    // degree lines from (1, 0) and (2, 0) meet.
    const double h = std::sqrt(3.0) / 2.0;
    const XY cation[] = {{0.0, 0.0}, {0.5, h}, {1.0, 0.0}};
    const XY anion[] = {{2.0, 0.0}, {2.5, h}, {3.0, 0.0}};
    // Counter-clockwise from the bottom: bottom, right, top, left. Code that picks a diamond
    // corner by index depends on this order.
    const XY diamond[] = {{1.5, h}, {2.0, 2.0 * h}, {1.5, 3.0 * h}, {1.0, 2.0 * h}};
    for (std::size_t i = 0; i < 3; ++i) {
        expect_vertex(piper_geometry::CATION_VERTICES[i].x, piper_geometry::CATION_VERTICES[i].y, cation[i], "cation corner " + std::to_string(i));
        expect_vertex(piper_geometry::ANION_VERTICES[i].x, piper_geometry::ANION_VERTICES[i].y, anion[i], "anion corner " + std::to_string(i));
    }
    for (std::size_t i = 0; i < 4; ++i)
        expect_vertex(piper_geometry::DIAMOND_VERTICES[i].x, piper_geometry::DIAMOND_VERTICES[i].y, diamond[i], "diamond corner " + std::to_string(i));
}

TEST(PinnedGeometry, WhalenAndPearceGraniteBoundaries)
{
    const std::vector<MatrixPanel>& whalen = WHALEN_1987_PANELS();
    ASSERT_EQ(whalen.size(), std::size(kWhalenPanels));
    for (const WhalenPanel& want : kWhalenPanels) {
        // Panels are matched by id but the lines inside one by index. With equal panel counts and
        // each typed id found, no extra panel can slip in.
        const MatrixPanel* panel = find_panel(whalen, want.id);
        if (!panel) continue;
        // The solid line must come first and the dashed one second. This ASSERT stands in the test
        // body, so a wrong count also ends the checks of the panels that follow.
        ASSERT_EQ(panel->reference_lines.size(), want.dashed.empty() ? 1u : 2u) << want.id;
        expect_line(panel->reference_lines[0], want.solid, false, std::string(want.id) + " solid line");
        if (!want.dashed.empty())
            expect_line(panel->reference_lines[1], want.dashed, true, std::string(want.id) + " dashed line");
    }

    const std::vector<MatrixPanel>& pearce = PEARCE_1984_GRANITE_PANELS();
    ASSERT_EQ(pearce.size(), std::size(kPearce1984Panels));
    for (const PearceGranitePanel& want : kPearce1984Panels) {
        const MatrixPanel* panel = find_panel(pearce, want.id);
        if (!panel) continue;
        // Equal counts are needed before indexing, and they also catch a bent boundary that was
        // merged into one longer polyline.
        ASSERT_EQ(panel->reference_lines.size(), want.lines.size()) << want.id;
        for (std::size_t i = 0; i < want.lines.size(); ++i)
            expect_line(panel->reference_lines[i], {want.lines[i].points.first, want.lines[i].points.second},
                        want.lines[i].dashed, std::string(want.id) + " line " + std::to_string(i + 1));
    }
}

TEST(PinnedGeometry, FrostBoundaries)
{
    const std::vector<MatrixPanel>& frost2001 = FROST_2001_PANELS();
    // A missing panel has already been recorded as a failure by find_panel, and the null pointer
    // then skips just this block. The same pattern guards each panel below.
    if (const MatrixPanel* p = find_panel(frost2001, "frost2001_fe_number")) {
        ASSERT_EQ(p->reference_lines.size(), 1u);
        expect_curve(p->reference_lines[0], sampled(50.0, 77.0, fe_number_2001), "2001 Fe-number");
    }
    if (const MatrixPanel* p = find_panel(frost2001, "frost2001_mali")) {
        ASSERT_EQ(p->reference_lines.size(), 3u);
        expect_curve(p->reference_lines[0], sampled(50.0, 77.0, mali_1), "2001 MALI 1");
        expect_curve(p->reference_lines[1], sampled(50.0, 77.0, mali_2), "2001 MALI 2");
        expect_curve(p->reference_lines[2], sampled(50.0, 77.0, mali_3), "2001 MALI 3");
    }
    if (const MatrixPanel* p = find_panel(frost2001, "frost2001_shand")) {
        ASSERT_EQ(p->reference_lines.size(), 2u);
        // The two Shand lines cross at (1, 1). Their ends pin the stretch drawn, 0.5 to 1.9 across
        // and 0.6 to 3.5 up.
        expect_line(p->reference_lines[0], {{0.5, 1.0}, {1.9, 1.0}}, false, "Shand A/NK = 1");
        expect_line(p->reference_lines[1], {{1.0, 0.6}, {1.0, 3.5}}, false, "Shand ASI = 1");
    }

    const std::vector<MatrixPanel>& frost2008 = FROST_FROST_2008_PANELS();
    if (const MatrixPanel* p = find_panel(frost2008, "frost2008_fe_number")) {
        ASSERT_EQ(p->reference_lines.size(), 1u);
        expect_curve(p->reference_lines[0], sampled(48.0, 75.0, fe_number_2008), "2008 Fe-number");
    }
    if (const MatrixPanel* p = find_panel(frost2008, "frost2008_mali")) {
        ASSERT_EQ(p->reference_lines.size(), 3u);
        // The same three formulas as for 2001, but sampled from 48 to 75, so no vertex list can be
        // reused between the two sets.
        expect_curve(p->reference_lines[0], sampled(48.0, 75.0, mali_1), "2008 MALI 1");
        expect_curve(p->reference_lines[1], sampled(48.0, 75.0, mali_2), "2008 MALI 2");
        expect_curve(p->reference_lines[2], sampled(48.0, 75.0, mali_3), "2008 MALI 3");
    }
    if (const MatrixPanel* p = find_panel(frost2008, "frost2008_asi")) {
        ASSERT_EQ(p->reference_lines.size(), 1u);
        expect_line(p->reference_lines[0], {{50.0, 1.0}, {80.0, 1.0}}, false, "ASI = 1");
    }
    if (const MatrixPanel* p = find_panel(frost2008, "frost2008_fssi_ai")) {
        ASSERT_EQ(p->reference_lines.size(), 2u);
        expect_line(p->reference_lines[0], {{-1.0, 0.0}, {1.0, 0.0}}, false, "AI = 0");
        expect_line(p->reference_lines[1], {{0.0, -0.1}, {0.0, 0.3}}, false, "FSSI = 0");
    }
}
