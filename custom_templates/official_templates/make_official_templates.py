#!/usr/bin/env python3
"""Writes the 13 official template files of this folder.

The numbers are the published boundaries, fields and label anchors collected in the
project's reference notes on the 13 diagrams; each template's metadata names the
source of its numbers ("geometry_source"). Nothing here invents a boundary: a field
or label the notes do not give is left out.

Scene frame: Cartesian templates trace the X axis from (100, 600) to (900, 600) and
the Y axis from (100, 600) to (100, 100). Ternary templates put component A at the
top apex (500, 100), B at the lower left and C at the lower right, so a diagram
printed as (left, top, right) percentages stores (A, B) = (top, left).

Run: python3 make_official_templates.py  (rewrites the files in place).
"""

import json
import math
import os

CREATED_AT = "2026-01-01T00:00:00+00:00"
HERE = os.path.dirname(os.path.abspath(__file__))
PALETTE = ["#fde68a", "#bfdbfe", "#bbf7d0", "#fecaca", "#ddd6fe", "#fed7aa",
           "#a5f3fc", "#f5d0fe", "#d9f99d", "#e5e7eb", "#fbcfe8"]


def axis(label, variable, lo, hi, scale, origin, end):
    dx, dy = end[0] - origin[0], end[1] - origin[1]
    length = math.hypot(dx, dy)
    return {
        "label": label, "variable": variable, "min_value": float(lo), "max_value": float(hi),
        "scale": scale, "origin_scene_point": [float(origin[0]), float(origin[1])],
        "end_scene_point": [float(end[0]), float(end[1])],
        "unit_vector": [dx / length, dy / length], "length": length,
        "angle_degrees": math.degrees(math.atan2(dy, dx)),
    }


def pt(p):
    return [float(p[0]), float(p[1])]


def line(ident, points, style="solid", width=1.2, name=None):
    return {"id": ident, "name": name, "points": [pt(p) for p in points], "line_color": "#111827",
            "line_width": float(width), "line_style": style, "visible": True, "z_order": 0,
            "locked": True, "coordinate_system": "cartesian", "arrow_head_size": 0.0}


def polygon(ident, vertices, colour, name=None, border_width=0.0, border_style="solid"):
    return {"id": ident, "name": name, "coordinate_system": "cartesian",
            "vertices": [pt(v) for v in vertices], "fill_color": colour, "fill_opacity": 0.35,
            "fill_enabled": True, "fill_pattern": "none", "fill_pattern_scale": 1.0,
            "border_color": "#111827", "border_width": float(border_width), "border_style": border_style,
            "visible": True, "z_order": -1, "locked": True}


def text(ident, label, position, anchor="center", rotation=0.0, size=10.0):
    x, y = float(position[0]), float(position[1])
    return {"id": ident, "text": label, "x": x, "y": y, "font_size": float(size), "color": "#111827",
            "rotation": float(rotation), "bold": False, "background_enabled": False,
            "background_color": "#ffffff", "anchor": anchor, "visible": True, "z_order": 1,
            "locked": True, "coordinate_system": "cartesian", "data_position": [x, y]}


def ternary_pair(left, top, right):
    # (A, B) = (top, left) on the closure sum 100; C = right is implied.
    total = left + top + right
    return (100.0 * top / total, 100.0 * left / total)


def document(definition_id, version, name, citation, body, extra_metadata):
    metadata = {"official": True, "official_definition_id": definition_id,
                "official_definition_version": version, "citation": citation}
    metadata.update(extra_metadata)
    template = {"id": definition_id, "name": name, "diagram_type": body["diagram_type"],
                "source_image_path": None, "source_image_size": None,
                "x_axis": body.get("x_axis"), "y_axis": body.get("y_axis"),
                "geometry": {"lines": body.get("lines", []), "polygons": body.get("polygons", []),
                             "texts": body.get("texts", [])},
                "created_at": CREATED_AT, "metadata": metadata}
    if "ternary_calibration" in body:
        template["ternary_calibration"] = body["ternary_calibration"]
    return {"format": "varonite_custom_template", "version": 1, "template": template}


def xy_body(x, y, lines=(), polygons=(), texts=()):
    origin, x_end, y_end = (100, 600), (900, 600), (100, 100)
    return {"diagram_type": "custom_xy",
            "x_axis": axis(x[0], x[1], x[2], x[3], x[4], origin, x_end),
            "y_axis": axis(y[0], y[1], y[2], y[3], y[4], origin, y_end),
            "lines": list(lines), "polygons": list(polygons), "texts": list(texts)}


def ternary_body(labels, variables, lines=(), polygons=(), texts=()):
    a = (500.0, 100.0)
    b = (100.0, 100.0 + 400.0 * math.sqrt(3.0))
    c = (900.0, b[1])
    calibration = {"component_labels": labels, "component_variables": variables,
                   "side_ab": [pt(a), pt(b)], "side_bc": [pt(b), pt(c)], "side_ca": [pt(c), pt(a)],
                   "vertices": [pt(a), pt(b), pt(c)], "total": 100.0}
    return {"diagram_type": "custom_ternary", "x_axis": None, "y_axis": None,
            "ternary_calibration": calibration,
            "lines": list(lines), "polygons": list(polygons), "texts": list(texts)}


