#include "projects/project_file.h"

#include "core/atomic_file.h"
#include "core/file_errors.h"
#include "core/json_io.h"
#include "core/project.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "platform/memory_allocator.h"
#include "projects/earlier_units.h"
#include "platform/mapped_file.h"
#include "projects/project_file_detail.h"
#include "projects/project_sections.h"
#include "projects/project_values.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace varonite {

namespace {

inline Record text_record(const QString& text) { return Record(text.toStdString()); }

template <typename Map>
std::vector<QString> sorted_keys(const Map& map)
{
    std::vector<QString> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    return keys;
}

// The version as the message shows it: a number as written, a text quoted, a missing
// or null version as None. Containers and very long texts are shortened: the file is
// hostile input and the message goes into a dialog.
QString version_literal(const Record* version)
{
    if (!version || version->is_null()) return none_text();
    if (version->is_array()) return QStringLiteral("[...]");
    if (version->is_object()) return QStringLiteral("{...}");
    if (version->is_string()) {
        const QString text = record_string(*version);
        constexpr qsizetype limit = 80;
        if (code_point_length(text) > limit) return quoted_text(code_point_slice(text, 0, limit)) + QStringLiteral("...");
        return quoted_text(text);
    }
    return to_text(*version);
}

// 1 or 2 by numeric value; true and false are no version.
int document_version(const Record* version)
{
    if (version && version->is_number() && !version->is_boolean()) {
        const double number = version->get<double>();
        if (number == 1.0) return 1;
        if (number == 2.0) return 2;
    }
    throw ProjectFileError(QStringLiteral("Unsupported Varonite project version: ") + version_literal(version) + u'.');
}

std::optional<QString> active_preset_id(const Record* stored)
{
    if (!stored || !truth_value(*stored)) return std::nullopt;
    const QString text = trim_text(to_text(*stored));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::atomic<detail::LoadCheckObserver> g_load_check_observer{nullptr};

// Every phase of a read asks here, often enough that a cancel is heeded within a
// moment wherever the read is.
void stop_if_cancelled(const std::atomic<bool>* cancelled, const char* phase)
{
    if (const detail::LoadCheckObserver observer = g_load_check_observer.load(std::memory_order_relaxed)) observer(phase);
    if (cancelled && cancelled->load(std::memory_order_relaxed)) throw ProjectLoadCancelled{};
}

// Files of earlier versions read FeOT and FeO* as FeO, Fe2O3T as Fe2O3, even beside
// the other oxide of iron; such a file does not say so. Where a sample holds both FeO
// and Fe2O3, its file may still tell which column each came from: the quick import
// kept a column's own text under its header when the header was not the variable's
// name ("FeOT" -> "10"), and the Excel review kept its recipe. A value that came from a
// total is read as that total, its number unchanged; the others are counted for the
// window to tell.
bool names_an_iron_total(const QString& header, bool ferric)
{
    QString key;
    for (const QChar c : header) {
        if (c == u'*') key += u't';
        else if (c.isLetterOrNumber()) key += c.toLower();
    }
    return key.startsWith(ferric ? QLatin1String("fe2o3t") : QLatin1String("feot"));
}

// The source header the recipe of a dataset read `variable` from, or none.
std::optional<QString> recipe_source_of(const Record& recipe, const char* variable)
{
    const Record* fields = recipe.is_object() ? record_find(recipe, "fields") : nullptr;
    if (!fields || !fields->is_array()) return std::nullopt;
    for (const Record& field : *fields) {
        if (!field.is_object()) continue;
        const Record* target = record_find(field, "target_name");
        const Record* header = record_find(field, "source_header");
        const Record* ignored = record_find(field, "ignored");
        if (ignored && ignored->is_boolean() && ignored->get<bool>()) continue;
        if (target && target->is_string() && record_string(*target) == QLatin1String(variable) && header
            && header->is_string())
            return record_string(*header);
    }
    return std::nullopt;
}

void rename_chemistry(Sample& sample, const QString& from, const QString& to)
{
    SmallOrderedMap<QString, double> renamed;
    for (const auto& [name, value] : sample.chemistry) renamed.insert_or_assign(name == from ? to : name, value);
    sample.chemistry = std::move(renamed);
    if (sample.censored_values.contains(from)) {
        SmallOrderedMap<QString, CensoredMeasurement> censored;
        for (const auto& [name, value] : sample.censored_values) censored.insert_or_assign(name == from ? to : name, value);
        sample.censored_values = std::move(censored);
    }
}

// The notes of the read under way on this thread, when its caller asked for them.
thread_local ProjectReadNotes* t_read_notes = nullptr;

struct ReadNotesScope {
    explicit ReadNotesScope(ProjectReadNotes* notes) : _previous(std::exchange(t_read_notes, notes)) {}
    ~ReadNotesScope() { t_read_notes = _previous; }
    ReadNotesScope(const ReadNotesScope&) = delete;
    ReadNotesScope& operator=(const ReadNotesScope&) = delete;

private:
    ProjectReadNotes* _previous;
};

void read_iron_of_an_earlier_version(ProjectFields& fields)
{
    ProjectReadNotes found;
    static const QString feo = QStringLiteral("FeO"), fe2o3 = QStringLiteral("Fe2O3");
    static const QString feot = QStringLiteral("FeOT"), fe2o3t = QStringLiteral("Fe2O3T");
    for (const DatasetPtr& dataset : fields.datasets) {
        if (!dataset) continue;
        const std::optional<QString> recipe_feo = recipe_source_of(dataset->import_recipe, "FeO");
        const std::optional<QString> recipe_fe2o3 = recipe_source_of(dataset->import_recipe, "Fe2O3");
        for (const SamplePtr& sample : dataset->samples) {
            if (!sample) continue;
            const std::optional<double> ferrous = sample->value(feo);
            const std::optional<double> ferric = sample->value(fe2o3);
            if (!ferrous || !ferric) continue;
            // Which header each value came from, where the file kept it.
            auto source_is_total = [&](const std::optional<QString>& recipe_header, double value, bool ferric_oxide) {
                if (recipe_header) return std::optional<bool>(names_an_iron_total(*recipe_header, ferric_oxide));
                for (const auto& [header, text] : sample->extra_values) {
                    bool ok = false;
                    const double number = text.trimmed().toDouble(&ok);
                    if (!ok || number != value) continue;
                    QString key;
                    for (const QChar c : header)
                        if (c.isLetterOrNumber()) key += c.toLower();
                    if (!key.startsWith(ferric_oxide ? QLatin1String("fe2o3") : QLatin1String("feo"))) continue;
                    if (!ferric_oxide && key.startsWith(QLatin1String("fe2o3"))) continue;
                    return std::optional<bool>(names_an_iron_total(header, ferric_oxide));
                }
                return std::optional<bool>();
            };
            const std::optional<bool> ferrous_total = source_is_total(recipe_feo, *ferrous, false);
            const std::optional<bool> ferric_total = source_is_total(recipe_fe2o3, *ferric, true);
            bool read_as_total = false;
            if (ferrous_total.value_or(false) && !sample->chemistry.contains(feot)) {
                rename_chemistry(*sample, feo, feot);
                read_as_total = true;
            }
            if (ferric_total.value_or(false) && !sample->chemistry.contains(fe2o3t)) {
                rename_chemistry(*sample, fe2o3, fe2o3t);
                read_as_total = true;
            }
            if (read_as_total) ++found.iron_read_as_source_total;
            else if (!ferrous_total) ++found.doubtful_iron_samples;
        }
    }
    if (t_read_notes) {
        t_read_notes->doubtful_iron_samples = found.doubtful_iron_samples;
        t_read_notes->iron_read_as_source_total = found.iron_read_as_source_total;
    }
}

// The reading of source columns a project's values follow: 2 reads a water's hardness
// headed "T.H" as no thorium, molar symbols ("uM", "mM"), "me/l", iron totals "as FeO",
// and the units, bases and spellings of a total of iron that came before them.
// 3 reads a units row in every spelling a header's unit is read, where an earlier
// version made a nameless sample of it. 4 names the datasets whose values still follow
// such a row read as a sample: the opening of reading 3 converted them only where their
// source file stood beside the project, and saved them as reading 3 where it did not.
// A project's file keeps the reading its values follow, and a dataset the reading its
// own values follow where that is an earlier one the project could not convert.
constexpr int kSourceColumnsReading = 4;

// The reading a stored "source_columns_reading" says: 1 for none (a file written before
// the key was), the whole readings up to today's otherwise.
int source_columns_reading_of(const Record* stored)
{
    if (!stored || !stored->is_number() || stored->is_boolean()) return 1;
    const double reading = stored->get<double>();
    if (!(reading >= 1.0)) return 1;
    if (!(reading < kSourceColumnsReading)) return kSourceColumnsReading;
    return static_cast<int>(std::floor(reading));
}

// Values an earlier version read otherwise than the import does now, read again from
// the figures the project kept, and said once. Each dataset is converted from the
// reading its values follow (its own where it keeps one, else the project's); nothing
// but the project is read.
void read_source_columns_again(ProjectFields& fields, int project_reading)
{
    std::vector<DatasetPtr> before_two;
    std::vector<DatasetPtr> before_now;
    std::vector<bool> named_before;
    for (const DatasetPtr& dataset : fields.datasets) {
        if (!dataset) continue;
        const int reading = dataset->source_columns_reading > 0 ? dataset->source_columns_reading : project_reading;
        if (reading < 2) before_two.push_back(dataset);
        if (reading < kSourceColumnsReading) {
            before_now.push_back(dataset);
            named_before.push_back(dataset->source_columns_reading > 0);
        } else {
            dataset->source_columns_reading = 0;
        }
    }
    if (before_now.empty()) return;
    ProjectReadNotes found;
    if (!before_two.empty()) detail::read_source_columns_of_an_earlier_version(before_two, found);
    detail::find_units_rows_of_an_earlier_version(before_now, named_before, found);
    if (!t_read_notes) return;
    t_read_notes->values_read_from_source_columns = found.values_read_from_source_columns;
    t_read_notes->read_source_headers = found.read_source_headers;
    t_read_notes->values_kept_under_their_columns = found.values_kept_under_their_columns;
    t_read_notes->headers_kept_under_their_names = found.headers_kept_under_their_names;
    t_read_notes->samples_to_import_again = found.samples_to_import_again;
    t_read_notes->samples_to_import_again_names = found.samples_to_import_again_names;
    t_read_notes->headers_to_import_again = found.headers_to_import_again;
    // The earlier units' reading may have converted values already: both are told as one.
    t_read_notes->values_converted_from_source_units += found.values_converted_from_source_units;
    for (const QString& header : found.converted_source_headers)
        if (t_read_notes->converted_source_headers.size() < 8 && !t_read_notes->converted_source_headers.contains(header))
            t_read_notes->converted_source_headers.append(header);
    t_read_notes->units_rows_to_import_again = found.units_rows_to_import_again;
    t_read_notes->units_rows_to_import_again_names = found.units_rows_to_import_again_names;
    t_read_notes->units_row_samples = found.units_row_samples;
    t_read_notes->units_row_sample_names = found.units_row_sample_names;
}

// `samples` is the reader that took the datasets' samples while the document was read.
Project read_project_checked(const Record& document, Record* consumable, JsonArrayReader* samples = nullptr,
                     const std::atomic<bool>* cancelled = nullptr)
{
    require_mapping(document, u"project document");
    const Record* format = record_find(document, "format");
    if (!format || !format->is_string() || record_string(*format) != VARONITE_PROJECT_FORMAT)
        throw ProjectFileError(QStringLiteral("Not a Varonite project file."));
    const int version = document_version(record_find(document, "version"));
    const Record* project_value = record_find(document, "project");
    static const Record null_value;
    const Record& project_data = require_mapping(project_value ? *project_value : null_value, u"project");
    // Dataset records are released once read when the caller gave the document away,
    // and the records the project keeps as written are taken from it.
    const ReleasedDocumentScope released(consumable == &document);
    Record* consumable_datasets = nullptr;
    if (consumable) {
        auto it = consumable->find("project");
        if (it != consumable->end() && it->is_object()) {
            auto dit = it->find("datasets");
            if (dit != it->end()) consumable_datasets = &*dit;
        }
    }

    ProjectFields fields;
    if (const Record* datasets = record_find(project_data, "datasets")) {
        require_list(*datasets, u"project.datasets");
        fields.datasets.reserve(datasets->size());
        const std::function<void()> between_batches = [cancelled] { stop_if_cancelled(cancelled, "samples"); };
        for (std::size_t i = 0; i < datasets->size(); ++i) {
            if (i % 1024 == 0) stop_if_cancelled(cancelled, "datasets");
            const auto index = static_cast<long long>(i);
            fields.datasets.push_back(make_dataset(consumable_datasets && consumable_datasets == datasets
                                                       ? dataset_from_released_dict((*consumable_datasets)[i], index,
                                                                                    samples, between_batches)
                                                       : dataset_from_dict((*datasets)[i], index)));
            if (consumable_datasets) (*consumable_datasets)[i] = nullptr;
        }
    } else {
        refuse_damaged_key(project_data, "datasets", u"project.datasets");
    }
    if (const Record* styles = record_find(project_data, "group_styles"); styles && !styles->is_null()) {
        require_mapping(*styles, u"project.group_styles");
        for (auto it = styles->begin(); it != styles->end(); ++it) {
            GroupStyle style = reading_keyed_record(
                "group_styles", it.key(), [&] { return group_style_from_dict(it.value(), QString::fromStdString(it.key())); });
            const QString key = style.group_name;
            fields.group_styles[key] = std::move(style);
        }
    }
    if (const Record* name = record_find(project_data, "name")) fields.name = require_string(*name, u"project.name");

    if (version >= 2) {
        stop_if_cancelled(cancelled, "sections");
        QStringList active_ids;
        for (const DatasetPtr& dataset : fields.datasets)
            if (dataset->active) active_ids.append(dataset->id);
        fields.diagram_states = diagram_states_from_project_data(project_data);
        fields.legend_schemes = legend_schemes_from_project_data(project_data);
        fields.saved_legends = saved_legends_from_project_data(project_data);
        fields.diagram_instances = diagram_instances_from_project_data(project_data, active_ids);
        fields.views = views_from_project_data(project_data);
        fields.styles = project_styles_from_project_data(project_data);
        if (const Record* scheme = record_find(project_data, "active_legend_scheme_id"))
            fields.active_legend_scheme_id = require_string(*scheme, u"project.active_legend_scheme_id");
        fields.normal_table_layout = table_layout_from_project_data(project_data);
        const Record* filter = record_find(project_data, "sample_filter_config");
        fields.sample_filter_config = sample_filter_config_from_dict(filter ? *filter : Record(nullptr));
        fields.sample_filter_presets = sample_filter_presets_from_project_data(project_data);
        fields.active_sample_filter_preset_id = active_preset_id(record_find(project_data, "active_sample_filter_preset_id"));
        if (const Record* ratios = record_find(project_data, "customDerivedVariables"); ratios && ratios->is_array()) {
            for (const Record& element : *ratios) {
                auto ratio = custom_ratio_from_dict(element);
                if (!ratio) continue;
                const QString id = ratio->id();
                fields.custom_derived_variables[id] = std::move(*ratio);
            }
        }
        if (const Record* hidden = first_present(project_data, {"hidden_sample_ids", "hiddenSampleIds"})) {
            require_list(*hidden, u"project.hidden_sample_ids");
            for (const Record& id : *hidden) fields.hidden_sample_ids.insert(require_string(id, u"project.hidden_sample_ids[]"));
        }
        fields.ui_state = ui_state_from_project_data(project_data);
    } else {
        fields.normal_table_layout = TableLayout::default_layout();
        fields.sample_filter_config = sample_filter_config_from_dict(Record(nullptr));
        fields.ui_state = Record::object();
    }
    stop_if_cancelled(cancelled, "sections");
    if (const Record* kept = record_find(project_data, "total_iron_kept_apart");
        !kept || !kept->is_boolean() || !kept->get<bool>())
        read_iron_of_an_earlier_version(fields);
    if (const Record* read = record_find(project_data, "source_units_read");
        !read || !read->is_boolean() || !read->get<bool>()) {
        ProjectReadNotes found;
        detail::read_units_of_an_earlier_version(fields.datasets, found);
        if (t_read_notes) {
            t_read_notes->values_converted_from_source_units = found.values_converted_from_source_units;
            t_read_notes->converted_source_headers = found.converted_source_headers;
            t_read_notes->samples_in_units_not_read = found.samples_in_units_not_read;
            t_read_notes->unit_names_not_read = found.unit_names_not_read;
        }
    }
    read_source_columns_again(fields, source_columns_reading_of(record_find(project_data, "source_columns_reading")));
    Project project(std::move(fields));
    stop_if_cancelled(cancelled, "project");
    return project;
}

// The same, with a failed check said in words: which sample, dataset or record, which
// entry, what is wrong with it and what to do.
Project read_project(const Record& document, Record* consumable, JsonArrayReader* samples = nullptr,
                     const std::atomic<bool>* cancelled = nullptr)
{
    try {
        return read_project_checked(document, consumable, samples, cancelled);
    } catch (const ProjectValueError& error) {
        throw ProjectFileError(project_value_error_in_words(error));
    }
}

[[noreturn]] void fail_to_read(const QString& why)
{
    throw ProjectFileError(QStringLiteral("Could not read project file: ") + why);
}

QString unreadable_file(const QString& path, const QFileDevice& file)
{
    return QStringLiteral("the file ") + quoted_text(path) + QStringLiteral(" cannot be read: ") + file_error_reason(file);
}

// A size in megabytes as the messages give it, rounded up.
QString megabytes(unsigned long long bytes)
{
    return QString::number((bytes + 999999) / 1000000);
}

// Refuses a file whose opening would need more memory than this machine has: the read
// would only end when the memory does, with the window's other work at stake.
void check_memory_for(const QString& path, std::uintmax_t size)
{
    const unsigned long long need = project_open_memory_need(size);
    const std::uint64_t machine = machine_memory_bytes();
    if (machine != 0 && need > machine)
        fail_to_read(QStringLiteral("opening the file needs about %1 MB of memory and this computer has %2 MB: %3")
                         .arg(megabytes(need), megabytes(machine), quoted_text(path)));
}

// The size of the project file at `path`, refused when it is missing, no regular file
// or too large for this machine's memory.
std::uintmax_t measured_file_size(const QString& path)
{
    std::error_code error;
    const std::filesystem::path native(path.toStdU16String());
    const auto status = std::filesystem::status(native, error);
    // A loop of links, a path through a file or no permission is said as such; only a
    // file that is not there is "no such file".
    if (error && error.value() != ENOENT && error.value() != ENOTDIR)
        fail_to_read(QStringLiteral("the file ") + quoted_text(path) + QStringLiteral(" cannot be read: ") +
                     read_error_reason(error.value()));
    if (error || !std::filesystem::exists(status)) fail_to_read(QStringLiteral("No such file: ") + quoted_text(path));
    if (!std::filesystem::is_regular_file(status)) fail_to_read(QStringLiteral("Not a regular file: ") + quoted_text(path));
    const auto size = std::filesystem::file_size(native, error);
    if (error)
        fail_to_read(QStringLiteral("the file ") + quoted_text(path) + QStringLiteral(" cannot be read: ") +
                     read_error_reason(error.value()));
    check_memory_for(path, size);
    return size;
}

QByteArray read_file_bytes(const QString& path)
{
    const std::uintmax_t size = measured_file_size(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail_to_read(unreadable_file(path, file));
    // The measured size plus one byte, then the rest in pieces: the file may have grown
    // since it was measured, and what came is measured again.
    QByteArray bytes(static_cast<qsizetype>(size) + 1, Qt::Uninitialized);
    advise_large_pages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    populate_pages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const qint64 first = file.read(bytes.data(), bytes.size());
    bytes.resize(std::max<qint64>(first, 0));
    while (file.error() == QFileDevice::NoError && !file.atEnd()) {
        const QByteArray more = file.read(1 << 20);
        if (more.isEmpty()) break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError) fail_to_read(unreadable_file(path, file));
    if (static_cast<std::uintmax_t>(bytes.size()) > size) check_memory_for(path, static_cast<std::uintmax_t>(bytes.size()));
    return bytes;
}

}  // namespace

namespace {

// The project document; with `streamed` set, each dataset's samples are left for
// write_samples_json and the datasets are listed there in the document's order.
Record project_document(Project& project, const std::optional<std::vector<Record>>& diagram_states,
                        std::vector<const Dataset*>* streamed)
{
    project.ensure_project_model_defaults();
    Record data = new_object(19);
    put(data, "name", text_record(project.name));

    Record datasets = Record::array();
    datasets.get_ref<Record::array_t&>().reserve(project.datasets.size());
    for (const DatasetPtr& dataset : project.datasets) {
        if (!dataset) continue;
        if (streamed) {
            datasets.push_back(dataset_to_dict_without_samples(*dataset));
            streamed->push_back(dataset.get());
        } else {
            datasets.push_back(dataset_to_dict(*dataset));
        }
    }
    put(data, "datasets", std::move(datasets));

    Record group_styles = new_object(project.group_styles.size());
    for (const QString& key : sorted_keys(project.group_styles))
        put(group_styles, key.toStdString().c_str(), group_style_to_dict(project.group_styles.at(key)));
    put(data, "group_styles", std::move(group_styles));

    put(data, "normal_table_layout", project.normal_table_layout.to_dict());
    put(data, "sample_filter_config", sample_filter_config_to_dict(project.sample_filter_config));
    Record presets = new_object(project.sample_filter_presets.size());
    for (const QString& key : sorted_keys(project.sample_filter_presets))
        put(presets, key.toStdString().c_str(), sample_filter_preset_to_dict(project.sample_filter_presets.at(key)));
    put(data, "sample_filter_presets", std::move(presets));
    put(data, "active_sample_filter_preset_id",
        project.active_sample_filter_preset_id ? text_record(*project.active_sample_filter_preset_id) : Record(nullptr));

    Record ratios = Record::array();
    for (const auto& entry : project.custom_derived_variables) ratios.push_back(custom_ratio_to_dict(entry.second));
    put(data, "customDerivedVariables", std::move(ratios));

    std::vector<QString> hidden;
    if (!project.hidden_sample_ids.isEmpty())
        for (const QString& id : project.existing_hidden_sample_ids()) hidden.push_back(id);
    std::sort(hidden.begin(), hidden.end(), [](const QString& a, const QString& b) { return code_point_less(a, b); });
    Record hidden_ids = Record::array();
    for (const QString& id : hidden) hidden_ids.push_back(id.toStdString());
    put(data, "hidden_sample_ids", std::move(hidden_ids));

    put(data, "ui_state", ui_state_to_dict(project.ui_state));
    put(data, "active_legend_scheme_id", text_record(project.active_legend_scheme_id));
    // FeO, FeOT, Fe2O3 and Fe2O3T are four variables in this file: a reader need not
    // guess what its FeO holds. Earlier versions pass over a key they do not know.
    put(data, "total_iron_kept_apart", true);
    // Every unit and basis a source header gives was read when its values were: a reader
    // need not read them again. Earlier versions pass over the key too.
    put(data, "source_units_read", true);
    // Which reading of the source columns the values follow (kSourceColumnsReading).
    put(data, "source_columns_reading", kSourceColumnsReading);

    // Each state goes through the JSON-safe copy as well: a state read from an older
    // file may hold NaN or Infinity, and must not make the project unsaveable.
    Record diagrams = Record::array();
    for (const Record& state : diagram_states ? *diagram_states : project.diagram_states) {
        Record sanitized = sanitize_diagram_state(state);
        sanitize_json_in_place(sanitized);
        diagrams.push_back(std::move(sanitized));
    }
    put(data, "diagrams", std::move(diagrams));

    Record schemes = new_object(project.legend_schemes.size());
    for (const QString& key : sorted_keys(project.legend_schemes))
        if (const auto& scheme = project.legend_schemes.at(key))
            put(schemes, key.toStdString().c_str(), legend_scheme_to_dict(*scheme));
    put(data, "legend_schemes", std::move(schemes));
    put(data, "saved_legends", Record::object());

    Record instances = new_object(project.diagram_instances.size());
    for (const auto& [key, instance] : project.diagram_instances)
        if (instance) put(instances, key.toStdString().c_str(), diagram_instance_to_dict(*instance));
    put(data, "diagram_instances", std::move(instances));

    Record views = new_object(project.views.size());
    for (const QString& key : sorted_keys(project.views))
        if (const auto& view = project.views.at(key)) put(views, key.toStdString().c_str(), view_to_dict(*view));
    put(data, "views", std::move(views));

    Record styles = new_object(project.styles.size());
    for (const QString& key : sorted_keys(project.styles))
        put(styles, key.toStdString().c_str(), project_style_to_dict(project.styles.at(key)));
    put(data, "styles", std::move(styles));

    Record document = new_object(3);
    put(document, "format", text_record(VARONITE_PROJECT_FORMAT));
    put(document, "version", VARONITE_PROJECT_VERSION);
    put(document, "project", std::move(data));
    return document;
}

}  // namespace

Record project_to_dict(Project& project, const std::optional<std::vector<Record>>& diagram_states)
{
    return project_document(project, diagram_states, nullptr);
}

Project project_from_dict(const Record& document) { return read_project(document, nullptr); }

Project project_from_dict(const Record& document, ProjectReadNotes* notes)
{
    const ReadNotesScope scope(notes);
    if (notes) *notes = {};
    return read_project(document, nullptr);
}

Project project_from_dict(Record&& document) { return read_project(document, &document); }

namespace detail {

void set_load_check_observer(LoadCheckObserver observer) { g_load_check_observer.store(observer); }

}  // namespace detail

QString project_file_path(const QString& path)
{
    QString folder;
    QString name = path;
    while (name.size() > 1 && name.endsWith(u'/')) name.chop(1);
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0) {
        folder = name.left(slash + 1);
        name = name.mid(slash + 1);
    }
    qsizetype leading = 0;
    while (leading < name.size() && name[leading] == u'.') ++leading;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= leading && dot > 0) {
        if (name.mid(dot).compare(VARONITE_PROJECT_EXTENSION, Qt::CaseInsensitive) == 0) return folder + name;
        name.truncate(dot);
    }
    return folder + name + VARONITE_PROJECT_EXTENSION;
}

