// The sample table model: columns and rows, cell display, editing, bulk edits, the
// table-only sort, column filters, the hidden/legend/override context, removal and the
// symbol delegate.

#include "ui/kit/ui_text.h"
#include "core/legend_scheme.h"
#include "core/normalization.h"
#include "core/project.h"
#include "data_io/entry/geochem_import.h"
#include "ui/table/geochem_table.h"
#include "ui/table/table_columns_dialog.h"
#include "ui/table/table_column_context.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

using namespace varonite;

namespace {

// Stands for a chemistry entry that exists but holds no number, which differs from having no entry
// at all.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The id doubles as the name, so expectations on row names can be written with ids. The dataset id
// is set on the sample itself and has to agree with the dataset it is put in; tests with a second
// sheet pass ds2.
SamplePtr chem_sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values,
                      const QString& dataset = "ds1")
{
    Sample s{.name = id, .sample_id = id, .dataset_id = dataset};
    for (const auto& [k, v] : values) s.chemistry.insert_or_assign(QString(k), v);
    return make_sample(std::move(s));
}

DatasetPtr dataset_of(const QString& id, std::vector<SamplePtr> samples)
{
    return make_dataset(Dataset{.name = id, .id = id, .samples = std::move(samples)});
}

// Held through a pointer, so the address given to a model stays the same while the owning fixture
// is in use.
std::unique_ptr<Project> project_of(std::vector<DatasetPtr> datasets)
{
    ProjectFields fields;
    fields.datasets = std::move(datasets);
    return std::make_unique<Project>(std::move(fields));
}

// Gives -1 for a column that is not shown. An index made from it is invalid, so tests that depend
// on the column being there assert on the number first.
int column_of(const GeochemTableModel& model, const QString& name)
{
    return static_cast<int>(model.columns().indexOf(name));
}

// An invalid variant turns into an empty string here. Where no value has to be told from empty
// text, a test calls data() and isValid() itself.
QString cell(const GeochemTableModel& model, int row, const QString& column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column_of(model, column)), role).toString();
}

// Follows the rows as shown, after sorting and filtering, not the order in the datasets.
QStringList names_in_rows(const GeochemTableModel& model)
{
    QStringList names;
    for (const SamplePtr& s : model.samples()) names.append(s->name);
    return names;
}

// A model over one project with the given samples in one dataset, columns following the
// project's layout (every chemistry name appended).
struct Fixture {
    // Samples have to be complete when they come in, because the columns are laid out from their
    // values in set_datasets. That call is silent, so signal spies created later start from zero.
    // The tester is attached last and aborts the run at the first breach of the Qt model rules.
    explicit Fixture(std::vector<SamplePtr> samples, std::vector<SamplePtr> second = {})
    {
        std::vector<DatasetPtr> datasets{dataset_of("ds1", std::move(samples))};
        if (!second.empty()) datasets.push_back(dataset_of("ds2", std::move(second)));
        project = project_of(datasets);
        model = std::make_unique<GeochemTableModel>(project.get());
        model->set_datasets(project->datasets, {.emit_samples_changed = false});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Destruction runs in reverse: the tester goes first, then the model it watches, then the
    // project the model points to. Reordering these members would leave a pointer to a destroyed
    // object.
    std::unique_ptr<Project> project;
    std::unique_ptr<GeochemTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The C locale belongs to the whole process, so it has to be put back even when a test ends early.
class LocaleGuard {
public:
    // With a null name setlocale just reports the current locale. The text is copied at once
    // because the next call may overwrite the buffer it lives in.
    explicit LocaleGuard(const char* name) : _saved(std::setlocale(LC_ALL, nullptr))
    {
        // A locale that is not installed gives null and leaves the current one in force; ok() then
        // lets the test skip.
        _ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, _saved.c_str()); }
    bool ok() const { return _ok; }

private:
    std::string _saved;
    bool _ok = false;
};

// Kept apart from the tests so that the same expectations run once under the default locale and
// once under one with a decimal comma.
void check_number_texts()
{
    struct Case {
        std::optional<double> value;
        std::optional<int> digits;
        const char* text;
    };
    // Digits are significant digits: 12.3456 at 4 gives 12.35. When the whole part is longer than
    // that, the value is rounded to the unit, so 2450.5 at 3 gives 2451 and not 2.45e+03. Whole
    // numbers keep their digits up to 999999999999999, and from 1e15 on the exponent form is used.
    const Case cases[] = {
        {48.5, {}, "48.5"},         {0.00001234, {}, "1.234e-05"},
        {5, {}, "5"},               {12.3456, 4, "12.35"},
        {-33.4569123, 7, "-33.45691"}, {845.2, 3, "845"},
        // A whole part longer than the digits shown is shown whole, rounded to the unit,
        // never in powers of ten (a northing's 9.51294e+06 is 10 m off).
        {1234567.8, {}, "1234568"}, {12345.6, 4, "12346"},        {2450.5, 3, "2451"},
        {9512940.37, {}, "9512940"}, {-512940.6, {}, "-512941"},  {999999.4, {}, "999999"},
        {std::nullopt, {}, ""},     {kNan, {}, "nan"},            {-0.0, {}, "-0"},
        {-std::numeric_limits<double>::infinity(), {}, "-inf"},
        // Whole numbers whole, whatever the digits asked: every digit is exact.
        {2450, 3, "2450"},          {-3090, 3, "-3090"},          {1234567, {}, "1234567"},
        {999999999999999.0, 3, "999999999999999"}, {1e15, 3, "1e+15"}, {-1e20, {}, "-1e+20"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_optional_number(c.value, c.digits), QString(c.text)) << c.text;

    struct Read {
        const char* text;
        std::optional<double> number;
    };
    // Either a comma or a point may mark the decimals, but 1,234.5 with both is refused rather
    // than guessed at. Spaces around the number are ignored, one underscore between digits is
    // allowed and two are not. An empty text is no number.
    const Read reads[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" 7. ", 7.0}, {".5", 0.5},      {"1e3", 1000.0},     {"-2E-2", -0.02},
        {"1_000", 1000.0}, {"", {}},    {"1,234.5", {}}, {"<0.5", {}}, {"12 ppm", {}},     {"1__0", {}},
    };
    for (const Read& r : reads) EXPECT_EQ(read_table_number(r.text), r.number) << r.text;
    // The two readers report failure differently: parse_edit_number answers NaN, read_table_number
    // an empty optional. The text NaN is itself readable, so there the optional is filled and
    // holds NaN.
    EXPECT_TRUE(std::isnan(parse_edit_number("abc")));
    EXPECT_TRUE(std::isnan(*read_table_number("NaN")));
    EXPECT_TRUE(std::isinf(*read_table_number("-Infinity")));
    EXPECT_EQ(parse_optional_number_or_none("1e3"), 1000.0);
    // The limits belong to the range: 90 and -180 are accepted, 90.0001 is not. A NaN is refused
    // too, although it reads as a number.
    EXPECT_EQ(parse_optional_coordinate("90", -90, 90), 90.0);
    EXPECT_EQ(parse_optional_coordinate("-180", -180, 180), -180.0);
    EXPECT_EQ(parse_optional_coordinate("90.0001", -90, 90), std::nullopt);
    EXPECT_EQ(parse_optional_coordinate("nan", -90, 90), std::nullopt);
}

}  // namespace

// --- numbers ---------------------------------------------------------------------------------------

TEST(GeochemTableNumbers, FormatsAndReadsLocaleFree)
{
    check_number_texts();
}

TEST(GeochemTableNumbers, CommaLocaleChangesNothing)
{
    // The guard puts the earlier locale back when the test returns, the skip included.
    LocaleGuard guard("es_ES.UTF-8");
    if (!guard.ok()) GTEST_SKIP() << "es_ES.UTF-8 is not installed";
    check_number_texts();
    // The shown text keeps its point under the comma locale, and a typed 12,5 is still stored as
    // 12.5.
    Fixture f({chem_sample("a", {{"SiO2", 48.5}})});
    EXPECT_EQ(cell(*f.model, 0, "SiO2"), "48.5");
    EXPECT_TRUE(f.model->setData(f.model->index(0, column_of(*f.model, "SiO2")), "12,5"));
    EXPECT_EQ(f.model->samples()[0]->chemistry.at("SiO2"), 12.5);
}

// --- columns and rows --------------------------------------------------------------------------------

TEST(GeochemTableColumns, ModelsWithoutProjectShowTheDefaultColumns)
{
    // Without a project there is no layout to follow, so the 12 default columns are used. The
    // third constructor argument hides the dataset column, which leaves 11 and also takes it out
    // of the available ones.
    GeochemTableModel plain;
    EXPECT_EQ(plain.columns(), GeochemTableModel::DEFAULT_COLUMNS());
    EXPECT_EQ(plain.columnCount(), 12);
    EXPECT_EQ(plain.rowCount(), 0);
    GeochemTableModel split(nullptr, {}, true);
    EXPECT_EQ(split.columnCount(), 11);
    EXPECT_FALSE(split.columns().contains("Dataset"));
    EXPECT_FALSE(split.available_columns().contains("Dataset"));

    // A cell has no children, so with a valid parent both counts must be 0; Qt views would
    // otherwise take the table for a tree. Row numbers outside the table give a null sample, or
    // are skipped in a list of rows.
    GeochemTableModel with_rows(nullptr, {dataset_of("d", {chem_sample("a", {}), chem_sample("b", {})})});
    EXPECT_EQ(with_rows.rowCount(), 2);
    EXPECT_EQ(with_rows.rowCount(with_rows.index(0, 0)), 0);
    EXPECT_EQ(with_rows.columnCount(with_rows.index(0, 0)), 0);
    EXPECT_EQ(with_rows.sample_at_row(-1), nullptr);
    EXPECT_EQ(with_rows.sample_at_row(2), nullptr);
    EXPECT_EQ(with_rows.sample_ids_for_rows(QList<int>{0, 5, -1}), QSet<QString>{"a"});
}

TEST(GeochemTableColumns, SetDatasetsMergesTheProjectLayoutAndSignals)
{
    auto project = project_of({dataset_of("ds1", {chem_sample("a", {{"SiO2", 50}, {"Zr", 120}})})});
    GeochemTableModel model(project.get());
    EXPECT_EQ(model.rowCount(), 0);  // the rows come from set_datasets, never from the project
    QSignalSpy changed(&model, &GeochemTableModel::samples_changed);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // The samples bring a Zr column. It appears in the model and is also written into the
    // project's own layout, so the model changes the project here. The whole update costs one
    // reset and one samples_changed.
    model.set_datasets(project->datasets);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.columns().contains("Zr"));
    EXPECT_TRUE(project->normal_table_layout.visible_columns.contains("Zr"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 1);

    // A null dataset empties the table. The options keep the columns from being rebuilt and hold
    // back samples_changed, but the views still get their reset, because the rows did go.
    model.set_dataset(nullptr, {.emit_samples_changed = false, .rebuild_columns = false});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.columns().contains("Zr"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 2);
}