def fields(items, border_width=0.0, border_style="solid"):
    return [polygon(ident, vertices, PALETTE[i % len(PALETTE)], name, border_width, border_style)
            for i, (ident, name, vertices) in enumerate(items)]


def tern(points):
    return [ternary_pair(*p) for p in points]


ENTRIES = []


def entry(file_name, definition_id, version, name, citation, body, **metadata):
    ENTRIES.append((file_name, document(definition_id, version, name, citation, body, metadata)))


# 1. Hollocher La/Yb vs Th/Nb (both sources plot plain Th/Nb). Frame and fields of
# the GeoplotR set (closed at 0.4/80 and 0.02/5), boundary vertices shared by both.
entry("hollocher_2012_la_yb_th_nb_prime_v1.varonite_template", "hollocher-2012-la-yb-th-nb-prime", 1,
      "Hollocher La/Yb vs Th/Nb′", "Hollocher et al. (2012), American Journal of Science, Figure 16",
      xy_body(("La/Yb", "La/Yb", 0.4, 80, "log"), ("Th/Nb", "Th/Nb", 0.02, 5, "log"),
              lines=[line("boundary-arc-morb", [(0.4, 0.095), (1.9, 0.113), (7.15, 0.13)]),
                     line("boundary-alkaline-arc-oib", [(7.15, 0.13), (80, 0.4)]),
                     line("boundary-oceanic-continental-arc", [(1.9, 0.113), (5.5, 5)]),
                     line("boundary-continental-alkaline-arc", [(7.15, 0.13), (20, 5)]),
                     line("boundary-morb-oib", [(7.15, 0.13), (1.5, 0.02)])],
              polygons=fields([("field-oceanic-arcs", "Oceanic arcs", [(0.4, 0.095), (1.9, 0.113), (5.5, 5), (0.4, 5)]),
                               ("field-continental-arcs", "Continental arcs", [(5.5, 5), (1.9, 0.113), (7.15, 0.13), (20, 5)]),
                               ("field-alkaline-arcs", "Alkaline arcs", [(20, 5), (7.15, 0.13), (80, 0.4), (80, 5)]),
                               ("field-morb", "MORB", [(0.4, 0.095), (7.15, 0.13), (1.5, 0.02), (0.4, 0.02)]),
                               ("field-oceanic-islands", "Oceanic islands", [(1.5, 0.02), (7.15, 0.13), (80, 0.4), (80, 0.02)])]),
              texts=[text("label-morb", "MORB", (1, 0.05)),
                     text("label-oceanic-islands", "Oceanic\nislands", (30, 0.05)),
                     text("label-oceanic-arcs", "Oceanic\narcs", (1, 1)),
                     text("label-continental-arcs", "Continental\narcs", (7, 1)),
                     text("label-alkaline-arcs", "Alkaline\narcs", (30, 1))]),
      geometry_source="GCDkit 5.0 Hollocher2.r and GeoplotR 1.0 ThNb_LaYb.json (same vertices); frame and labels from GeoplotR",
      plotted_variables_note="Both sources plot Th/Nb; the combined Nb′ of the publication is not applied.")

# 2. Hollocher La/Yb vs Nb/La.
entry("hollocher_2012_la_yb_nb_prime_la_v1.varonite_template", "hollocher-2012-la-yb-nb-prime-la", 1,
      "Hollocher La/Yb vs Nb′/La", "Hollocher et al. (2012), American Journal of Science, Figure 16",
      xy_body(("La/Yb", "La/Yb", 0.4, 80, "log"), ("Nb/La", "Nb/La", 0.09, 3, "log"),
              lines=[line("boundary-morb-oib-arcs", [(0.4, 0.5), (1.75, 0.598), (2.44, 0.622), (10, 0.739), (80, 0.95)]),
                     line("boundary-morb-oib", [(2.44, 0.622), (6, 3)]),
                     line("boundary-oceanic-continental-arc", [(1.75, 0.598), (7.5, 0.09)]),
                     line("boundary-continental-alkaline-arc", [(10, 0.739), (10, 0.25), (22, 0.09)])],
              polygons=fields([("field-morb", "MORB", [(0.4, 0.5), (2.44, 0.622), (6, 3), (0.4, 3)]),
                               ("field-oceanic-arcs", "Oceanic arcs", [(0.4, 0.5), (1.75, 0.598), (7.5, 0.09), (0.4, 0.09)]),
                               ("field-oceanic-islands", "Oceanic islands", [(6, 3), (2.44, 0.622), (10, 0.739), (80, 0.95), (80, 3)]),
                               ("field-continental-arcs", "Continental arcs", [(7.5, 0.09), (1.75, 0.598), (10, 0.739), (10, 0.25), (22, 0.09)]),
                               ("field-alkaline-arcs", "Alkaline arcs", [(80, 0.95), (10, 0.739), (10, 0.25), (22, 0.09), (80, 0.09)])]),
              texts=[text("label-morb", "MORB", (1, 1)),
                     text("label-oceanic-islands", "Oceanic\nislands", (15, 2)),
                     text("label-oceanic-arcs", "Oceanic\narcs", (1, 0.3)),
                     text("label-continental-arcs", "Continental\narcs", (5, 0.5)),
                     text("label-alkaline-arcs", "Alkaline\narcs", (40, 0.3))]),
      geometry_source="GCDkit 5.0 Hollocher1.r and GeoplotR 1.0 NbLa_LaYb.json (same vertices); frame and labels from GeoplotR",
      plotted_variables_note="Both sources plot Nb/La; the combined Nb′ of the publication is not applied.")

