#pragma once
// A file's own tables read without the program's importer, for benchmarks that hold
// what the program draws against what the file says. A CSV is split here (quotes,
// any line end, the commonest of comma, semicolon and tab); a workbook's sheets come
// through the grid reader, whose cells are the file's cells. Headers are read by a
// small list of their own: a header row names at least two chemistry columns, a row
// under it holding a number in one of them is an analysis, and a later row that names
// chemistry columns again without numbers starts the next table.
//
// Total iron as a petrologist takes it, per analysis: FeOT (FeO*, FeO(t), FeO total)
// when given; otherwise 0.8998 x Fe2O3T; otherwise FeO + 0.8998 x Fe2O3, either
// counting 0 when only the other is given.

#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace varonite::bench {

using RawRows = std::vector<QStringList>;

struct RawTable {
    QString where;  // sheet name, empty for a CSV
    RawRows rows;
};

inline std::vector<RawTable> raw_csv_tables(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    int commas = 0, semicolons = 0, tabs = 0, lines = 0;
    for (qsizetype i = 0; i < text.size() && lines < 40; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',')) ++commas;
        else if (c == QLatin1Char(';')) ++semicolons;
        else if (c == QLatin1Char('\t')) ++tabs;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ++lines;
    }
    const QChar delimiter = tabs > commas && tabs > semicolons ? QLatin1Char('\t')
                            : semicolons > commas           ? QLatin1Char(';')
                                                            : QLatin1Char(',');
    RawRows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    const auto end_row = [&] {
        row << field;
        rows.push_back(row);
        row.clear();
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == delimiter) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            end_row();
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty() || !row.isEmpty()) end_row();
    return {RawTable{QString(), std::move(rows)}};
}

inline std::vector<RawTable> raw_workbook_tables(const QString& path)
{
    std::vector<RawTable> tables;
    try {
        const WorkbookGrid grid = read_workbook_grid_fast(path);
        for (const SheetGrid& sheet : grid.sheets) {
            RawTable table{sheet.name(), {}};
            for (const WorkbookCell& cell : sheet.cells()) {
                const auto r = static_cast<std::size_t>(cell.row() - 1);
                const auto c = static_cast<qsizetype>(cell.column() - 1);
                if (cell.row() < 1 || cell.column() < 1) continue;
                if (table.rows.size() <= r) table.rows.resize(r + 1);
                QStringList& row = table.rows[r];
                while (row.size() <= c) row << QString();
                row[c] = scalar_text(cell.effective_value());
            }
            tables.push_back(std::move(table));
        }
    } catch (const std::exception& error) {
        std::printf("  raw reading of the workbook failed: %s\n", error.what());
    }
    return tables;
}

inline std::vector<RawTable> raw_tables(const QString& path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? raw_workbook_tables(path)
                                                                       : raw_csv_tables(path);
}