TEST(GeochemTableColumns, LayoutChangesResetOnlyWhenTheStructureChanges)
{
    Fixture f({chem_sample("a", {{"SiO2", 50}, {"Na2O", 3}, {"K2O", 1}})});
    GeochemTableModel& m = *f.model;
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);

    // The label SiO2 is already a column, so the context lists two specs while the table gains
    // just the alkali total.
    TableColumnList context{raw_column("SiO2"),
                            derived_column("TAS", "Na2O + K2O", {"Na2O", "K2O"},
                                           [](const Sample& s) -> std::optional<double> {
                                               // Both values are dereferenced without a check,
                                               // which holds because the one sample here has Na2O
                                               // and K2O.
                                               return *s.value("Na2O") + *s.value("K2O");
                                           })};
    ASSERT_TRUE(m.set_context_columns(context));
    EXPECT_EQ(m.columns().count("SiO2"), 1);  // a label that is already a column adds none
    EXPECT_EQ(m.context_column_specs().size(), 2u);
    // Setting an equal context again reports no change and sends no reset, which spares the views
    // a rebuild and the user the loss of the current cell.
    EXPECT_FALSE(m.set_context_columns(context));
    EXPECT_EQ(reset.count(), 1);

    // Hiding the dataset column changes the structure, but the sorted column is still there and
    // the sort is kept. Asking for the state already in force returns false.
    ASSERT_TRUE(m.sort_by_column(column_of(m, "SiO2"), true));
    EXPECT_FALSE(m.set_hide_dataset_column(false));
    EXPECT_TRUE(m.set_hide_dataset_column(true));
    EXPECT_FALSE(m.columns().contains("Dataset"));
    EXPECT_EQ(m.sort_column_name(), std::optional<QString>("SiO2"));  // still shown

    // The two visible columns lead the order and the remaining available ones are appended to it,
    // so the layout knows them without showing them.
    TableLayout narrow;
    narrow.column_order = {"Sample", "Na2O"};
    narrow.visible_columns = {"Sample", "Na2O"};
    for (const QString& c : m.available_columns())
        if (!narrow.column_order.contains(c)) narrow.column_order.append(c);
    ASSERT_TRUE(m.set_table_layout(narrow));
    EXPECT_EQ(m.columns(), (QStringList{"Sample", "Na2O"}));
    EXPECT_EQ(m.sort_column_name(), std::nullopt);  // the sort column left
    EXPECT_FALSE(m.sort_descending());
}

TEST(GeochemTableColumns, RowLookupsFollowTheProjection)
{
    // The rows are a, b and the twin, at 0, 1 and 2. Unknown ids such as zz are left out of the
    // answer, which comes in rising row order.
    auto a = chem_sample("a", {{"SiO2", 60}});
    auto b = chem_sample("b", {{"SiO2", 40}});
    auto twin = chem_sample("a", {{"SiO2", 50}});  // a second record with the same id
    Fixture f({a, b, twin});
    GeochemTableModel& m = *f.model;
    EXPECT_EQ(m.rows_for_sample_ids({"a", "b", "zz"}), (QList<int>{1, 2}));  // the later row wins
    EXPECT_EQ(m.samples_for_ids({"a"}).front(), twin);
    // By SiO2 the rows become 40, 50 and 60, so b moves from row 1 to row 0. A lookup table kept
    // from before the sort would still answer 1.
    ASSERT_TRUE(m.sort_by_column(column_of(m, "SiO2")));
    EXPECT_EQ(m.rows_for_sample_ids({"b"}), QList<int>{0});
    EXPECT_TRUE(m.rows_for_sample_ids({}).isEmpty());
}

// --- display -------------------------------------------------------------------------------------------

TEST(GeochemTableDisplay, CellTextsOfEveryKindOfColumn)
{
    // The samples are filled before the fixture is built, because coordinate columns appear when a
    // listed sample has a position or a height.
    auto s = chem_sample("a", {{"SiO2", 48.5}, {"Na2O", 3.21}, {"K2O", 1.234567}, {"Zr", kNan}});
    s->latitude = -33.4569123;
    s->longitude = 151.2;
    s->elevation = 2450;
    s->unit = "U1";
    s->extra_values.insert_or_assign("Locality", "Ridge");
    auto t = chem_sample("b", {});
    t->source_sheet_name = "Sheet B";
    t->elevation = 845.2;
    Fixture f({s, t});
    GeochemTableModel& m = *f.model;

    EXPECT_EQ(cell(m, 0, "Dataset"), "ds1");  // no sheet name: the dataset id
    EXPECT_EQ(cell(m, 1, "Dataset"), "Sheet B");
    // Latitude is written with 7 significant digits. Elevation uses fewer, yet 2450 stays whole
    // because exact whole numbers are never shortened; 845.2 becomes 845.
    EXPECT_EQ(cell(m, 0, "Latitude"), "-33.45691");
    EXPECT_EQ(cell(m, 0, "Longitude"), "151.2");
    EXPECT_EQ(cell(m, 0, "Elevation"), "2450");
    EXPECT_EQ(cell(m, 1, "Elevation"), "845");
    EXPECT_EQ(cell(m, 1, "Latitude"), "");
    // The project offers no "Na2O + K2O" of its own; a model without one shows the default column.
    EXPECT_FALSE(m.columns().contains("Na2O + K2O"));
    // The total is 3.21 + 1.234567 = 4.444567, shown as 4.44457 in the default column and as 4.445
    // when it is a derived context column.
    GeochemTableModel plain(nullptr, {dataset_of("d", {s})});
    EXPECT_EQ(cell(plain, 0, "Na2O + K2O"), "4.44457");  // 6 digits
    EXPECT_EQ(cell(m, 0, "Zr"), "");                 // not finite
    EXPECT_EQ(cell(m, 0, "Locality"), "Ridge");
    // Asks for the variant itself: a sample without the extra value has no value here, not an
    // empty text.
    EXPECT_FALSE(m.data(m.index(1, column_of(m, "Locality"))).isValid());
    EXPECT_EQ(cell(m, 0, "Hidden"), "");
    EXPECT_EQ(cell(m, 0, "Symbol", Qt::EditRole), "");
    EXPECT_EQ(cell(m, 0, "Unit", Qt::EditRole), "U1");

    TableColumnList tas{derived_column("TAS", "Na2O + K2O", {"Na2O", "K2O"},
                                       [](const Sample& x) -> std::optional<double> {
                                           return x.value("Na2O").value_or(0) + x.value("K2O").value_or(0);
                                       })};
    // With a project, the total comes in as a context column. This formula treats a missing oxide
    // as 0, so the second sample can be evaluated too.
    m.set_context_columns(tas);
    EXPECT_EQ(cell(m, 0, "Na2O + K2O"), "4.445");  // a derived context column: 4 digits
}

// The names the import made for the columns it kept apart carry their mark in the
// interface language, and so does the name of a column without a header and where the
// coordinates came from; the key stays, and a header of the file itself reads as
// written. The columns dialog names them as the header does, its type column whole.
TEST(GeochemTableDisplay, HeadersTheImportMadeFollowTheLanguage)
{
    // Three of these names carry marks of the kind the import adds; which of them are translated
    // depends on the file's own headers listed below.
    auto s = chem_sample("a", {{"SiO2 (fraction)", 0.5}, {"HCO3 (mg/L as CaCO3)", 120}, {"Pozo (fraction)", 1},
                               {"Column 3", 7}});
    s->latitude = 40.5;
    s->coordinate_source = QStringLiteral("imported");
    auto dataset = dataset_of("ds1", {s});
    // Pozo (fraction) is among the file's headers, so its bracket belongs to the file and is left
    // alone. SiO2 (fraction) is not listed, so its bracket is the import's mark and follows the
    // language. Column 3 is listed as well, yet is still translated as the name of a column
    // without a header.
    dataset->imported_columns = {"Sample", "SiO2", "HCO3", "Pozo (fraction)", "Column 3"};
    auto project = project_of({dataset});
    GeochemTableModel m(project.get());
    m.set_datasets(project->datasets, {.emit_samples_changed = false});
    const auto header = [&m](const char* column) {
        return m.headerData(column_of(m, column), Qt::Horizontal).toString();
    };
    struct Case {
        const char* language;
        const char* fraction;
        const char* basis;
        const char* place;
        const char* source;
    };
    for (const Case& c : {Case{"es", "SiO2 (fracción)", "HCO3 (mg/L como CaCO3)", "Columna 3", "importadas"},
                          Case{"en", "SiO2 (fraction)", "HCO3 (mg/L as CaCO3)", "Column 3", "imported"}}) {
        SCOPED_TRACE(c.language);
        // The language is switched under a model that is already built. The headers must be worked
        // out when they are asked for; texts stored at construction would stay in the first
        // language.
        set_active_ui_language(QString::fromLatin1(c.language));
        EXPECT_EQ(header("SiO2 (fraction)"), QString::fromUtf8(c.fraction));
        EXPECT_EQ(header("HCO3 (mg/L as CaCO3)"), QString::fromUtf8(c.basis));
        EXPECT_EQ(header("Pozo (fraction)"), "Pozo (fraction)");
        EXPECT_EQ(header("Column 3"), QString::fromUtf8(c.place));
        EXPECT_EQ(cell(m, 0, "SiO2 (fraction)"), "0.5");
        ASSERT_GE(column_of(m, "Coordinate source"), 0) << m.columns().join(u',').toStdString();
        EXPECT_EQ(cell(m, 0, "Coordinate source"), QString::fromUtf8(c.source));
        // The edit role gives the stored key in either language, so an edit does not write a
        // translated word back into the sample.
        EXPECT_EQ(cell(m, 0, "Coordinate source", Qt::EditRole), "imported");

        const QStringList available = m.available_columns();
        // The dialog receives the model's own naming function, which keeps its names equal to
        // those in the table header.
        TableColumnsDialog dialog(TableLayout::default_layout(), available, TableLayout::default_layout(),
                                  QStringLiteral("Columns"), nullptr,
                                  [&m](const QString& column) { return m.shown_column_name(column); });
        QStringList shown;
        // Tree items without user data in the first column do not stand for a table column and are
        // passed over.
        for (QTreeWidgetItemIterator it(dialog.tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).isValid()) shown.append((*it)->text(0));
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.fraction))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.place))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Pozo (fraction)")));
        dialog.show();
        // Lets the pending layout and resize events run, since the widths mean nothing before the
        // dialog has been laid out.
        QApplication::processEvents();
        // The category column is never cut at the dialog's width.
        EXPECT_GE(dialog.tree->columnWidth(1), dialog.tree->header()->sectionSizeHint(1));
        EXPECT_LE(dialog.tree->columnWidth(0) + dialog.tree->columnWidth(1), dialog.tree->viewport()->width());
    }
    // The language is global. Later tests compare Spanish texts such as Grupo or Ordenar de A a Z
    // and need it put back.
    set_active_ui_language(u"es");
}

// A file's own headers read as the file wrote them in either language ("latitude",
// "Source" in the Spanish window, "Tipo" in the English one); the program's columns
// follow the language. A header read into the program's own fields (the sample's name,
// its coordinates) is shown once, by that field, not beside it as an empty copy.
TEST(GeochemTableDisplay, AFilesOwnHeadersAreShownAsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when the lambda returns, so its content is on disk before the import
    // opens the path.
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name);
    };
    // Both files go into one project. The table lists the rows in dataset order, A and B from this
    // file, then C and D from the Spanish one, so row 2 is C.
    const DatasetPtr english_file = make_dataset(import_geochem_file(
        write(QStringLiteral("coords.csv"), "Sample ID,SiO2,Na2O,K2O,latitude,longitude,Source\n"
                                            "A,50,3,1,-33.4,-70.6,lab1\nB,51,3,1,-33.5,-70.7,lab2\n")));
    const DatasetPtr spanish_file = make_dataset(import_geochem_file(
        write(QStringLiteral("es.csv"), "Muestra,Tipo,SiO2,Na2O,K2O\nC,lava,50,3,1\nD,toba,52,3,1\n")));
    ASSERT_EQ(english_file->samples.size(), 2u);
    ASSERT_EQ(spanish_file->samples.size(), 2u);
    ASSERT_TRUE(english_file->samples.front()->latitude);
    auto project = project_of({english_file, spanish_file});
    GeochemTableModel m(project.get());
    m.set_datasets(project->datasets, {.emit_samples_changed = false});
    const QStringList available = m.available_columns();
    for (const char* copy : {"latitude", "longitude", "Sample ID", "Muestra"})
        EXPECT_FALSE(available.contains(QString::fromUtf8(copy))) << copy << ": " << available.join(u',').toStdString();
    // Checks that the column exists before asking for its header, so a missing column fails with
    // the list of shown ones and not with a puzzling empty text.
    const auto header = [&m](const char* column) {
        const int at = column_of(m, column);
        EXPECT_GE(at, 0) << column << ": " << m.columns().join(u',').toStdString();
        return m.headerData(at, Qt::Horizontal).toString();
    };
    struct Case {
        const char* language;
        const char* latitude;
        const char* sample;
    };
    for (const Case& c : {Case{"es", "Latitud", "Muestra"}, Case{"en", "Latitude", "Sample"}}) {
        SCOPED_TRACE(c.language);
        set_active_ui_language(QString::fromLatin1(c.language));
        EXPECT_EQ(header("Latitude"), QString::fromUtf8(c.latitude));
        EXPECT_EQ(header("Sample"), QString::fromUtf8(c.sample));
        EXPECT_EQ(header("Source"), "Source");
        EXPECT_EQ(header("Tipo"), "Tipo");
        // Outside the header the name has to be the same, since the columns dialog uses this
        // function too.
        EXPECT_EQ(m.shown_column_name(QStringLiteral("Source")), "Source");
        EXPECT_EQ(m.shown_column_name(QStringLiteral("Tipo")), "Tipo");
        EXPECT_EQ(cell(m, 0, "Latitude"), "-33.4");
        EXPECT_EQ(cell(m, 2, "Tipo"), "lava");
    }
    set_active_ui_language(u"es");
}

