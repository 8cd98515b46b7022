#pragma once
// A CSV file's bytes read in parts side by side, and looked through on the way: for
// NUL bytes left by damage and for text beyond ASCII, whose UTF-8 is then checked.

#include <QByteArray>
#include <QString>

#include <cstddef>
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

// The first byte of [from, to) with its top bit set, or `to`: eight bytes at a time.
qsizetype first_wide_byte(const char* data, qsizetype from, qsizetype to);

// Whether the text holds `byte`: a large text in parts side by side.
bool holds_byte(const char* data, qsizetype size, char byte);

// Whether [from, size) is UTF-8: a large text in parts side by side, each starting
// where a character starts.
bool valid_utf8_from(const char* data, qsizetype from, qsizetype size);

}  // namespace varonite::detail
