#pragma once
// A CSV file's bytes read in parts side by side, and looked through on the way: for
// NUL bytes left by damage and for text beyond ASCII, whose UTF-8 is then checked.

#include "data_io/rows/csv_grid.h"
#include "platform/mapped_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace varonite::detail {

// How a large file is cut to be read side by side.
struct LargeFileCuts {
    // A file's bytes are read, and its text checked to be UTF-8, in parts from this
    // size up, each part at least this long.
    qsizetype parted_read_bytes = qsizetype(4) << 20;
    qsizetype smallest_read_part = qsizetype(2) << 20;
    // A CSV text without quotes is parsed in pieces at least this long.
    std::size_t smallest_piece = std::size_t(1) << 19;
    // At most this many parts, or pieces, at once.
    std::size_t most_parts = 16;
};

// The cuts this machine takes: those above, with no more parts than its processors.
LargeFileCuts large_file_cuts();

// Tests stand `cuts` in for the machine's, so that a file of a few kilobytes is cut as
// one of many megabytes is; none puts the machine's back.
void set_large_file_cuts_for_tests(std::optional<LargeFileCuts> cuts);

// What reading a file in parts saw of its bytes on the way: where its first NUL and its
// first byte with the top bit set lie (-1 and the size for none).
struct BytesLookedAt {
    qsizetype first_nul = -1;
    qsizetype first_wide = 0;
};

// Reads a large file into `bytes`, sized to it, a part per thread, each through a
// handle of its own and faulting in its own stretch of `bytes`, and looks at what each
// read on the way. Nothing for a small file, or where a part could not be read whole
// (the file shrank, or a handle failed): the caller then reads it from the start.
std::optional<BytesLookedAt> read_in_parts(const QString& path, QByteArray& bytes);

// A file's text mapped rather than read, with the handle the mapping stays open on.
struct MappedText {
    QFile file;
    std::unique_ptr<MappedFile> view;
    explicit MappedText(const QString& path) : file(path) {}
};

// Maps a large file of `size` bytes (MappedFile) instead of reading it, `bytes` then a
// view of the mapping that `mapped` keeps, and looks at its bytes as read_in_parts does,
// a part per thread, each faulting in its own stretch of the mapping. Nothing for a
// small file or one that cannot be mapped: the caller reads it.
std::optional<BytesLookedAt> map_in_parts(const QString& path, qsizetype size, QByteArray& bytes,
                                          std::shared_ptr<const MappedText>& mapped);

// Raises OsError where the grid's text is a mapping of a file that another program cut
// short while it was read: the bytes past the cut read as zeros, and what was read from
// them is not the file's.
void refuse_text_cut_short(const CsvGrid& grid, const QString& path);

// The first byte of [from, to) with its top bit set, or `to`: eight bytes at a time.
qsizetype first_wide_byte(const char* data, qsizetype from, qsizetype to);

// Whether the text holds `byte`: a large text in parts side by side.
bool holds_byte(const char* data, qsizetype size, char byte);

// Whether [from, size) is UTF-8: a large text in parts side by side, each starting
// where a character starts.
bool valid_utf8_from(const char* data, qsizetype from, qsizetype size);

}  // namespace varonite::detail
