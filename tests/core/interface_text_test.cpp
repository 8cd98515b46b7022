// Interface text translation: the table's invariants and the pattern rules.

#include "core/interface_text.h"
#include "core/text_frames.h"
#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/value_conversions.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

using namespace varonite;

TEST(InterfaceTextTableTest, HoldsItsInvariants)
{
    const auto& pairs = interface_text_pairs();
    // The lookup holds each distinct text of both sides once.
    QSet<QString> distinct;
    for (const auto& [en, es] : pairs) {
        distinct.insert(en);
        distinct.insert(es);
    }
    EXPECT_EQ(interface_text_lookup_size(), distinct.size());

    QSet<QString> english, spanish;
    for (const auto& [en, es] : pairs) {
        EXPECT_FALSE(en.isEmpty());
        EXPECT_FALSE(es.isEmpty());
        english.insert(en);
        spanish.insert(es);
    }
    // No text is the English side of one row and the Spanish side of another.
    for (qsizetype i = 0; i < qsizetype(pairs.size()); ++i) {
        const auto& [en, es] = pairs[i];
        if (spanish.contains(en)) {
            for (const auto& other : pairs)
                if (other.second == en) {
                    EXPECT_EQ(other.first, en) << "row " << i + 1;
                }
        }
    }
    // Every text comes back unchanged in its own language, and each side of the last
    // row holding a text is what that text translates into.
    QHash<QString, qsizetype> last;
    for (qsizetype i = 0; i < qsizetype(pairs.size()); ++i) {
        last[pairs[i].first] = i;
        last[pairs[i].second] = i;
    }
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const auto& row = pairs[it.value()];
        EXPECT_EQ(translate_text(it.key(), u"en"), row.first) << it.key().toStdString();
        EXPECT_EQ(translate_text(it.key(), u"es"), row.second) << it.key().toStdString();
    }
    for (const auto& [en, es] : pairs) {
        EXPECT_EQ(translate_text(en, u"en"), en);
        EXPECT_EQ(translate_text(es, u"es"), es);
    }
}

