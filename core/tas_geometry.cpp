/*
 * Supplies the fixed data of the TAS diagram: axes, named corner points, the boundary segments
 * between them and the field labels. The geometry is built once, on first use, and then handed out
 * by reference. Segments name their ends by point id, so coordinates are stored in one place and
 * `point` turns an id into a position. A separate dividing curve and two sets that sort the point
 * ids by origin stand beside it.
 */
#include "core/tas_geometry.h"

#include "core/errors.h"

namespace varonite {

// Throws for an unknown id instead of returning a default point, so a misspelled id cannot pass as
// a real coordinate.
Point TasGeometry::point(const QString& id) const
{
    auto it = points.find(id);
    if (it == points.end()) throw MissingKeyError(QStringLiteral("Unknown TAS point: ") + id);
    return it->second;
}

bool TasGeometry::operator==(const TasGeometry& other) const
{
    if (!(x_axis == other.x_axis && y_axis == other.y_axis && segments == other.segments &&
          rays == other.rays && labels == other.labels && citation == other.citation))
        return false;
    // The equal sizes checked here keep `b` from running past its end, as the loop tests only `a`.
    if (points.size() != other.points.size()) return false;
    auto a = points.begin();
    auto b = other.points.begin();
    for (; a != points.end(); ++a, ++b)
        if (a->first != b->first || !(a->second == b->second)) return false;
    return true;
}

namespace {

TasGeometry build_tas_geometry()
{
    TasGeometry g;
    // The range limits do more than frame the plot: the rhyolite polygon in the classification
    // uses the x maximum and both y limits as corners, so changing them changes which compositions
    // count as rhyolite.
    g.x_axis = {QStringLiteral("sio2"), QStringLiteral("SiO\u2082 wt%"), 35.0, 80.0, 5.0,
                {37, 41, 45, 49, 53, 57, 61, 65, 69, 73, 77}};
    g.y_axis = {QStringLiteral("total_alkalis"), QStringLiteral("Na\u2082O + K\u2082O wt%"), 0.0, 16.0, 1.0,
                {1, 3, 5, 7, 9, 11, 13, 15}};

    struct P {
        const char* id;
        double x, y;
    };
    // Ids are plain keys and cannot be parsed back into coordinates: "p52_5" is (52, 5), but
    // "p52_5_14" is (52.5, 14) and "p57_5_9" is (57, 5.9). The two top points are computed and
    // must follow their neighbours and the y maximum. The left one extends the line from (57.6,
    // 11.7) through (52.5, 14) to y = 16: 52.5 - 2 * 5.1 / 2.3 = 48.0652. The right one extends
    // (57.6, 11.7) to (61, 13.5): 61 + 2.5 * 3.4 / 1.8 = 65.7222.
    static const P points[] = {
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
        // On the continuations of the phonolite boundaries up to the top of the range.
        {"ph_left_top", 48.065217391304344, 16.0},
        {"ph_right_top", 65.72222222222223, 16.0},
    };
    // A repeated id would silently replace the earlier point.
    for (const P& p : points) g.points.insert_or_assign(QString::fromLatin1(p.id), Point{p.x, p.y});

    // Each row is the segment's own id, then its two end points. Segment and point ids are
    // separate name spaces: "ph_left_top" is used as both. The end ids are not looked up while
    // building, so a wrong one shows only when it is resolved.
    static const char* const segments[][3] = {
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
    for (const auto& s : segments)
        g.segments.push_back({QString::fromLatin1(s[0]), QString::fromLatin1(s[1]), QString::fromLatin1(s[2])});

    // Each label has two positions because the short code and the full name differ in size; `code`
    // places the first and `full_pos` the second.
    struct L {
        const char* id;
        const char* full;
        Point code;
        Point full_pos;
    };
    // Full names contain fixed line breaks, so "Basaltic\nandesite" does not equal the same words
    // joined by a space.
    static const L labels[] = {
        {"Pc", "Picro-\nbasalt", {42.6, 1.45}, {42.8, 1.45}},
        {"B", "Basalt", {48.3, 2.75}, {48.4, 2.45}},
        {"O1", "Basaltic\nandesite", {54.5, 2.8}, {54.5, 2.65}},
        {"O2", "Andesite", {59.5, 3.05}, {60.0, 3.0}},
        {"O3", "Dacite", {68.0, 3.55}, {67.5, 3.6}},
        {"S1", "Trachy-\nbasalt", {48.25, 5.75}, {48.5, 5.65}},
        {"S2", "Basaltic\ntrachy-\nandesite", {52.9, 6.25}, {53.1, 7.1}},
        {"S3", "Trachy-\nandesite", {58.6, 7.8}, {59.2, 7.85}},
        {"U1", "Tephrite /\nbasanite", {43.2, 6.35}, {43.9, 6.25}},
        {"U2", "Phono-\ntephrite", {48.2, 8.85}, {48.7, 9.15}},
        {"U3", "Tephri-\nphonolite", {52.7, 11.25}, {52.8, 11.2}},
        {"T", "Trachyte /\ntrachydacite", {64.0, 10.45}, {64.0, 10.7}},
        {"R", "Rhyolite", {74.2, 7.65}, {74.0, 7.5}},
        {"Ph", "Phonolite", {57.0, 14.25}, {57.0, 14.35}},
        {"F", "Foidite", {40.4, 11.25}, {39.8, 11.3}},
    };
    for (const L& l : labels) {
        const QString id = QString::fromLatin1(l.id);
        // The short code serves as both of the label's first two fields.
        g.labels.push_back({id, id, QString::fromLatin1(l.full), l.code, l.full_pos});
    }

    g.citation = QStringLiteral(
        "Le Bas, M.J., Le Maitre, R.W., Streckeisen, A. & Zanettin, B. (1986), Journal of Petrology 27(3), 745-750.");
    return g;
}

}  // namespace

const TasGeometry& tas_geometry()
{
    static const TasGeometry geometry = build_tas_geometry();
    return geometry;
}

// Points run with SiO2 and total alkalis both rising, and drawing or interpolating along the line
// relies on that order. It covers SiO2 from 39.2921 to 75.96 only, less than the 35 to 80 of the x
// axis.
const std::vector<Point>& irvine_baragar_1971_line()
{
    static const std::vector<Point> line = {
        {39.2921, 0.003},   {40.0691, 0.3765},  {40.9941, 0.8301},  {41.9191, 1.2837},  {42.9552, 1.7906},
        {43.9172, 2.2442},  {44.9902, 2.7245},  {45.9152, 3.1248},  {47.0253, 3.5785},  {47.8393, 3.8988},
        {48.9493, 4.2993},  {49.8373, 4.6462},  {50.7254, 4.9399},  {51.9834, 5.3819},  {52.9824, 5.7378},
        {53.9814, 6.0701},  {54.9805, 6.3935},  {55.9425, 6.7079},  {56.9785, 7.0313},  {57.9406, 7.331},
        {58.9766, 7.6396},  {60.0085, 7.9245},  {60.9746, 8.1709},  {61.9737, 8.4144},  {62.9727, 8.6252},
        {63.9717, 8.8006},  {64.9707, 8.9552},  {65.9615, 9.098},   {66.9688, 9.2438},  {67.9514, 9.3511},
        {68.9668, 9.4672},  {69.9741, 9.5745},  {70.9649, 9.6758},  {71.9557, 9.7831},  {72.9629, 9.8845},
        {73.9661, 9.9917},  {74.998, 10.105},   {75.96, 10.2004},
    };
    return line;
}

// This set and `derived_point_ids` share no id and together name all the points in the geometry. A
// point added there needs an entry in one of the two to keep that true.
const QSet<QString>& published_point_ids()
{
    static const QSet<QString> ids = {
        QStringLiteral("p41_3"),      QStringLiteral("p41_7"),    QStringLiteral("p45_3"),
        QStringLiteral("p45_5"),      QStringLiteral("p45_9_4"),  QStringLiteral("p48_4_11_5"),
        QStringLiteral("p49_4_7_3"),  QStringLiteral("p52_0_5"),  QStringLiteral("p52_5"),
        QStringLiteral("p52_5_14"),   QStringLiteral("p53_9_3"),  QStringLiteral("p57_0_5"),
        QStringLiteral("p57_5_9"),    QStringLiteral("p57_6_11_7"), QStringLiteral("p61_13_5"),
        QStringLiteral("p63_0_5"),    QStringLiteral("p63_7"),    QStringLiteral("p69_8"),
        QStringLiteral("p69_13"),
    };
    return ids;
}

// These points lie on the edges of the plotted range: six at zero alkalis and two at the top, y =
// 16.
const QSet<QString>& derived_point_ids()
{
    static const QSet<QString> ids = {
        QStringLiteral("p41_0"), QStringLiteral("p45_0"), QStringLiteral("p52_0"),       QStringLiteral("p57_0"),
        QStringLiteral("p63_0"), QStringLiteral("p77_0"), QStringLiteral("ph_left_top"), QStringLiteral("ph_right_top"),
    };
    return ids;
}

}  // namespace varonite
