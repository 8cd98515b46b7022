/*
 * Supplies the fixed linework and field names of a double triangle drawn as a diamond: one
 * triangle points up from the base y = 0 and its mirror points down to -H. Three functions hand
 * out constant tables for the outline, the inner field limits and the labels, all in one frame
 * with x from 0 to 100 along the base and y growing upwards. Label positions are typed in
 * separately from the limits, so moving a limit does not move the names beside it.
 */
#include "diagrams/qap_geometry.h"

namespace varonite {

const QString QAP_CITATION = QStringLiteral(
    "Streckeisen, A. (1974), Classification and nomenclature of plutonic rocks, Geologische Rundschau 63, "
    "773-786. Geometry transcribed from GCDkit 6.3.0 Diagrams/Classification/English/QAPFPlut.r.");

namespace {
constexpr double H = QAP_FRAME_HEIGHT;
// Heights of the horizontal limits: the percentage in the name times sqrt(3)/2, as in an
// equilateral triangle of side 100. For example, 60 * 0.8660254 = 51.9615. The lower triangle uses
// the same values negated.
constexpr double Y90 = 77.94228634;
constexpr double Y60 = 51.96152423;
constexpr double Y20 = 17.32050808;
constexpr double Y5 = 4.33012702;
constexpr double Y10 = 8.66025404;
}  // namespace

// The shared base is absent here because it divides two fields; it is the first entry of
// qap_boundaries().
const std::vector<QapBoundary>& qap_outer_boundaries()
{
    static const std::vector<QapBoundary> table{
        {{0.0, 0.0}, {50.0, H}},
        {{50.0, H}, {100.0, 0.0}},
        {{100.0, 0.0}, {50.0, -H}},
        {{50.0, -H}, {0.0, 0.0}},
    };
    return table;
}

const std::vector<QapBoundary>& qap_boundaries()
{
    // Sloping limits keep a constant share of the width as they climb towards an apex. At Y60 the
    // triangle spans x = 30 to 70, so the limit starting at 35 on the base ends at 30 + 0.35 * 40
    // = 44. That limit is split at Y20, where x is 10 + 0.35 * 80 = 38, so that its upper part
    // alone carries the flag; both pieces must keep that joint.
    static const std::vector<QapBoundary> table{
        {{0.0, 0.0}, {100.0, 0.0}},
        {{45.0, Y90}, {55.0, Y90}},
        {{30.0, Y60}, {70.0, Y60}},
        {{10.0, Y20}, {90.0, Y20}},
        {{2.5, Y5}, {97.5, Y5}},
        {{10.0, 0.0}, {34.0, Y60}},
        {{35.0, 0.0}, {38.0, Y20}},
        {{38.0, Y20}, {44.0, Y60}, true},
        {{65.0, 0.0}, {56.0, Y60}},
        {{90.0, 0.0}, {66.0, Y60}},
        {{5.0, -Y10}, {95.0, -Y10}},
        {{30.0, -Y60}, {70.0, -Y60}},
        {{10.0, 0.0}, {34.0, -Y60}},
        {{35.0, 0.0}, {36.5, -Y10}},
        {{65.0, 0.0}, {63.5, -Y10}},
        {{90.0, 0.0}, {66.0, -Y60}},
        {{50.0, -Y10}, {50.0, -Y60}},
    };
    return table;
}

const std::vector<QapFieldLabel>& qap_field_labels()
{
    // Fields too thin for a name show a digit, explained by the qap-key entry with the same digit
    // outside the diamond, at x = -18 or 118. Renumbering a field means changing both texts. The
    // optional last number tilts a name along its sloping field, with negative values where the
    // edge rises to the right.
    static const std::vector<QapFieldLabel> table{
        {"qap-quartzolite", "Quartzolite", {50.0, 80.0}},
        {"qap-quartz-rich-granitoid", "Quartz-rich\ngranitoid", {50.0, 60.0}},
        {"qap-alkali-feldspar-granite", "Alkali-feldspar\ngranite", {22.0, 35.0}, -60.0},
        {"qap-syenogranite", "Syenogranite", {34.0, 35.0}},
        {"qap-monzogranite", "Monzogranite", {50.0, 35.0}},
        {"qap-granodiorite", "Granodiorite", {66.0, 35.0}},
        {"qap-tonalite", "Tonalite", {78.0, 35.0}, 60.0},
        {"qap-quartz-alkali-feldspar-syenite", "Quartz alkali-\nfeldspar syenite", {10.0, 11.0}},
        {"qap-quartz-syenite", "Quartz\nsyenite", {27.0, 11.0}},
        {"qap-quartz-monzonite", "Quartz\nmonzonite", {50.0, 11.0}},
        {"qap-quartz-monzodiorite", "Quartz\nmonzodiorite/\nmonzogabbro", {70.0, 11.0}},
        {"qap-quartz-diorite", "Quartz diorite/\ngabbro/\nanorthosite", {91.0, 11.0}},
        {"qap-alkali-feldspar-syenite", "1", {7.0, 2.0}},
        {"qap-syenite", "Syenite", {22.0, 2.0}},
        {"qap-monzonite", "Monzonite", {50.0, 2.0}},
        {"qap-monzodiorite", "2", {78.0, 2.0}},
        {"qap-diorite-gabbro", "3", {93.0, 2.0}},
        {"qap-foid-bearing-alkali-feldspar-syenite", "4", {7.0, -4.0}},
        {"qap-foid-bearing-syenite", "Foid-bearing\nsyenite", {22.0, -4.0}},
        {"qap-foid-bearing-monzonite", "Foid-bearing\nmonzonite", {50.0, -4.0}},
        {"qap-foid-bearing-monzodiorite", "5", {78.0, -4.0}},
        {"qap-foid-bearing-diorite", "6", {93.0, -4.0}},
        {"qap-foid-syenite", "Foid syenite", {23.0, -35.0}, 60.0},
        {"qap-foid-monzosyenite", "Foid\nmonzosyenite", {37.0, -20.0}},
        {"qap-foid-monzodiorite", "Foid monzodiorite/\nmonzogabbro", {63.0, -20.0}},
        {"qap-foid-diorite", "Foid diorite/\ngabbro", {79.0, -30.0}, -63.0},
        {"qap-foidolite", "Foidolite", {50.0, -60.0}},
        {"qap-key-1", "1  Alkali-feldspar\nsyenite", {-18.0, 18.0}},
        {"qap-key-4", "4  Foid-bearing alkali-\nfeldspar syenite", {-18.0, -18.0}},
        {"qap-key-2", "2  Monzodiorite/\nmonzogabbro", {118.0, 23.0}},
        {"qap-key-3", "3  Diorite/gabbro/\nanorthosite", {118.0, 8.0}},
        {"qap-key-5", "5  Foid-bearing monzodiorite/\nmonzogabbro", {118.0, -18.0}},
        {"qap-key-6", "6  Foid-bearing diorite/\ngabbro/anorthosite", {118.0, -38.0}},
    };
    return table;
}

}  // namespace varonite