namespace {

void write_dataset_samples(JsonTextWriter& out, int level, const void* dataset)
{
    write_samples_json(out, *static_cast<const Dataset*>(dataset), level);
}

}  // namespace

bool project_file_is_read_only(const QString& path) { return file_is_read_only(path); }

PreparedProjectSave::PreparedProjectSave(const QString& path, Project& project,
                                         const std::optional<std::vector<Record>>& diagram_states)
    : _target(project_file_path(path))
{
    // The new file would take the old one's place, writable: a read-only file stays.
    if (project_file_is_read_only(_target))
        throw ProjectFileError(QStringLiteral("The project file ") + quoted_text(QFileInfo(_target).fileName())
                               + QStringLiteral(" is read-only, so it was not replaced. Save the project under another "
                                                "name."));
    // A folder, a device, a pipe or a socket in the file's place (a link may lead to
    // one) is never replaced by the project.
    refuse_unreplaceable_target(_target);
    std::vector<const Dataset*> streamed;
    _document = project_document(project, diagram_states, &streamed);
    _streamed.assign(streamed.begin(), streamed.end());
    for (const DatasetPtr& dataset : project.datasets)
        if (dataset) _held.push_back(dataset);
}

QString PreparedProjectSave::write() const
{
    // Samples are written straight from the model into the text: as records they
    // would cost several times the file's size in small allocations. The text goes to
    // the temporary file as it is made, so a large project costs a few megabytes of
    // text at a time instead of a copy of the whole file; the atomic write creates the
    // folder, syncs, renames and cleans up after a failure.
    std::vector<JsonSplice> splices;
    splices.reserve(_streamed.size());
    const Record& datasets = _document["project"]["datasets"];
    for (std::size_t i = 0; i < _streamed.size(); ++i)
        splices.push_back({&datasets[i]["samples"], &write_dataset_samples, _streamed[i]});
    // A file this machine could not open again is not written: the save stops as soon
    // as the text passes that size, before the earlier file is replaced.
    const std::uint64_t machine = machine_memory_bytes();
    const auto check_size = [machine](long long bytes) {
        const unsigned long long need = project_open_memory_need(static_cast<unsigned long long>(bytes));
        if (machine != 0 && need > machine)
            throw ProjectFileError(
                QStringLiteral("The project was not saved: its file would pass %1 MB, and opening it again would "
                               "need more memory than this computer has (%2 MB). The earlier file is kept.")
                    .arg(megabytes(static_cast<unsigned long long>(bytes)), megabytes(machine)));
    };
    write_json_file_atomically(_target, _document, splices, check_size);
    return _target;
}