# 3. Pearce & Norry: overlapping fields drawn dashed; labels sit beside their fields.
entry("pearce_norry_1979_zr_zr_y_v1.varonite_template", "pearce-norry-1979-zr-zr-y", 1,
      "Pearce & Norry Zr vs Zr/Y", "Pearce & Norry (1979), Contributions to Mineralogy and Petrology 69, 33-47",
      xy_body(("Zr (ppm)", "Zr", 10, 1000, "log"), ("Zr/Y", "Zr/Y", 1, 20, "log"),
              polygons=fields([("field-within-plate-basalts", "Within-plate basalts", [(72.5, 3.6), (210, 10), (600, 10), (210, 3.6)]),
                               ("field-island-arc-basalts", "Island-arc basalts", [(17, 1.35), (35, 3.2), (115, 3.2), (59, 1.35)]),
                               ("field-mid-ocean-ridge-basalts", "Mid-ocean ridge basalts", [(35, 1.9), (72.5, 3.6), (285, 3.6), (130, 1.9)])],
                              border_width=1.2, border_style="dashed"),
              texts=[text("label-within-plate-basalts", "Within-Plate\nBasalts", (600, 5.8)),
                     text("label-island-arc-basalts", "Island Arc\nBasalts", (17, 2.2)),
                     text("label-mid-ocean-ridge-basalts", "Mid-Ocean Ridge\nBasalts", (280, 2.3))]),
      geometry_source="GCDkit 5.0 Norry.r")

# 4. Ewart: no published coordinates were found; the frame only.
entry("ewart_1982_sio2_k2o_v1.varonite_template", "ewart-1982-sio2-k2o", 1, "Ewart (1982) SiO₂ vs K₂O",
      "Ewart (1982), Andesites: Orogenic Andesites and Related Rocks, 25-95",
      xy_body(("SiO₂ (wt%)", "SiO2", 45, 78, "linear"), ("K₂O (wt%)", "K2O", 0, 7, "linear")),
      geometry_source="none: no public boundary coordinates were found; axes only (the SiO2-K2O frame of Peccerillo & Taylor 1976 in GCDkit 5.0)")

# 5. Peccerillo & Taylor, the original non-extrapolated set (K2O 1.5 at SiO2 52 on L2).
# The three lines end before the frame (L1 at SiO2 48, L2 at 48 and 70, L3 at 48 and 63).
# The fields are the bands between consecutive lines, each line continued straight
# along its end segment to the frame (on the right the direction the extrapolated set
# publishes: L2 through (75, 3.43), L3 through (70, 4.8)), and closed by the frame
# itself, so that no field edge is drawn where nothing is published and every point of
# the plot lies in one series.
PT_FRAME = (45.0, 78.0, 0.0, 7.0)
pt_lines = [[(48, 0.3), (52, 0.5), (56, 0.7), (63, 1.0), (70, 1.3), (78, 1.6)],
            [(48, 1.2), (52, 1.5), (56, 1.8), (63, 2.4), (70, 3.0)],
            [(48, 1.6), (52, 2.4), (56, 3.2), (63, 4.0)]]


def continued_to(segment_from, segment_to, x):
    # The point at SiO2 x on the straight continuation of one published segment.
    (x0, y0), (x1, y1) = segment_from, segment_to
    return (float(x), round(y0 + (y1 - y0) * (x - x0) / (x1 - x0), 6))


def frame_to_frame(points):
    left, right = PT_FRAME[0], PT_FRAME[1]
    out = [tuple(map(float, p)) for p in points]
    if out[0][0] > left:
        out.insert(0, continued_to(out[1], out[0], left))
    if out[-1][0] < right:
        out.append(continued_to(out[-2], out[-1], right))
    return out


def line_continuations(ident, points):
    # The continued ends, dashed, beside the published solid line.
    full = frame_to_frame(points)
    ends = []
    if full[0] != tuple(map(float, points[0])):
        ends.append(line(ident + "-continued-left", [full[0], points[0]], "dashed", 0.8))
    if full[-1] != tuple(map(float, points[-1])):
        ends.append(line(ident + "-continued-right", [points[-1], full[-1]], "dashed", 0.8))
    return ends


pt_bands = [frame_to_frame(points) for points in pt_lines]
pt_left, pt_right, pt_bottom, pt_top = PT_FRAME
pt_fields = [("field-tholeiite-series", "Tholeiite series",
              [(pt_left, pt_bottom), (pt_right, pt_bottom)] + pt_bands[0][::-1]),
             ("field-calc-alkaline-series", "Calc-alkaline series", pt_bands[0] + pt_bands[1][::-1]),
             ("field-high-k-calc-alkaline-series", "High-K calc-alkaline series", pt_bands[1] + pt_bands[2][::-1]),
             ("field-shoshonite-series", "Shoshonite series", pt_bands[2] + [(pt_right, pt_top), (pt_left, pt_top)])]