TEST(InterfaceTextTest, TranslatesTableTextsBothWays)
{
    struct Case {
        const char* text;
        const char* language;
        const char* expected;
    } cases[] = {
        {"Archivo", "en", "File"},
        {"File", "es", "Archivo"},
        {"File", "en", "File"},
        {"File", "fr", "Archivo"},
        {"File", "", "Archivo"},
        {"File", "EN", "File"},
        {"File", "en_GB", "File"},
        {"File", " en-US ", "File"},
        {"file", "es", "file"},
        {" File", "es", " File"},
        {"Abrir proyecto\u2026", "en", "Abrir proyecto\u2026"},
        {"Tick width", "es", "Grosor de las marcas de graduaci\u00f3n"},
        {"Grosor de las marcas de graduacion", "en", "Tick width"},
        {"Grosor de las marcas de graduacion", "es", "Grosor de las marcas de graduacion"},
        {"Reset canonical zoom", "es", "Restablecer el zoom can\u00f3nico"},
        {"Mostrar grilla", "en", "Show grid"},
        {"Grid visible", "es", "Mostrar grilla"},
        {"Seleccionar todas", "en", "Select all sheets"},
        {"A/F/M label size", "es", "Tama\u00f1o de las etiquetas A/F/M"},
        {"Filters disabled (0 samples)", "es", "Filtros desactivados (0 muestras)"},
        {"Filtros desactivados (0 muestras)", "en", "Filters disabled (0 samples)"},
        {"0 panel omissions", "es", "0 paneles omitidos"},
        {"3 panel omissions", "es", "3 panel omissions"},
        {"Save as...", "es", "Guardar como..."},
        {"Save as\u2026", "es", "Guardar como\u2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translate_text(QString::fromUtf8(c.text), QString::fromUtf8(c.language)), QString::fromUtf8(c.expected))
            << c.text << " -> " << c.language;
}

TEST(InterfaceTextTest, EmptyAndNonTextValues)
{
    EXPECT_EQ(translate_text(QString(), u"en"), QString());
    EXPECT_EQ(translate_value(Record(nullptr), u"es"), QString());
    EXPECT_EQ(translate_value(Record(0), u"en"), QString());
    EXPECT_EQ(translate_value(Record(false), u"en"), QString());
    EXPECT_EQ(translate_value(Record(12), u"en"), "12");
    EXPECT_EQ(translate_value(Record("File"), u"es"), "Archivo");
}

TEST(InterfaceTextTest, ActiveLegendCaptions)
{
    EXPECT_EQ(translate_text("Leyenda activa (proyecto): Rocas (2024)", u"en"), "Active legend (project): Rocas (2024)");
    EXPECT_EQ(translate_text("Leyenda activa (proyecto): Rocas", u"es"), "Leyenda activa (proyecto): Rocas");
    EXPECT_EQ(translate_text("Active legend (current View): Basalts *", u"es"), "Leyenda activa (vista actual): Basalts *");
    EXPECT_EQ(translate_text("Active legend (this diagram only): X", u"es"), "Leyenda activa (solo este diagrama): X");
    EXPECT_EQ(translate_text("Active legend (elsewhere): X", u"es"), "Leyenda activa (elsewhere): X");
    // Greedy first group: runs to the last "): " that leaves a name after it.
    EXPECT_EQ(translate_text("Active legend (a): b): c", u"es"), "Leyenda activa (a): b): c");
}

TEST(InterfaceTextTest, CountedMessages)
{
    EXPECT_EQ(translate_text("12 sample(s) omitted from AFM", u"es"), "12 muestra(s) omitida(s) de AFM");
    EXPECT_EQ(translate_text("12 sample(s) omitted from AFM", u"en"), "12 sample(s) omitted from AFM");
    EXPECT_EQ(translate_text("12 muestra(s) omitida(s) de AFM", u"en"), "12 sample(s) omitted from AFM");
    EXPECT_EQ(translate_text("2 sample(s) omitted from TAS: no SiO2", u"es"), "2 muestra(s) omitida(s) de TAS: no SiO2");
    EXPECT_EQ(translate_text("3 resolved sample(s).", u"es"), "3 muestra(s) resuelta(s).");
    EXPECT_EQ(translate_text("Filtros desactivados (7 muestras)", u"en"), "Filters disabled (7 samples)");
    EXPECT_EQ(translate_text("Filters disabled (7 samples)", u"es"), "Filters disabled (7 samples)");
    // A text of several lines is read line by line; a line without a row stays.
    const QString multi_line = QStringLiteral("4 sample(s) omitted from AFM\nmissing FeO\nW-1 / W-2");
    EXPECT_EQ(translate_text(multi_line, u"es"), "4 muestra(s) omitida(s) de AFM\nfalta FeO\nW-1 / W-2");
    EXPECT_EQ(translate_text(translate_text(multi_line, u"es"), u"en"), multi_line);
    EXPECT_EQ(translate_text(multi_line, u"en"), multi_line);
}

TEST(InterfaceTextTest, SentenceFramesKeepTheirDataAndReadBackBothWays)
{
    struct Case {
        const char* english;
        const char* spanish;
    } cases[] = {
        // Data placeholders keep their value even when it is an interface text.
        {"Detected sample column: 'File'", "Columna de muestra detectada: 'File'"},
        // A column the import named by its place is named in the language; a file's own
        // header is kept as the file wrote it.
        {"Detected sample column: 'Column 1'", "Columna de muestra detectada: 'Columna 1'"},
        {"Row 12: duplicate identifier 'A' resolved as A-2.", "Fila 12: identificador duplicado 'A' resuelto como A-2."},
        // Nested placeholders follow the language, also as a list.
        {"Sample S 1 omitted from K2O vs SiO2: missing X SiO2, missing Y K2O.",
         "Muestra S 1 omitida de K2O vs SiO2: falta X SiO2, falta Y K2O."},
        {"Sample B omitted from QAPF: Q (quartz), P (plagioclase).",
         "Muestra B omitida de QAPF: Q (cuarzo), P (plagioclasa)."},
        {"Specific filter: No filter", "Filtro específico: Sin filtro"},
        {"Specific filter: Basalts", "Filtro específico: Basalts"},
        // The frame naming more of the sentence wins over a shorter one.
        {"15 sample(s) omitted from QAPF:", "15 muestra(s) omitida(s) de QAPF:"},
        {"- missing MgO: 3", "- falta MgO: 3"},
        // A literal percent sign after a placeholder.
        {"MgO: 2 of 9 populated value(s) (22.2%) were reported below detection limits and handled as half the "
         "detection limit (L/2); original qualifiers and limits were preserved.",
         "MgO: 2 de 9 valor(es) informado(s) (22.2 %) estaban bajo el límite de detección y se trataron como la "
         "mitad del límite de detección (L/2); se conservaron los calificadores y límites originales."},
        // Frames that span lines.
        {"Unalterable official diagram\nEwart (1982), Andesites\nDefinition version 1",
         "Diagrama oficial inalterable\nEwart (1982), Andesites\nVersión de la definición 1"},
        // A heading the table holds with its line break, before the message it introduces.
        {"Could not open the project:\nNot a Varonite project file.",
         "No se pudo abrir el proyecto:\nNo es un archivo de proyecto Varonite."},
        {"Could not review the Excel workbook:\nRecipe for 'Data' is invalid:",
         "No se pudo revisar el libro Excel:\nLa receta de 'Data' no es válida:"},
    };
    for (const auto& c : cases) {
        const QString english = QString::fromUtf8(c.english);
        const QString spanish = QString::fromUtf8(c.spanish);
        EXPECT_EQ(translate_text(english, u"es"), spanish) << c.english;
        EXPECT_EQ(translate_text(spanish, u"en"), english) << c.spanish;
        EXPECT_EQ(translate_text(english, u"en"), english) << c.english;
        EXPECT_EQ(translate_text(spanish, u"es"), spanish) << c.spanish;
    }
    // Composing gives what reading back gives; the nested value may come in either language.
    EXPECT_EQ(translate_frame("%1 sample(s) omitted from %~2", {"3", "Custom template"}, u"es"),
              "3 muestra(s) omitida(s) de Plantilla personalizada");
    EXPECT_EQ(translate_frame("%1 sample(s) omitted from %~2", {"3", "Plantilla personalizada"}, u"en"),
              "3 sample(s) omitted from Custom template");
    EXPECT_EQ(translate_frame("Detected sample column: %@1", {"'Archivo'"}, u"en"), "Detected sample column: 'Archivo'");
    EXPECT_EQ(translate_frame("Detected sample column: %@1", {"'Column 1'"}, u"es"),
              "Columna de muestra detectada: 'Columna 1'");
    // A frame without a row is filled as written.
    EXPECT_EQ(translate_frame("%2 then %1 (%~3)", {"a", "b", "File"}, u"es"), "b then a (Archivo)");
}

// Whole numbers that a message groups are grouped as each language writes them. Both
// languages write a decimal point, so Spanish groups with a (no-break) space, and not
// four digits; a text that is no grouped whole number is left alone.
TEST(InterfaceTextTest, GroupedNumbersFollowTheLanguage)
{
    const QString nbsp(QChar(0x00A0));
    const struct {
        QString given;
        QString english;
        QString spanish;
    } cases[] = {
        {"536,870,912", "536,870,912", "536" + nbsp + "870" + nbsp + "912"},
        {"536" + nbsp + "870" + nbsp + "912", "536,870,912", "536" + nbsp + "870" + nbsp + "912"},
        {"536870912", "536,870,912", "536" + nbsp + "870" + nbsp + "912"},
        {"2,000", "2,000", "2000"},
        {"12345", "12,345", "12" + nbsp + "345"},
        {"-1048576", "-1,048,576", "-1" + nbsp + "048" + nbsp + "576"},
        {"999", "999", "999"},
        {"0", "0", "0"},
        // No grouped whole number: a decimal comma, groups of another size, stray marks.
        {"1,5", "1,5", "1,5"},
        {"12,34,567", "12,34,567", "12,34,567"},
        {"1234,567", "1234,567", "1234,567"},
        {",123", ",123", ",123"},
        {"123,", "123,", "123,"},
        {"0.25", "0.25", "0.25"},
        {"1 234", "1 234", "1 234"},
        {"-", "-", "-"},
        {"", "", ""},
        {"x12", "x12", "x12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grouped_number_text(c.given, u"en"), c.english) << c.given.toStdString();
        EXPECT_EQ(grouped_number_text(c.given, u"es"), c.spanish) << c.given.toStdString();
    }
    EXPECT_EQ(grouped_number_text(2000000LL, u"es"), "2" + nbsp + "000" + nbsp + "000");

    // Messages of the workbook reader, read both ways; the counts they write ungrouped
    // (a row number) stay as written.
    const std::pair<QString, QString> messages[] = {
        {"Item 'xl/worksheets/sheet1.xml' expands beyond the safe limit of 536,870,912 bytes",
         QString::fromUtf8("El elemento 'xl/worksheets/sheet1.xml' se expande más allá del límite seguro de 536") + nbsp +
             "870" + nbsp + QString::fromUtf8("912 bytes")},
        {"Worksheet 'Data' reports a used range of 20,000 rows x 120 columns (2,400,000 cells), exceeding the safe "
         "analysis limit of 2,000,000.",
         QString::fromUtf8("La hoja 'Data' declara un rango usado de 20") + nbsp + "000 filas x 120 columnas (2" + nbsp +
             "400" + nbsp + QString::fromUtf8("000 celdas), que supera el límite seguro de análisis de 2") + nbsp +
             "000" + nbsp + "000."},
        {QString::fromUtf8("… and 1,234 more rows missing a sample name, up to row 20000."),
         QString::fromUtf8("… y 1234 filas más sin nombre de muestra, hasta la fila 20000.")},
    };
    for (const auto& [english, spanish] : messages) {
        EXPECT_EQ(translate_text(english, u"es"), spanish) << english.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), english) << english.toStdString();
        EXPECT_EQ(translate_text(english, u"en"), english) << english.toStdString();
        EXPECT_EQ(translate_text(spanish, u"es"), spanish) << english.toStdString();
    }
}

// Each counted message reads in both directions (a cheap pre-check runs before each
// pattern, so every one of them is tried here with its own text).
TEST(InterfaceTextTest, EveryCountedMessageReadsBothWays)
{
    const std::pair<const char*, const char*> cases[] = {
        {"No filter (12 samples)", "Sin filtro (12 muestras)"},
        {"Settings suspended (3 samples)", "Configuraci\u00f3n suspendida (3 muestras)"},
        {"1 criterion: 2 omitted; 8/10 plotted", "1 criterio: 2 omitidas; 8/10 graficadas"},
        {"3 criteria: 2 omitted; 8/10 plotted", "3 criterios: 2 omitidas; 8/10 graficadas"},
        {"Hidden: 4", "Ocultas: 4"},
        {"2 Piper warning(s)", "2 advertencia(s) de Piper"},
        {"5 Stiff warning(s)", "5 advertencia(s) de Stiff"},
        {"Size: 12 x 9.2 cm  Aspect ratio: 1.30", "Tama\u00f1o: 12 x 9.2 cm  Relaci\u00f3n de aspecto: 1.30"},
        {"Custom #2ca02c", "Personalizado #2ca02c"},
        {"Active legend (current View): Basalts", "Leyenda activa (vista actual): Basalts"},
    };
    for (const auto& [english_text, spanish_text] : cases) {
        const QString english = QString::fromUtf8(english_text);
        const QString spanish = QString::fromUtf8(spanish_text);
        EXPECT_EQ(translate_text(english, u"es"), spanish) << english_text;
        EXPECT_EQ(translate_text(spanish, u"en"), english) << spanish_text;
    }
}

namespace {

bool holds_placeholder(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%') continue;
        const qsizetype digit = text[i + 1] == u'~' || text[i + 1] == u'#' ? i + 2 : i + 1;
        if (digit < text.size() && text[digit] >= u'1' && text[digit] <= u'9') return true;
    }
    return false;
}

// The frame with every placeholder ("%1", "%~1", "%#1") replaced by value and "%%" read as "%".
QString fill_with(const QString& frame, const QString& value)
{
    QString result;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        if (frame[i] == u'%' && i + 1 < frame.size()) {
            const qsizetype digit = frame[i + 1] == u'~' || frame[i + 1] == u'#' ? i + 2 : i + 1;
            if (digit < frame.size() && frame[digit] >= u'1' && frame[digit] <= u'9') {
                result += value;
                i = digit;
                continue;
            }
            if (frame[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += frame[i];
    }
    return result;
}

}  // namespace

// translate_text finds a sentence's frame through an index of the frames' words; it must
// pick the very frame that trying every frame in order picks, on any text.
TEST(InterfaceTextTest, TheFrameIndexAgreesWithTryingEveryFrame)
{
    // Values that run on into the words beside them ("x"), hold several words or a
    // list, are table texts themselves, or are empty-looking.
    const QStringList values{QStringLiteral("7"),         QStringLiteral("x"),
                             QStringLiteral("SiO2"),      QStringLiteral("Basalto del norte 17"),
                             QStringLiteral("a, b"),      QStringLiteral("Q column"),
                             QStringLiteral("muestra(s)"), QStringLiteral(" ")};
    QStringList fitting;
    QStringList others;
    for (const auto& [en, es] : interface_text_pairs()) {
        for (const QString& side : {en, es}) {
            if (!holds_placeholder(side)) {
                others << side;  // a plain table text: some hold a frame's words
                continue;
            }
            for (const QString& value : values) fitting << fill_with(side, value);
            // Near misses: one character off at either end, or cut short.
            const QString filled = fill_with(side, QStringLiteral("7"));
            others << filled.mid(1) << filled.chopped(1) << QStringLiteral("Z") + filled << filled.left(filled.size() / 2)
                   << filled.toUpper();
        }
    }
    ASSERT_FALSE(fitting.isEmpty());
    others << QStringLiteral("Basalto del norte 17") << QStringLiteral("12 muestras") << QStringLiteral("%1")
           << QStringLiteral("a\nb") << QStringLiteral("");

    const auto agree = [](const QString& text, QStringView language) {
        const std::optional<QString> indexed = translate_by_frame(text, language, FrameSearch::Indexed);
        const std::optional<QString> plain = translate_by_frame(text, language, FrameSearch::Exhaustive);
        EXPECT_EQ(indexed, plain) << text.toStdString() << " (" << language.toString().toStdString() << ")";
        return plain.has_value();
    };
    for (const QString& text : fitting) {
        for (const QStringView language : {u"en", u"es"}) {
            // A filled frame fits some frame, so the two agree on a reading, not on nothing.
            EXPECT_TRUE(agree(text, language)) << text.toStdString();
        }
    }
    for (const QString& text : others) {
        for (const QStringView language : {u"en", u"es"}) agree(text, language);
    }
}

TEST(InterfaceTextTest, EnglishSentencesFilledWithoutTheTableReadAsThroughIt)
{
    // Every frame of the table and a few of none, filled with values of every kind a
    // place-holder meets: numbers to group, quoted names, table texts, a list, marks.
    QStringList frames;
    for (const auto& [en, es] : interface_text_pairs())
        if (en.contains(u'%')) frames << en;
    ASSERT_FALSE(frames.isEmpty());
    frames << QStringLiteral("Row %1 of no row: %#2 cells, %3%% of them") << QStringLiteral("%~1 then %2")
           << QStringLiteral("No frame at all") << QStringLiteral("%^1 and %@2, 100%") << QStringLiteral("%%1 is no place");
    const std::vector<QStringList> value_sets{
        {"7", "12345", "'SiO2'", "x", "a, b", "File", "mg/L as CaCO3", "'Column 3'", " "},
        {"Archivo", "-2,000", "'FeOT' or 'FeO*'", "Basalto del norte 17", "", "%1", "muestra(s)", "1,5", "'A (fraction)'"},
        {}};
    for (const QString& frame : frames) {
        for (const QStringList& values : value_sets) {
            EXPECT_EQ(translate_frame(frame, values, u"en"), translate_frame_through_table(frame, values, u"en"))
                << frame.toStdString();
            EXPECT_EQ(translate_frame(frame, values, u"es"), translate_frame_through_table(frame, values, u"es"))
                << frame.toStdString();
        }
    }
}

TEST(InterfaceTextTest, ComboTextsAndActiveLanguage)
{
    EXPECT_TRUE(is_combo_translatable("Visible"));
    EXPECT_TRUE(is_combo_translatable("Hacia dentro"));
    EXPECT_TRUE(is_combo_translatable("Heredado: l\u00edmite de detecci\u00f3n \u2212 0,01"));
    EXPECT_FALSE(is_combo_translatable("File"));
    EXPECT_FALSE(is_combo_translatable("Archivo"));

    EXPECT_EQ(active_ui_language(), "es");
    set_active_ui_language(u"EN_gb");
    EXPECT_EQ(active_ui_language(), "en");
    set_active_ui_language(u"fr");
    EXPECT_EQ(active_ui_language(), "es");
}

TEST(InterfaceTextTableTest, TheSizeReadoutReadsInEitherLanguage)
{
    const QString english = QStringLiteral("Size: 12.0 x 9.2 cm  Aspect ratio: 1.30");
    const QString spanish = QString::fromUtf8("Tamaño: 12.0 x 9.2 cm  Relación de aspecto: 1.30");
    EXPECT_EQ(translate_text(english, u"es"), spanish);
    EXPECT_EQ(translate_text(spanish, u"en"), english);
    EXPECT_EQ(translate_text(english, u"en"), english);
    EXPECT_EQ(translate_text(spanish, u"es"), spanish);
}

// A value of the wrong kind is named as the file writes it, in words of the interface
// language, never by the names of a programming language's types.
TEST(InterfaceTextTest, WrongKindsAreNamedInWords)
{
    const Record values[] = {Record(nullptr), Record(true), Record(3), Record(2.5), Record("x"), Record::array(),
                             Record::object()};
    for (const Record& value : values) {
        const QString kind = record_kind_name(value);
        for (const char* jargon : {"NoneType", "bool", "int", "float", "str", "dict"})
            EXPECT_NE(kind, QString::fromLatin1(jargon));
        // "null" is written so in the file and reads the same in Spanish.
        if (!value.is_null()) {
            EXPECT_NE(translate_text(kind, u"es"), kind) << kind.toStdString();
        }
        if (value.is_object()) continue;
        QString message;
        try {
            Diagram::from_dict(value);
        } catch (const VaroniteError& error) {
            message = error.message();
        }
        EXPECT_EQ(message, "Diagram record must be a key-value record, not " + kind);
        const QString spanish = translate_text(message, u"es");
        EXPECT_TRUE(spanish.startsWith(QString::fromUtf8("el registro del diagrama debe ser"))) << spanish.toStdString();
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}

// The headers, sheet names and values a message quotes are the user's data: a frame's
// words found inside a quoted header ("WSF and CSF-B") are not the sentence's, and a
// list is not split inside a quote. A frame that quotes its own placeholder still fits.
TEST(InterfaceTextTest, QuotedDataIsShownAsItIs)
{
    struct Case {
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"No header names a chemistry variable (an oxide, an element or an ion); the headers not recognised: "
         "'Top Depth DSF, MSF, WSF and CSF-B [m, CMP]', 'Sample' and 39 more.",
         "Ningún encabezado nombra una variable química (un óxido, un elemento o un ion); los encabezados no "
         "reconocidos: 'Top Depth DSF, MSF, WSF and CSF-B [m, CMP]', 'Sample' y 39 más."},
        {"No header names a chemistry variable (an oxide, an element or an ion); the headers not recognised: "
         "\"Rock's and sample's\", 'Group'.",
         "Ningún encabezado nombra una variable química (un óxido, un elemento o un ion); los encabezados no "
         "reconocidos: \"Rock's and sample's\", 'Group'."},
        {"Imported target names must be unique: on sheet 'A and B', the fields 'Group' and 'Sample, Group' are both "
         "imported as 'Group'.",
         "Los nombres de destino importados no deben repetirse: en la hoja 'A and B', los campos 'Group' y "
         "'Sample, Group' se importan ambos como 'Group'."},
        {"View 'Norte' saved with 3 sample(s).", "Vista 'Norte' guardada con 3 muestra(s)."},
        // Nested sentences around quoted data, one of them a list.
        {"Could not read workbook 'a, b.xlsx': worksheet 'Data', row 3: 'x3' is no whole number",
         "No se pudo leer el libro 'a, b.xlsx': hoja 'Data', fila 3: 'x3' no es un número entero"},
    };
    for (const Case& c : cases) {
        const QString english = QString::fromUtf8(c.english);
        const QString spanish = QString::fromUtf8(c.spanish);
        EXPECT_EQ(translate_text(english, u"es"), spanish) << c.english;
        EXPECT_EQ(translate_text(spanish, u"en"), english) << c.spanish;
    }
}

// Sentences the import writes, as it writes them, read in Spanish and back: a sideways
// file with the title it skipped, one too large to turn, a number that reads as
// decimals or as thousands, a header of two rows.
TEST(InterfaceTextTest, TheImportsOwnSentencesReadInSpanish)
{
    struct Case {
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"The file holds one sample per column (its first column names the elements): it was read turned, one sample "
         "per row. Line 1 above the table names no columns (a title) and was skipped.",
         "El archivo tiene una muestra por columna (su primera columna nombra los elementos): se leyó girado, una "
         "muestra por fila. La línea 1, sobre la tabla, no nombra columnas (es un título) y se omitió."},
        {"The file holds one sample per column (its first column names the elements): it was read turned, one sample "
         "per row. Lines 1 to 8 above the table name no columns (a title) and were skipped.",
         "El archivo tiene una muestra por columna (su primera columna nombra los elementos): se leyó girado, una "
         "muestra por fila. Las líneas 1 a 8, sobre la tabla, no nombran columnas (hay un título) y se omitieron."},
        {"File 'ancho.csv' holds one sample per column (its first column names the elements), and at 8.4 MB it is too "
         "large to be turned into one sample per row (8.3 MB at most). Save it with one sample per row (transposed) and "
         "import that file.",
         "El archivo 'ancho.csv' tiene una muestra por columna (su primera columna nombra los elementos) y, con 8.4 MB, "
         "es demasiado grande para girarlo a una muestra por fila (8.3 MB como máximo). Guárdelo con una muestra por "
         "fila (transpuesto) e importe ese archivo."},
        {"Row 10: Pb value '1.279' for sample W-009 reads as 1.279 or as 1279, and no other number of its column or "
         "the file shows whether '.' marks decimals or thousands; it is left missing.",
         "Fila 10: el valor '1.279' de Pb de la muestra W-009 se lee como 1.279 o como 1279, y ningún otro número de "
         "su columna o del archivo muestra si '.' marca decimales o miles; se deja vacío."},
        {"[Data] Rows 1 and 2 are the header: a column is named by its text in row 2, or in row 1 where row 2 has none.",
         "[Data] Las filas 1 y 2 son el encabezado: una columna se nombra por su texto de la fila 2, o de la fila 1 "
         "donde la fila 2 no tiene ninguno."},
        // Units with a basis inside sentences, and the sheet's name giving a unit.
        {"HCO3 is given in two units: column 'HCO3' in mg/L is read as HCO3; column 'Alk' in meq/L as CaCO3 was kept "
         "under its own name.",
         "HCO3 se da en dos unidades: la columna 'HCO3' en mg/L se lee como HCO3; la columna 'Alk' en meq/L como "
         "CaCO3 se conservó con su propio nombre."},
        {"Column 'SO4 (mg/L as N)' gives SO4 as N, which is no species SO4 is read from: it was kept under its own name "
         "and not read as SO4.",
         "La columna 'SO4 (mg/L as N)' da SO4 como N, que no es una especie de la que se lea SO4: se conservó con su "
         "propio nombre y no se leyó como SO4."},
        {"The sheet name 'Muestreo meqL' gives the unit meq/L: column(s) 'Ca', 'Mg', which give no unit of their own, "
         "were read in meq/L and converted to mg/L.",
         "El nombre de la hoja 'Muestreo meqL' da la unidad meq/L: las columnas 'Ca', 'Mg', que no dan una unidad "
         "propia, se leyeron en meq/L y se convirtieron a mg/L."},
        {"Column 'alkalinity' names no basis of its alkalinity: its waters balance their charges when it is read as "
         "bicarbonate (a median error of 1.0 % against 6.3 % as CaCO3), so it was read as HCO3 as it stands.",
         "La columna 'alkalinity' no nombra la base de su alcalinidad: sus aguas equilibran sus cargas cuando se lee "
         "como bicarbonato (un error mediano de 1.0 % frente a 6.3 % como CaCO3), así que se leyó como HCO3 tal como "
         "está."},
        // A factor the program wrote takes the reader's decimal mark; a sample's name, data shown
        // as it is, keeps its own.
        {"Column 'NO3 (mg/L as N)' gives NO3 in mg/L as N: its values were converted to mg/L (\u00d7 4.4268) and "
         "read as NO3.",
         "La columna 'NO3 (mg/L as N)' da NO3 en mg/L como N: sus valores se convirtieron a mg/L (\u00d7 4,4268) y "
         "se leyeron como NO3."},
        {"Column 'Ca (umol/L)' gives Ca in umol/L: its values were converted to mg/L (\u00d7 40.078 \u00f7 1000) "
         "and read as Ca.",
         "La columna 'Ca (umol/L)' da Ca en umol/L: sus valores se convirtieron a mg/L (\u00d7 40,078 \u00f7 1000) "
         "y se leyeron como Ca."},
        {"Row 2: Ba value '1.234.567' for sample 12.5 reads as 1234567 ppm, which no Ba value can be (more than "
         "1000000 ppm); it is left missing.",
         "Fila 2: el valor '1.234.567' de Ba de la muestra 12.5 se lee como 1234567 ppm, un valor que Ba no puede "
         "tener (más de 1000000 ppm); se deja vacío."},
        // Values no variable can hold, rows and columns that are no analysis.
        {"Row 2: Ba value '1.234.567' for sample S1 reads as 1234567 ppm, which no Ba value can be (more than 1000000 "
         "ppm); it is left missing.",
         "Fila 2: el valor '1.234.567' de Ba de la muestra S1 se lee como 1234567 ppm, un valor que Ba no puede tener "
         "(más de 1000000 ppm); se deja vacío."},
        {"Row 2: SiO2 value '700000' for sample S1 would make the row's major oxides add up to 227.6 wt.%, which no "
         "analysis does; it is left missing.",
         "Fila 2: el valor '700000' de SiO2 de la muestra S1 haría que los óxidos mayores de la fila sumaran 227.6 "
         "wt.%, lo que ningún análisis da; se deja vacío."},
        {"Row 3 gives the columns' detection limits (0.05 mg/L, 0.1 mg/L, …) and was not read as a sample.",
         "La fila 3 da los límites de detección de las columnas (0.05 mg/L, 0.1 mg/L, …) y no se leyó como muestra."},
        {"Columns 'Ca (2)', 'Ti (2)' repeat the headers before them side by side: they are a table of their own beside "
         "the analyses (such as their uncertainties or limits) and were kept under their own names, never read as the "
         "variables.",
         "Las columnas 'Ca (2)', 'Ti (2)' repiten, una al lado de otra, los encabezados anteriores: son una tabla "
         "propia junto a los análisis (como sus incertidumbres o límites) y se conservaron con sus propios nombres, "
         "sin leerse nunca como las variables."},
        {"The variables no other column gives were read from their normalised copies ('SiO2 norm').",
         "Las variables que ninguna otra columna da se leyeron de sus copias normalizadas ('SiO2 norm')."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(translate_text(QString::fromUtf8(c.english), u"es"), QString::fromUtf8(c.spanish));
        EXPECT_EQ(translate_text(QString::fromUtf8(c.spanish), u"en"), QString::fromUtf8(c.english));
    }
}

// The Spanish window speaks to its user as "usted" in every text: a tú form ("Elige",
// "Revisa cada hoja", "importa datos", "tus proyectos") beside "Elija una columna" reads
// as two voices. Some tú imperatives are also a verb's third person ("la fila repite el
// encabezado", "otra lectura importa esta hoja"), so those count only where a sentence
// or a clause begins with them.
TEST(InterfaceTextTest, TheSpanishTextsSpeakAsUstedThroughout)
{
    const QRegularExpression anywhere(
        QStringLiteral("(?<!\\w)(tu|tus|puedes|quieres|tienes|necesitas|debes|deseas|haz|pulsa|elige|revisa|"
                       "selecciona|escribe|arrastra|inténtalo|ejecútalo|edítala|edítalo|elígela|elígelo|ábrelo|"
                       "guárdalo|guárdala|impórtalo)(?!\\w)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression opening(
        QStringLiteral("(?:^|[.:;!?¿¡(\\n]\\s*)(importa|abre|guarda|cambia|define|traza|usa|repite|descarga|instala|"
                       "marca|añade|quita|comprueba|intenta|vuelve|introduce|mueve|cierra|borra|crea|carga|exporta|"
                       "indica|confirma|asigna|ajusta|edita|corrige|coloca)(?!\\w)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    // The walk would pass over every text if it read none of them as tú.
    ASSERT_TRUE(anywhere.match(QStringLiteral("Revisa cada hoja antes de importar.")).hasMatch());
    ASSERT_TRUE(opening.match(QStringLiteral("Aún no hay muestras: importa datos para graficarlas aquí.")).hasMatch());
    ASSERT_FALSE(opening.match(QStringLiteral("Otra lectura importa esta hoja sin campos repetidos.")).hasMatch());
    ASSERT_FALSE(anywhere.match(QStringLiteral("Revise cada hoja. Elija la disposición de la tabla.")).hasMatch());

    QStringList tu_forms;
    for (const auto& [en, es] : interface_text_pairs()) {
        const QRegularExpressionMatch a = anywhere.match(es);
        const QRegularExpressionMatch b = opening.match(es);
        if (a.hasMatch() || b.hasMatch())
            tu_forms << QStringLiteral("\"%1\" (%2)").arg(es, (a.hasMatch() ? a : b).captured(1));
    }
    EXPECT_TRUE(tu_forms.isEmpty()) << tu_forms.join(u'\n').toStdString();
}

// The multi-element pages' note on a sample names each kind of issue it has, and a
// template's log axis why a formula gives no value: every clause in the window's
// language, none left in English inside a Spanish sentence.
TEST(InterfaceTextTest, PageNotesOfFormulasAndElementsReadInBothLanguages)
{
    struct Case {
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"Sample R-1: non-positive Tm.", "Muestra R-1: valor no positivo de Tm."},
        {"Sample R-1: missing La, Ce; non-positive Tm, Yb.", "Muestra R-1: falta La, Ce; valor no positivo de Tm, Yb."},
        {"Sample R-1: missing La; non-positive Tm; fewer than two valid normalized elements; sample omitted.",
         "Muestra R-1: falta La; valor no positivo de Tm; menos de dos elementos normalizados válidos; muestra "
         "omitida."},
        {"Sample R-1: non-positive Tm; no normalization for Pb; below detection Lu; fewer than two measured elements; "
         "sample omitted.",
         "Muestra R-1: valor no positivo de Tm; sin normalización para Pb; bajo el límite de detección Lu; menos de "
         "dos elementos medidos; muestra omitida."},
        {"3 sample(s) omitted; 4 missing and 2 non-positive value(s).",
         "3 muestra(s) omitida(s); 4 valor(es) ausente(s) y 2 no positivo(s)."},
        {"non positive numerator for X formula Nb/Y", "numerador no positivo en la fórmula Nb/Y del eje X"},
        {"non positive denominator for Y formula Nb/Y", "denominador no positivo en la fórmula Nb/Y del eje Y"},
        {"missing numerator for X formula Nb/Y", "falta el numerador en la fórmula Nb/Y del eje X"},
        {"non finite result for Y formula Na2O + K2O", "resultado no finito en la fórmula Na2O + K2O del eje Y"},
        {"invalid numerator La for X formula (La/Yb)c", "numerador La no válido en la fórmula (La/Yb)c del eje X"},
        {"missing C1 chondrite normalization for Pb for Y formula (Pb/Yb)c",
         "falta la normalización C1 chondrite de Pb en la fórmula (Pb/Yb)c del eje Y"},
        {"Sample W-2 omitted from Pearce Nb/Y: non positive numerator for X formula Nb/Y, missing Y variable Rb.",
         "Muestra W-2 omitida de Pearce Nb/Y: numerador no positivo en la fórmula Nb/Y del eje X, falta la variable Y Rb."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(translate_text(QString::fromUtf8(c.english), u"es"), QString::fromUtf8(c.spanish));
        EXPECT_EQ(translate_text(QString::fromUtf8(c.spanish), u"en"), QString::fromUtf8(c.english));
    }
}

// One word per unit in each language: the Spanish window writes a mass fraction "wt.%",
// as its unit lists, the table's headers and every other report line do, never also
// "% en peso" in the next line of the same report.
TEST(InterfaceTextTest, EachUnitHasOneWordInEachLanguage)
{
    QStringList spelt_otherwise;
    for (const auto& [en, es] : interface_text_pairs()) {
        if (es.contains(QStringLiteral("en peso")) || es.contains(QStringLiteral("wt%"))) spelt_otherwise << es;
        if (en.contains(QStringLiteral("weight percent")) || en.contains(QStringLiteral("wt%"))) spelt_otherwise << en;
    }
    EXPECT_TRUE(spelt_otherwise.isEmpty()) << spelt_otherwise.join(u'\n').toStdString();
    EXPECT_EQ(translate_frame(QStringLiteral("Columns %1 give no unit; with the oxygen measured their figures add up to "
                                             "no more than about 100 in each analysis (a median of %2), as an electron "
                                             "probe's element wt.% do: they were read in wt.%."),
                              {QStringLiteral("'Si', 'Mg'"), QStringLiteral("99.2")}, u"es"),
              QString::fromUtf8("Las columnas 'Si', 'Mg' no dan unidad; con el oxígeno medido sus cifras suman como "
                                "mucho unos 100 en cada análisis (una mediana de 99.2), como los elementos en wt.% de "
                                "una microsonda electrónica: se leyeron en wt.%."));
}
