#include "data_io/vocabulary/long_table_columns.h"

namespace varonite {

// Where the words come from, language by language: the field names of the agencies'
// and laboratories' documented downloads and exchange formats.
//   English: the Water Quality Portal and WQX data dictionary (ActivityIdentifier,
//     CharacteristicName, ResultMeasureValue, ResultSampleFractionText,
//     MeasureQualifierCode, DetectionQuantitationLimitMeasure), the EPA National
//     Aquatic Resource Surveys' data dictionaries (SITE_ID, DATE_COL, ANALYTE, RESULT,
//     RESULT_UNITS, MDL, RL, NARS_FLAG), state agencies' database exports (ACT_ID,
//     CHARACTERISTIC_NAME, MEASUREMENT, "Sample/Labslip ID"), laboratory systems'
//     exports (Sample ID, Analyte, Result, Units, Qualifier, Reporting limit).
//   Spanish: the river basin authorities' and the ministry's water-quality downloads
//     (Estación, Fecha de muestreo, Parámetro, Valor, Unidad, Signo, Límite de
//     cuantificación) and laboratories' reports (Muestra, Resultado).
//   Portuguese: the state environmental agency's monitoring export of Brazil (Código
//     Ponto, Data Coleta, Hora Coleta, Parametro, Sinal, Valor, Unidade), the national
//     water agencies' downloads of Brazil and Portugal (Estação, Parâmetro, Amostra,
//     Limite de quantificação).
//   French: the Sandre data dictionary of physico-chemical analyses and the Hub'Eau and
//     Naïades downloads (code_station, date_prelevement, libelle_parametre, resultat,
//     symbole_unite, code_remarque, limite_quantification, libelle_fraction).
//   German: the Länder agencies' water-quality exports and laboratory reports
//     (Messstelle, Probenahmedatum, Probe, Parameter, Messwert, Einheit, Vorzeichen,
//     Bestimmungsgrenze, Nachweisgrenze).
//   Italian: the regional environmental agencies' downloads (Stazione, Data prelievo,
//     Parametro, Valore, Unità di misura, Segno, Limite di quantificazione).
//   Dutch: Rijkswaterstaat's Waterinfo download and the Aquo standard
//     (MEETPUNT_IDENTIFICATIE, WAARNEMINGDATUM, WAARNEMINGTIJD, PARAMETER_OMSCHRIJVING,
//     NUMERIEKEWAARDE, EENHEID_CODE, LIMIETSYMBOOL) and the water boards' exports
//     (Meetpunt, Monster, Waarde, Eenheid, Rapportagegrens).
//   Swedish: the Interlab exchange format of the water laboratories and the national
//     environmental data host's downloads (Provplats, Provtagningsdatum, Provtagningsdjup,
//     Parameter, Värde, Mätvärde, Enhet, Rapporteringsgräns).
//   Norwegian: the national water-quality database's export (Vannlokalitet, Dato, Dyp,
//     Parameter, Operator, Verdi, Enhet, Deteksjonsgrense).
//   Danish: the national monitoring database's downloads (Station, Observationssted,
//     Dato, Dybde, Parameter, Attribut, Resultat, Enhed, Detektionsgrænse).
const LongTableVocabulary& long_table_vocabulary()
{
    static const LongTableVocabulary vocabulary{
        .analyte = {// English.
                    u"Analyte", u"Analyte name", u"Parameter", u"Parameter name", u"Determinand", u"Element",
                    u"Species", u"Component", u"Compound", u"Constituent", u"Characteristic",
                    // An agency's full name of what was measured, with its basis and
                    // fraction, stands before its short code.
                    u"Result_CharacteristicUserSupplied", u"CharacteristicName", u"Characteristic name",
                    u"DNR Parameter Description", u"Parameter description",
                    // A portal's name of the variable measured.
                    u"Variable name", u"variable_name", u"Variable",
                    // Spanish.
                    u"Analito", u"Par\u00e1metro", u"Nombre del par\u00e1metro", u"Determinando", u"Elemento",
                    u"Especie", u"Componente", u"Compuesto", u"Determinaci\u00f3n",
                    // Portuguese.
                    u"Parametro", u"Nome do par\u00e2metro", u"Vari\u00e1vel",
                    // French.
                    u"Param\u00e8tre", u"Libell\u00e9 param\u00e8tre", u"Libell\u00e9 du param\u00e8tre",
                    u"libelle_parametre", u"Nom du param\u00e8tre", u"\u00c9l\u00e9ment", u"Substance",
                    // German.
                    u"Parametername", u"Messgr\u00f6\u00dfe", u"Kenngr\u00f6\u00dfe", u"Analyt", u"Stoff",
                    u"Pr\u00fcfparameter", u"Komponente",
                    // Italian (its "Parametro" is the Portuguese word).
                    u"Nome parametro", u"Analita", u"Sostanza", u"Composto",
                    // Dutch.
                    u"Parameteromschrijving", u"PARAMETER_OMSCHRIJVING", u"Grootheid", u"Stof",
                    // Swedish, Norwegian, Danish.
                    u"Parameternamn", u"Analysparameter", u"\u00c4mne", u"Variabel", u"Parameternavn",
                    u"Stofparameter"},
        .analyte_last = {u"Description", u"Descripci\u00f3n", u"Descri\u00e7\u00e3o", u"Beschreibung",
                         u"Omschrijving", u"Beskrivning", u"Beskrivelse"},
        .result = {// English.
                   u"Result", u"Results", u"Result value", u"Value", u"Concentration", u"Reading", u"Measured value",
                   u"Measurement", u"ResultMeasureValue", u"Result_Measure",
                   // Spanish, Portuguese.
                   u"Resultado", u"Valor", u"Concentraci\u00f3n", u"Valor medido", u"Medida", u"Concentra\u00e7\u00e3o",
                   u"Medi\u00e7\u00e3o",
                   // French.
                   u"R\u00e9sultat", u"resultat", u"Valeur", u"R\u00e9sultat d'analyse", u"Valeur mesur\u00e9e",
                   // German.
                   u"Messwert", u"Wert", u"Ergebnis", u"Konzentration", u"Gehalt",
                   // Italian.
                   u"Valore", u"Risultato", u"Concentrazione", u"Valore misurato",
                   // Dutch.
                   u"Waarde", u"Meetwaarde", u"Numeriekewaarde", u"NUMERIEKEWAARDE", u"Resultaat", u"Concentratie",
                   // Swedish, Norwegian, Danish.
                   u"V\u00e4rde", u"M\u00e4tv\u00e4rde", u"M\u00e4tv\u00e4rdetal", u"Halt", u"Verdi",
                   u"M\u00e5leverdi", u"V\u00e6rdi", u"M\u00e5lev\u00e6rdi", u"Indhold"},
        .unit = {// English.
                 u"Units", u"Unit", u"UOM", u"Result unit", u"Result units", u"Unit of measure", u"Units of measure",
                 u"Unit code", u"ResultMeasure/MeasureUnitCode", u"Result_MeasureUnit", u"RESULT_UNITS",
                 // Spanish, Portuguese.
                 u"Unidad", u"Unidades", u"Unidad de medida", u"Unidade", u"Unidade de medida",
                 // French.
                 u"Unit\u00e9", u"Unit\u00e9s", u"Symbole unit\u00e9", u"symbole_unite", u"Unit\u00e9 de mesure",
                 u"Libell\u00e9 unit\u00e9",
                 // German.
                 u"Einheit", u"Ma\u00dfeinheit", u"Masseinheit", u"Dimension",
                 // Italian.
                 u"Unit\u00e0", u"Unit\u00e0 di misura", u"UdM",
                 // Dutch.
                 u"Eenheid", u"EENHEID_CODE", u"Eenheid code",
                 // Swedish, Norwegian, Danish.
                 u"Enhet", u"Enhed"},
        .activity = {u"ActivityIdentifier", u"Activity_ActivityIdentifier", u"ACT_ID", u"Activity ID",
                     u"Sample/Labslip ID", u"Labslip ID"},
        .sample = {// English.
                   u"Sample code", u"Sample ID", u"Sample", u"Sample number", u"Sample name", u"Sample no",
                   // Spanish.
                   u"Muestra", u"C\u00f3digo de muestra", u"C\u00f3digo muestra", u"Id muestra",
                   // Portuguese.
                   u"Amostra", u"C\u00f3digo da amostra", u"C\u00f3digo amostra", u"ID amostra",
                   // French.
                   u"\u00c9chantillon", u"Code \u00e9chantillon", u"R\u00e9f\u00e9rence \u00e9chantillon",
                   // German.
                   u"Probe", u"Probennummer", u"Proben-Nr.", u"Probe-Nr.", u"Probenbezeichnung",
                   // Italian.
                   u"Campione", u"Codice campione", u"ID campione",
                   // Dutch.
                   u"Monster", u"Monsternummer", u"Monstercode",
                   // Swedish, Norwegian, Danish.
                   u"Prov", u"Provnummer", u"Prov-ID", u"Pr\u00f8ve", u"Pr\u00f8venummer", u"Pr\u00f8ve-ID"},
        .site = {// English.
                 u"Site", u"Station", u"Well", u"Location", u"Location name", u"Site name", u"Site ID", u"Station ID",
                 u"Station name", u"Station code", u"Sampling point", u"Monitoring point", u"Borehole",
                 u"MonitoringLocationIdentifier", u"MonitoringLocationName", u"Location_MonitoringLocationIdentifier",
                 // Spanish.
                 u"Estaci\u00f3n", u"C\u00f3digo estaci\u00f3n", u"Pozo", u"Sitio", u"Punto", u"Punto de muestreo",
                 // Portuguese.
                 u"Ponto", u"C\u00f3digo Ponto", u"Esta\u00e7\u00e3o", u"C\u00f3digo da esta\u00e7\u00e3o", u"Po\u00e7o",
                 u"Ponto de coleta", u"Ponto de amostragem",
                 // French.
                 u"Code station", u"code_station", u"Libell\u00e9 station", u"Point de pr\u00e9l\u00e8vement",
                 u"Puits", u"Forage",
                 // German.
                 u"Messstelle", u"Messstellennummer", u"Messstellen-Nr.", u"Brunnen", u"Probenahmestelle",
                 u"Entnahmestelle", u"Standort",
                 // Italian.
                 u"Stazione", u"Codice stazione", u"Punto di prelievo", u"Pozzo", u"Sito",
                 // Dutch.
                 u"Meetpunt", u"MEETPUNT_IDENTIFICATIE", u"Meetlocatie", u"Locatie",
                 // Swedish, Norwegian, Danish.
                 u"Provplats", u"Stationsnamn", u"Brunn", u"M\u00e4tstation", u"Vannlokalitet",
                 u"Vannlokalitetskode", u"Stasjon", u"Lokalitet", u"Br\u00f8nn", u"Pr\u00f8vested", u"Stationsnavn",
                 u"M\u00e5lested", u"Observationssted", u"Boring"},
        .date = {// English.
                 u"Date", u"Sample date", u"Sampling date", u"Date sampled", u"Collection date", u"Date collected",
                 u"Collected on", u"collected_on", u"ActivityStartDate", u"Activity_StartDate", u"SampleDate",
                 u"Sampled", u"Visit date",
                 // Spanish.
                 u"Fecha", u"Fecha de muestreo", u"Fecha muestreo", u"Fecha de toma",
                 // Portuguese.
                 u"Data", u"Data Coleta", u"Data da coleta", u"Data de coleta", u"Data de amostragem",
                 // French.
                 u"Date pr\u00e9l\u00e8vement", u"Date de pr\u00e9l\u00e8vement", u"date_prelevement",
                 // German.
                 u"Datum", u"Probenahmedatum", u"Entnahmedatum",
                 // Italian.
                 u"Data prelievo", u"Data di prelievo", u"Data campionamento",
                 // Dutch.
                 u"WAARNEMINGDATUM", u"Monsternamedatum", u"Bemonsteringsdatum",
                 // Swedish, Norwegian, Danish.
                 u"Provtagningsdatum", u"Provdatum", u"Dato", u"Pr\u00f8vetakingsdato", u"Pr\u00f8vetagningsdato"},
        .time = {u"Time", u"Sample time", u"Sampling time", u"ActivityStartTime/Time", u"Activity_StartTime",
                 u"Hora", u"Hora Coleta", u"Hora de muestreo", u"Hora da coleta", u"Heure", u"Heure de pr\u00e9l\u00e8vement",
                 u"Uhrzeit", u"Probenahmezeit", u"Ora", u"Ora prelievo", u"WAARNEMINGTIJD", u"Tijd",
                 u"Provtagningstid", u"Klockslag", u"Tid", u"Klokkeslett", u"Klokkesl\u00e6t"},
        .depth = {u"Depth", u"Sample depth", u"Sampling depth", u"Result Depth", u"ResultDepthHeightMeasure/MeasureValue",
                  u"ActivityDepthHeightMeasure/MeasureValue", u"Profundidad", u"Profundidad de muestreo",
                  u"Profundidade", u"Profundidade da coleta", u"Profondeur", u"Profondeur de pr\u00e9l\u00e8vement",
                  u"Tiefe", u"Probenahmetiefe", u"Entnahmetiefe", u"Profondit\u00e0", u"Diepte",
                  u"Bemonsteringsdiepte", u"Djup", u"Provtagningsdjup", u"Dyp", u"\u00d8vre dyp", u"Dybde"},
        .fraction = {u"ResultSampleFractionText", u"Result_SampleFraction", u"Sample fraction", u"Fraction",
                     u"Fracci\u00f3n", u"Fra\u00e7\u00e3o", u"Fraction analys\u00e9e", u"libelle_fraction", u"Fraktion",
                     u"Frazione", u"Fraksjon"},
        .detection_condition = {u"ResultDetectionConditionText", u"Result_ResultDetectionCondition",
                                u"Detection condition", u"Detection condition text"},
        .detection_limit = {u"DetectionQuantitationLimitMeasure/MeasureValue", u"DetectionLimit_MeasureA",
                            u"Detection limit", u"Detection limit value", u"Reporting limit", u"Quantitation limit",
                            u"Method detection limit", u"MDL", u"RL", u"LOD", u"LOQ",
                            u"L\u00edmite de detecci\u00f3n", u"L\u00edmite de cuantificaci\u00f3n",
                            u"Limite de detec\u00e7\u00e3o", u"Limite de quantifica\u00e7\u00e3o",
                            u"Limite de d\u00e9tection", u"Limite de quantification", u"limite_detection",
                            u"limite_quantification", u"Bestimmungsgrenze", u"Nachweisgrenze",
                            u"Limite di rilevabilit\u00e0", u"Limite di quantificazione", u"Rapportagegrens",
                            u"Detectiegrens", u"Bepalingsgrens", u"Rapporteringsgr\u00e4ns", u"Detektionsgr\u00e4ns",
                            u"Deteksjonsgrense", u"Kvantifiseringsgrense", u"Detektionsgr\u00e6nse"},
        .detection_limit_unit = {u"DetectionQuantitationLimitMeasure/MeasureUnitCode", u"DetectionLimit_UnitA",
                                 u"Detection limit unit", u"Reporting limit unit", u"MDL unit"},
        .qualifier = {// English.
                      u"MeasureQualifierCode", u"Result_MeasureQualifierCode", u"Result qualifier", u"Qualifier",
                      u"Lab qualifier", u"Data qualifier", u"Result flag", u"Flag", u"Remark code", u"Sign",
                      // Spanish, Portuguese, French, German, Italian.
                      u"Signo", u"Sinal", u"Code remarque", u"code_remarque", u"Signe", u"Vorzeichen", u"Segno",
                      // Dutch, Swedish, Norwegian, Danish.
                      u"LIMIETSYMBOOL", u"Limietsymbool", u"M\u00e4tv\u00e4rdetalanm", u"Tecken", u"Operator",
                      u"Attribut"},
        .site_words = {u"site", u"station", u"well", u"point", u"location", u"borehole", u"estacion", u"pozo",
                       u"sitio", u"punto", u"ponto", u"estacao", u"poco", u"puits", u"forage", u"messstelle",
                       u"brunnen", u"stazione", u"pozzo", u"sito", u"meetpunt", u"locatie", u"provplats", u"brunn",
                       u"vannlokalitet", u"stasjon", u"lokalitet", u"bronn", u"malested", u"boring"},
        .date_words = {u"date", u"fecha", u"data", u"datum", u"dato", u"sampled"},
        .time_words = {u"time", u"hora", u"heure", u"uhrzeit", u"zeit", u"ora", u"tijd", u"tid", u"klokkeslett",
                       u"klokkeslaet"},
        .depth_words = {u"depth", u"profundidad", u"profundidade", u"profondeur", u"tiefe", u"profondita",
                        u"diepte", u"djup", u"dyp", u"dybde"},
        .not_detected_words = {u"not detected", u"below detection", u"below the detection", u"below reporting",
                               u"below the reporting", u"below quantitation", u"not detected at reporting limit",
                               u"present below quantification limit", u"less than", u"no detectado",
                               u"n\u00e3o detectado", u"non d\u00e9tect\u00e9", u"nicht nachweisbar", u"non rilevato",
                               u"niet aangetoond"},
        // The signs every agency writes, the not-detected and estimated codes of the
        // laboratories' qualifiers (WQX's "U", "J", "UJ"), the survey flags beside them
        // ("ND", "S", "H", "L", "Q"), and the marks of a limit in a sign's column.
        .below_codes = {u"<", u"<=", u"\u2264", u"U", u"UJ", u"ND", u"BDL", u"<DL", u"<LD", u"<LOD", u"<LOQ", u"<LQ",
                        u"<MDL", u"<RL", u"<PQL"},
        .above_codes = {u">", u">=", u"\u2265"},
        .equal_codes = {u"="},
        .estimated_codes = {u"J", u"E", u"EST", u"~"},
        .flag_codes = {u"B", u"H", u"L", u"Q", u"S"},
        .fraction_words = {u"dissolved", u"total", u"filtered", u"unfiltered", u"filterable", u"total recoverable",
                           u"recoverable", u"suspended", u"extractable", u"particulate", u"acid soluble",
                           u"disuelto", u"disuelta", u"filtrado", u"filtrada", u"dissolvido", u"dissolvida",
                           u"dissous", u"dissoute", u"filtre", u"filtree", u"totale", u"gelost", u"geloest",
                           u"gesamt", u"filtriert", u"disciolto", u"filtrato", u"opgelost", u"totaal",
                           u"gefiltreerd", u"lost", u"filtrerad", u"ofiltrerad", u"totalt", u"filtrert",
                           u"ufiltrert", u"filtreret", u"ufiltreret"},
    };
    return vocabulary;
}

}  // namespace varonite
