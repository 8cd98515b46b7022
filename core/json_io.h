#pragma once
// JSON text for the program's files: one writer (indent 2, non-ASCII kept, shortest
// float digits, non-finite numbers refused, final newline), the canonical digest text,
// a reader that also accepts NaN and ±Infinity, and atomic file replacement.

#include "core/record.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

// The indented text dump_json writes, for writers that produce part of a document
// straight from their model instead of building it as records first (a project's
// samples run to millions of values). Up to a few megabytes the text grows by doubling
// in place; past that it goes on in pieces of that size, which the allocator reuses
// from one save to the next instead of faulting fresh pages in and moving the whole
// text at every doubling.
class JsonTextWriter {
public:
    JsonTextWriter() = default;
    // Writes into `room` first, as far as its size goes: a block taken back from an
    // earlier writer is reused instead of fresh memory being faulted in again.
    explicit JsonTextWriter(QByteArray room) : _bytes(std::move(room)) {}

    void append(const char* text, std::size_t n)
    {
        if (n) std::memcpy(room(n), text, n);
    }
    void append(std::size_t n, char c)
    {
        if (n) std::memset(room(n), c, n);
    }
    JsonTextWriter& operator+=(char c)
    {
        *room(1) = c;
        return *this;
    }
    JsonTextWriter& operator+=(std::string_view text)
    {
        append(text.data(), text.size());
        return *this;
    }
    // Two spaces per level.
    void indent(int level) { append(static_cast<std::size_t>(level) * 2, ' '); }
    // A block of text made by another writer. With a sink, a large block goes to it as
    // it is, after the text before it, instead of being copied first.
    void append_text(const QByteArray& text);

    // A quoted string: UTF-8 kept, only what JSON needs escaped.
    void string(std::string_view utf8);
    // The same for text held as UTF-16; the bytes are those of its UTF-8 form.
    void string(const QString& text);
    // The shortest text that reads back to `d`. Throws InvalidValueError when it is
    // not finite.
    void number(double d);
    void boolean(bool value) { *this += value ? std::string_view("true") : std::string_view("false"); }
    void null() { *this += std::string_view("null"); }

    // Every full piece goes to `sink` as it is finished, and its memory is reused for
    // the next, instead of the whole text being kept. What `take` or `take_pieces`
    // then gives is the text after the last piece handed over.
    using Sink = void (*)(const char* data, std::size_t size, void* context);
    void drain_into(Sink sink, void* context)
    {
        _sink = sink;
        _sink_context = context;
    }

    // The text in one block (joined when it was written in pieces).
    QByteArray take();
    // The text in the pieces it was written in.
    std::vector<QByteArray> take_pieces();

private:
    char* room(std::size_t n)
    {
        const auto need = _used + static_cast<qsizetype>(n);
        if (need > _bytes.size()) return grow(static_cast<qsizetype>(n));
        char* at = _bytes.data() + _used;
        _used = need;
        return at;
    }
    // Makes room for `n` more bytes and takes them.
    char* grow(qsizetype n);

    std::vector<QByteArray> _pieces;  // full pieces before `_bytes`
    QByteArray _bytes;
    qsizetype _used = 0;
    Sink _sink = nullptr;
    void* _sink_context = nullptr;
};

// A container of a document whose text another writer gives: `write` is called with
// the writer and the container's nesting level, and writes the container (brackets
// included) as dump_json would have written it.
struct JsonSplice {
    const Record* at = nullptr;
    void (*write)(JsonTextWriter& out, int level, const void* context) = nullptr;
    const void* context = nullptr;
};

// Indented document text with a final newline. Throws InvalidValueError for a
// non-finite number.
QByteArray dump_json(const Record& value);
// The same text with each spliced container written by its own writer, in the pieces
// it was written in (write_file_atomically takes them as they are).
std::vector<QByteArray> dump_json_pieces(const Record& value, const std::vector<JsonSplice>& splices);
// The same text written to `path` as write_file_atomically writes, but handed to the
// temporary file a few megabytes at a time as it is made instead of held whole. No
// file or folder is touched before the first few megabytes exist (a small document
// that cannot be written leaves no trace); a failure later, in the text or the
// writing, removes the temporary file and leaves the target as it was.
// `check_size`, when given, is told the bytes made so far as each piece is made and the
// whole size before the target is replaced; what it throws stops the write there, with
// the target as it was.
void write_json_file_atomically(const QString& path, const Record& value, const std::vector<JsonSplice>& splices,
                                const std::function<void(long long bytes)>& check_size = {});
// Compact text with keys sorted by code point and no white space (digests).
QByteArray canonical_json(const Record& value);
// Compact one-line text with ", " and ": " separators, keys in order.
QByteArray compact_json(const Record& value);

class JsonArrayReader;
class JsonArrayParts;

struct JsonReadOptions {
    bool allow_non_finite = true;  // NaN, Infinity, -Infinity tokens
    int max_depth = 512;           // nesting of arrays and objects
    // An integer outside the 64-bit range is refused with its position; otherwise it
    // reads as the nearest float.
    bool refuse_big_integers = false;
    // Reads the arrays at its route straight into a model (not owned).
    JsonArrayReader* array_reader = nullptr;
    // Called after each stretch of some megabytes that the place of an error (its
    // line) is counted over: a text mapped from a file can let the pages read go, so
    // that finding the line of an error near the end of a large file does not make
    // the whole file resident beside what was read from it.
    void (*after_scanned_stretch)(void* context) = nullptr;
    void* scanned_stretch_context = nullptr;
};