// A file's columns stored under other names are headed as the file wrote them, the
// variable read beside them: "K_pct (K)", "Al_pct (Al)"; the file's cells they were read
// from stand beside them, told apart as written ("K_pct (as written)"), in either
// language. Where two files name one variable's column differently, or a dataset saved
// before the headers were kept names none, the variable alone heads it.
TEST(GeochemTableDisplay, AFilesHeadersStandBesideTheVariableReadFromThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name);
    };
    // The import stores K_pct under the variable K and remembers the header of the file. Three
    // rows of plain numbers are enough for the columns to be read as chemistry.
    const DatasetPtr percent = make_dataset(import_geochem_file(
        write(QStringLiteral("pct.csv"), "SampleID,Ca_pct,Mg_pct,Al_pct,Fe_pct,K_pct\nS1,1.2,0.5,7.1,3.2,1.1\n"
                                         "S2,2.2,0.7,6.9,4.1,0.9\nS3,0.8,0.3,8.1,2.5,1.4\n")));
    ASSERT_EQ(percent->samples.size(), 3u);
    // Builds a project and a model for each call and returns plain strings keyed by column name,
    // so nothing in the result refers to the objects that are gone by then.
    const auto headers_of = [](const std::vector<DatasetPtr>& datasets) {
        auto project = project_of(datasets);
        GeochemTableModel m(project.get());
        m.set_datasets(project->datasets, {.emit_samples_changed = false});
        QHash<QString, QString> shown;
        for (int c = 0; c < m.columnCount(); ++c)
            shown.insert(m.columns().at(c), m.headerData(c, Qt::Horizontal).toString());
        return shown;
    };
    // The pointer is wrapped in a string_view for the comparison below; comparing two char
    // pointers with == would compare addresses, not letters.
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        set_active_ui_language(QString::fromLatin1(language));
        const QHash<QString, QString> shown = headers_of({percent});
        EXPECT_EQ(shown.value(QStringLiteral("K")), QStringLiteral("K_pct (K)")) << shown.keys().join(u',').toStdString();
        EXPECT_EQ(shown.value(QStringLiteral("Al")), QStringLiteral("Al_pct (Al)"));
        EXPECT_EQ(shown.value(QStringLiteral("Fe")), QStringLiteral("Fe_pct (Fe)"));
        EXPECT_EQ(shown.value(QStringLiteral("Ca")), QStringLiteral("Ca_pct (Ca)"));
        // The cells as written stand under the file's headers beside them, told apart.
        const QString as_written = std::string_view(language) == "en" ? QStringLiteral(" (as written)")
                                                                     : QString::fromUtf8(" (tal como est\u00e1 escrito)");
        // These are the cells of the file as it wrote them, found under the file's header as key
        // and marked in the language in force.
        for (const char* header : {"Al_pct", "Fe_pct", "K_pct", "Ca_pct", "Mg_pct"})
            EXPECT_EQ(shown.value(QString::fromLatin1(header)), QString::fromLatin1(header) + as_written);
    }
    // A second file that heads potassium "K" itself: the variable alone.
    const DatasetPtr bare = make_dataset(import_geochem_file(
        write(QStringLiteral("bare.csv"), "SampleID,SiO2,K\nR1,50,1.0\nR2,52,1.1\n")));
    EXPECT_EQ(headers_of({percent, bare}).value(QStringLiteral("K")), QStringLiteral("K"));
    // The same dataset as an earlier project holds it, without the headers.
    Dataset earlier = *percent;
    // The dataset was copied by value, so clearing the headers leaves the imported one as it is.
    // The samples in the copy are still the same shared objects.
    earlier.column_headers.clear();
    EXPECT_EQ(headers_of({make_dataset(earlier)}).value(QStringLiteral("K")), QStringLiteral("K"));
    set_active_ui_language(u"es");
}