QString save_project(const QString& path, Project& project, const std::optional<std::vector<Record>>& diagram_states)
{
    return PreparedProjectSave(path, project, diagram_states).write();
}

namespace {

JsonReadOptions project_read_options(JsonArrayReader* samples)
{
    return {.refuse_big_integers = true, .array_reader = samples};
}

// The text is released once parsed, before the project is built from it.
// The parser's words, or what a user can act on when the text is no project text at
// all: an empty file, one that begins with a byte-order mark, or one another program
// saved as UTF-16.
QString syntax_failure(QByteArrayView bytes, const JsonSyntaxError& error)
{
    if (bytes.isEmpty()) return QStringLiteral("the file is empty; it holds no project");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("the file begins with a byte-order mark (the bytes EF BB BF), which another program "
                              "wrote and a project file never holds. Save it again in that program as UTF-8 text "
                              "without a byte-order mark, or open the last copy this program saved");
    const bool utf16_mark = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    const bool zeros = bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0');
    if (utf16_mark || zeros)
        return QStringLiteral("the file holds UTF-16 (\"Unicode\") text, not the UTF-8 text of a project file; another "
                              "program saved it so. Save it again as UTF-8 text in that program, or open the last copy "
                              "this program saved");
    return error.message();
}

Project parse_project_bytes(QByteArray bytes, const std::atomic<bool>* cancelled)
{
    Record document;
    const std::unique_ptr<JsonArrayReader> samples =
        make_sample_array_reader([cancelled] { stop_if_cancelled(cancelled, "parse"); });
    try {
        document = parse_json(bytes, project_read_options(samples.get()));
    } catch (const JsonSyntaxError& error) {
        fail_to_read(syntax_failure(bytes, error));
    }
    bytes = QByteArray();
    stop_if_cancelled(cancelled, "document");
    return read_project(document, &document, samples.get(), cancelled);
}

// The project read from the file mapped in `view`, or none when the file changed or
// could not be read underneath it: what the parser saw is then not the file, and the
// caller reads it the ordinary way. The view is released once the text is parsed.
std::optional<Project> parse_mapped_project(std::unique_ptr<MappedFile> view, const std::atomic<bool>* cancelled)
{
    // From a cold disk the file comes in while the text read so far is parsed.
    view->read_ahead();
    // The samples take about two thirds of their text in fresh heap memory.
    advise_large_pages_for_heap_growth(view->size() / 3 * 2, true);
    Record document;
    // The text read so far leaves the resident memory every few thousand samples, so
    // the read costs the samples it builds and not also the whole text beside them.
    const MappedFile& text = *view;
    const std::unique_ptr<JsonArrayReader> samples =
        make_sample_array_reader([&text, cancelled] {
            text.release_resident_pages();
            stop_if_cancelled(cancelled, "parse");
        });
    try {
        const QByteArray bytes = QByteArray::fromRawData(view->data(), static_cast<qsizetype>(view->size()));
        JsonReadOptions options = project_read_options(samples.get());
        options.after_scanned_stretch = [](void* context) { static_cast<const MappedFile*>(context)->release_resident_pages(); };
        options.scanned_stretch_context = const_cast<MappedFile*>(&text);
        document = parse_json(bytes, options);
    } catch (const JsonSyntaxError& error) {
        if (!view->intact()) return std::nullopt;
        fail_to_read(syntax_failure(QByteArrayView(view->data(), static_cast<qsizetype>(view->size())), error));
    } catch (...) {
        if (!view->intact()) return std::nullopt;
        throw;
    }
    if (!view->intact()) return std::nullopt;
    view.reset();
    stop_if_cancelled(cancelled, "document");
    return read_project(document, &document, samples.get(), cancelled);
}

}  // namespace

