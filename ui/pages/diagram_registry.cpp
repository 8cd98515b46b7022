/*
 * Holds a fixed table of diagram types and answers questions about it: which types exist, what
 * they are called, how to make a page and which configuration to start from. The table is built
 * once, on first use, and template rows get their factories in a second pass over it. Lookups scan
 * it for an exact match on the type text. Making a page or a configuration throws for an unknown
 * type, while asking for a name or for support does not.
 */
#include "ui/pages/diagram_registry.h"

#include "core/errors.h"
#include "ui/pages/afm_graphics_view.h"
#include "ui/pages/multielement_graphics_view.h"
#include "custom_templates/official_catalog.h"
#include "ui/pages/custom_template_graphics_view.h"
#include "ui/pages/pearce_graphics_view.h"
#include "ui/pages/generic_xy_graphics_view.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/piper_page.h"
#include "ui/pages/qap_page.h"
#include "ui/pages/qfr_page.h"
#include "ui/pages/stiff_page.h"
#include "ui/pages/tas_graphics_view.h"

namespace varonite {

namespace {

// Rows take their category from these constants, so rows meant for one submenu carry identical
// text; a second spelling would be a different category.
const QString kClassification = QStringLiteral("Clasificación");
const QString kSedimentary = QStringLiteral("Sedimentarias");
const QString kHydro = QStringLiteral("Hidrología / Hidrogeología");
const QString kVariation = QStringLiteral("Variación");
const QString kGranitoids = QStringLiteral("Granitoides");
const QString kReeSpider = QStringLiteral("REE / Spider");
const QString kTectonicRatios = QStringLiteral("Tectónicos / Ratios");

// The names hold characters outside ASCII, such as the subscripts in "SiO₂ vs K₂O", hence
// fromUtf8. Leaving out the factory gives an empty function, which build_registry tests to find
// the rows it still has to bind.
DiagramRegistryEntry row(const char* type, const char* name, const QString& category,
                         std::function<QWidget*()> factory = {})
{
    DiagramRegistryEntry entry;
    entry.diagram_type = QString::fromUtf8(type);
    entry.display_name = QString::fromUtf8(name);
    entry.category = category;
    entry.factory = std::move(factory);
    return entry;
}

// Row order is what callers see, and the type is the lookup key. Lookups stop at the first match,
// so a second row with the same type would be listed but never found by its key.
std::vector<DiagramRegistryEntry> build_registry()
{
    // Building the table creates no widget: a page is constructed only when its row's lambda is
    // called, and each call makes a new one.
    std::vector<DiagramRegistryEntry> rows = {
        row("TAS", "TAS", kClassification, [] { return static_cast<QWidget*>(new TasDiagramWidget()); }),
        row("AFM", "AFM", kClassification, [] { return static_cast<QWidget*>(make_afm_page<AfmDiagramWidget>()); }),
        row("QAP_STRECKEISEN_1967", "QAPF (Streckeisen, 1974)", kClassification,
            [] { return static_cast<QWidget*>(make_afm_page<QapDiagramWidget>()); }),
        row("QFR_SANDSTONE_CLASSIFICATION", "QFR sandstones — Folk (1970) / Pettijohn (1975)", kSedimentary,
            [] { return static_cast<QWidget*>(make_afm_page<QfrDiagramWidget>()); }),
        row("STIFF_HYDROCHEMISTRY", "Stiff — major-ion hydrochemistry", kHydro,
            [] { return static_cast<QWidget*>(make_afm_page<StiffDiagramWidget>()); }),
        row("PIPER_HYDROCHEMISTRY", "Piper (1944) — major-ion hydrochemistry", kHydro,
            [] { return static_cast<QWidget*>(make_afm_page<PiperDiagramWidget>()); }),
        row("HARKER_MATRIX", "Harker Matrix", kVariation,
            [] { return static_cast<QWidget*>(new HarkerMatrixDiagramWidget()); }),
        row("FENNER_MATRIX", "Fenner Matrix", kVariation,
            [] { return static_cast<QWidget*>(new FennerMatrixDiagramWidget()); }),
        row("WHALEN_1987_MATRIX", "Whalen et al. (1987) — granitos tipo A", kGranitoids,
            [] { return static_cast<QWidget*>(new WhalenMatrixDiagramWidget()); }),
        row("FROST_2001_MATRIX", "Frost et al. (2001) — granitoides", kGranitoids,
            [] { return static_cast<QWidget*>(new Frost2001MatrixDiagramWidget()); }),
        row("FROST_FROST_2008_MATRIX", "Frost & Frost (2008) — rocas feldespáticas", kGranitoids,
            [] { return static_cast<QWidget*>(new FrostFrost2008MatrixDiagramWidget()); }),
        row("PEARCE_1984_GRANITE_MATRIX", "Pearce et al. (1984) — discriminación tectónica", kGranitoids,
            [] { return static_cast<QWidget*>(new Pearce1984GraniteMatrixDiagramWidget()); }),
        row("REE_CHONDRITE", "REE Chondrite", kReeSpider,
            [] { return static_cast<QWidget*>(new ReeDiagramWidget()); }),
        row("SPIDER_PRIMITIVE_MANTLE", "Spider Primitive Mantle", kReeSpider,
            [] { return static_cast<QWidget*>(new SpiderDiagramWidget()); }),
        row("PEARCE_NB_YB_TH_YB", "Pearce Nb/Yb vs Th/Yb", kTectonicRatios,
            [] { return static_cast<QWidget*>(new PearceDiagramWidget()); }),
        row("GENERIC_XY", "Generic XY", kTectonicRatios,
            [] { return static_cast<QWidget*>(new GenericXYDiagramWidget()); }),
        // The official templates. Their names and categories are the template
        // catalogue's; the loop below binds their factories and default
        // configurations to its readers.
        row("HOLLOCHER_LA_YB_TH_NB_PRIME", "Hollocher La/Yb vs Th/Nb′", kTectonicRatios),
        row("HOLLOCHER_LA_YB_NB_PRIME_LA", "Hollocher La/Yb vs Nb′/La", kTectonicRatios),
        row("PEARCE_NORRY_ZR_ZR_Y", "Pearce & Norry Zr vs Zr/Y", kTectonicRatios),
        row("EWART_1982_SIO2_K2O", "Ewart (1982) SiO₂ vs K₂O", kClassification),
        row("PECCERILLO_TAYLOR_1976_SIO2_K2O", "Peccerillo & Taylor (1976) SiO₂ vs K₂O", kClassification),
        row("GORTON_SCHANDL_2000_TA_YB_TH_YB", "Gorton & Schandl (2000) Ta/Yb vs Th/Yb", kTectonicRatios),
        row("HANSEN_2002_SR_Y_Y", "Hansen et al. (2002) Sr/Y vs Y", kTectonicRatios),
        row("HANSEN_2002_LA_YB_N_YB_N", "Hansen et al. (2002) La/Yb(n) vs Yb(n)", kTectonicRatios),
        row("WILSON_1989_PLUTONIC_ROCKS", "Wilson (1989) Plutonic Rocks", kClassification),
        row("WOOD_1980_HF_3_TH_TA", "Wood (1980) Hf/3-Th-Ta", kTectonicRatios),
        row("PEARCE_CANN_1973_TI_ZR_Y", "Pearce & Cann (1973) Ti/100-Zr-3Y", kTectonicRatios),
        row("PEARCE_CANN_1973_TI_ZR_SR", "Pearce & Cann (1973) Ti/100-Zr-Sr/2", kTectonicRatios),
        row("PEARCE_1996_NB_Y_ZR_TI", "Pearce (1996) Nb/Y vs Zr/Ti", kClassification),
    };
    // The official templates open as read-only template pages.
    for (DiagramRegistryEntry& entry : rows) {
        // Rows that already have a factory keep it. A row with neither a factory nor an official
        // template type stays unbound, and create_diagram_widget reports it as not available. For
        // example, "TAS" is skipped here because its row passes a lambda.
        if (entry.factory || !is_official_template_diagram_type(entry.diagram_type)) continue;
        // Both lambdas outlive this loop, so they capture their own copy of the type; a reference
        // to this local would dangle after the iteration.
        const QString type = entry.diagram_type;
        entry.factory = [type] { return static_cast<QWidget*>(create_official_template_diagram_widget(type)); };
        entry.default_config = [type] { return official_template_default_config(type); };
    }
    return rows;
}

}  // namespace

const std::vector<DiagramRegistryEntry>& diagram_registry_entries()
{
    // The first call builds the table and later calls return the same vector. As it is const, its
    // elements never move, so references to entries stay valid between calls.
    static const std::vector<DiagramRegistryEntry> entries = build_registry();
    return entries;
}

const DiagramRegistryEntry& diagram_registry_entry(const QString& diagram_type)
{
    for (const DiagramRegistryEntry& entry : diagram_registry_entries())
        if (entry.diagram_type == diagram_type) return entry;
    // There is no entry to return a reference to, so an unknown type has to throw; callers that
    // only want to ask use supported_diagram_type.
    throw MissingKeyError(diagram_type);
}

QWidget* create_diagram_widget(const QString& diagram_type)
{
    const DiagramRegistryEntry& entry = diagram_registry_entry(diagram_type);
    // Calling an empty std::function would throw std::bad_function_call; this check gives an error
    // that names the diagram instead.
    if (!entry.factory)
        throw NotImplementedError(QStringLiteral("Diagram page not available yet: ") + entry.display_name);
    return entry.factory();
}

Record get_default_diagram_config(const QString& diagram_type)
{
    const DiagramRegistryEntry& entry = diagram_registry_entry(diagram_type);
    // A type without a default configuration, such as "AFM", gives an empty object rather than
    // null, so callers can add keys at once. An unknown type has already thrown above.
    if (!entry.default_config) return Record::object();
    Record made = entry.default_config();
    // Starting from an object keeps the result an object whatever the reader returned: a null or
    // an array yields {}. Entries are copied in iteration order, which for an ordered record is
    // insertion order.
    Record copy = Record::object();
    if (made.is_object())
        for (auto it = made.begin(); it != made.end(); ++it) copy[it.key()] = it.value();
    return copy;
}

// Scans the table itself because diagram_registry_entry would throw. "QAP_STRECKEISEN_1967" gives
// "QAPF (Streckeisen, 1974)", while "tas" matches no row and comes back as "tas".
QString diagram_display_name(const QString& diagram_type)
{
    for (const DiagramRegistryEntry& entry : diagram_registry_entries())
        if (entry.diagram_type == diagram_type) return entry.display_name;
    return diagram_type;
}

// True means only that the type has a row; whether a page can be made depends on the row's
// factory, which create_diagram_widget checks.
bool supported_diagram_type(const QString& diagram_type)
{
    for (const DiagramRegistryEntry& entry : diagram_registry_entries())
        if (entry.diagram_type == diagram_type) return true;
    return false;
}

}  // namespace varonite
