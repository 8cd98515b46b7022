// The samples' chemistry as the project reader reads it straight from the text (its
// numbers and names taken from the file's bytes, read in parts side by side or in one
// reading) against the same document read as records first: the same values in the
// same order, or the same refusal in the same words, for every kind of value, name and
// fault a chemistry object can hold.

#include "support/file_bytes.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/number_text.h"
#include "core/project.h"
#include "projects/project_file.h"
#include "projects/project_file_detail.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstddef>
#include <string>
#include <vector>

namespace varonite {
namespace {

using testing_support::write_all;

// A project of three samples, the middle one's chemistry `chemistry` as written, each
// sample opening a line as the writer lays them out (so that a read in parts may begin
// at each).
QByteArray project_text(const QByteArray& chemistry)
{
    const auto sample = [](const char* id, const QByteArray& body) {
        return QByteArray("          {\n            \"sample_id\": \"") + id + "\",\n            \"name\": \"" + id +
               "\",\n            \"chemistry\": " + body + "\n          }";
    };
    return QByteArray("{\n  \"format\": \"varonite_project\",\n  \"version\": 2,\n  \"project\": {\n"
                      "    \"datasets\": [\n      {\n        \"id\": \"d\",\n        \"name\": \"d\",\n"
                      "        \"samples\": [\n") +
           sample("first", "{\n              \"SiO2\": 47.5,\n              \"MgO\": 8.25\n            }") + ",\n" +
           sample("middle", chemistry) + ",\n" + sample("last", "{\"SiO2\": 51.0}") +
           "\n        ]\n      }\n    ]\n  }\n}\n";
}

// The middle sample's chemistry as "name=value;…", or the refusal's words.
QString outcome(const Project& project)
{
    const auto& samples = project.datasets.at(0)->samples;
    if (samples.size() != 3) return QStringLiteral("samples: %1").arg(samples.size());
    QStringList entries;
    for (const auto& [name, value] : samples[1]->chemistry) entries.append(name + u'=' + repr_double(value));
    return entries.join(u';');
}

QString read_from_file(const QString& path)
{
    try {
        return outcome(load_project(path));
    } catch (const ProjectFileError& error) {
        return QStringLiteral("refused: ") + error.message();
    }
}

QString read_as_records(const QByteArray& text)
{
    try {
        return outcome(project_from_dict(parse_json(text, {.refuse_big_integers = true})));
    } catch (const JsonSyntaxError& error) {
        return QStringLiteral("refused: Could not read project file: ") + error.message();
    } catch (const ProjectFileError& error) {
        return QStringLiteral("refused: ") + error.message();
    }
}

struct ChemistryCase {
    const char* what;
    QByteArray chemistry;
    // The values read, or the words a refusal holds.
    QString expected;
};

// The first sample's chemistry as the writer lays it out, with other values, another
// second name or more members after the second.
QByteArray laid_out(const QByteArray& first, const QByteArray& second, const QByteArray& second_name = "MgO",
                    const QByteArray& more = "")
{
    return "{\n              \"SiO2\": " + first + ",\n              \"" + second_name + "\": " + second + more +
           "\n            }";
}

QByteArray deep_list(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

QByteArray wide_object()
{
    // Past sixteen names a map finds its names through an index.
    QByteArray text = "{";
    for (int n = 0; n < 20; ++n) text += "\"E" + QByteArray::number(n) + "\": " + QByteArray::number(n) + ", ";
    return text + "\"E3\": 33.5}";
}

TEST(SampleChemistryReading, EveryRoadReadsEachValueNameAndFaultAlike)
{
    const QString wide_expected = [] {
        QStringList entries;
        for (int n = 0; n < 20; ++n) entries.append(QStringLiteral("E%1=%2").arg(n).arg(n == 3 ? QStringLiteral("33.5")
                                                                                               : QString::number(n) + ".0"));
        return entries.join(u';');
    }();
    const ChemistryCase cases[] = {
        {"numbers and integers", "{\"SiO2\": 50.5, \"MgO\": 3, \"CaO\": -12.125}", "SiO2=50.5;MgO=3.0;CaO=-12.125"},
        {"white space anywhere the grammar allows it", "{\"SiO2\":50.5 ,\n\t\"MgO\"\t:\r\n3\n}", "SiO2=50.5;MgO=3.0"},
        {"an empty mapping", "{}", ""},
        {"null and NaN are missing values", "{\"SiO2\": null, \"MgO\": NaN, \"CaO\": 1}", "SiO2=nan;MgO=nan;CaO=1.0"},
        {"Infinity", "{\"SiO2\": 1, \"MgO\": Infinity}", "holds a value for 'MgO' beyond the range of numbers"},
        {"-Infinity", "{\"SiO2\": -Infinity}", "holds a value for 'SiO2' beyond the range of numbers"},
        {"a number beyond the range of numbers", "{\"SiO2\": 1, \"Ba\": 1e999}", "holds a value for 'Ba' beyond the range of numbers"},
        {"a repeated name keeps its first place and its last value", "{\"SiO2\": 1, \"MgO\": 2, \"SiO2\": 3}",
         "SiO2=3.0;MgO=2.0"},
        {"a repeated name whose last value is null", "{\"SiO2\": 1, \"SiO2\": null}", "SiO2=nan"},
        {"a repeated name in a wide mapping", wide_object(), wide_expected},
        {"escaped names", "{\"Si\\u004f2\": 1, \"Fe\\u2082O\\u2083\": 2, \"a\\\"b\\\\c\": 3, \"\\ud83e\\udea8\": 4}",
         QStringLiteral("SiO2=1.0;Fe\u2082O\u2083=2.0;a\"b\\c=3.0;") + QString::fromUcs4(U"\U0001FAA8") +
             QStringLiteral("=4.0")},
        {"a name written in UTF-8", "{\"Fe\xe2\x82\x82O\xe2\x82\x83\": 2}", QStringLiteral("Fe\u2082O\u2083=2.0")},
        {"the largest whole numbers", "{\"Ba\": 9223372036854775807, \"Sr\": -9223372036854775808, \"Zr\": 1234567890123456789}",
         "Ba=9.223372036854776e+18;Sr=-9.223372036854776e+18;Zr=1.2345678901234568e+18"},
        {"a whole number beyond 64 bits", "{\"Ba\": 123456789012345678901}", "is beyond the 64-bit range"},
        {"exponents, long digits and underflow",
         "{\"Ba\": 1.5E+2, \"Sr\": -2e-3, \"Zr\": 0.1e-400, \"Y\": 0.30000000000000004, \"Nb\": 3.14159265358979323846}",
         "Ba=150.0;Sr=-0.002;Zr=0.0;Y=0.30000000000000004;Nb=3.141592653589793"},
        {"signed zeros", "{\"SiO2\": -0, \"MgO\": -0.0}", "SiO2=0.0;MgO=-0.0"},
        {"a text", "{\"SiO2\": \"50\"}", "holds a value for 'SiO2' that is not a number"},
        {"true", "{\"SiO2\": 1, \"MgO\": true}", "holds a value for 'MgO' that is not a number"},
        {"a list", "{\"SiO2\": [1]}", "holds a value for 'SiO2' that is not a number"},
        {"nesting past the cap", "{\"SiO2\": " + deep_list(600) + "}", "the lists and records nest too deeply at line 21"},
        {"a missing colon", "{\"SiO2\" 1}", "a colon should follow the name at line 21, column 34"},
        {"a comma after the last entry", "{\"SiO2\": 1,}", "a name in double quotes should stand at line 21, column 37"},
        {"a missing comma", "{\"SiO2\": 1 \"MgO\": 2}", "a comma or a closing bracket should stand at line 21, column 37"},
        {"a number cut short", "{\"SiO2\": 1.}", "a comma or a closing bracket should stand at line 21, column 36: '.'"},
        {"a control character in a name", "{\"Si\tO2\": 1}", "holds a line break or another control character at line 21"},
        {"bytes that are no UTF-8 in a name", "{\"Si\xff\": 1}", "the bytes at line 21, column 30 are not UTF-8 text"},
        {"an unpaired surrogate in a name", "{\"\\ud83e\": 1}", "names only half of a character pair"},
        // Written as the sample before it, up to what differs: its names are read by
        // their bytes where the bytes are the same.
        {"laid out as the sample before", laid_out("47.5", "8.25"), "SiO2=47.5;MgO=8.25"},
        {"laid out alike, a value beyond the range", laid_out("Infinity", "8.25"),
         "holds a value for 'SiO2' beyond the range of numbers"},
        {"laid out alike, more white space before a value", laid_out("   5", "\t6"), "SiO2=5.0;MgO=6.0"},
        {"laid out alike, a name one letter longer", laid_out("1", "2", "MgOx"), "SiO2=1.0;MgOx=2.0"},
        {"laid out alike, then the name again", laid_out("1", "2", "MgO", ",\n              \"MgO\": 3"),
         "SiO2=1.0;MgO=3.0"},
        {"laid out alike, then a colon missing", laid_out("1", "2", "MgO", ",\n              \"CaO\" 3"),
         "a colon should follow the name at line 24"},
    };
    QTemporaryDir dir;
    for (const ChemistryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = project_text(c.chemistry);
        const QString path = dir.filePath(QStringLiteral("case.varonite"));
        write_all(path, text);
        const QString records = read_as_records(text);
        if (c.expected.isEmpty() || c.expected.contains(u'='))
            EXPECT_EQ(records, c.expected);
        else
            EXPECT_TRUE(records.startsWith(QStringLiteral("refused: ")) && records.contains(c.expected))
                << records.toStdString();
        // Read in one part and in a part for each sample: the same as the records give.
        EXPECT_EQ(read_from_file(path), records);
        detail::set_sample_read_part_bytes(1);
        EXPECT_EQ(read_from_file(path), records);
        detail::set_sample_read_part_bytes(std::ptrdiff_t(8) << 20);
    }
}

// A project of one dataset whose samples' chemistry objects are `bodies`, in order.
QByteArray project_of(const std::vector<QByteArray>& bodies)
{
    QByteArray text = "{\n  \"format\": \"varonite_project\",\n  \"version\": 2,\n  \"project\": {\n"
                      "    \"datasets\": [\n      {\n        \"id\": \"d\",\n        \"name\": \"d\",\n"
                      "        \"samples\": [\n";
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const QByteArray id = "s" + QByteArray::number(static_cast<qulonglong>(i));
        text += "          {\n            \"sample_id\": \"" + id + "\",\n            \"name\": \"" + id +
                "\",\n            \"chemistry\": " + bodies[i] + "\n          }" + (i + 1 < bodies.size() ? ",\n" : "\n");
    }
    return text + "        ]\n      }\n    ]\n  }\n}\n";
}

// Every sample's chemistry as "name=value;…", a line each.
QString every_outcome(const Project& project)
{
    QStringList lines;
    for (const auto& sample : project.datasets.at(0)->samples) {
        QStringList entries;
        for (const auto& [name, value] : sample->chemistry) entries.append(name + u'=' + repr_double(value));
        lines.append(entries.join(u';'));
    }
    return lines.join(u'\n');
}

// Samples written alike share the names the reader took from the first two of them;
// every way a sample departs from them (a name repeated, missing, added, moved or
// renamed, no chemistry at all, another table's names) reads as the records read it,
// in one part and in a part a sample, and a departing sample's names are its own.
TEST(SampleChemistryReading, SamplesWrittenAlikeShareTheirNamesAndAnyDepartureReadsAsWritten)
{
    for (const int width : {3, 20}) {
        SCOPED_TRACE(width);
        const auto body = [width](int seed, const std::vector<int>& order, const QByteArray& more = "") {
            QByteArray text = "{";
            for (const int n : order)
                text += "\"E" + QByteArray::number(n) + "\": " + QByteArray::number(seed * 100 + n) + ".5, ";
            text += more;
            if (text.endsWith(", ")) text.chop(2);
            return text + "}";
        };
        std::vector<int> all;
        for (int n = 0; n < width; ++n) all.push_back(n);
        std::vector<int> fewer(all.begin(), all.end() - 1);
        std::vector<int> moved = all;
        std::swap(moved[0], moved[1]);
        std::vector<int> other;
        for (int n = 0; n < width; ++n) other.push_back(n + 50);
        const std::vector<QByteArray> bodies = {
            body(1, all), body(2, all), body(3, all),            // the third shares the first two's names
            body(4, all, "\"E1\": -1, "),                         // a name repeated after them
            body(5, fewer), body(6, all, "\"X\": 7, "),            // one missing, one more
            body(7, moved), body(8, {99}), "{}", body(9, all),   // moved, renamed, none, alike again
            body(10, other), body(11, other), body(12, other),   // another table's names, shared in turn
            body(13, all), "{\"E0\": null}", body(14, all),
        };
        const QByteArray text = project_of(bodies);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alike.varonite"));
        write_all(path, text);
        const QString records = every_outcome(project_from_dict(parse_json(text, {.refuse_big_integers = true})));
        ASSERT_EQ(records.count(u'\n'), static_cast<qsizetype>(bodies.size() - 1));
        const Project project = load_project(path);
        EXPECT_EQ(every_outcome(project), records);
        const auto& samples = project.datasets.at(0)->samples;
        // The repeated name leaves its sample the shared names, which it then shares
        // anew; the one alike again after the departures shares them too.
        for (const std::size_t shared : {1u, 2u, 3u, 9u, 11u, 12u})
            EXPECT_TRUE(samples[shared]->chemistry.is_sharing()) << shared;
        for (const std::size_t own : {0u, 4u, 5u, 6u, 7u, 8u, 10u, 13u, 14u, 15u})
            EXPECT_FALSE(samples[own]->chemistry.is_sharing()) << own;
        EXPECT_EQ(samples[1]->chemistry.keys_stamp(), samples[2]->chemistry.keys_stamp());
        EXPECT_NE(samples[1]->chemistry.keys_stamp(), 0u);
        detail::set_sample_read_part_bytes(1);
        EXPECT_EQ(every_outcome(load_project(path)), records);
        detail::set_sample_read_part_bytes(std::ptrdiff_t(8) << 20);
    }
}

}  // namespace
}  // namespace varonite