// The header's chemistry name in capitals without units, brackets or signs ("FEOT",
// "SIO2", "NA", "HCO3", "LA"), or empty when it names none of the kinds read here.
inline QString raw_chemistry_name(const QString& header)
{
    QString s = header.trimmed().toUpper();
    static const QRegularExpression square(QStringLiteral("\\[[^\\]]*\\]"));
    s.remove(square);
    static const QRegularExpression total_mark(QStringLiteral("\\((T|TOT|TOTAL)\\)"));
    s.replace(total_mark, QStringLiteral("T"));
    static const QRegularExpression unit_bracket(
        QStringLiteral("\\((WT\\.?\\s*%|%|PPM|PPB|MG/L|MG/KG|MEQ/L|UG/L|µG/L|MMOL/L|WT\\.?%?)\\)"));
    s.remove(unit_bracket);
    s.replace(QLatin1Char('*'), QLatin1Char('T'));
    static const QRegularExpression not_alnum(QStringLiteral("[^A-Z0-9]"));
    s.remove(not_alnum);
    static const QStringList tails = {QStringLiteral("PERCENT"), QStringLiteral("PCT"),  QStringLiteral("CALC"),
                                      QStringLiteral("MEQL"),    QStringLiteral("MGKG"), QStringLiteral("MGL"),
                                      QStringLiteral("UGL"),     QStringLiteral("PPM"),  QStringLiteral("PPB"),
                                      QStringLiteral("WT")};
    for (bool cut = true; cut;) {
        cut = false;
        for (const QString& tail : tails) {
            if (s.size() > tail.size() + 1 && s.endsWith(tail)) {
                s.chop(tail.size());
                cut = true;
            }
        }
    }
    if (s.endsWith(QStringLiteral("TOTAL"))) s = s.chopped(5) + QLatin1Char('T');
    else if (s.endsWith(QStringLiteral("TOT"))) s = s.chopped(3) + QLatin1Char('T');
    static const QHash<QString, QString> written = {
        {QStringLiteral("CALCIUM"), QStringLiteral("CA")},     {QStringLiteral("CALCIO"), QStringLiteral("CA")},
        {QStringLiteral("MAGNESIUM"), QStringLiteral("MG")},   {QStringLiteral("MAGNESIO"), QStringLiteral("MG")},
        {QStringLiteral("SODIUM"), QStringLiteral("NA")},      {QStringLiteral("SODIO"), QStringLiteral("NA")},
        {QStringLiteral("POTASSIUM"), QStringLiteral("K")},    {QStringLiteral("POTASIO"), QStringLiteral("K")},
        {QStringLiteral("POTASSIO"), QStringLiteral("K")},     {QStringLiteral("CHLORIDE"), QStringLiteral("CL")},
        {QStringLiteral("CLORURO"), QStringLiteral("CL")},     {QStringLiteral("CLORETO"), QStringLiteral("CL")},
        {QStringLiteral("SULFATE"), QStringLiteral("SO4")},    {QStringLiteral("SULPHATE"), QStringLiteral("SO4")},
        {QStringLiteral("SULFATO"), QStringLiteral("SO4")},    {QStringLiteral("BICARBONATE"), QStringLiteral("HCO3")},
        {QStringLiteral("BICARBONATO"), QStringLiteral("HCO3")},
    };
    if (const auto it = written.constFind(s); it != written.constEnd()) return it.value();
    static const QStringList oxides = {
        QStringLiteral("SIO2"),   QStringLiteral("TIO2"),  QStringLiteral("AL2O3"), QStringLiteral("FEO"),
        QStringLiteral("FEOT"),   QStringLiteral("FE2O3"), QStringLiteral("FE2O3T"), QStringLiteral("MNO"),
        QStringLiteral("MGO"),    QStringLiteral("CAO"),   QStringLiteral("NA2O"),  QStringLiteral("K2O"),
        QStringLiteral("P2O5"),   QStringLiteral("NA2OK2O"), QStringLiteral("CA"),  QStringLiteral("MG"),
        QStringLiteral("NA"),     QStringLiteral("K"),     QStringLiteral("CL"),    QStringLiteral("SO4"),
        QStringLiteral("HCO3"),
    };
    if (oxides.contains(s)) return s;
    static const QStringList ree = {QStringLiteral("LA"), QStringLiteral("CE"), QStringLiteral("PR"),
                                    QStringLiteral("ND"), QStringLiteral("SM"), QStringLiteral("EU"),
                                    QStringLiteral("GD"), QStringLiteral("TB"), QStringLiteral("DY"),
                                    QStringLiteral("HO"), QStringLiteral("ER"), QStringLiteral("TM"),
                                    QStringLiteral("YB"), QStringLiteral("LU")};
    static const QRegularExpression mass_number(QStringLiteral("^([A-Z]{2})[0-9]{2,3}$"));
    const auto isotope = mass_number.match(s);
    const QString element = isotope.hasMatch() ? isotope.captured(1) : s;
    if (ree.contains(element)) return element;
    return {};
}

