// Damaged template files: every mutation of a valid file either loads or is refused
// with one of the program's own errors, never another exception or a crash.
#include "custom_templates/template_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace varonite;

namespace {

// An unreadable file and an empty one both come back as an empty array, so the caller's check for
// empty bytes covers a missing source too.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the bytes by value, so each round starts again from the undamaged file, and the generator
// by reference, so each call goes on with the same random sequence. One to three edits are tried;
// the loop stops early once the bytes are empty, which also keeps the modulo below from dividing
// by zero.
QByteArray mutate(QByteArray bytes, std::mt19937& random)
{
    static const char* const tokens[] = {"null", "true", "-1", "1e308", "NaN", "[]", "{}", "\"\"", "0", "-Infinity",
                                         "[[", "\"x\"", "1.5", "\"cubic_bezier\"", "\"ternary\""};
    std::uniform_int_distribution<int> kind(0, 4);
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !bytes.isEmpty(); --edits) {
        // Drawn anew for each edit because the one before may have changed the size; it lies
        // between 0 and size - 1.
        const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()));
        switch (kind(random)) {
        case 0: bytes[at] = static_cast<char>(random() % 256); break;
        case 1: bytes.remove(at, 1 + static_cast<qsizetype>(random() % 40)); break;
        case 2: bytes.truncate(at); break;
        case 3: bytes.insert(at, tokens[random() % std::size(tokens)]); break;
        default: {
            // Replace a value after a colon with a hostile token.
            const qsizetype colon = bytes.indexOf(':', at);
            // Leaves the switch, not the loop: with no colon at or after the position the edit is
            // used up and changes nothing.
            if (colon < 0) break;
            // The value runs to the next comma or newline, so `"a": 1.5,` can become `"a": null,`,
            // while an array on one line loses only the part before its first comma.
            qsizetype end = colon + 1;
            while (end < bytes.size() && bytes[end] != ',' && bytes[end] != '\n') ++end;
            bytes.replace(colon + 1, end - colon - 1, QByteArray(" ") + tokens[random() % std::size(tokens)]);
        }
        }
    }
    return bytes;
}

TEST(TemplateFileMutation, DamagedFilesGiveOnlyTheProgramsErrors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mutated.varonite_template"));
    std::mt19937 random(20240611);
    int loaded = 0;
    int refused = 0;
    // Three official files, and the golden file whose every field is set (Bezier
    // lines, a log axis, tick settings, every annotation field, nested metadata).
    const QString official = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates/");
    for (const QString& source : {official + "wood_1980_hf_3_th_ta_v1.varonite_template",
                                  official + "wilson_1989_plutonic_rocks_v2.varonite_template",
                                  official + "pearce_1996_nb_y_zr_ti_v1.varonite_template",
                                  QStringLiteral(VARONITE_FIXTURES_DIR "/templates/golden_xy.varonite_template")}) {
        const std::string name = QFileInfo(source).fileName().toStdString();
        const QByteArray original = file_bytes(source);
        ASSERT_FALSE(original.isEmpty()) << name;
        for (int round = 0; round < 300; ++round) {
            const QByteArray bytes = mutate(original, random);
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
            // Stays empty when the load throws, which is how the save step below tells a refusal
            // from a loaded template.
            std::optional<CustomDiagramTemplate> t;
            try {
                t = load_template(path);
                ++loaded;
            } catch (const VaroniteError&) {
                ++refused;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " round " << round << ": " << e.what() << "\n" << bytes.left(2000).constData();
            }
            if (!t) continue;
            // A template that loads can be saved again.
            try {
                save_template(dir.filePath(QStringLiteral("saved")), *t);
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " round " << round << " saves with: " << e.what();
            }
        }
    }
    // Both outcomes must occur, or the rounds would have exercised only one side of the reader.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

}  // namespace