pt_line_ids = ["boundary-tholeiite-calc-alkaline", "boundary-calc-alkaline-high-k", "boundary-high-k-shoshonite"]
entry("peccerillo_taylor_1976_sio2_k2o_v1.varonite_template", "peccerillo-taylor-1976-sio2-k2o", 1,
      "Peccerillo & Taylor (1976) SiO₂ vs K₂O",
      "Peccerillo & Taylor (1976), Contributions to Mineralogy and Petrology 58, 63-81, Figure 2; coordinates from GCDkit 6.3.0 PeceTaylor.r, original non-extrapolated boundaries",
      xy_body(("SiO₂ (wt%)", "SiO2", pt_left, pt_right, "linear"), ("K₂O (wt%)", "K2O", pt_bottom, pt_top, "linear"),
              lines=[line(ident, points) for ident, points in zip(pt_line_ids, pt_lines)]
                    + [end for ident, points in zip(pt_line_ids, pt_lines) for end in line_continuations(ident, points)],
              polygons=fields(pt_fields),
              # Each series name inside its own field.
              texts=[text("label-tholeiite-series", "Tholeiite Series", (77, 0.7), anchor="right"),
                     text("label-calc-alkaline-series", "Calc-alkaline\nSeries", (65, 1.85)),
                     text("label-high-k-calc-alkaline-series", "High-K calc-alkaline\nSeries", (58, 2.65)),
                     text("label-shoshonite-series", "Shoshonite Series", (52, 3.5))]),
      geometry_source="Peccerillo & Taylor (1976) boundaries, original non-extrapolated set; K2O 1.5 at SiO2 52 on the calc-alkaline/high-K line (the printed 1.3 read as a misprint); fields are the bands between the lines, each continued straight along its end segment to the frame (dashed)")


# 6. Gorton & Schandl: five parallel lines in log-log space and the bands between them.
entry("gorton_schandl_2000_ta_yb_th_yb_v1.varonite_template", "gorton-schandl-2000-ta-yb-th-yb", 1,
      "Gorton & Schandl (2000) Ta/Yb vs Th/Yb",
      "Gorton & Schandl (2000), Canadian Mineralogist 38, 1065-1073; GCDkit 6.3.0 Schandl.r panel 1",
      xy_body(("Ta/Yb", "Ta/Yb", 0.01, 100, "log"), ("Th/Yb", "Th/Yb", 0.01, 100, "log"),
              lines=[line("boundary-l1", [(0.0232, 0.01), (100, 90.0)], "dashed"),
                     line("boundary-l2", [(0.01, 0.0125), (38.53, 100)], "dashed"),
                     line("boundary-l3", [(0.01, 0.0467), (11.52, 100)], "dashed"),
                     line("boundary-l4", [(0.01, 0.1770), (3.383, 100)], "dashed"),
                     line("boundary-l5", [(0.01, 0.6052), (1.093, 100)], "dashed")],
              polygons=fields([("field-morb-wpb", "MORB and WPB", [(0.01, 0.01), (0.0232, 0.01), (100, 90), (100, 100), (38.53, 100), (0.01, 0.0125)]),
                               ("field-wpvz", "WPVZ", [(0.01, 0.0125), (38.53, 100), (11.52, 100), (0.01, 0.0467)]),
                               ("field-acm", "ACM", [(0.01, 0.0467), (11.52, 100), (3.383, 100), (0.01, 0.1770)]),
                               ("field-oceanic-arcs", "Oceanic arcs", [(0.01, 0.1770), (3.383, 100), (1.093, 100), (0.01, 0.6052)])]),
              texts=[text("label-wpb", "WPB", (10.5, 15)),
                     text("label-morb", "MORB", (0.08, 0.07)),
                     text("label-wpvz", "WPVZ", (2.5, 10), rotation=-45.0),
                     text("label-acm", "ACM", (0.7, 10), rotation=-45.0),
                     text("label-oceanic-arcs", "Oceanic Arcs", (0.2, 10), rotation=-45.0)]),
      geometry_source="GCDkit 5.0 Schandl.r panel 1; line ends and bands derived by clipping the lines to the frame")

# 7. Hansen et al. Sr/Y vs Y: the publication's own coordinates were not found; the
# fields of the source diagram (Drummond & Defant 1990) as GeoplotR gives them.
entry("hansen_2002_sr_y_y_v1.varonite_template", "hansen-2002-sr-y-y", 1, "Hansen et al. (2002) Sr/Y vs Y",
      "Hansen et al. (2002), Contributions to Mineralogy and Petrology 143, 316-335",
      xy_body(("Y (ppm)", "Y", 0, 60, "linear"), ("Sr/Y", "Sr/Y", 0, 500, "linear"),
              polygons=fields([("field-adakites", "Archean TTG suites and more recent adakites", [(5, 450), (1, 450), (1, 75), (5, 25), (12, 25), (14, 75)]),
                               ("field-arcs", "Classical volcanic arcs", [(12, 25), (12, 5), (50, 5), (50, 25), (14, 75)])],
                              border_width=1.2),
              texts=[text("label-adakites", "Adakites /\nArchean TTG", (10, 200)),
                     text("label-arcs", "Classical volcanic arcs", (30, 40))]),
      geometry_source="Drummond & Defant (1990), fields as given by GeoplotR 1.0 SrY_Y.json; the coordinates of Hansen et al. (2002) themselves were not found")