Project load_project(const QString& path, const std::atomic<bool>* cancelled, ProjectReadNotes* notes)
{
    const ReadNotesScope scope(notes);
    if (notes) *notes = {};
    return load_project(path, cancelled);
}

QStringList project_read_notes_text(const ProjectReadNotes& notes)
{
    QStringList parts;
    if (notes.doubtful_iron_samples > 0)
        parts.append(QStringLiteral("This project was saved by an earlier version, which read a total iron column (FeOT, "
                                    "FeO*) as FeO. %1 sample(s) hold both FeO and Fe2O3, and their FeO may hold a "
                                    "total: total iron then counts it with Fe2O3. The values are kept as stored. To "
                                    "check them, import the source file again: each iron column then keeps its own "
                                    "name.")
                         .arg(notes.doubtful_iron_samples));
    if (notes.iron_read_as_source_total > 0)
        parts.append(QStringLiteral("%1 sample(s) of this project, saved by an earlier version, hold iron their source "
                                    "file gave as a total; it is read as that total (FeOT, Fe2O3T), with its values "
                                    "unchanged.")
                         .arg(notes.iron_read_as_source_total));
    const auto listed = [](const QStringList& names, std::int64_t count) {
        QStringList quoted;
        for (const QString& name : names) quoted.append(quoted_text(name));
        QString text = quoted.join(QStringLiteral(", "));
        if (count > names.size()) text += QStringLiteral(", \u2026");
        return text;
    };
    // Columns are named up to eight: an ellipsis only where the list is full, not for
    // every value beyond the columns' count.
    const auto columns = [&](const QStringList& names) {
        return listed(names, names.size() >= 8 ? static_cast<std::int64_t>(names.size()) + 1
                                               : static_cast<std::int64_t>(names.size()));
    };
    if (notes.values_converted_from_source_units > 0)
        parts.append(QStringLiteral("This project was saved by an earlier version, which kept %1 value(s) in the unit or "
                                    "basis their source column gives (%2). They were converted to the unit each variable "
                                    "is read in, as the import converts them now.")
                         .arg(notes.values_converted_from_source_units)
                         .arg(columns(notes.converted_source_headers)));
    if (notes.values_read_from_source_columns > 0)
        parts.append(QStringLiteral("This project was saved by an earlier version, which did not read %1 value(s) of the "
                                    "columns %2 as the variables they give. They were read from the figures the project "
                                    "kept, as the import reads them now.")
                         .arg(notes.values_read_from_source_columns)
                         .arg(columns(notes.read_source_headers)));
    if (notes.values_kept_under_their_columns > 0)
        parts.append(QStringLiteral("This project was saved by an earlier version, which read %1 value(s) of the columns "
                                    "%2 as variables those columns do not give (a water's hardness as thorium, an amount "
                                    "in moles as a mass). They are kept under their columns' own names, as the import "
                                    "keeps them now.")
                         .arg(notes.values_kept_under_their_columns)
                         .arg(columns(notes.headers_kept_under_their_names)));
    if (notes.samples_to_import_again > 0)
        parts.append(QStringLiteral("%1 sample(s) of this project, saved by an earlier version, hold values the import now "
                                    "reads otherwise from the columns %2, and the project does not keep what is needed to "
                                    "read them again (%3). The values are kept as stored. To read them as the import does "
                                    "now, import their source file again.")
                         .arg(notes.samples_to_import_again)
                         .arg(columns(notes.headers_to_import_again),
                              listed(notes.samples_to_import_again_names, notes.samples_to_import_again)));
    if (notes.units_rows_to_import_again > 0) {
        if (notes.units_row_samples > 0)
            parts.append(QStringLiteral("This project was saved by an earlier version, which read the row of units of %1 "
                                        "dataset(s) (%2) as a sample without values and kept their values as the file "
                                        "wrote them, without the units that row gives. The project does not hold what "
                                        "that row says, so every value and sample is kept as saved. To read the values in "
                                        "their units, import the source file again; the samples the earlier version made "
                                        "of those rows (%3) hold no analysis and can be deleted.")
                             .arg(notes.units_rows_to_import_again)
                             .arg(listed(notes.units_rows_to_import_again_names, notes.units_rows_to_import_again),
                                  listed(notes.units_row_sample_names, notes.units_row_samples)));
        else
            parts.append(QStringLiteral("The values of %1 dataset(s) of this project (%2) are kept as an earlier version "
                                        "read them, without the units their source file's row of units gives, which the "
                                        "project does not hold. To read them in their units, import the source file "
                                        "again.")
                             .arg(notes.units_rows_to_import_again)
                             .arg(listed(notes.units_rows_to_import_again_names, notes.units_rows_to_import_again)));
    }
    if (notes.samples_in_units_not_read > 0)
        parts.append(QStringLiteral("%1 sample(s) of this project, saved by an earlier version, come from a file or sheet "
                                    "whose name gives a unit (%2): that version may have kept their values as they stand. "
                                    "The values are kept as stored. To check them, import the source file again.")
                         .arg(notes.samples_in_units_not_read)
                         .arg(listed(notes.unit_names_not_read, static_cast<std::int64_t>(notes.unit_names_not_read.size()))));
    return parts;
}

Project load_project(const QString& path, const std::atomic<bool>* cancelled)
{
    // A regular file is read through a read-only mapping: copying 200 MB into a fresh
    // buffer costs more in new pages than the parse itself. The bytes are the same;
    // anything the mapping cannot give is read as before.
    const std::uintmax_t size = measured_file_size(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) fail_to_read(unreadable_file(path, file));
        if (auto view = MappedFile::map(file.handle(), static_cast<std::size_t>(size)))
            if (std::optional<Project> project = parse_mapped_project(std::move(view), cancelled))
                return std::move(*project);
    }
    stop_if_cancelled(cancelled, "document");
    return parse_project_bytes(read_file_bytes(path), cancelled);
}

}  // namespace varonite