// The reader's position inside a document, handed to a JsonArrayReader. Values are
// read with the reader's own grammar, limits and messages; `depth` is the nesting of
// the value about to be read (an element's, or an object's members').
class JsonCursor {
public:
    struct GiveUp {};
    explicit JsonCursor(void* parser) : _parser(parser) {}
    // The first character of the next value, white space skipped ('\0' at the end).
    char peek();
    // Reads the array or object at the cursor (nesting `depth`): `element` or `member`
    // reads each element's or member's value at the cursor.
    void read_array(int depth, void (*element)(JsonCursor&, int depth, void* context), void* context);
    void read_object(int depth, void (*member)(JsonCursor&, std::string&& key, int depth, void* context),
                     void* context);
    // What read_number_object keeps of the objects it read, so that one written as the
    // one before (the same names in the same order, laid out alike) is read faster:
    // for each member's place, the text from its start (after the brace or comma) to
    // its value, and where its name stands in that text.
    struct ObjectLayout {
        struct Member {
            std::string text;
            std::uint32_t key_at = 0;
            std::uint32_t key_size = 0;
        };
        std::vector<Member> members;
    };
    // The object at the cursor as read_object reads it, its members whose values
    // read_number takes handed to `number` (the name as a view, valid during the call)
    // and the others to `member`, which reads the value at the cursor. With a layout, a
    // member whose text up to its value is the text the layout keeps for its place is
    // taken as it stands: the same bytes read the same way.
    void read_number_object(int depth, void (*number)(std::string_view key, double value, void* context),
                            void (*member)(JsonCursor&, std::string&& key, int depth, void* context), void* context,
                            ObjectLayout* layout = nullptr);
    // Any value, as a record.
    Record read_value(int depth);
    // A plain number (no exponent, at most 18 digits) or null (NaN), read without a
    // record; false, reading nothing, for any other value, which read_value then reads.
    bool read_number(double& value);
    // A text into `utf8` (its room reused); false, reading nothing, for any other value.
    bool read_string(std::string& utf8);
    // Leaves the array to be read as records (from its start, by the ordinary reader).
    [[noreturn]] static void give_up();
    // Reads the array at the cursor as read_array does, its elements shared among up to
    // `most_parts` parts of the text read side by side: the first element, then the
    // others from the places where the text shows an element beginning (a brace that
    // opens a line after a comma), each place taken only once the part before it is
    // found to end there. The parts are taken in order as threads come free, and none
    // is begun after one has met the array's end. Gives the number of parts whose
    // elements stand, in order; a later part's elements are to be dropped. Fails and gives up as read_array
    // would, at the same place and with the same message. A part holds at least
    // `smallest_part` bytes of the text.
    std::size_t read_array_in_parts(int depth, JsonArrayParts& parts, std::size_t most_parts,
                                    std::ptrdiff_t smallest_part);

private:
    void* _parser;
};

// What read_array_in_parts reads each element into.
class JsonArrayParts {
public:
    virtual ~JsonArrayParts() = default;
    // Reads the element at the cursor into part `part`; parts other than the first are
    // read on threads of their own, each part by one thread.
    virtual void element(JsonCursor& cursor, int depth, std::size_t part) = 0;
    // Called once the first element is read into part 0, before parts 1 … count - 1
    // are read.
    virtual void begin_parts(std::size_t count) = 0;
};

// Reads every array found at one place of a document straight into a model, instead
// of as records, and gives the record that stands for it in the document.
class JsonArrayReader {
public:
    virtual ~JsonArrayReader() = default;
    // Keys of the objects from the document down to the arrays; "[]" stands for each
    // element of an array.
    virtual const std::vector<std::string_view>& route() const = 0;
    // Reads the array at the cursor (its nesting is `depth`).
    virtual Record read_array(JsonCursor& cursor, int depth) = 0;
};

// Parses UTF-8 JSON. A repeated key keeps its last value at its first position.
// Throws JsonSyntaxError with a message that names line and column. An object of
// thousands of members written one a line (a manual legend's entry per sample) has the
// rest of its members read in parts of the text side by side, with the same record or
// failure as reading them in turn.
Record parse_json(const QByteArray& utf8, const JsonReadOptions& options = {});

namespace detail {
// How many members an object is read in turn before its rest may be read in parts, and
// the least bytes of a part (for tests; none restores the program's own).
struct ObjectPartCuts {
    std::size_t members_first;
    std::ptrdiff_t smallest_part;
};
void set_object_part_cuts_for_tests(std::optional<ObjectPartCuts> cuts);
}  // namespace detail

// Writes `data` through a temporary file in the target folder that is flushed,
// synced and renamed over `path`; missing folders are created. On failure the
// temporary file is removed, the old file is left untouched and OsError is thrown.
void write_file_atomically(const QString& path, const QByteArray& data);
// The same for a text held in pieces, written one after another.
void write_file_atomically(const QString& path, const std::vector<QByteArray>& pieces);

}  // namespace varonite