# 8. Hansen et al. (La/Yb)N vs YbN: Martin (1986) fields; of the two published sets
# that disagree, the GCDkit one (with its chondrite normalisation) is used.
entry("hansen_2002_la_yb_n_yb_n_v1.varonite_template", "hansen-2002-la-yb-n-yb-n", 1,
      "Hansen et al. (2002) La/Yb(n) vs Yb(n)",
      "Hansen et al. (2002), Contributions to Mineralogy and Petrology 143, 316-335",
      xy_body(("Yb(n)", "Yb(n)", 0, 24, "linear"), ("La/Yb(n)", "La/Yb(n)", 0, 175, "linear"),
              polygons=fields([("field-ttg-adakite", "TTG/adakite", [(0.28, 150), (1.55, 150), (2.55, 70), (5.3, 40), (8.6, 25), (8.6, 5), (3, 5), (1, 15), (0.28, 35)]),
                               ("field-ordinary", "ordinary", [(4.5, 2), (4.5, 30), (20, 10), (20, 2)])],
                              border_width=1.2),
              # Each name inside its own polygon, clear of the strip where the two overlap.
              texts=[text("label-ttg-adakite", "TTG/\nadakite", (2.6, 20)),
                     text("label-ordinary", "ordinary", (13, 6))]),
      geometry_source="Martin (1986) fields as given by GCDkit 5.0 LaYb.r (chondrite of Nakamura 1974); GeoplotR's differing set not used; the coordinates of Hansen et al. (2002) themselves were not found")

# 9. Wilson plutonic names (no separate alkali-granite field is published).
wilson_fields = [
    ("field-gabbro", "gabbro", [(41, 3), (44, 2), (52, 1.75), (52, 5.6), (53, 7.2), (46.4, 7), (44.5, 5.75)]),
    ("field-gabbro-basaltic-andesite", "gabbro (basaltic andesite field)", [(52, 1.75), (55, 1.75), (54.75, 5.5), (52, 5.6)]),
    ("field-diorite", "diorite", [(55, 1.75), (57, 2), (63, 3.5), (62.5, 7), (54.75, 5.5)]),
    ("field-quartz-diorite", "quartz diorite (granodiorite)", [(63, 3.5), (70, 5.5), (65, 9), (62.5, 7)]),
    ("field-granite", "granite", [(70, 5.5), (75, 8), (75, 9), (69.3, 11.9), (65, 9)]),
    ("field-trachyandesite-equivalent", None, [(52, 5.6), (54.75, 5.5), (62.5, 7), (65, 9), (62, 10), (57, 9), (53, 7.2)]),
    ("field-tephrite-equivalent", None, [(39.5, 4), (41, 3), (44.5, 5.75), (46.4, 7), (48, 8.3), (50.25, 9.25), (54.5, 11), (51.5, 13.2), (49, 15), (40.5, 9.5), (43.5, 8.33)]),
    ("field-syenodiorite", "syenodiorite", [(46.4, 7), (53, 7.2), (57, 9), (54.25, 9.35), (50.25, 9.25), (48, 8.3)]),
    ("field-syenite", "syenite", [(50.25, 9.25), (54.25, 9.35), (57, 9), (62, 10), (65, 9), (69.3, 11.9), (62, 14), (57.75, 11.25), (54.5, 11)]),
    ("field-ijolite", "ijolite", [(36, 5.9), (39.5, 4), (43.5, 8.33), (40.5, 9.5), (36, 6.5)]),
    ("field-nepheline-syenite", "nepheline syenite", [(49, 15), (51.5, 13.2), (54.5, 11), (57.75, 11.25), (62, 14), (52.2, 16.25), (51.5, 16.25)]),
]


def fraction_x(value):
    return (value - 35.0) / 41.0


def fraction_y(value):
    # A plot fraction's y runs from the top edge (0) down to the bottom edge (1).
    return 1.0 - value / 17.0


