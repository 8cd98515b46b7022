#include "data_io/tables/csv_file_bytes.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "platform/thread_parts.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace varonite::detail {

qsizetype first_wide_byte(const char* data, qsizetype from, qsizetype to)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    qsizetype at = from;
    // Thirty-two bytes a step while none is wide, then the word that holds it.
    for (std::uint64_t words[4]; at + 32 <= to; at += 32) {
        std::memcpy(words, data + at, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & kHigh) break;
    }
    for (std::uint64_t word = 0; at + 8 <= to; at += 8) {
        std::memcpy(&word, data + at, 8);
        if (word & kHigh) break;
    }
    while (at < to && static_cast<unsigned char>(data[at]) < 0x80) ++at;
    return at;
}

namespace {

// Moves `at` back to where a character starts, over at most three continuation bytes
// and never before `floor`.
qsizetype character_start(const char* data, qsizetype at, qsizetype floor, qsizetype size)
{
    for (int back = 0; back < 3 && at < size && at > floor + 1 && (static_cast<unsigned char>(data[at]) & 0xC0) == 0x80;
         ++back)
        --at;
    return at;
}

// Whether [from, to) decodes as UTF-8: in pieces that end where a character starts,
// so each is decoded on its own and only the last can end in a cut sequence.
bool valid_utf8_in(const char* data, qsizetype from, qsizetype to)
{
    std::vector<char16_t> scratch;
    constexpr qsizetype kPiece = 1 << 16;
    for (qsizetype at = from; at < to;) {
        const qsizetype end = character_start(data, std::min(at + kPiece, to), at, to);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QByteArrayView piece(data + at, end - at);
        scratch.resize(static_cast<std::size_t>(decoder.requiredSpace(piece.size())));
        decoder.appendToBuffer(reinterpret_cast<QChar*>(scratch.data()), piece);
        if (decoder.hasError()) return false;
        at = end;
    }
    return true;
}

std::mutex g_test_cuts_mutex;
std::optional<LargeFileCuts> g_test_cuts;

std::size_t read_parts_for(qsizetype size, const LargeFileCuts& cuts)
{
    return std::min<std::size_t>(cuts.most_parts,
                                 static_cast<std::size_t>(std::max<qsizetype>(size / cuts.smallest_read_part, 1)));
}

}  // namespace

LargeFileCuts large_file_cuts()
{
    {
        const std::lock_guard<std::mutex> lock(g_test_cuts_mutex);
        if (g_test_cuts) return *g_test_cuts;
    }
    LargeFileCuts cuts;
    cuts.most_parts = std::min(cuts.most_parts, processor_count());
    return cuts;
}

void set_large_file_cuts_for_tests(std::optional<LargeFileCuts> cuts)
{
    const std::lock_guard<std::mutex> lock(g_test_cuts_mutex);
    g_test_cuts = cuts;
}

bool valid_utf8_from(const char* data, qsizetype from, qsizetype size)
{
    const qsizetype length = size - from;
    const LargeFileCuts large = large_file_cuts();
    const std::size_t parts = length >= large.parted_read_bytes ? read_parts_for(length, large) : 1;
    if (parts <= 1) return valid_utf8_in(data, from, size);
    std::vector<qsizetype> cuts(parts + 1, size);
    cuts[0] = from;
    for (std::size_t p = 1; p < parts; ++p)
        cuts[p] = std::max(cuts[p - 1],
                           character_start(data, from + length / static_cast<qsizetype>(parts) * static_cast<qsizetype>(p),
                                           cuts[p - 1], size));
    std::atomic<bool> valid{true};
    run_parts_on_threads(parts, [&](std::size_t p) {
        if (valid.load(std::memory_order_relaxed) && !valid_utf8_in(data, cuts[p], cuts[p + 1]))
            valid.store(false, std::memory_order_relaxed);
    });
    return valid.load();
}