inline std::optional<double> raw_number(const QString& cell)
{
    bool ok = false;
    const double value = cell.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// One row under a header: its first value under each chemistry name (empty for a row
// that holds none, such as a row of units or a reference under the table).
using RawAnalysis = QHash<QString, double>;

inline std::vector<RawAnalysis> raw_analyses(const RawTable& table)
{
    std::vector<RawAnalysis> analyses;
    QStringList names;  // chemistry name per column of the current header
    for (const QStringList& row : table.rows) {
        QStringList row_names;
        int named = 0;
        int numbers = 0;
        for (const QString& cell : row) {
            const bool number = raw_number(cell).has_value();
            const QString name = number || cell.isEmpty() ? QString() : raw_chemistry_name(cell);
            row_names << name;
            if (!name.isEmpty()) ++named;
            if (number) ++numbers;
        }
        if (named >= 2 && numbers <= 1) {
            names = row_names;
            continue;
        }
        if (names.isEmpty()) continue;
        // A row numbering the columns (1, 2, 3 ...) under the header holds no analysis.
        bool numbering = numbers >= 3;
        for (qsizetype c = 0; numbering && c < row.size(); ++c) {
            const auto value = raw_number(row[c]);
            numbering = row[c].trimmed().isEmpty() || (value && *value == static_cast<double>(c + 1));
        }
        if (numbering) continue;
        RawAnalysis analysis;
        for (qsizetype c = 0; c < row.size() && c < names.size(); ++c) {
            if (names[c].isEmpty() || analysis.contains(names[c])) continue;
            if (const auto value = raw_number(row[c])) analysis.insert(names[c], *value);
        }
        const bool blank =
            std::all_of(row.cbegin(), row.cend(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
        if (!blank) analyses.push_back(std::move(analysis));
    }
    return analyses;
}

inline std::optional<double> raw_total_iron_as_feo(const RawAnalysis& analysis)
{
    constexpr double fe2o3_to_feo = 0.8998;
    if (const auto it = analysis.constFind(QStringLiteral("FEOT")); it != analysis.constEnd()) return it.value();
    if (const auto it = analysis.constFind(QStringLiteral("FE2O3T")); it != analysis.constEnd())
        return fe2o3_to_feo * it.value();
    const auto feo = analysis.constFind(QStringLiteral("FEO"));
    const auto fe2o3 = analysis.constFind(QStringLiteral("FE2O3"));
    if (feo == analysis.constEnd() && fe2o3 == analysis.constEnd()) return std::nullopt;
    return (feo == analysis.constEnd() ? 0.0 : feo.value()) +
           fe2o3_to_feo * (fe2o3 == analysis.constEnd() ? 0.0 : fe2o3.value());
}

inline int raw_count_of(const RawAnalysis& analysis, std::initializer_list<const char*> names)
{
    int given = 0;
    for (const char* name : names)
        if (analysis.contains(QString::fromLatin1(name))) ++given;
    return given;
}

// The values that pair a row of the file with an imported sample: its SiO2, TiO2,
// Al2O3, MgO and CaO as read, "-" where not given. Rows and samples of one key pair
// in their order.
inline QString raw_pairing_key(std::initializer_list<std::optional<double>> values)
{
    QString key;
    for (const auto& value : values)
        key += (value ? QString::number(*value, 'g', 10) : QStringLiteral("-")) + QLatin1Char('|');
    return key;
}

inline QString raw_pairing_key(const RawAnalysis& analysis)
{
    const auto get = [&analysis](const char* name) -> std::optional<double> {
        const auto it = analysis.constFind(QString::fromLatin1(name));
        if (it == analysis.constEnd()) return std::nullopt;
        return it.value();
    };
    return raw_pairing_key({get("SIO2"), get("TIO2"), get("AL2O3"), get("MGO"), get("CAO")});
}

}  // namespace varonite::bench