entry("wilson_1989_plutonic_rocks_v2.varonite_template", "wilson-1989-plutonic-rocks", 2,
      "Wilson (1989) Plutonic Rocks",
      "Wilson (1989), Igneous Petrogenesis: A Global Tectonic Approach, Figure 1.2b; plutonic nomenclature adapted from Cox et al. (1979)",
      xy_body(("SiO₂ (wt%)", "SiO2", 35, 76, "linear"), ("Na₂O + K₂O (wt%)", "Na2O + K2O", 0, 17, "linear"),
              lines=[line("divider-gabbro", [(44.5, 5.75), (52, 5.6)]),
                     line("divider-syenite", [(57.75, 11.25), (62, 10)]),
                     line("divider-tephrite-a", [(43.5, 8.33), (45.35, 9.375), (51.5, 13.2)]),
                     line("divider-tephrite-b", [(45.35, 9.375), (48, 8.3)])],
              polygons=fields(wilson_fields, border_width=1.2),
              texts=[text("label-granite", "Granite", (70, 8.5)),
                     text("label-quartz-diorite-granodiorite", "Quartz\ndiorite\n(granodiorite)", (66, 6)),
                     text("label-diorite", "Diorite", (59, 4.5)),
                     text("label-gabbro-lower", "Gabbro", (48.5, 3.5)),
                     text("label-gabbro-upper", "Gabbro", (49.5, 6.2)),
                     text("label-syeno-diorite", "Syeno-\ndiorite", (51.5, 8.3)),
                     text("label-syenite-upper-right", "Syenite", (64, 11.5)),
                     text("label-syenite-central", "Syenite", (56.5, 10)),
                     text("label-nepheline-syenite", "Nepheline\nsyenite", (56, 13.5)),
                     text("label-ijolite", "Ijolite", (39, 6.5))]),
      geometry_source="GCDkit 5.0 CoxPlut.r; no separate alkali-granite field or label is published",
      default_show_grid=False,
      data_coordinate_overlays=[
          {"id": "irvine-baragar-1971", "label": "Alkaline / subalkaline divide (Irvine & Baragar 1971)",
           "coordinate_system": "cartesian", "locked": True, "default_visible": True, "default_color": "#6b7280",
           "default_width": 1.5, "line_style": "dashed",
           "points": [[39.2, 0.0], [40.0, 0.4], [43.2, 2.0], [45.0, 2.8], [48.0, 4.0], [50.0, 4.75], [53.7, 6.0],
                      [55.0, 6.4], [60.0, 8.0], [65.0, 8.8], [77.4, 10.0]]},
          {"id": "silica-45", "label": "SiO2 = 45 (ultrabasic / basic)", "coordinate_system": "cartesian",
           "locked": True, "default_visible": True, "default_color": "#9ca3af", "default_width": 1.0,
           "line_style": "dashed", "points": [[45.0, 0.0], [45.0, 17.0]]},
          {"id": "silica-52", "label": "SiO2 = 52 (basic / intermediate)", "coordinate_system": "cartesian",
           "locked": True, "default_visible": True, "default_color": "#9ca3af", "default_width": 1.0,
           "line_style": "dashed", "points": [[52.0, 0.0], [52.0, 17.0]]},
          {"id": "silica-63", "label": "SiO2 = 63 (intermediate / acid)", "coordinate_system": "cartesian",
           "locked": True, "default_visible": True, "default_color": "#9ca3af", "default_width": 1.0,
           "line_style": "dashed", "points": [[63.0, 0.0], [63.0, 17.0]]}],
      plot_relative_overlays=[
          {"id": "silica-classes", "label": "Silica classes", "coordinate_system": "plot_fraction", "locked": True,
           "default_visible": True, "polylines": [],
           "texts": [{"id": name.lower(), "text": name, "position": [round(fraction_x(x), 6), round(fraction_y(y), 6)],
                      "anchor": "center", "font_size": 9.0}
                     for name, x, y in (("Ultrabasic", 40, 16), ("Basic", 49, 16), ("Intermediate", 58, 16),
                                        ("Acid", 68, 16))]},
          {"id": "alkalinity", "label": "Alkaline and subalkaline", "coordinate_system": "plot_fraction",
           "locked": True, "default_visible": True, "polylines": [],
           "texts": [{"id": "alkaline", "text": "Alkaline", "position": [round(fraction_x(38.5), 6), round(fraction_y(2), 6)],
                      "anchor": "center", "font_size": 9.0},
                     {"id": "subalkaline", "text": "Subalkaline/Tholeiitic",
                      # Published at (42, 1); a little lower and to the right, so that
                      # the divide clears the text at the usual figure size as well.
                      "position": [round(fraction_x(42.5), 6), round(fraction_y(0.6), 6)], "anchor": "left",
                      "font_size": 9.0}]}])

# 10. Wood: (Th, Hf/3, Ta) = (left, top, right); the GCDkit segments and the fields
# assembled from them (the IAT/CAB junction where S2 crosses Hf/Th = 3).
wood_junction = (42.1, 42.1, 15.8)
entry("wood_1980_hf_3_th_ta_v1.varonite_template", "wood-1980-hf-3-th-ta", 1, "Wood (1980) Hf/3-Th-Ta",
      "Wood (1980), Earth and Planetary Science Letters 50, 11-30",
      ternary_body(["Hf/3", "Th", "Ta"], ["Hf/3", "Th", "Ta"],
                   lines=[line("boundary-s1", tern([(15, 85, 0), (15, 77, 8), (20, 69, 11), (35, 46, 19), (55.5, 24.5, 20), (57, 20, 23), (63, 8, 29), (40, 12, 48), (32, 20, 48), (27, 33, 40), (57, 20, 23)])),
                          line("boundary-s2", tern([(20, 69, 11), (56.5, 24.5, 19), (95, 0, 5)])),
                          line("boundary-s3", tern([(27, 33, 40), (13.5, 42.5, 44), (5, 55, 40), (7, 65, 28), (35, 46, 19)])),
                          line("boundary-s4", tern([(7, 65, 28), (3, 87.5, 9.5), (15, 77, 8)])),
                          line("boundary-s5", tern([(50, 50, 0), (42, 42, 16)]), "dashed")],
                   polygons=fields([("field-n-morb", "N-MORB", tern([(15, 77, 8), (3, 87.5, 9.5), (7, 65, 28), (35, 46, 19), (20, 69, 11)])),
                                    ("field-e-morb-wpt", "E-MORB, WPT", tern([(35, 46, 19), (7, 65, 28), (5, 55, 40), (13.5, 42.5, 44), (27, 33, 40), (57, 20, 23), (55.5, 24.5, 20)])),
                                    ("field-wpa", "WPA", tern([(57, 20, 23), (63, 8, 29), (40, 12, 48), (32, 20, 48), (27, 33, 40)])),
                                    ("field-iat", "IAT", tern([(15, 85, 0), (15, 77, 8), (20, 69, 11), wood_junction, (50, 50, 0)])),
                                    ("field-cab", "CAB", tern([(50, 50, 0), wood_junction, (56.5, 24.5, 19), (95, 0, 5), (100, 0, 0)]))]),
                   texts=[text("label-wpa", "WPA", ternary_pair(46.3, 17.3, 36.3)),
                          text("label-n-morb", "N-MORB", ternary_pair(12.0, 71.0, 17.0)),
                          text("label-iat", "IAT", ternary_pair(36.1, 57.7, 6.1)),
                          text("label-e-morb-wpt", "E-MORB,\nWPT", ternary_pair(27.8, 40.4, 31.8)),
                          text("label-cab", "CAB", ternary_pair(67.3, 25.4, 7.3))]),
      geometry_source="GCDkit 5.0 Wood.r panel 1 (segments, fields assembled from them, label anchors); GeoplotR's slightly different vertices not used",
      ternary_ticks_visible=True)