TEST(GeochemTableDisplay, HiddenStyleAndCustomRoles)
{
    auto a = chem_sample("a", {});
    auto b = chem_sample("b", {});
    b->set_marker_style(QString("square"), QString("#ff0000"));
    Fixture f({a, b});
    GeochemTableModel& m = *f.model;
    // Added after the model was built. The hidden set is read from the project when a cell is
    // drawn, so no call to the model is needed for its answers to change.
    f.project->hidden_sample_ids.insert("a");
    const int symbol = column_of(m, "Symbol");

    EXPECT_EQ(m.data(m.index(0, column_of(m, "Hidden")), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m.data(m.index(1, column_of(m, "Hidden")), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(cell(m, 0, "Hidden", Qt::ToolTipRole), ui_text("Hidden from diagrams"));
    EXPECT_EQ(cell(m, 1, "Hidden", Qt::ToolTipRole), ui_text("Shown in diagrams"));
    // A hidden row is greyed in background and text. A visible one returns no background at all,
    // which leaves the choice to the view.
    EXPECT_EQ(m.data(m.index(0, symbol), Qt::BackgroundRole).value<QBrush>().color(), QColor("#f3f4f6"));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor("#6b7280"));
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid());

    EXPECT_EQ(cell(m, 0, "Style source"), "Grupo");  // shown in the interface language
    EXPECT_EQ(cell(m, 1, "Style source"), "Manual");
    // The square set on the sample itself counts as a manual style, so the source reads Manual and
    // the symbol cell explains it.
    EXPECT_EQ(cell(m, 1, "Symbol", Qt::ToolTipRole), MANUAL_STYLE_OVERRIDE_TOOLTIP);
    EXPECT_EQ(m.data(m.index(1, symbol), MarkerColorRole).toString(), "#ff0000");
    EXPECT_EQ(m.data(m.index(1, symbol), MarkerShapeRole).toString(), "square");
    EXPECT_TRUE(m.data(m.index(1, symbol), ManualStyleOverrideRole).toBool());
    // The marker roles answer in the symbol column alone. On other columns they must stay empty.
    for (int role : {MarkerColorRole, MarkerShapeRole, ManualStyleOverrideRole})
        EXPECT_FALSE(m.data(m.index(1, column_of(m, "Sample")), role).isValid());
}

TEST(GeochemTableDisplay, CensoredTooltip)
{
    // Two marks are compared. The first has a known rule and a usable value of 0.25, half of its
    // limit 0.5. The second has a rule the program does not know and no effective value, so the
    // tooltip falls back to the rule's key and to a text for no value.
    auto s = chem_sample("a", {{"SiO2", 0.25}, {"Na2O", kNan}});
    s->censored_values.insert_or_assign(
        "SiO2", CensoredMeasurement{.raw_text = "<0.5", .limit = 0.5, .handling = "half_limit", .effective_value = 0.25});
    s->censored_values.insert_or_assign("Na2O",
                                        CensoredMeasurement{.raw_text = "<1", .limit = 1, .handling = "odd_rule"});
    Fixture f({s});
    // In the window's language, the cell's text and an unknown rule's key as written.
    const struct {
        const char* language;
        const char* silica;
        const char* soda;
    } cases[] = {
        {"en",
         "Original censored value: <0.5\nDetection limit: 0.5\nHandling: half the detection limit (L/2)\n"
         "Effective value: 0.25",
         "Original censored value: <1\nDetection limit: 1\nHandling: odd_rule\nEffective value: no value"},
        {"es",
         "Valor censurado original: <0.5\nLímite de detección: 0.5\nTratamiento: la mitad del límite de detección "
         "(L/2)\nValor efectivo: 0.25",
         "Valor censurado original: <1\nLímite de detección: 1\nTratamiento: odd_rule\nValor efectivo: sin valor"},
    };
    // Takes the language found at the start and puts it back at the end, whichever it was.
    const QString before = active_ui_language();
    for (const auto& c : cases) {
        set_active_ui_language(QString::fromLatin1(c.language));
        EXPECT_EQ(cell(*f.model, 0, "SiO2", Qt::ToolTipRole), QString::fromUtf8(c.silica)) << c.language;
        EXPECT_EQ(cell(*f.model, 0, "Na2O", Qt::ToolTipRole), QString::fromUtf8(c.soda)) << c.language;
    }
    set_active_ui_language(before);
}

TEST(GeochemTableDisplay, ManualLegendShowsAssignments)
{
    auto a = chem_sample("a", {});
    a->group = "Basalt";
    auto b = chem_sample("b", {});
    b->group = "Andesite";
    Fixture f({a, b});
    // In a manual scheme the group comes from an assignment by sample id. Sample a is assigned
    // Lava although its own group is Basalt; b has no assignment and shows an empty cell, which
    // tells the user it is not classified.
    auto scheme = make_legend_scheme(LegendScheme{.id = "m", .name = "M", .classification_mode = "manual"});
    scheme->sample_group_assignments.insert_or_assign("a", "Lava");
    f.model->set_legend_context(scheme);
    EXPECT_EQ(cell(*f.model, 0, "Group"), "Lava");
    EXPECT_EQ(cell(*f.model, 1, "Group"), "");  // never the sample's own group
}

TEST(GeochemTableDisplay, FlagsDependOnTheColumnAlone)
{
    Fixture f({chem_sample("a", {{"SiO2", 1}, {"Zr", 2}})});
    GeochemTableModel& m = *f.model;
    // A raw context column can be edited even though no sample here has Ba yet. A derived one
    // cannot, as there is no stored value to write to.
    m.set_context_columns(TableColumnList{raw_column("Ba"),
                                          derived_column("r", "Ratio", {"Zr"}, [](const Sample&) { return 1.0; })});
    // The hidden column gets a check box in place of an editor, so its flag is the checkable one
    // and not the editable one.
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    struct Case {
        const char* column;
        Qt::ItemFlags flags;
    };
    const Case cases[] = {
        {"Ba", base | Qt::ItemIsEditable},    {"Ratio", base},   {"Hidden", base | Qt::ItemIsUserCheckable},
        {"Dataset", base},                    {"Symbol", base},  {"Style source", base},
        {"Sample", base | Qt::ItemIsEditable}, {"Group", base | Qt::ItemIsEditable},
    };
    for (const Case& c : cases) {
        ASSERT_GE(column_of(m, c.column), 0) << c.column;
        EXPECT_EQ(m.flags(m.index(0, column_of(m, c.column))), c.flags) << c.column;
    }
    // An invalid index belongs to no cell and gets no flags at all, not even enabled.
    EXPECT_EQ(m.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST(GeochemTableDisplay, HeaderMarksFilteredColumns)
{
    Fixture f({chem_sample("a", {{"SiO2", 50}})});
    GeochemTableModel& m = *f.model;
    // One column carries two number conditions joined by or and, besides, the rule for valid
    // numbers. The tooltip sums them up as 2 conditions with the logic OR plus the second rule.
    TableFilterConfig config;
    config.set_number_conditions({{.column = "SiO2", .operator_ = "greater_than", .value = 40},
                                  {.column = "SiO2", .operator_ = "less_than", .value = 10}},
                                 "or");
    config.set_valid_numeric_only("SiO2", true);
    // The rules are handed over switched off. The header must still mark the column, or the user
    // could not see that a saved filter is waiting there.
    m.set_table_filter_context(config, false);
    const int si = column_of(m, "SiO2");
    EXPECT_TRUE(m.headerData(si, Qt::Horizontal).toString().endsWith(" [F]"));
    EXPECT_EQ(m.headerData(si, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QString::fromUtf8("Filtro de tabla guardado, temporalmente inactivo: SiO2 (2 condición(es) numérica(s), "
                                "lógica OR + solo datos numéricos válidos)"));
    // A column without a rule has no tooltip, and sections outside the table have no text.
    EXPECT_FALSE(m.headerData(column_of(m, "Na2O"), Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(m.headerData(m.columnCount(), Qt::Horizontal).isValid());
    // Row headers count from 1.
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(m.rowCount(), 1);  // switched off: the rule is kept but removes nothing
}

// --- editing -----------------------------------------------------------------------------------------------

TEST(GeochemTableEditing, NumbersAndTextsAreStored)
{
    // Ba is a chemistry name because the other sample has a number for it; in this one it is a
    // text among the extra values.
    auto s = chem_sample("a", {{"SiO2", 50}, {"Na2O", 3}, {"K2O", 1}});
    s->elevation = 5;  // the coordinate columns are shown
    auto other = chem_sample("b", {{"Ba", 300}});
    s->extra_values.insert_or_assign("Ba", "n.d.");
    Fixture f({s, other});
    GeochemTableModel& m = *f.model;
    // Uses the default edit role and returns what setData answered, so each check says whether the
    // text was accepted.
    auto edit = [&](const char* column, const QString& text) {
        return m.setData(m.index(0, column_of(m, column)), text);
    };

    EXPECT_TRUE(edit("SiO2", "12,5"));
    EXPECT_EQ(s->chemistry.at("SiO2"), 12.5);
    // Clearing a chemistry cell keeps the entry and stores NaN in it, which is shown as empty.
    EXPECT_TRUE(edit("SiO2", ""));
    EXPECT_TRUE(std::isnan(s->chemistry.at("SiO2")));
    EXPECT_EQ(cell(m, 0, "SiO2"), "");
    EXPECT_TRUE(edit("Elevation", "1e3"));
    EXPECT_EQ(s->elevation, 1000.0);
    // Both ends of the ranges are allowed. The text nan clears a coordinate, and there the field
    // becomes empty instead of holding NaN.
    EXPECT_TRUE(edit("Latitude", "90"));
    EXPECT_TRUE(edit("Longitude", "-180"));
    EXPECT_EQ(s->latitude, 90.0);
    EXPECT_EQ(s->longitude, -180.0);
    EXPECT_TRUE(s->coordinate_source.isEmpty());  // only the source column writes it
    EXPECT_TRUE(edit("Latitude", "nan"));
    EXPECT_EQ(s->latitude, std::nullopt);
    // Text is trimmed at both ends; the space inside stays.
    EXPECT_TRUE(edit("Unit", "  Flow 3 "));
    EXPECT_EQ(s->unit, "Flow 3");

    // A chemistry name of another sample: the text leaves the extra values.
    EXPECT_TRUE(edit("Ba", "410"));
    EXPECT_EQ(s->chemistry.at("Ba"), 410.0);
    EXPECT_FALSE(s->extra_values.contains("Ba"));

    // The first four are shown but cannot be written. The alkali total is not a column of this
    // project model, so column_of gives -1 and the invalid index is refused in the same way.
    for (const char* column : {"Dataset", "Hidden", "Symbol", "Style source", "Na2O + K2O"})
        EXPECT_FALSE(edit(column, "1")) << column;
    // Just the edit role and the check state write; a call with the display role is refused.
    EXPECT_FALSE(m.setData(m.index(0, column_of(m, "Unit")), "x", Qt::DisplayRole));
}

TEST(GeochemTableEditing, UnreadableTextIsRefusedAndTheValueKept)
{
    auto s = chem_sample("a", {{"SiO2", 0.25}});
    // A mark like this is dropped when a new number is stored, so it shows whether a refused edit
    // has touched the sample.
    s->censored_values.insert_or_assign("SiO2", CensoredMeasurement{.raw_text = "<0.5", .limit = 0.5});
    s->latitude = 10;
    s->elevation = 100;
    Fixture f({s});
    GeochemTableModel& m = *f.model;
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);
    struct Case {
        const char* column;
        const char* text;
    };
    // The cases mix text that is not a number with numbers outside the range: 90.0001 for a
    // latitude and 200 for a longitude. Each must answer false, which tells the view that the edit
    // failed, and none may send a signal.
    const Case cases[] = {{"SiO2", "<0.5"}, {"SiO2", "1,234.5"}, {"SiO2", "12 ppm"}, {"Latitude", "90.0001"},
                          {"Latitude", "north"}, {"Longitude", "200"}, {"Elevation", "high"}};
    for (const Case& c : cases) EXPECT_FALSE(m.setData(m.index(0, column_of(m, c.column)), c.text)) << c.text;
    EXPECT_EQ(s->chemistry.at("SiO2"), 0.25);
    EXPECT_TRUE(s->censored_values.contains("SiO2"));
    EXPECT_EQ(s->latitude, 10.0);
    EXPECT_EQ(s->elevation, 100.0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(GeochemTableEditing, CommittingTheShownTextChangesNothing)
{
    // The cell shows fewer digits than are stored: 51.2345678 reads 51.2346 and 2457.25 reads
    // 2457. Opening an editor and closing it commits that shorter text, which must not cost the
    // sample its digits or its mark.
    auto s = chem_sample("a", {{"SiO2", 51.2345678}});
    s->elevation = 2457.25;
    s->censored_values.insert_or_assign("SiO2", CensoredMeasurement{.raw_text = "<60", .limit = 60});
    Fixture f({s});
    GeochemTableModel& m = *f.model;
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);
    for (const char* column : {"SiO2", "Elevation", "Unit"}) {
        const QModelIndex index = m.index(0, column_of(m, column));
        // The commit reports success, since nothing went wrong, although nothing is stored and no
        // signal is sent.
        EXPECT_TRUE(m.setData(index, m.data(index, Qt::EditRole)));
    }
    EXPECT_EQ(s->chemistry.at("SiO2"), 51.2345678);
    EXPECT_TRUE(s->censored_values.contains("SiO2"));
    EXPECT_EQ(s->elevation, 2457.25);
    EXPECT_EQ(changed.count(), 0);

    EXPECT_TRUE(m.setData(m.index(0, column_of(m, "Elevation")), "2457"));  // the shown text: unchanged
    EXPECT_EQ(s->elevation, 2457.25);
    EXPECT_TRUE(m.setData(m.index(0, column_of(m, "Elevation")), "2460"));  // a new text is stored
    EXPECT_EQ(s->elevation, 2460.0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(GeochemTableEditing, AlkaliEditRefreshesTheTotalFirst)
{
    // A model without a project shows the default columns, the alkali total among them, which is
    // what this test needs.
    GeochemTableModel m(nullptr, {dataset_of("d", {chem_sample("a", {{"SiO2", 50}, {"Na2O", 3}, {"K2O", 1}})})});
    QSignalSpy data_changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);
    // Two cells change, so two signals are sent: first the total, for its display text alone, then
    // the edited cell. The total is worked out when it is read and gives 4 + 1 = 5.
    ASSERT_TRUE(m.setData(m.index(0, column_of(m, "Na2O")), "4"));
    ASSERT_EQ(data_changed.count(), 2);
    EXPECT_EQ(data_changed[0][0].toModelIndex().column(), column_of(m, "Na2O + K2O"));
    EXPECT_EQ(data_changed[0][2].value<QList<int>>(), QList<int>{Qt::DisplayRole});
    EXPECT_EQ(data_changed[1][0].toModelIndex().column(), column_of(m, "Na2O"));
    EXPECT_EQ(cell(m, 0, "Na2O + K2O"), "5");
    EXPECT_EQ(changed.count(), 1);
}

TEST(GeochemTableEditing, GroupEditWithoutAndWithLegend)
{
    auto a = chem_sample("a", {});
    // The lithology is the category the second half classifies by. The star is an own marker that
    // the first edit has to remove.
    a->lithology = "Basalt";
    a->set_marker_style(QString("star"));
    auto b = chem_sample("b", {});
    b->lithology = "Andesite";
    auto elsewhere = chem_sample("c", {}, "ds2");  // another sheet of the same context
    elsewhere->lithology = "Dacite";
    Fixture f({a, b}, {elsewhere});
    GeochemTableModel& m = *f.model;
    // The table lists one sheet while the filter context carries the samples of the whole project.
    // The third sample is therefore known to the model without being shown.
    m.set_dataset(f.project->datasets[0]);  // the table shows one sheet
    m.set_table_filter_context({}, true, f.project->all_samples());
    QSignalSpy legend(&m, &GeochemTableModel::legend_assignments_changed);

    // With no legend in force the text goes into the sample's own group. The project gets a style
    // for the new name, and the sample's marker gives way to it.
    ASSERT_TRUE(m.setData(m.index(0, column_of(m, "Group")), "Lava"));
    EXPECT_EQ(a->group, "Lava");
    EXPECT_FALSE(a->has_style_override());  // the group's style takes over
    EXPECT_NE(f.project->group_styles.find("Lava"), f.project->group_styles.end());
    EXPECT_EQ(legend.count(), 1);

    auto scheme = make_legend_scheme(LegendScheme{.id = "lith", .name = "Lith", .classification_column = "Lithology"});
    m.set_legend_context(scheme);
    // The scheme classified by a column, which one typed group cannot express, so it is turned
    // into a manual one. The categories of the samples in the context have to be written down at
    // that moment; c would otherwise lose Dacite.
    ASSERT_TRUE(m.setData(m.index(1, column_of(m, "Group")), "Flow"));
    EXPECT_TRUE(scheme->is_manual());
    EXPECT_EQ(scheme->sample_group_assignments.at("b"), "Flow");
    EXPECT_EQ(b->group, "");  // the sample's own group stays
    // The sample on the other sheet keeps its category.
    ASSERT_TRUE(scheme->sample_group_assignments.contains("c"));
    EXPECT_EQ(scheme->sample_group_assignments.at("c"), "Dacite");
    EXPECT_EQ(legend.count(), 2);
}

TEST(GeochemTableEditing, HiddenBoxAsksTheWindow)
{
    Fixture f({chem_sample("a", {})});
    GeochemTableModel& m = *f.model;
    QSignalSpy hidden(&m, &GeochemTableModel::hidden_samples_changed);
    // The check box goes through setData with the check state role; the model passes the wish on
    // as a signal and changes nothing itself.
    const QModelIndex box = m.index(0, column_of(m, "Hidden"));
    EXPECT_TRUE(m.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(hidden.count(), 0);  // already shown
    EXPECT_TRUE(m.setData(box, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(hidden.count(), 1);
    // The signal carries the ids and whether they are to be hidden.
    EXPECT_EQ(hidden[0][0].value<QSet<QString>>(), QSet<QString>{"a"});
    EXPECT_TRUE(hidden[0][1].toBool());
    EXPECT_TRUE(f.project->hidden_sample_ids.isEmpty());  // the model never changes the set
    // Other columns have no check box, so the role is refused there.
    EXPECT_FALSE(m.setData(m.index(0, column_of(m, "Unit")), Qt::Checked, Qt::CheckStateRole));
}

TEST(GeochemTableEditing, SampleLocation)
{
    auto s = chem_sample("a", {});
    Fixture f({s});
    GeochemTableModel& m = *f.model;
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);
    // No sample has a position yet, so the coordinate columns are not shown.
    EXPECT_FALSE(m.columns().contains("Latitude"));
    // An id that matches no sample changes nothing and answers false.
    EXPECT_FALSE(m.set_sample_location("nobody", {.latitude = 1, .longitude = 2}));
    // Besides the two numbers this writes where they came from, manual_map_pick, and adds the
    // coordinate columns to the project's layout. The option holds back samples_changed but not
    // the change itself.
    EXPECT_TRUE(m.set_sample_location("a", {.latitude = -33.5, .longitude = 151, .emit_samples_changed = false}));
    EXPECT_EQ(s->latitude, -33.5);
    EXPECT_EQ(s->coordinate_source, "manual_map_pick");
    EXPECT_TRUE(f.project->normal_table_layout.column_order.contains("Latitude"));
    EXPECT_EQ(changed.count(), 0);
    s->elevation = 12;
    EXPECT_TRUE(m.set_sample_location("a", {.latitude = 1, .longitude = 2}));
    EXPECT_EQ(s->elevation, 12.0);  // no elevation given: kept
    EXPECT_EQ(changed.count(), 1);
}

// --- bulk editing ---------------------------------------------------------------------------------------------

TEST(GeochemTableBulkEdit, CountsStoredChangesOnly)
{
    // The stored value shows as 50, which matters when the same text is assigned to the sample
    // below.
    auto a = chem_sample("a", {{"SiO2", 50.0000001}});
    auto b = chem_sample("b", {{"SiO2", 49}});
    auto c = chem_sample("c", {{"SiO2", 48}});
    a->unit = "A";
    b->unit = "A";
    c->unit = "B";
    Fixture f({a, b, c});
    GeochemTableModel& m = *f.model;
    QSignalSpy data_changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);
    const int unit = column_of(m, "Unit");

    EXPECT_EQ(m.values_for_sample_ids({"a", "b", "c"}, unit), (QStringList{"A", "A", "B"}));
    // Of four ids one has no sample and two already read A, so c alone changes. The count is 1 and
    // the only dataChanged names row 2.
    EXPECT_EQ(m.set_value_for_sample_ids({"a", "b", "c", "ghost"}, unit, "A"), 1);
    ASSERT_EQ(data_changed.count(), 1);
    EXPECT_EQ(data_changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed.count(), 1);

    // "50" is what a shows: a keeps its stored value; b changes.
    EXPECT_EQ(m.set_value_for_sample_ids({"a", "b"}, column_of(m, "SiO2"), "50"), 1);
    EXPECT_EQ(a->chemistry.at("SiO2"), 50.0000001);
    EXPECT_EQ(b->chemistry.at("SiO2"), 50.0);

    // The text cannot be read as a number. The result counts changed and refused samples apart, 0
    // and 3, so the caller can report them, and the progress flag is down again afterwards.
    const BulkEditResult refused = m.bulk_edit_sample_ids({"a", "b", "c"}, column_of(m, "SiO2"), "<0.1");
    EXPECT_EQ(refused.changed, 0);
    EXPECT_EQ(refused.refused, 3);
    EXPECT_EQ(c->chemistry.at("SiO2"), 48.0);
    EXPECT_FALSE(m.bulk_edit_in_progress());

    // Such a column gives no values and changes none, so a caller that skipped the first question
    // still does no harm.
    for (const char* column : {"Hidden", "Symbol", "Style source", "Dataset", "Na2O + K2O"}) {
        EXPECT_FALSE(m.is_bulk_editable_column(column_of(m, column))) << column;
        EXPECT_TRUE(m.values_for_sample_ids({"a"}, column_of(m, column)).isEmpty());
        EXPECT_EQ(m.set_value_for_sample_ids({"a"}, column_of(m, column), "x"), 0);
    }
    EXPECT_EQ(m.set_value_for_sample_ids({}, unit, "Z"), 0);
    EXPECT_FALSE(m.is_bulk_editable_column(-1));
}

TEST(GeochemTableBulkEdit, AlkaliEditInATableSortedByTheTotalResortsOnce)
{
    // The totals are 2 for a and 3 for b, so the ascending order starts as a, b.
    GeochemTableModel m(nullptr, {dataset_of("d", {chem_sample("a", {{"Na2O", 1}, {"K2O", 1}}),
                                                   chem_sample("b", {{"Na2O", 2}, {"K2O", 1}})})});
    ASSERT_TRUE(m.sort_by_column(column_of(m, "Na2O + K2O")));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy data_changed(&m, &QAbstractItemModel::dataChanged);
    // The edit raises the total of a to 6 and puts it behind b. The edited column is not the
    // sorted one, so the model has to know that the total depends on it. One reset covers the
    // change and no dataChanged is sent for rows that have moved.
    EXPECT_EQ(m.set_value_for_sample_ids({"a"}, column_of(m, "Na2O"), "5"), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(data_changed.count(), 0);
    EXPECT_EQ(names_in_rows(m), (QStringList{"b", "a"}));
}

TEST(GeochemTableBulkEdit, GroupEditClearsOverridesOfChangedSamples)
{
    auto a = chem_sample("a", {});
    auto b = chem_sample("b", {});
    a->group = "G";
    b->group = "G";
    a->set_marker_style(QString("star"));
    b->set_marker_style(QString("star"));
    Fixture f({a, b});
    GeochemTableModel& m = *f.model;
    QSignalSpy legend(&m, &GeochemTableModel::legend_assignments_changed);
    // Samples that already show the text are left alone, their manual marker included.
    EXPECT_EQ(m.set_value_for_sample_ids({"a", "b"}, column_of(m, "Group"), "G"), 0);
    EXPECT_TRUE(a->has_style_override());
    EXPECT_EQ(legend.count(), 0);
    // A real change of group drops the marker of that sample and announces the legend once.
    EXPECT_EQ(m.set_value_for_sample_ids({"a"}, column_of(m, "Group"), "H"), 1);
    EXPECT_FALSE(a->has_style_override());
    EXPECT_EQ(legend.count(), 1);
}

// --- sorting -------------------------------------------------------------------------------------------------

TEST(GeochemTableSort, MissingValuesStayLastInImportOrder)
{
    // Value missing takes three forms here: an empty text in s2, no entry in s4 and a NaN in s5.
    // None of them makes the column count as text.
    auto s1 = chem_sample("s1", {{"X", 2}});
    auto s2 = chem_sample("s2", {});
    s2->extra_values.insert_or_assign("X", "");
    auto s3 = chem_sample("s3", {{"X", 10}});
    auto s4 = chem_sample("s4", {});
    auto s5 = chem_sample("s5", {{"X", kNan}});
    auto s6 = chem_sample("s6", {{"X", 1}});
    Fixture f({s1, s2, s3, s4, s5, s6});
    GeochemTableModel& m = *f.model;
    const int x = column_of(m, "X");
    ASSERT_GE(x, 0);
    EXPECT_EQ(m.column_sort_kind(x), "numeric");
    // Values present are ordered 1, 2, 10 and turned round for the second sort, but s2, s4 and s5
    // stay at the end as imported both times. Reversing the finished list would bring them to the
    // top.
    ASSERT_TRUE(m.sort_by_column(x));
    EXPECT_EQ(names_in_rows(m), (QStringList{"s6", "s1", "s3", "s2", "s4", "s5"}));
    ASSERT_TRUE(m.sort_by_column(x, true));
    EXPECT_EQ(names_in_rows(m), (QStringList{"s3", "s1", "s6", "s2", "s4", "s5"}));
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toInt(), 1);

    // Answers true when a sort was removed and false when there was none left to remove.
    EXPECT_TRUE(m.restore_import_order());
    EXPECT_EQ(names_in_rows(m), (QStringList{"s1", "s2", "s3", "s4", "s5", "s6"}));
    EXPECT_FALSE(m.restore_import_order());
    // The datasets keep their import order throughout.
    EXPECT_EQ(f.project->datasets[0]->samples.front(), s1);
}

TEST(GeochemTableSort, TextKeys)
{
    // Each case is a table of its own: the names in import order and the order expected after
    // sorting by them.
    struct Case {
        QStringList names;
        QStringList ascending;
    };
    // Digits are compared as characters, so S10 comes before S2. The last case is about storage:
    // U+10000 is kept as two 16-bit units that start at D800, below FF61, so comparing units would
    // turn the pair round, while by code point it comes last.
    const Case cases[] = {
        {{"S2", "S10", "S1"}, {"S1", "S10", "S2"}},
        // ñ after every other continuation of n and before o; a separate combining tilde is a plain n.
        {{"o", QString::fromUtf8("Ñb"), "nz", QString::fromUtf8("ña"), "na", QString::fromUtf16(u"n\u0303c")},
         {"na", QString::fromUtf16(u"n\u0303c"), "nz", QString::fromUtf8("ña"), QString::fromUtf8("Ñb"), "o"}},
        // Case and accents are ignored; equal keys keep import order.
        {{QString::fromUtf8("Álamo"), "alamo", "ALAMO", "Beta"},
         {QString::fromUtf8("Álamo"), "alamo", "ALAMO", "Beta"}},
        {{"b", " ", "a"}, {" ", "a", "b"}},  // spaces are present
        // Long shared beginnings, and code point order beyond the 16-bit range.
        {{"abcdefghijklmnopqrstuvwxyz2", "abcdefghijklmnopqrstuvwxyz10", "abcdefghijklmnopqrstuvwxyz1"},
         {"abcdefghijklmnopqrstuvwxyz1", "abcdefghijklmnopqrstuvwxyz10", "abcdefghijklmnopqrstuvwxyz2"}},
        {{"abcdefghijklmnopQ2", "ABCDEFGHIJKLMNOPq1", QString::fromUtf8("abcdefghijklmnopé0")},
         {QString::fromUtf8("abcdefghijklmnopé0"), "ABCDEFGHIJKLMNOPq1", "abcdefghijklmnopQ2"}},
        {{QString::fromUtf16(u"x\U00010000"), QString::fromUtf16(u"x\uFF61")},
         {QString::fromUtf16(u"x\uFF61"), QString::fromUtf16(u"x\U00010000")}},
    };
    // The name is also the id, so a case needs nothing but its list of names.
    for (const Case& c : cases) {
        std::vector<SamplePtr> samples;
        for (const QString& n : c.names) samples.push_back(chem_sample(n, {}));
        Fixture f(samples);
        ASSERT_TRUE(f.model->sort_by_column(column_of(*f.model, "Sample")));
        EXPECT_EQ(names_in_rows(*f.model), c.ascending);
    }

    // Equal keys keep import order in the descending direction too.
    Fixture f({chem_sample("x", {{"SiO2", 1}}), chem_sample("y", {{"SiO2", 1}}), chem_sample("z", {{"SiO2", 2}})});
    ASSERT_TRUE(f.model->sort_by_column(column_of(*f.model, "SiO2"), true));
    EXPECT_EQ(names_in_rows(*f.model), (QStringList{"z", "x", "y"}));
}

TEST(GeochemTableSort, KindsOfColumns)
{
    // Two numbers and one text share the column X, which is enough for it to be sorted as text.
    auto a = chem_sample("a", {{"X", 10}});
    auto b = chem_sample("b", {{"X", 9.5}});
    auto c = chem_sample("c", {{"Zr", kNan}});
    c->extra_values.insert_or_assign("X", "abc");
    Fixture f({a, b, c});
    GeochemTableModel& m = *f.model;
    const int x = column_of(m, "X");
    EXPECT_EQ(m.column_sort_kind(x), "text");  // one text turns the column into text
    EXPECT_EQ(m.sort_action_labels(x), std::make_pair(QString("Ordenar de A a Z"), QString("Ordenar de Z a A")));
    ASSERT_TRUE(m.sort_by_column(x));
    EXPECT_EQ(names_in_rows(m), (QStringList{"a", "b", "c"}));  // "10.0" < "9.5" < "abc"

    // A filter leaving only numbers sorts numerically; the menu still looks at all samples.
    TableFilterConfig numeric_only;
    // The rule leaves out c, the sample with the text. What remains is 10 and 9.5, which now sort
    // by value as b, a, with the sort set before still in force. The menu labels keep to the text
    // wording, because they are chosen from the unfiltered samples.
    numeric_only.set_valid_numeric_only("X", true);
    m.set_table_filter_context(numeric_only, true);
    EXPECT_EQ(names_in_rows(m), (QStringList{"b", "a"}));
    EXPECT_EQ(m.sort_action_labels(x).first, "Ordenar de A a Z");

    // Without any value the kind is decided by the name: an oxide is numeric, Lithology is text.
    // An index outside the table counts as text.
    EXPECT_EQ(m.column_sort_kind_for_name("Na2O"), "numeric");  // no value at all, numeric by name
    EXPECT_EQ(m.column_sort_kind_for_name("Lithology"), "text");
    EXPECT_EQ(m.sort_action_labels(column_of(m, "Zr")).first, "Ordenar de menor a mayor");  // all NaN
    EXPECT_EQ(m.column_sort_kind(-1), "text");

    f.project->hidden_sample_ids.insert("b");
    ASSERT_TRUE(m.sort_by_column(column_of(m, "Hidden")));
    EXPECT_EQ(names_in_rows(m).front(), "b");  // "Oculta" before "Visible"

    GeochemTableModel empty(nullptr, {}, false);
    // An order with no visible column gives a table without columns. Sorting by index 0 then has
    // no column to work on and must return false without a reset.
    TableLayout nothing_visible;
    nothing_visible.column_order = GeochemTableModel::DEFAULT_COLUMNS();
    empty.set_table_layout(nothing_visible);
    ASSERT_EQ(empty.columnCount(), 0);
    QSignalSpy reset(&empty, &QAbstractItemModel::modelReset);
    EXPECT_FALSE(empty.sort_by_column(0));
    EXPECT_EQ(reset.count(), 0);
}

TEST(GeochemTableSort, EveryKindOfColumnSortsByItsKind)
{
    // Four samples in import order. Wherever a value can be missing, d has none. The
    // numbers 10, 9.5 and -20 sort c, b, a by value but c, a, b by their texts
    // ("-20.0" < "10.0" < "9.5"); the texts sort b, a, c under the table's collation
    // (case and accents ignored) but c, a, b by code point.
    const double numbers[] = {10.0, 9.5, -20.0};
    const QString texts[] = {"beta", QString::fromUtf8("Álamo"), "S10"};
    const char* ids[] = {"a", "b", "c", "d"};
    std::vector<SamplePtr> samples;
    // The fourth sample, d, takes the other branch and carries just the forms of no value: a NaN
    // and an empty text.
    for (int i = 0; i < 4; ++i) {
        Sample s{.name = ids[i], .sample_id = ids[i], .dataset_id = "ds1"};
        if (i < 3) {
            const double v = numbers[i];
            s.chemistry.insert_or_assign("SiO2", v);
            // Half of the value in each oxide makes the total equal to the value again, so Na2O,
            // K2O and their sum share the expected order.
            s.chemistry.insert_or_assign("Na2O", v / 2);
            s.chemistry.insert_or_assign("K2O", v / 2);
            s.chemistry.insert_or_assign("Zr", v);
            s.chemistry.insert_or_assign("Nb", v);
            // Normalised values must be positive: 100, 95 and 8 (text order "100.0" < "8.0" < "95.0").
            s.chemistry.insert_or_assign("La", (i == 0 ? 100.0 : i == 1 ? 95.0 : 8.0) * 0.237);
            s.latitude = v;
            s.longitude = v;
            s.elevation = v * 100;
            s.unit = s.lithology = s.group = s.reference = s.coordinate_source = texts[i];
            s.source_sheet_name = texts[i];
            s.extra_values.insert_or_assign("Notes", texts[i]);
        } else {
            s.chemistry.insert_or_assign("Zr", kNan);
            s.extra_values.insert_or_assign("Notes", "");
        }
        samples.push_back(make_sample(std::move(s)));
    }
    // Dates as the workbook reader writes them: a day, and a day with its time.
    const QString dates[] = {"2024-03-05", "2023-12-31", "2024-03-05 14:30:00", ""};
    // Written as year, month and day, dates sort correctly as plain text, and a day with a time
    // follows the same day without one.
    for (int i = 0; i < 4; ++i) samples[size_t(i)]->extra_values.insert_or_assign("Date", dates[i]);
    // Names are set last and no longer equal the ids, so the rows are identified by id in this
    // test.
    samples[3]->name = "s2";
    for (int i = 0; i < 3; ++i) samples[size_t(i)]->name = texts[i];

    Fixture f(samples);
    GeochemTableModel& m = *f.model;
    // Context columns of the three kinds: raw, derived and normalised, and the TAS
    // alkali sum.
    const TableColumnList context{
        raw_column("Nb"),
        derived_column("Calc:Zr", "Zr (calc)", {"Zr"}, [](const Sample& s) { return s.value("Zr"); }),
        normalized_column("La", C1_CHONDRITE, "C1"),
        get_active_diagram_table_columns("TAS", {}, *f.project).back()};
    // The layout starts from the context columns, takes in the other available ones and then makes
    // the tested ones visible. A column left invisible would not be found by column_of.
    TableLayout layout = diagram_table_layout(context).merged_with_available(m.available_columns(context));
    for (const char* name : {"Zr", "Notes", "Date", "Latitude", "Longitude", "Elevation",
                             "Coordinate source", "Reference", "Unit", "Group", "Dataset", "Hidden", "Style source"})
        layout.set_visible(name, true);
    ASSERT_TRUE(m.set_table_layout(layout, context));
    // Two samples are hidden and one has an override, so the columns Hidden and Style source each
    // hold two different texts to sort.
    m.set_hidden_sample_ids_context(QSet<QString>{"b", "c"});
    auto overrides = std::make_shared<SampleStyleOverrideMap>();
    (*overrides)["c"] = SampleStyleOverride{.marker_color = QString("#ff0000")};
    m.set_sample_style_overrides_context(overrides);

    const QString numeric = "numeric";
    const QString text = "text";
    struct Case {
        QString column;
        QString kind;
        QStringList ascending;  // by sample id
        QStringList descending;
    };
    // In the lists turned round, d stays last, because a sample without a value does not take part
    // in the reversal.
    const QStringList by_value{"c", "b", "a", "d"};
    const QStringList by_value_down{"a", "b", "c", "d"};
    const QStringList by_text{"b", "a", "c", "d"};
    const QStringList by_text_down{"c", "a", "b", "d"};
    // Rows that compare equal keep import order in both directions: Hidden gives b, c, a, d and
    // downwards a, d, b, c, with each pair unchanged inside.
    const Case cases[] = {
        {"SiO2", numeric, by_value, by_value_down},
        {"Na2O", numeric, by_value, by_value_down},
        {"K2O", numeric, by_value, by_value_down},
        {"Zr", numeric, by_value, by_value_down},  // d's NaN is missing
        {"Latitude", numeric, by_value, by_value_down},
        {"Longitude", numeric, by_value, by_value_down},
        {"Elevation", numeric, by_value, by_value_down},
        {"Nb", numeric, by_value, by_value_down},
        {"Zr (calc)", numeric, by_value, by_value_down},
        {"La / C1", numeric, by_value, by_value_down},
        {"Na2O + K2O", numeric, by_value, by_value_down},
        {"Sample", text, by_text, {"d", "c", "a", "b"}},  // d is "s2": after "S10"
        {"Unit", text, by_text, by_text_down},
        {"Lithology", text, by_text, by_text_down},
        {"Group", text, by_text, by_text_down},
        {"Reference", text, by_text, by_text_down},
        {"Coordinate source", text, by_text, by_text_down},
        {"Notes", text, by_text, by_text_down},
        // A sheet name, else the dataset id: d reads "ds1".
        {"Dataset", text, {"b", "a", "d", "c"}, {"c", "d", "a", "b"}},
        {"Date", text, {"b", "a", "c", "d"}, {"c", "a", "b", "d"}},
        // "Oculta" before "Visible", "Group" before "Manual".
        {"Hidden", text, {"b", "c", "a", "d"}, {"a", "d", "b", "c"}},
        {"Style source", text, {"a", "b", "d", "c"}, {"c", "a", "b", "d"}},
    };
    // Reads ids, since the names were replaced by texts.
    auto ids_in_rows = [&m] {
        QStringList out;
        for (const SamplePtr& s : m.samples()) out.append(s->sample_id);
        return out;
    };
    // A failed ASSERT leaves this lambda and the loop goes on with the next column; the trace puts
    // the column's name into the message.
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.column.toStdString());
        const int column = column_of(m, c.column);
        ASSERT_GE(column, 0);
        EXPECT_EQ(m.column_sort_kind(column), c.kind);
        ASSERT_TRUE(m.sort_by_column(column));
        EXPECT_EQ(ids_in_rows(), c.ascending);
        ASSERT_TRUE(m.sort_by_column(column, true));
        EXPECT_EQ(ids_in_rows(), c.descending);
    };
    for (const Case& c : cases) check(c);
    // The sample names sort the same way: "s2" after "S10", since digits are characters.
    ASSERT_TRUE(m.sort_by_column(column_of(m, "Sample")));
    EXPECT_EQ(names_in_rows(m), (QStringList{QString::fromUtf8("Álamo"), "beta", "S10", "s2"}));
}

TEST(GeochemTableSort, SymbolColumnFollowsTheLegendInForce)
{
    auto a = chem_sample("a", {});
    a->lithology = "Basalt";
    auto b = chem_sample("b", {});
    b->lithology = "Andesite";
    Fixture f({a, b});
    // The scheme classifies by lithology, so a is drawn as a circle and b as a square, both black.
    auto scheme = make_legend_scheme(LegendScheme{.id = "lith", .name = "Lith", .classification_column = "Lithology"});
    scheme->category_styles.insert_or_assign(
        "Basalt", GroupStyle{.group_name = "Basalt", .marker_shape = "circle", .marker_color = "#000000"});
    scheme->category_styles.insert_or_assign(
        "Andesite", GroupStyle{.group_name = "Andesite", .marker_shape = "square", .marker_color = "#000000"});
    f.model->set_legend_context(scheme);
    // The column sorts by shape and then colour, as the text square #000000 shows, so the circle
    // comes first.
    ASSERT_TRUE(f.model->sort_by_column(column_of(*f.model, "Symbol")));
    EXPECT_EQ(names_in_rows(*f.model), (QStringList{"a", "b"}));
    EXPECT_EQ(f.model->table_filter_value_for_sample(*b, "Symbol").toString(), "square #000000");
    // A local override of b turns it into a circle in a lighter colour: still after a.
    auto overrides = std::make_shared<SampleStyleOverrideMap>();
    (*overrides)["b"] = SampleStyleOverride{.marker_shape = QString("circle"), .marker_color = QString("#ffffff")};
    // The model keeps the shared map, not a copy. The entry for a is added after this call and
    // still counts at the next sort: a turns into an x, so the circle of b now goes first.
    f.model->set_sample_style_overrides_context(overrides);
    (*overrides)["a"] = SampleStyleOverride{.marker_shape = QString("x")};
    ASSERT_TRUE(f.model->sort_by_column(column_of(*f.model, "Symbol")));
    EXPECT_EQ(names_in_rows(*f.model), (QStringList{"b", "a"}));
}

// --- filters ------------------------------------------------------------------------------------------------------

TEST(GeochemTableFilters, RulesNarrowTheRowsWhenSwitchedOn)
{
    // This sheet runs from 40 to 51 and the other one from 80 to 91, so the two ranges do not mix
    // when the highest values are picked.
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) samples.push_back(chem_sample(QString("s%1").arg(i), {{"SiO2", 40.0 + i}}));
    std::vector<SamplePtr> other_sheet;
    for (int i = 0; i < 12; ++i) other_sheet.push_back(chem_sample(QString("t%1").arg(i), {{"SiO2", 80.0 + i}}, "ds2"));
    Fixture f(samples, other_sheet);
    GeochemTableModel& m = *f.model;
    m.set_dataset(f.project->datasets[0]);

    TableFilterConfig config;
    config.set_number_conditions({{.column = "SiO2", .operator_ = "greater_than", .value = 45}});
    config.set_text_conditions({{.column = "NoSuchColumn", .operator_ = "text_equal", .value = "x"}});
    // Above 45 lie 46 to 51, which makes 6 rows.
    m.set_table_filter_context(config, true);
    EXPECT_EQ(m.rowCount(), 6);  // the rule on an unknown column removes nothing
    EXPECT_TRUE(m.table_filter_is_active("NoSuchColumn"));
    EXPECT_TRUE(m.has_table_filters());

    config.clear();  // the caller's copy changes nothing in the model
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.table_filter_rule_for_column("SiO2")->value, 45.0);
    EXPECT_EQ(m.table_number_filter_conditions("SiO2").size(), 1u);

    TableFilterConfig off;
    off.set_number_conditions({{.column = "SiO2", .operator_ = "greater_than", .value = 45}});
    // Switched off, the rules let all 12 rows through. The column still counts as filtered,
    // because that question is about the rule being there.
    m.set_table_filter_context(off, false);
    EXPECT_EQ(m.rowCount(), 12);
    EXPECT_TRUE(m.table_filter_is_active("SiO2"));

    // Top 10 measured over the whole context: none of this sheet's samples qualifies.
    TableFilterConfig top;
    top.set_number_conditions({{.column = "SiO2", .operator_ = "top_10"}});
    // Of the 24 samples in the context the ten highest are 82 to 91, all on the sheet that is not
    // shown. Without a context the threshold is taken from the table's own 12, and ten of them
    // pass.
    m.set_table_filter_context(top, true, f.project->all_samples());
    EXPECT_EQ(m.rowCount(), 0);
    m.set_table_filter_context(top, true);
    EXPECT_EQ(m.rowCount(), 10);
}

// On a chemistry column a sample without the value is blank, and blanks take no part
// in a dynamic threshold.
TEST(GeochemTableFilters, DynamicThresholdsLeaveSamplesWithoutTheValueOut)
{
    {
        // The mean of 2, 3 and 4 is 3, so d alone lies above it. If c counted as 0 the mean would
        // be 2.25 and b would pass as well.
        Fixture f({chem_sample("a", {{"SiO2", 2.0}}), chem_sample("b", {{"SiO2", 3.0}}), chem_sample("c", {{"MgO", 1.0}}),
                   chem_sample("d", {{"SiO2", 4.0}})});
        TableFilterConfig above;
        above.set_number_conditions({{.column = "SiO2", .operator_ = "above_average"}});
        f.model->set_table_filter_context(above, true);
        ASSERT_EQ(f.model->rowCount(), 1);
        EXPECT_EQ(f.model->sample_at_row(0)->name, "d");
    }
    std::vector<SamplePtr> samples;
    // Nine blanks against three values: if blanks counted as 0 they would take nine of the ten
    // lowest places. As they do not, all three samples with a value are kept.
    for (int i = 0; i < 9; ++i) samples.push_back(chem_sample(QString("blank%1").arg(i), {{"MgO", 1.0}}));
    for (double v : {5.0, 6.0, 7.0}) samples.push_back(chem_sample(QString("v%1").arg(v), {{"SiO2", v}}));
    Fixture f(samples);
    TableFilterConfig bottom;
    bottom.set_number_conditions({{.column = "SiO2", .operator_ = "bottom_10"}});
    f.model->set_table_filter_context(bottom, true);
    EXPECT_EQ(f.model->rowCount(), 3);
}

TEST(GeochemTableFilters, DatasetRuleNeedsTheDatasetColumn)
{
    // Sample a has no sheet name and reads as its dataset id, ds1, in the dataset column; b reads
    // Other and is the one that passes.
    auto a = chem_sample("a", {});
    auto b = chem_sample("b", {});
    b->source_sheet_name = "Other";
    Fixture f({a, b});
    TableFilterConfig config;
    config.set_text_conditions({{.column = "Dataset", .operator_ = "text_equal", .value = "Other"}});
    f.model->set_table_filter_context(config, true);
    EXPECT_EQ(f.model->rowCount(), 1);
    // Filter values are the texts a user sees in the cell, or for the symbol its shape and colour.
    // No style was set here, so the last one is the default circle.
    EXPECT_EQ(f.model->table_filter_value_for_sample(*a, "Dataset").toString(), "ds1");
    EXPECT_EQ(f.model->table_filter_value_for_sample(*a, "Hidden").toString(), "Visible");
    EXPECT_EQ(f.model->table_filter_value_for_sample(*a, "Symbol").toString(), "circle #2563eb");

    // The same rule in a model without the dataset column removes nothing. The user could neither
    // see nor clear a filter on a column that is not there.
    GeochemTableModel split(f.project.get(), {f.project->datasets[0]}, true);
    split.set_table_filter_context(config, true);
    EXPECT_EQ(split.rowCount(), 2);
}

// --- contexts ---------------------------------------------------------------------------------------------------

TEST(GeochemTableContext, HiddenIdsAndOverrides)
{
    auto a = chem_sample("a", {});
    // The sample's own marker; whether it counts depends on which override context is set below.
    a->set_marker_style(QString("star"));
    Fixture f({a, chem_sample("b", {})});
    GeochemTableModel& m = *f.model;
    f.project->hidden_sample_ids = {"a"};
    EXPECT_TRUE(m.sample_is_hidden("a"));

    // The set is taken as it is at the call, so adding a to it later leaves the model unchanged.
    // While it is in force, the project's hidden set is not looked at.
    QSet<QString> local{"b"};
    m.set_hidden_sample_ids_context(local);
    local.insert("a");
    EXPECT_FALSE(m.sample_is_hidden("a"));
    EXPECT_TRUE(m.sample_is_hidden("b"));
    // An empty set is a context of its own and means that nothing is hidden. Calling without an
    // argument drops the context and goes back to the project's set.
    m.set_hidden_sample_ids_context(QSet<QString>{});
    EXPECT_TRUE(m.hidden_sample_ids().isEmpty());
    m.set_hidden_sample_ids_context();
    EXPECT_EQ(m.hidden_sample_ids(), QSet<QString>{"a"});
    // Without a project there is no set to fall back on, and the answer is empty rather than a
    // failure.
    GeochemTableModel bare;
    EXPECT_TRUE(bare.hidden_sample_ids().isEmpty());

    auto map = std::make_shared<SampleStyleOverrideMap>();
    m.set_legend_context(f.project->get_active_legend_scheme());  // a View always brings its legend
    // From here on overrides are looked up in the map by sample id.
    m.set_sample_style_overrides_context(map);
    EXPECT_FALSE(m.sample_has_style_override(*a));  // the sample's own override is ignored
    (*map)["b"] = SampleStyleOverride{};
    // The entry exists but sets nothing, so no visible override was cleared and the answer is
    // false. The entry itself is still erased.
    EXPECT_FALSE(m.clear_sample_style_override_for_group_assignment(*m.samples()[1]));
    EXPECT_FALSE(map->contains("b"));
    (*map)["b"] = SampleStyleOverride{.marker_color = QString("#00ff00")};
    EXPECT_TRUE(m.sample_has_style_override(*m.samples()[1]));
    EXPECT_EQ(m.data(m.index(1, column_of(m, "Symbol")), MarkerColorRole).toString(), "#00ff00");
    // Dropping the map brings the sample's own marker back; it was ignored, not deleted.
    m.set_sample_style_overrides_context();
    EXPECT_TRUE(m.sample_has_style_override(*a));
}

TEST(GeochemTableContext, MarkerWritesAndRefreshSpans)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 50; ++i) samples.push_back(chem_sample(QString("s%1").arg(i), {}));
    Fixture f(samples);
    GeochemTableModel& m = *f.model;
    QSignalSpy data_changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);

    // The row given twice is written once, and -1 and 99 are skipped. The colour is trimmed and
    // put in lower case, and the unknown shape becomes a circle. Both stored line flags are false,
    // although the last argument is true.
    m.apply_marker_style_to_rows({4, 4, -1, 99}, "  #AABBCC ", "nonsense", false, true);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(samples[4]->style_override);
    EXPECT_EQ(samples[4]->style_override->marker_color, QString("#aabbcc"));
    EXPECT_EQ(samples[4]->style_override->marker_shape, QString("circle"));
    EXPECT_EQ(samples[4]->style_override->draw_line, false);
    EXPECT_EQ(samples[4]->style_override->hide_point_symbol, false);
    EXPECT_FALSE(samples[3]->style_override);
    // No valid row is left in the list, so nothing is written and no signal is sent.
    m.apply_marker_style_to_rows({-1, 99}, "#000000", "circle");
    EXPECT_EQ(changed.count(), 1);

    // Sample s1 has no override, so nothing is cleared. Without ids the call covers all samples
    // and finds the one on row 4.
    EXPECT_EQ(m.clear_marker_overrides(QSet<QString>{"s1"}), 0);
    EXPECT_EQ(m.clear_marker_overrides(), 1);
    EXPECT_EQ(changed.count(), 2);

    data_changed.clear();
    // The rows are sorted, freed of the repeated 9 and joined into runs, 3 to 5 and 9 alone. Each
    // run sends one signal across the full width, since hiding greys the whole row.
    m.refresh_hidden_rows(QList<int>{5, 3, 4, 9, 9});
    ASSERT_EQ(data_changed.count(), 2);
    EXPECT_EQ(data_changed[0][0].toModelIndex().row(), 3);
    EXPECT_EQ(data_changed[0][1].toModelIndex().row(), 5);
    EXPECT_EQ(data_changed[1][0].toModelIndex().row(), 9);
    EXPECT_EQ(data_changed[1][1].toModelIndex().column(), m.columnCount() - 1);

    data_changed.clear();
    // Here a single signal spans from the first row to the last, 2 to 40, and is limited to the
    // columns from Symbol to Style source, the ones a style can change.
    m.refresh_style_rows(QList<int>{2, 40});
    ASSERT_EQ(data_changed.count(), 1);
    EXPECT_EQ(data_changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(data_changed[0][1].toModelIndex().row(), 40);
    EXPECT_EQ(data_changed[0][0].toModelIndex().column(), column_of(m, "Symbol"));
    EXPECT_EQ(data_changed[0][1].toModelIndex().column(), column_of(m, "Style source"));
}

TEST(GeochemTableContext, TimingLines)
{
    // Has to exist before the calls that are measured, as it collects the lines written during its
    // lifetime.
    PerformanceLogCapture capture;
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) samples.push_back(chem_sample(QString("s%1").arg(i), {}));
    GeochemTableModel m(nullptr, {dataset_of("d", samples)});
    m.refresh_hidden_rows(QList<int>{5, 3, 4, 9, 9});
    // The column is already shown, so this call does nothing and writes no line. That leaves two
    // lines in total, one for the refresh and one for hiding the column.
    EXPECT_FALSE(m.set_hide_dataset_column(false));
    EXPECT_TRUE(m.set_hide_dataset_column(true));
    // The five rows passed in are four different ones in two runs, which is what the first line
    // reports. Times vary, so the patterns fix just their form, with three decimals.
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(capture.lines()[0].contains(QRegularExpression(
        R"(hidden rows dataChanged: \d+\.\d{3} ms rows=4 ranges=2 columns=12$)")))
        << capture.lines()[0].toStdString();
    EXPECT_TRUE(capture.lines()[1].contains(QRegularExpression(
        R"(sample table dataset-column visibility: \d+\.\d{3} ms rows=12 columns=11 hidden=True$)")))
        << capture.lines()[1].toStdString();
}

// --- removal ----------------------------------------------------------------------------------------------------

TEST(GeochemTableRemoval, RowsIdsAndSharedIds)
{
    auto a = chem_sample("a", {{"SiO2", 50}});
    // The same id on another sheet. Whatever is stored by id must survive until the last record
    // with that id is gone.
    auto twin = chem_sample("a", {{"SiO2", 51}}, "ds2");
    auto b = chem_sample("b", {{"SiO2", 40}});
    Fixture f({a, b}, {twin});
    GeochemTableModel& m = *f.model;
    f.project->hidden_sample_ids = {"a", "b"};
    m.set_dataset(f.project->datasets[0]);
    const TableColumnSpec doubled = derived_column("twice", "Twice", {"SiO2"}, [](const Sample& s) {
        return std::optional<double>(2 * *s.value("SiO2"));
    });
    // Fills the cache for the record that stays, under the id it shares with the one about to be
    // removed.
    m.value_cache().resolve(*twin, doubled);
    ASSERT_TRUE(m.sort_by_column(column_of(m, "SiO2"), true));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &GeochemTableModel::samples_changed);

    // Rows outside the table remove nothing, and with nothing removed there is no reset.
    EXPECT_EQ(m.remove_samples_by_rows({-1, 7}), 0);
    EXPECT_EQ(reset.count(), 0);
    // Row 0 is a (sorted descending); the record on the other sheet keeps the id alive.
    EXPECT_EQ(m.remove_samples_by_rows({0, 0}), 1);
    EXPECT_EQ(changed.count(), 1);
    // The twin still uses the id, so its place in the hidden set and its cached value are kept.
    EXPECT_TRUE(f.project->hidden_sample_ids.contains("a"));
    EXPECT_EQ(m.value_cache().entry_count("a"), 1);
    EXPECT_EQ(f.project->datasets[1]->samples.front(), twin);
    // Afterwards the model shows every dataset of the project, still sorted.
    EXPECT_EQ(names_in_rows(m), (QStringList{"a", "b"}));
    EXPECT_EQ(m.sort_column_name(), std::optional<QString>("SiO2"));

    // Now the last record with each id goes, and the hidden set and the cache are emptied of them.
    EXPECT_EQ(m.remove_samples_by_ids({"a", "b"}), 2);
    EXPECT_TRUE(f.project->hidden_sample_ids.isEmpty());
    EXPECT_EQ(m.value_cache().entry_count("a"), 0);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(GeochemTableRemoval, FilteredSamplesStayAndModelsWithoutProject)
{
    Fixture f({chem_sample("a", {{"SiO2", 50}}), chem_sample("b", {{"SiO2", 40}})});
    TableFilterConfig config;
    config.set_number_conditions({{.column = "SiO2", .operator_ = "greater_than", .value = 45}});
    f.model->set_table_filter_context(config, true);
    // Sample b is filtered out of the table, and removal reaches only the rows shown. This keeps
    // the user from deleting something that cannot be seen.
    EXPECT_EQ(f.model->remove_samples_by_ids({"b"}), 0);
    EXPECT_EQ(f.project->datasets[0]->samples.size(), 2u);

    auto d1 = dataset_of("d1", {chem_sample("x", {}), chem_sample("y", {})});
    GeochemTableModel plain(nullptr, {d1});
    QSignalSpy changed(&plain, &GeochemTableModel::samples_changed);
    // Without a project the samples are taken out of the dataset the model was given. The one that
    // is not in the table is passed over and not counted.
    EXPECT_EQ(plain.remove_samples({d1->samples[0], chem_sample("stranger", {})}), 1);
    EXPECT_EQ(d1->samples.size(), 1u);
    EXPECT_EQ(changed.count(), 1);
}

// --- the symbol delegate ----------------------------------------------------------------------------------------

TEST(SampleSymbolDelegateTest, RadiusAndSize)
{
    // The radius is 0.24 of the shorter side: 24 gives 5.76, and a width of 200 makes no
    // difference. By that rule 10 would give 2.4, so 4.0 is a lower bound.
    EXPECT_DOUBLE_EQ(sample_symbol_radius(QRect(0, 0, 56, 24)), 5.76);
    EXPECT_DOUBLE_EQ(sample_symbol_radius(QRect(0, 0, 10, 10)), 4.0);
    EXPECT_DOUBLE_EQ(sample_symbol_radius(QRect(0, 0, 200, 24)), 5.76);
    SampleSymbolDelegate delegate;
    EXPECT_EQ(delegate.sizeHint({}, {}), QSize(56, 24));
    EXPECT_EQ(marker_shape_options().size(), 25);
}

namespace {

// Paints one cell without a view. The size is the delegate's own size hint, 56 by 24, on white, so
// a white pixel means that nothing was drawn there. A display text is set as well, which lets the
// tests notice if it were painted.
QImage paint_cell(const QVariant& color, const QVariant& shape, const QVariant& manual)
{
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    item->setData(color, MarkerColorRole);
    item->setData(shape, MarkerShapeRole);
    item->setData(manual, ManualStyleOverrideRole);
    item->setData("never drawn", Qt::DisplayRole);
    model.setItem(0, 0, item);
    QImage image(56, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 56, 24);
    SampleSymbolDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    // Ends the painting before the image is returned, as the painter would otherwise still be
    // active on it.
    painter.end();
    return image;
}

// Pure red has a grey value of about 87 and so counts as dark too. Callers therefore start to the
// right of the marker, where just the letter can be found.
int dark_pixels(const QImage& image, int from_x)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from_x; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110) ++count;
    return count;
}

}  // namespace