std::optional<BytesLookedAt> read_in_parts(const QString& path, QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    const LargeFileCuts cuts = large_file_cuts();
    if (size < cuts.parted_read_bytes) return std::nullopt;
    const std::size_t parts = read_parts_for(size, cuts);
    if (parts <= 1) return std::nullopt;
    struct Part {
        qsizetype from = 0, to = 0;
        qsizetype first_nul = -1, first_wide = 0;
        bool whole = false;
    };
    std::vector<Part> read(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        read[p].from = size / static_cast<qsizetype>(parts) * static_cast<qsizetype>(p);
        read[p].to = p + 1 == parts ? size : size / static_cast<qsizetype>(parts) * static_cast<qsizetype>(p + 1);
    }
    char* data = bytes.data();
    run_parts_on_threads(parts, [&](std::size_t p) {
        Part& part = read[p];
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(part.from)) return;
        // Read a few megabytes at a time, each looked through for a NUL and a wide byte
        // while it is still in the processor's cache rather than from memory after.
        constexpr qsizetype kLookedAtOnce = qsizetype(4) << 20;
        part.first_wide = part.to;
        qsizetype got = part.from;
        while (got < part.to) {
            const qsizetype from = got;
            const qsizetype to = std::min(part.to, got + kLookedAtOnce);
            while (got < to) {
                const qint64 n = file.read(data + got, to - got);
                if (n <= 0) return;
                got += n;
            }
            if (part.first_nul < 0)
                if (const void* nul = std::memchr(data + from, '\0', static_cast<std::size_t>(to - from)))
                    part.first_nul = static_cast<const char*>(nul) - data;
            if (part.first_wide == part.to)
                if (const qsizetype wide = first_wide_byte(data, from, to); wide < to) part.first_wide = wide;
        }
        part.whole = true;
    });
    BytesLookedAt looked{-1, size};
    for (const Part& part : read) {
        if (!part.whole) return std::nullopt;
        if (looked.first_nul < 0 && part.first_nul >= 0) looked.first_nul = part.first_nul;
        if (looked.first_wide == size && part.first_wide < part.to) looked.first_wide = part.first_wide;
    }
    return looked;
}

std::optional<BytesLookedAt> map_in_parts(const QString& path, qsizetype size, QByteArray& bytes,
                                          std::shared_ptr<const MappedText>& mapped)
{
    const LargeFileCuts cuts = large_file_cuts();
    if (size < cuts.parted_read_bytes) return std::nullopt;
    auto text = std::make_shared<MappedText>(path);
    if (!text->file.open(QIODevice::ReadOnly)) return std::nullopt;
    text->view = MappedFile::map(text->file.handle(), static_cast<std::size_t>(size));
    if (!text->view) return std::nullopt;
    // From a cold disk the parts below wait on their pages in turn; the file read in
    // order beside them comes in at the disk's pace.
    text->view->read_ahead();
    const MappedFile* file = text->view.get();
    const std::size_t parts = read_parts_for(size, cuts);
    struct Part {
        qsizetype from = 0, to = 0;
        qsizetype first_nul = -1, first_wide = 0;
    };
    std::vector<Part> looked_at(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        looked_at[p].from = size / static_cast<qsizetype>(parts) * static_cast<qsizetype>(p);
        looked_at[p].to = p + 1 == parts ? size : size / static_cast<qsizetype>(parts) * static_cast<qsizetype>(p + 1);
    }
    const char* data = file->data();
    run_parts_on_threads(parts, [&](std::size_t p) {
        Part& part = looked_at[p];
        // A few megabytes at a time, faulted in together and looked through while they
        // are still in the processor's cache.
        constexpr qsizetype kLookedAtOnce = qsizetype(4) << 20;
        part.first_wide = part.to;
        for (qsizetype from = part.from; from < part.to; from += kLookedAtOnce) {
            const qsizetype to = std::min(part.to, from + kLookedAtOnce);
            file->fault_in(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            if (part.first_nul < 0)
                if (const void* nul = std::memchr(data + from, '\0', static_cast<std::size_t>(to - from)))
                    part.first_nul = static_cast<const char*>(nul) - data;
            if (part.first_wide == part.to)
                if (const qsizetype wide = first_wide_byte(data, from, to); wide < to) part.first_wide = wide;
        }
    });
    BytesLookedAt looked{-1, size};
    for (const Part& part : looked_at) {
        if (looked.first_nul < 0 && part.first_nul >= 0) looked.first_nul = part.first_nul;
        if (looked.first_wide == size && part.first_wide < part.to) looked.first_wide = part.first_wide;
    }
    // A view: every change to the text (a NUL left out, a header joined) makes a copy of
    // its own, as a shared text's change does.
    bytes = QByteArray::fromRawData(data, size);
    mapped = std::move(text);
    return looked;
}

void refuse_text_cut_short(const CsvGrid& grid, const QString& path)
{
    if (!grid.mapped || !grid.mapped->view->cut_short()) return;
    throw OsError(QStringLiteral("File %1 was cut short while it was read (another program was writing it): nothing "
                                 "was imported. Import it again once that program is done with it.")
                      .arg(quoted_text(QFileInfo(path).fileName())));
}

bool holds_byte(const char* data, qsizetype size, char byte)
{
    // Below a few stretches' worth, threads cost more than they save.
    return any_stretch(static_cast<std::size_t>(std::max<qsizetype>(size, 0)), std::size_t(1) << 20,
                       [&](std::size_t begin, std::size_t end) { return std::memchr(data + begin, byte, end - begin) != nullptr; });
}

}  // namespace varonite::detail