# 11. Pearce & Cann Ti/100-Zr-3Y: (Zr, Ti/100, Y*3) = (left, top, right); GCDkit vertex
# (30, 42.5, 27.5), which GeoPyTool's drawing supports, where GeoplotR differs.
entry("pearce_cann_1973_ti_zr_y_v1.varonite_template", "pearce-cann-1973-ti-zr-y", 1,
      "Pearce & Cann (1973) Ti/100-Zr-3Y", "Pearce & Cann (1973), Earth and Planetary Science Letters 19, 290-300",
      ternary_body(["Ti/100", "Zr", "Y*3"], ["Ti/100", "Zr", "Y*3"],
                   lines=[line("boundary-envelope", tern([(55.5, 24, 20.5), (59, 28, 13), (38.5, 50, 11.5), (24, 48, 28), (20.5, 39, 40.5), (26, 30, 44), (40, 19, 41), (55, 10, 35), (62.5, 10, 27.5), (63, 16, 21), (55.5, 24, 20.5)]), "dashed"),
                          line("boundary-d", tern([(55.5, 24, 20.5), (45, 29.5, 25.5), (30, 42.5, 27.5), (24, 48, 28)]), "dashed"),
                          line("boundary-b-c", tern([(40, 19, 41), (45, 29.5, 25.5)]), "dashed"),
                          line("boundary-a-b", tern([(26, 30, 44), (30, 42.5, 27.5)]), "dashed")],
                   polygons=fields([("field-wpb", "WPB", tern([(55.5, 24, 20.5), (59, 28, 13), (38.5, 50, 11.5), (24, 48, 28), (30, 42.5, 27.5), (45, 29.5, 25.5)])),
                                    ("field-iat", "IAT", tern([(24, 48, 28), (20.5, 39, 40.5), (26, 30, 44), (30, 42.5, 27.5)])),
                                    ("field-morb-cab-iat", "MORB, CAB, IAT", tern([(30, 42.5, 27.5), (26, 30, 44), (40, 19, 41), (45, 29.5, 25.5)])),
                                    ("field-cab", "CAB", tern([(45, 29.5, 25.5), (40, 19, 41), (55, 10, 35), (62.5, 10, 27.5), (63, 16, 21), (55.5, 24, 20.5)]))]),
                   texts=[text("label-iat", "IAT", ternary_pair(25.4, 41.8, 32.8)),
                          text("label-morb-cab-iat", "MORB,\nCAB,\nIAT", ternary_pair(35.6, 28.9, 35.6)),
                          text("label-cab", "CAB", ternary_pair(51.2, 19.2, 29.6)),
                          text("label-wpb", "WPB", ternary_pair(41.7, 38.6, 19.7))]),
      geometry_source="GCDkit 5.0 Cann.r panel 1 (fields assembled from its boundaries, label anchors); GeoPyTool ZrYTi.svg as a cross-check",
      ternary_ticks_visible=True)

# 12. Pearce & Cann Ti/100-Zr-Sr/2: (Zr, Ti/100, Sr/2) = (left, top, right).
entry("pearce_cann_1973_ti_zr_sr_v1.varonite_template", "pearce-cann-1973-ti-zr-sr", 1,
      "Pearce & Cann (1973) Ti/100-Zr-Sr/2", "Pearce & Cann (1973), Earth and Planetary Science Letters 19, 290-300",
      ternary_body(["Ti/100", "Zr", "Sr/2"], ["Ti/100", "Zr", "Sr/2"],
                   lines=[line("boundary-envelope", tern([(53.5, 24, 22.5), (55, 31, 14), (45.5, 40, 14.5), (33, 45, 22), (27, 41, 32), (15.5, 34, 50.5), (11, 20.5, 68.5), (15, 5, 80), (53, 9.5, 37.5), (53.5, 24, 22.5)]), "dashed"),
                          line("boundary-morb", tern([(53.5, 24, 22.5), (35, 24, 41), (28, 31, 41), (27, 41, 32)]), "dashed"),
                          line("boundary-iat-cab", tern([(15, 5, 80), (19.8, 18.2, 62), (35, 24, 41)]), "dashed")],
                   polygons=fields([("field-morb", "MORB", tern([(53.5, 24, 22.5), (55, 31, 14), (45.5, 40, 14.5), (33, 45, 22), (27, 41, 32), (28, 31, 41), (35, 24, 41)])),
                                    ("field-iat", "IAT", tern([(27, 41, 32), (15.5, 34, 50.5), (11, 20.5, 68.5), (15, 5, 80), (19.8, 18.2, 62), (35, 24, 41), (28, 31, 41)])),
                                    ("field-cab", "CAB", tern([(53.5, 24, 22.5), (35, 24, 41), (19.8, 18.2, 62), (15, 5, 80), (53, 9.5, 37.5)]))]),
                   texts=[text("label-iat", "IAT", ternary_pair(21.4, 23.3, 55.2)),
                          text("label-cab", "CAB", ternary_pair(37.5, 15.0, 47.5)),
                          text("label-morb", "MORB", ternary_pair(39.8, 33.6, 26.6))]),
      geometry_source="GCDkit 5.0 Cann.r panel 2 (fields assembled from its boundaries, label anchors); GeoPyTool ZrSrTi.svg as a cross-check",
      ternary_ticks_visible=True)