TEST(SampleSymbolDelegateTest, PaintsMarkersIntoAnImage)
{
    const QPoint center = QRect(0, 0, 56, 24).center();
    // No colour: the default blue, filled circle.
    QImage image = paint_cell({}, "circle", {});
    // The centre is the pixel (27, 11). With a radius of 5.76 the marker ends near x = 33, so 9
    // pixels to the right is background.
    EXPECT_EQ(QColor(image.pixel(center)), QColor("#2563eb"));
    EXPECT_EQ(QColor(image.pixel(center.x() + 9, center.y())), QColor(Qt::white));  // outside r = 5.76

    // The colour may lack its leading #, and an unknown shape still gives a filled marker.
    image = paint_cell("2563EB", "nonsense", false);
    EXPECT_EQ(QColor(image.pixel(center)), QColor("#2563eb"));
    image = paint_cell("#12345", "circle", {});  // five digits: the default colour
    EXPECT_EQ(QColor(image.pixel(center)), QColor("#2563eb"));

    // A hollow square: outlined in the sample's colour, as the plots draw it; no fill.
    image = paint_cell("#ff0000", " Square_Hollow ", {});
    // The shape name is read without regard to case or the spaces around it. The white centre
    // shows that the square is not filled.
    EXPECT_EQ(QColor(image.pixel(center)), QColor(Qt::white));
    // Six pixels from the centre lies on the outline. Its edge may be blended with the white
    // around it, so the limits on the colour are loose.
    const QColor outline(image.pixel(center.x() - 6, center.y()));
    EXPECT_GT(outline.red(), 200);
    EXPECT_LT(outline.green(), 160);

    // A line marker in the sample colour.
    image = paint_cell("#ff0000", "plus", {});
    // Three pixels to the right of the centre lies on the horizontal arm of the plus, away from
    // the crossing.
    const QColor plus(image.pixel(center.x() + 3, center.y()));
    EXPECT_GT(plus.red(), 200);
    EXPECT_LT(plus.green(), 80);

    // The letter sits right of the marker only for a manual override; no display text.
    EXPECT_EQ(dark_pixels(paint_cell("#ff0000", "circle", false), center.x() + 9), 0);
    EXPECT_GT(dark_pixels(paint_cell("#ff0000", "circle", true), center.x() + 9), 5);
}