# 13. Pearce 1996.
entry("pearce_1996_nb_y_zr_ti_v1.varonite_template", "pearce-1996-nb-y-zr-ti", 1, "Pearce (1996) Nb/Y vs Zr/Ti",
      "Pearce (1996), A user's guide to basalt discrimination diagrams, Geological Association of Canada Short Course Notes 12, 79-113; fields after Winchester & Floyd (1977)",
      xy_body(("Nb/Y", "Nb/Y", 0.01, 100, "log"), ("Zr/Ti", "Zr/Ti", 0.001, 2, "log"),
              lines=[line("boundary-lower", [(0.01, 0.0076), (0.67, 0.024), (2.81, 0.0355), (50, 0.0781)]),
                     line("boundary-upper", [(0.01, 0.026), (0.67, 0.082), (2.81, 0.12), (50, 0.2663)]),
                     line("boundary-nb-y-0-67", [(0.67, 0.001), (0.67, 0.20)]),
                     line("boundary-nb-y-2-81", [(2.81, 0.001), (2.81, 0.99)]),
                     line("boundary-v", [(0.065, 2), (0.67, 0.2), (5.52, 2)])],
              polygons=fields([("field-basalt", "basalt", [(0.01, 0.001), (0.67, 0.001), (0.67, 0.024), (0.01, 0.0076)]),
                               ("field-alkali-basalt", "alkali basalt", [(0.67, 0.001), (2.81, 0.001), (2.81, 0.0355), (0.67, 0.024)]),
                               ("field-foidite", "foidite", [(2.81, 0.001), (50, 0.001), (50, 0.0781), (2.81, 0.0355)]),
                               ("field-andesite-basaltic-andesite", "andesite, basaltic andesite", [(0.01, 0.0076), (0.67, 0.024), (0.67, 0.082), (0.01, 0.026)]),
                               ("field-trachyandesite", "trachyandesite", [(0.67, 0.024), (2.81, 0.0355), (2.81, 0.12), (0.67, 0.082)]),
                               ("field-tephriphonolite", "tephriphonolite", [(2.81, 0.0355), (50, 0.0781), (50, 0.2663), (2.81, 0.12)]),
                               ("field-rhyolite-dacite", "rhyolite, dacite", [(0.01, 0.026), (0.67, 0.082), (0.67, 0.2), (0.065, 2), (0.01, 2)]),
                               ("field-trachyte", "trachyte", [(0.67, 0.082), (2.81, 0.12), (2.81, 0.99), (0.67, 0.2)]),
                               ("field-phonolite", "phonolite", [(2.81, 0.12), (50, 0.2663), (50, 2), (5.52, 2), (2.81, 0.99)]),
                               ("field-alkali-rhyolite", "alkali rhyolite", [(0.065, 2), (0.67, 0.2), (2.81, 0.99), (5.52, 2)])]),
              texts=[text("label-basalt", "basalt", (0.08, 0.003)),
                     text("label-alkali-basalt", "alkali\nbasalt", (1.5, 0.01)),
                     text("label-foidite", "foidite", (8, 0.01), anchor="left"),
                     text("label-andesite-basaltic-andesite", "andesite/\nbasaltic andesite", (0.1, 0.03), rotation=-17.0),
                     text("label-trachyandesite", "trachy-\nandesite", (1.5, 0.06), rotation=-17.0),
                     text("label-tephriphonolite", "tephriphonolite", (10, 0.095), rotation=-17.0),
                     text("label-rhyolite-dacite", "rhyolite/\ndacite", (0.1, 0.2)),
                     text("label-trachyte", "trachyte", (1.5, 0.2)),
                     text("label-phonolite", "phonolite", (10, 0.4)),
                     text("label-alkali-rhyolite", "alkali\nrhyolite", (0.8, 0.6))]),
      geometry_source="GCDkit 5.0 Pearce1996.r")


def main():
    for file_name, doc in ENTRIES:
        with open(os.path.join(HERE, file_name), "w", encoding="utf-8", newline="\n") as handle:
            handle.write(json.dumps(doc, indent=2, ensure_ascii=False))
            handle.write("\n")
    print(f"wrote {len(ENTRIES)} files")


if __name__ == "__main__":
    main()