TEST(GeochemTableColumns, RowLookupsStayRightWhenTheTableGoesBackAndForthBetweenListings)
{
    auto a = chem_sample("a", {{"SiO2", 60}});
    auto b = chem_sample("b", {{"SiO2", 40}});
    auto c = chem_sample("c", {{"SiO2", 50}});
    Fixture f({a, b, c});
    GeochemTableModel& m = *f.model;
    // Copies the list of pointers, not the datasets, so a change inside the project's dataset is
    // seen through it as well.
    const std::vector<DatasetPtr> whole = f.project->datasets;
    // A narrower listing of the same sample objects (a View's filtered copy).
    auto narrower = [&] { return std::vector<DatasetPtr>{dataset_of("ds1", {c, a})}; };

    // This listing has c on row 0 and a on row 1 and lacks b. The same three ids therefore give
    // two rows here and three in the whole list.
    std::vector<DatasetPtr> copy = narrower();
    m.set_datasets(copy, {.emit_samples_changed = false});
    EXPECT_EQ(m.rows_for_sample_ids({"a", "b", "c"}), (QList<int>{0, 1}));
    m.set_datasets(whole, {.emit_samples_changed = false});
    EXPECT_EQ(m.rows_for_sample_ids({"a", "b", "c"}), (QList<int>{0, 1, 2}));
    m.set_datasets(copy, {.emit_samples_changed = false});
    EXPECT_EQ(m.row_for_sample_id("c"), 0);
    EXPECT_EQ(m.row_for_sample_id("b"), -1);

    // The whole list changed in place while the copy was shown: same list storage and
    // length, another sample in it.
    auto d = chem_sample("d", {{"SiO2", 70}});
    // Replaces b inside the dataset that the table is not showing at the moment. A remembered
    // lookup checked by address and length alone would still find b here, and not d.
    f.project->datasets.front()->samples[1] = d;
    m.set_datasets(whole, {.emit_samples_changed = false});
    EXPECT_EQ(m.row_for_sample_id("b"), -1);
    EXPECT_EQ(m.row_for_sample_id("d"), 1);
    EXPECT_EQ(m.samples_for_ids({"d"}), std::vector<SamplePtr>{d});

    // A copy made afresh (the old one gone) is looked up afresh.
    copy.clear();
    // The old listing is released first, so the new dataset may get the same address. An index
    // kept from the old one would still place a on row 1.
    copy = std::vector<DatasetPtr>{dataset_of("ds1", {a})};
    m.set_datasets(copy, {.emit_samples_changed = false});
    EXPECT_EQ(m.rows_for_sample_ids({"a", "c"}), QList<int>{0});

    // Listings shown and left again before any row was looked up by id are looked up
    // right when one is.
    m.set_datasets(whole, {.emit_samples_changed = false});
    // Three switches without a lookup between them: an index that is built on demand must be made
    // for the listing now shown and not for one passed on the way.
    m.set_datasets(copy, {.emit_samples_changed = false});
    m.set_datasets(whole, {.emit_samples_changed = false});
    // The whole list is now a, d, c, so the ids sit on rows 0, 2 and 1 and come back in row order.
    EXPECT_EQ(m.rows_for_sample_ids({"a", "c", "d"}), (QList<int>{0, 1, 2}));
    m.set_datasets(copy, {.emit_samples_changed = false});
    EXPECT_EQ(m.row_for_sample_id("a"), 0);
    EXPECT_EQ(m.row_for_sample_id("d"), -1);
}
