#include "core/json_io.h"
#include "core/atomic_file.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <unistd.h>
#include <string_view>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varonite {

namespace {

using JsonOut = JsonTextWriter;

// Bytes a JSON string may hold as they are: printable ASCII other than the quotation
// mark and the reverse solidus, and every byte of a multi-byte UTF-8 sequence.
constexpr bool plain_string_byte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

char* JsonTextWriter::grow(qsizetype n)
{
    constexpr qsizetype piece = qsizetype(4) << 20;
    const qsizetype need = _used + n;
    if (_bytes.size() < piece || n > piece - 64) {
        // Still small (or one huge run of bytes): the block doubles in place.
        _bytes.resize(std::max<qsizetype>(need, std::max<qsizetype>(4096, _bytes.size() * 2)));
    } else if (_sink) {
        _sink(_bytes.constData(), static_cast<std::size_t>(_used), _sink_context);
        _used = 0;
    } else {
        _bytes.truncate(_used);
        _pieces.push_back(std::move(_bytes));
        _bytes = QByteArray(piece, Qt::Uninitialized);
        advise_large_pages(_bytes.data(), static_cast<std::size_t>(piece));
        _used = 0;
    }
    char* at = _bytes.data() + _used;
    _used += n;
    return at;
}

void JsonTextWriter::append_text(const QByteArray& text)
{
    constexpr qsizetype kPassedOn = qsizetype(64) << 10;
    if (!_sink || text.size() < kPassedOn) {
        append(text.constData(), static_cast<std::size_t>(text.size()));
        return;
    }
    if (_used > 0) _sink(_bytes.constData(), static_cast<std::size_t>(_used), _sink_context);
    _used = 0;
    _sink(text.constData(), static_cast<std::size_t>(text.size()), _sink_context);
}

QByteArray JsonTextWriter::take()
{
    _bytes.truncate(_used);
    _used = 0;
    if (_pieces.empty()) return std::move(_bytes);
    qsizetype total = _bytes.size();
    for (const QByteArray& piece : _pieces) total += piece.size();
    QByteArray joined;
    joined.reserve(total);
    for (const QByteArray& piece : _pieces) joined += piece;
    joined += _bytes;
    _pieces.clear();
    _bytes.clear();
    return joined;
}

std::vector<QByteArray> JsonTextWriter::take_pieces()
{
    _bytes.truncate(_used);
    _used = 0;
    std::vector<QByteArray> pieces = std::move(_pieces);
    _pieces.clear();
    pieces.push_back(std::move(_bytes));
    _bytes.clear();
    return pieces;
}

void JsonTextWriter::string(std::string_view s)
{
    JsonTextWriter& out = *this;
    out += '"';
    const char* run = s.data();
    const char* const end = s.data() + s.size();
    for (const char* p = run; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (plain_string_byte(c)) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, 6);
        }
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

void JsonTextWriter::string(const QString& text)
{
    // Plain ASCII, which most texts are, goes over unit by unit; anything else through
    // its UTF-8 form, so that the bytes are always those of QString::toUtf8.
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
        if (units[i] >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
            return;
        }
    char* const start = room(static_cast<std::size_t>(size) + 2);
    char* w = start;
    *w++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(units[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            // Rare: the escaped form is written by the UTF-8 road.
            _used -= static_cast<qsizetype>(size) + 2;  // the room taken above
            const QByteArray utf8 = text.toUtf8();
            string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
            return;
        }
        *w++ = static_cast<char>(c);
    }
    *w = '"';
}

namespace {

inline void write_string(JsonOut& out, std::string_view s) { out.string(s); }

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The text of `d` when it is a decimal of at most 15 significant digits from 1e-4 up
// to below 1e15, as measured values mostly are: false for anything else.
//
// The fewest decimals k whose scaled value round(|d| * 10^k) divides back to |d| give
// the shortest digits. Two decimals of at most 15 digits never read as the same
// double, so the one found is the one the general road finds; and below 10^15 the
// rounding of the scaling is off by far less than half a unit, so none is missed.
bool append_short_decimal(JsonOut& out, double d)
{
    const double magnitude = std::fabs(d);
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) return false;
    for (int k = 0; k <= 19; ++k) {
        const double scaled = magnitude * kExactPowersOfTen[k];
        if (scaled >= 1e15) return false;
        const double whole = std::nearbyint(scaled);
        if (whole / kExactPowersOfTen[k] != magnitude) continue;
        char digits[24];
        char* const digits_end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(whole)).ptr;
        const int count = static_cast<int>(digits_end - digits);
        char text[48];
        char* w = text;
        if (d < 0) *w++ = '-';
        if (k == 0) {
            w = std::copy(digits, digits_end, w);
            *w++ = '.';
            *w++ = '0';
        } else if (count > k) {
            w = std::copy(digits, digits_end - k, w);
            *w++ = '.';
            w = std::copy(digits_end - k, digits_end, w);
        } else {
            *w++ = '0';
            *w++ = '.';
            w = std::fill_n(w, k - count, '0');
            w = std::copy(digits, digits_end, w);
        }
        out.append(text, static_cast<std::size_t>(w - text));
        return true;
    }
    return false;
}

// The shortest text that reads back to `d`, in the form repr_double gives it (plain
// notation with a fraction from 1e-4 up to below 1e16, else d[.ddd]e±XX), written
// straight into the output: a project holds millions of numbers.
void append_float(JsonOut& out, double d)
{
    if (append_short_decimal(out, d)) return;
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[24];
    int count = 0;
    for (; p != res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);

    char text[48];
    char* w = text;
    if (negative) *w++ = '-';
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            *w++ = '0';
            *w++ = '.';
            for (int i = 0; i < -point; ++i) *w++ = '0';
            for (int i = 0; i < count; ++i) *w++ = digits[i];
        } else if (point >= count) {
            for (int i = 0; i < count; ++i) *w++ = digits[i];
            for (int i = count; i < point; ++i) *w++ = '0';
            *w++ = '.';
            *w++ = '0';
        } else {
            for (int i = 0; i < point; ++i) *w++ = digits[i];
            *w++ = '.';
            for (int i = point; i < count; ++i) *w++ = digits[i];
        }
    } else {
        *w++ = digits[0];
        if (count > 1) {
            *w++ = '.';
            for (int i = 1; i < count; ++i) *w++ = digits[i];
        }
        *w++ = 'e';
        *w++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *w++ = '0';
        w = std::to_chars(w, text + sizeof text, magnitude).ptr;
    }
    out.append(text, static_cast<std::size_t>(w - text));
}

template <typename Integer>
void append_integer(JsonOut& out, Integer value)
{
    char text[24];
    const auto res = std::to_chars(text, text + sizeof text, value);
    out.append(text, static_cast<std::size_t>(res.ptr - text));
}

void write_scalar(JsonOut& out, const Record& v)
{
    switch (v.type()) {
    case Record::value_t::null: out += "null"; break;
    case Record::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Record::value_t::number_integer: append_integer(out, v.get<long long>()); break;
    case Record::value_t::number_unsigned: append_integer(out, v.get<unsigned long long>()); break;
    case Record::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d))
            throw InvalidValueError(QStringLiteral("Out of range float values are not JSON compliant: ") + repr_double(d));
        append_float(out, d);
        break;
    }
    case Record::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
    default: out += "null"; break;
    }
}

// The spliced containers by address: a project splices every dataset, so the walk
// looks each container up in constant time (the first splice named for an address
// writes it).
using Splices = std::unordered_map<const Record*, const JsonSplice*>;

Splices index_splices(const std::vector<JsonSplice>& splices)
{
    Splices index;
    index.reserve(splices.size());
    for (const JsonSplice& splice : splices) index.emplace(splice.at, &splice);
    return index;
}

bool write_spliced(JsonOut& out, const Record& v, int level, const Splices* splices)
{
    const auto found = splices->find(&v);
    if (found == splices->end()) return false;
    found->second->write(out, level, found->second->context);
    return true;
}

void write_indented(JsonOut& out, const Record& v, int level, const Splices* splices = nullptr)
{
    if (splices && (v.is_object() || v.is_array()) && write_spliced(out, v, level, splices)) return;
    if (v.is_object()) {
        if (v.empty()) { out += "{}"; return; }
        out += "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out.append(static_cast<std::size_t>(level + 1) * 2, ' ');
            write_string(out, it.key());
            out += ": ";
            write_indented(out, it.value(), level + 1, splices);
        }
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) { out += "[]"; return; }
        out += "[\n";
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ",\n";
            first = false;
            out.append(static_cast<std::size_t>(level + 1) * 2, ' ');
            write_indented(out, item, level + 1, splices);
        }
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
        out += ']';
    } else {
        write_scalar(out, v);
    }
}

void write_compact(JsonOut& out, const Record& v, bool sorted, const char* item_sep, const char* key_sep)
{
    if (v.is_object()) {
        out += '{';
        std::vector<std::pair<QString, const Record*>> items;
        for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(QString::fromStdString(it.key()), &it.value());
        if (sorted)
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });
        bool first = true;
        for (const auto& [key, value] : items) {
            if (!first) out += item_sep;
            first = false;
            write_string(out, key.toStdString());
            out += key_sep;
            write_compact(out, *value, sorted, item_sep, key_sep);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += item_sep;
            first = false;
            write_compact(out, item, sorted, item_sep, key_sep);
        }
        out += ']';
    } else {
        write_scalar(out, v);
    }
}

// The document's bytes as the parser reads them: plain indexing, no checks of Qt's own
// (a project's text is read byte by byte, two hundred million times).
struct JsonText {
    const char* bytes;
    qsizetype length;
    char operator[](qsizetype i) const { return bytes[i]; }
    qsizetype size() const { return length; }
    const char* constData() const { return bytes; }
};

// An object read in turn this far whose rest is at least two such parts long in the text
// is read in parts (a manual legend's entry per sample, a million of them).
constexpr std::size_t kMembersBeforeParts = 4096;
constexpr qsizetype kSmallestObjectPart = qsizetype(4) << 20;
std::atomic<std::size_t> g_members_before_parts{kMembersBeforeParts};
std::atomic<qsizetype> g_smallest_object_part{kSmallestObjectPart};

class Parser {
public:
    Parser(const QByteArray& text, const JsonReadOptions& options)
        : _s{text.constData(), text.size()}, _options(options)
    {
    }
    // A reader of one part of the same text from `at` on, whose failures are only told
    // (QuietFailure): whether they count, and where, the reader of the whole decides.
    Parser(const JsonText& text, const JsonReadOptions& options, qsizetype at)
        : _s(text), _options(options), _pos(at), _quiet(true)
    {
    }
    struct QuietFailure {
        const char* what;
        qsizetype at;
    };

    Record parse_document();

private:
    [[noreturn]] void fail(const char* what) const;

    void skip_ws();

    bool match(const char* literal);

    Record parse_value(int depth, int route = -1);

    Record parse_number();

    // A number without an exponent and of at most 18 digits, read at the cursor:
    // integers only when `integers` is set (as their double value). False, with the
    // cursor where it was, for any other value.
    bool plain_number(double& value, bool integers);

    unsigned read_hex4();

    // Length of the well-formed UTF-8 sequence at `pos` (1 to 4), 0 when there is none.
    static int utf8_sequence_length(const JsonText& s, qsizetype pos);

    static void append_utf8(std::string& out, char32_t cp);

    std::string parse_string()
    {
        std::string out;
        parse_string(out);
        return out;
    }
    // The same into `out`, whose room is reused.
    void parse_string(std::string& out);
    // The text of the member name at the cursor: the bytes of the document themselves
    // when the name is plain ASCII without escapes, else its decoded text in `room`.
    std::string_view parse_key(std::string& room);

    // The grammar of an array: `element(depth)` reads each element at the cursor.
    template <typename Element>
    void walk_array(int depth, Element&& element);

    // A member's name and the colon after it, the cursor then at its value. Read for every
    // member of every sample: kept in the loops that read them.
    [[gnu::always_inline]] std::string member_name();

    // The grammar of an object: `member(key, depth)` reads each member's value.
    template <typename OnMember>
    void walk_object(int depth, OnMember&& member);

    Record parse_array(int depth, int route = -1);

    Record parse_object(int depth, int route = -1);

    // Where the array reader's arrays are: parts of its route are matched on the way down.
    std::string_view route_part(int index) const { return _options.array_reader->route()[static_cast<std::size_t>(index)]; }
    int route_end() const { return _options.array_reader ? static_cast<int>(_options.array_reader->route().size()) : -2; }

    // An array the reader takes; when it gives up, the array is read again as records.
    Record read_routed_array(int depth);

    // Reads an array's elements into part `part` from the element at the cursor on, as
    // walk_array reads them, until the element after a comma would begin at or past
    // `stop` (the cursor then stands at it): false; or until the array closes: true,
    // the cursor past its bracket.
    bool elements_until(int depth, qsizetype stop, JsonArrayParts& parts, std::size_t part);

public:
    // What JsonCursor hands on.
    char peek();
    std::size_t cursor_array_in_parts(int depth, JsonArrayParts& parts, std::size_t most_parts, qsizetype smallest);
    void cursor_array(int depth, void (*element)(JsonCursor&, int, void*), void* context);
    void cursor_object(int depth, void (*member)(JsonCursor&, std::string&&, int, void*), void* context);
    void cursor_number_object(int depth, void (*number)(std::string_view, double, void*),
                              void (*member)(JsonCursor&, std::string&&, int, void*), void* context,
                              JsonCursor::ObjectLayout* layout);
    Record cursor_value(int depth) { return parse_value(depth); }
    bool cursor_string(std::string& utf8)
    {
        if (_pos >= _s.size() || _s[_pos] != '"') return false;
        parse_string(utf8);
        return true;
    }
    bool cursor_number(double& value)
    {
        if (_pos < _s.size() && _s[_pos] == 'n' && match("null")) {
            value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        return plain_number(value, true);
    }

private:
    using ObjectEntries = Record::object_t::Container;
    using Member = std::pair<std::string, Record>;
    static constexpr std::size_t HASHED_FROM = 16;

    // Keeps one member of the object whose members stand above `base`: a repeated key
    // keeps its first position and takes the last value.
    void keep_member(std::size_t base, bool& indexed, int depth, std::string&& key, Record&& value);

    // Reads the members of an object (their nesting `depth`) from the cursor, at a
    // member's name, into `into` until the object closes (true, the cursor past its
    // brace) or the member after a comma would begin at or past `stop` (false, the
    // cursor at its name).
    bool members_until(int depth, qsizetype stop, std::vector<Member>& into);

    // The rest of a large object, from the member at the cursor on, read in parts of the
    // text side by side and kept above `base` as the members one after another would be,
    // the cursor then past its brace. False, the cursor where it was, where the text shows
    // no parts or a part does not read as it would in turn: the rest is read in turn then.
    // Where no name repeats, the whole object's members are moved into `entries` (the
    // first ones from above `base`), in order.
    bool rest_of_object_in_parts(int depth, std::size_t base, bool& indexed, ObjectEntries& entries,
                                 qsizetype object_start);

    // Places about evenly apart in the `span` bytes from `first` on where `next(from,
    // limit)` finds a member or an element beginning, `first` the first of them; none where
    // the span is too short for two parts.
    template <typename Next>
    std::vector<qsizetype> part_starts(qsizetype first, qsizetype span, Next&& next) const;

    // Reads the parts beginning at `starts` side by side, `read(reader, k, stop)` reading
    // part k with a reader of its own from its start until `stop` (the next part's start)
    // and telling whether its object or array closed there. True where each part ended
    // where the next begins and the last past the closer at `end`, as a reading in turn
    // would; false where a part failed or ended elsewhere (the caller then reads in turn,
    // failures included). Anything but the parts' own failures is thrown here.
    template <typename ReadPart>
    bool parts_read_as_one(const std::vector<qsizetype>& starts, qsizetype end, ReadPart&& read);

    // After a member or element: whether its object or array closed (`closer`, the cursor
    // past it) or the next would begin at or past `stop` (the cursor at it); none where
    // the next is to be read (the cursor at it).
    std::optional<bool> after_part_value(qsizetype stop, char closer);

    // Reads an array's elements (their nesting `depth`) from the cursor, at an element,
    // into `into` until the array closes (true, the cursor past its bracket) or the
    // element after a comma would begin at or past `stop` (false, the cursor at it).
    bool values_until(int depth, qsizetype stop, std::vector<Record>& into);

    // The rest of a large array, from the element at the cursor on, read in parts of the
    // text side by side and appended to `elements` in order, the cursor then past its
    // bracket. False, the cursor where it was, where the text shows no parts or a part
    // does not read as it would in turn: the rest is read in turn then.
    bool rest_of_array_in_parts(int depth, Record::array_t& elements);

    // Open-addressing table of an object's keys: slot values are member positions plus
    // one (0 is empty), the keys themselves stay in the members.
    struct KeyIndex {
        std::vector<std::uint32_t> slots;

        static std::size_t hash(std::string_view key) { return std::hash<std::string_view>()(key); }

        void rebuild(const std::vector<Member>& members, std::size_t base, std::size_t count)
        {
            std::size_t size = 64;
            while (size < count * 4) size *= 2;
            slots.assign(size, 0);
            for (std::size_t i = 0; i < count; ++i) place(members[base + i].first, i);
        }
        void place(std::string_view key, std::size_t position)
        {
            const std::size_t mask = slots.size() - 1;
            std::size_t slot = hash(key) & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = static_cast<std::uint32_t>(position + 1);
        }
        std::size_t find(const std::vector<Member>& members, std::size_t base, std::string_view key,
                         std::size_t count) const
        {
            const std::size_t mask = slots.size() - 1;
            for (std::size_t slot = hash(key) & mask; slots[slot] != 0; slot = (slot + 1) & mask)
                if (members[base + slots[slot] - 1].first == key) return slots[slot] - 1;
            return count;
        }
        // The member just appended at `position`.
        void add(const std::vector<Member>& members, std::size_t base, std::size_t position)
        {
            if ((position + 1) * 2 > slots.size()) rebuild(members, base, position + 1);
            else place(members[base + position].first, position);
        }
    };
    std::vector<KeyIndex> _indexes;  // by nesting level

    // Members of the objects being read, innermost last.
    std::vector<Member> _members;

    const JsonText _s;
    JsonReadOptions _options;
    qsizetype _pos = 0;
    bool _quiet = false;
};

Record Parser::parse_document()
{
    skip_ws();
    Record value = parse_value(0, _options.array_reader ? 0 : -1);
    skip_ws();
    if (_pos != _s.size()) fail("Extra data");
    return value;
}

namespace {

// A sentence with "%1" for the line, "%2" for the column and "%3" for the text quoted
// there, each filled in one pass (a quoted "%2" stays as it is).
QString filled_problem(const char* frame, qsizetype line, qsizetype column, const QString& quoted)
{
    const QString pattern = QString::fromLatin1(frame);
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'3') {
            const QChar which = pattern[++i];
            result += which == u'1' ? QString::number(line) : which == u'2' ? QString::number(column) : quoted;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

}  // namespace

[[noreturn]] void Parser::fail(const char* what) const
{
    if (_quiet) throw QuietFailure{what, _pos};
    // The place in the words a text editor shows: lines from 1, and columns counted in
    // characters (a UTF-8 sequence is one), from 1.
    qsizetype line = 1;
    qsizetype line_start = 0;
    constexpr qsizetype kStretch = qsizetype(8) << 20;
    const qsizetype scanned = std::min(_pos, _s.size());
    for (qsizetype from = 0; from < scanned; from += kStretch) {
        const qsizetype to = std::min(scanned, from + kStretch);
        for (qsizetype i = from; i < to; ++i)
            if (_s[i] == '\n') { ++line; line_start = i + 1; }
        if (_options.after_scanned_stretch && to - from == kStretch)
            _options.after_scanned_stretch(_options.scanned_stretch_context);
    }
    qsizetype column = 1;
    for (qsizetype i = line_start; i < _pos && i < _s.size(); ++i)
        if ((static_cast<unsigned char>(_s[i]) & 0xC0) != 0x80) ++column;
    const bool at_end = _pos >= _s.size();
    // What stands there: a word or number up to the next space or delimiter, or the one
    // delimiter, cut after 24 characters.
    QString found;
    if (!at_end) {
        qsizetype end = _pos;
        const auto delimiter = [](char c) {
            return c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"';
        };
        while (end < _s.size() && static_cast<unsigned char>(_s[end]) > ' ' && !delimiter(_s[end])) ++end;
        if (end == _pos) end = _pos + 1;
        const QString stretch = QString::fromUtf8(_s.constData() + _pos, end - _pos);
        found = stretch.size() > 24 ? stretch.left(24) + QStringLiteral("…") : stretch;
    }
    const QString quoted = quoted_text(found);
    const std::string_view kind(what);
    const char* frame = nullptr;
    if (kind == "Expecting value") {
        const char first = at_end ? '\0' : _s[_pos];
        if (at_end)
            frame = "the file ends at line %1, column %2, where a value should follow; it may have been cut short";
        else if (first == ',' || first == ']' || first == '}' || first == ':')
            frame = "a value is missing at line %1, column %2";
        else if (first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9'))
            frame = "the value at line %1, column %2 is not a number: %3";
        else
            frame = "the text at line %1, column %2 is not a value (a number, a text in double quotes, true, false or "
                    "null): %3";
    } else if (at_end && (kind == "Expecting ',' delimiter" || kind == "Expecting ':' delimiter" ||
                          kind == "Expecting property name enclosed in double quotes")) {
        frame = "the file ends at line %1, column %2 before every list and record is closed; it may have been cut short";
    } else if (kind == "Expecting ',' delimiter") {
        frame = "a comma or a closing bracket should stand at line %1, column %2: %3";
    } else if (kind == "Expecting ':' delimiter") {
        frame = "a colon should follow the name at line %1, column %2: %3";
    } else if (kind == "Expecting property name enclosed in double quotes") {
        frame = "a name in double quotes should stand at line %1, column %2 (a comma after the last entry leaves one "
                "missing): %3";
    } else if (kind == "Extra data") {
        frame = "more text follows the end of the data at line %1, column %2: %3";
    } else if (kind == "Unterminated string starting at") {
        frame = "a text in double quotes is not closed before the file ends at line %1, column %2";
    } else if (kind == "Invalid control character at") {
        frame = "a text in double quotes holds a line break or another control character at line %1, column %2";
    } else if (kind == "Invalid \\uXXXX escape") {
        frame = "the escape at line %1, column %2 needs four hexadecimal digits after \\u";
    } else if (kind == "Invalid \\escape") {
        frame = "a backslash in a text stands before a character it cannot escape at line %1, column %2: %3";
    } else if (kind == "Unpaired surrogate escape at") {
        frame = "the escape at line %1, column %2 names only half of a character pair";
    } else if (kind == "Invalid UTF-8 at") {
        frame = "the bytes at line %1, column %2 are not UTF-8 text";
    } else if (kind == "Nesting too deep at") {
        frame = "the lists and records nest too deeply at line %1, column %2";
    } else if (kind == "Integer beyond the 64-bit range at") {
        frame = "the whole number at line %1, column %2 is beyond the 64-bit range: %3";
    } else {
        frame = "the text at line %1, column %2 cannot be read: %3";
    }
    throw JsonSyntaxError(filled_problem(frame, line, column, quoted));
}

void Parser::skip_ws()
{
    const char* p = _s.bytes + _pos;
    const char* const end = _s.bytes + _s.length;
    // Most calls stand at a value or a delimiter already.
    if (p == end || static_cast<unsigned char>(*p) > ' ') return;
#if defined(__SSE2__)
    // A line break and its indentation (a project's samples: fourteen spaces before
    // every value) in sixteen bytes at a time, the first byte that is no white space
    // found by its bit.
    const __m128i space = _mm_set1_epi8(' '), line = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                  ret = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, line)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, ret)));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (others != 0) {
            _pos = p + std::countr_zero(others) - _s.bytes;
            return;
        }
        p += 16;
    }
#endif
    while (p != end) {
        if constexpr (std::endian::native == std::endian::little) {
            // Indentation comes in runs of spaces: eight bytes at a time, the first
            // byte that is no space found by its bit position.
            if (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                const std::uint64_t others = word ^ 0x2020202020202020ULL;
                if (others == 0) {
                    p += 8;
                    continue;
                }
                p += std::countr_zero(others) / 8;
            }
        }
        const char c = *p;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++p;
        else break;
    }
    _pos = p - _s.bytes;
}

bool Parser::plain_number(double& value, bool integers)
{
    const char* p = _s.bytes + _pos;
    const char* const end = _s.bytes + _s.length;
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    if (p == end || digit(*p) > 9) return false;
    // Unsigned, so that a long run of digits wraps harmlessly before it is refused.
    std::uint64_t mantissa = 0;
    // The digits counted: those of the whole part (none for a leading zero, which
    // stands alone) and of the fraction.
    std::ptrdiff_t digits = 0;
    if (*p == '0') {
        ++p;
    } else {
        const char* const first = p;
        do {
            mantissa = mantissa * 10 + digit(*p);
            ++p;
        } while (p != end && digit(*p) <= 9);
        digits = p - first;
    }
    std::ptrdiff_t decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const first = p;
        while (p != end && digit(*p) <= 9) {
            mantissa = mantissa * 10 + digit(*p);
            ++p;
        }
        decimals = p - first;
        if (decimals == 0) return false;
        digits += decimals;
    }
    if (p != end && (*p == 'e' || *p == 'E')) return false;
    if (digits > 18) return false;
    if (decimals == 0) {
        if (!integers) return false;
        // As the integer it is read as, then converted: "-0" gives 0.0.
        const auto whole = static_cast<long long>(mantissa);
        value = static_cast<double>(negative ? -whole : whole);
    } else {
        // Both operands exact, so the one rounding of the division is the correctly
        // rounded value of the text.
        if (mantissa > (std::uint64_t(1) << 53) || decimals > 22) return false;
        const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
        value = negative ? -magnitude : magnitude;
    }
    _pos = p - _s.bytes;
    return true;
}

bool Parser::match(const char* literal)
{
    const qsizetype n = static_cast<qsizetype>(std::strlen(literal));
    if (_s.size() - _pos >= n && std::memcmp(_s.constData() + _pos, literal, static_cast<size_t>(n)) == 0) {
        _pos += n;
        return true;
    }
    return false;
}

Record Parser::parse_value(int depth, int route)
{
    if (_pos >= _s.size()) fail("Expecting value");
    const char c = _s[_pos];
    if (c == '{') return parse_object(depth + 1, route);
    if (c == '[') return parse_array(depth + 1, route);
    if (c == '"') return Record(parse_string());
    // Numbers are most of a document's values: a literal is tried only where its first
    // character stands.
    if (c >= '0' && c <= '9') return parse_number();
    if (c == 'n' && match("null")) return Record(nullptr);
    if (c == 't' && match("true")) return Record(true);
    if (c == 'f' && match("false")) return Record(false);
    if (_options.allow_non_finite) {
        if (c == 'N' && match("NaN")) return Record(std::nan(""));
        if (c == 'I' && match("Infinity")) return Record(HUGE_VAL);
        if (c == '-' && match("-Infinity")) return Record(-HUGE_VAL);
    }
    if (c == '-') return parse_number();
    fail("Expecting value");
}

Record Parser::parse_number()
{
    // Most numbers of a document are short decimal fractions.
    if (double d = 0.0; plain_number(d, false)) return Record(d);
    const qsizetype start = _pos;
    if (_s[_pos] == '-') ++_pos;
    if (_pos >= _s.size() || !(_s[_pos] >= '0' && _s[_pos] <= '9')) { _pos = start; fail("Expecting value"); }
    if (_s[_pos] == '0') ++_pos;
    else while (_pos < _s.size() && _s[_pos] >= '0' && _s[_pos] <= '9') ++_pos;
    bool is_float = false;
    if (_pos < _s.size() && _s[_pos] == '.' && _pos + 1 < _s.size() && _s[_pos + 1] >= '0' && _s[_pos + 1] <= '9') {
        is_float = true;
        ++_pos;
        while (_pos < _s.size() && _s[_pos] >= '0' && _s[_pos] <= '9') ++_pos;
    }
    if (_pos < _s.size() && (_s[_pos] == 'e' || _s[_pos] == 'E')) {
        qsizetype save = _pos;
        ++_pos;
        if (_pos < _s.size() && (_s[_pos] == '+' || _s[_pos] == '-')) ++_pos;
        if (_pos < _s.size() && _s[_pos] >= '0' && _s[_pos] <= '9') {
            is_float = true;
            while (_pos < _s.size() && _s[_pos] >= '0' && _s[_pos] <= '9') ++_pos;
        } else {
            _pos = save;
        }
    }
    const char* const first = _s.constData() + start;
    const char* const last = _s.constData() + _pos;
    if (!is_float) {
        long long i = 0;
        if (std::from_chars(first, last, i).ec == std::errc()) return Record(i);
        unsigned long long u = 0;
        if (std::from_chars(first, last, u).ec == std::errc()) return Record(u);
        // Reading it as a float would change its kind and its value without a word.
        if (_options.refuse_big_integers) {
            _pos = start;
            fail("Integer beyond the 64-bit range at");
        }
    }
    double d = 0.0;
    const auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) return Record(d);
    // Out of range: the general reader decides between infinity and zero.
    return Record(parse_number_text(QString::fromLatin1(first, last - first)).value_or(0.0));
}

unsigned Parser::read_hex4()
{
    if (_s.size() - _pos < 4) fail("Invalid \\uXXXX escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = _s[_pos + i];
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
        else fail("Invalid \\uXXXX escape");
    }
    _pos += 4;
    return v;
}

int Parser::utf8_sequence_length(const JsonText& s, qsizetype pos)
{
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    int len = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; low = 0xA0; }
    else if (c == 0xED) { len = 3; high = 0x9F; }
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; low = 0x90; }
    else if (c == 0xF4) { len = 4; high = 0x8F; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else return 0;
    if (s.size() - pos < len) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (int i = 2; i < len; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    return len;
}

void Parser::append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The end of a text's plain run from `p`: its first quote, reverse solidus, control or
// non-ASCII byte, or `end`. Keys and most texts are plain ASCII without escapes, taken in
// one piece up to it.
const char* plain_run_end(const char* p, const char* const end)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: the first such byte (non-ASCII is negative as a signed
    // byte, so below a space too) found by its bit.
    const __m128i quote = _mm_set1_epi8('"'), solidus = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, solidus)), _mm_cmplt_epi8(v, space))));
        if (special != 0) return p + std::countr_zero(special);
        p += 16;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: the lowest flagged byte of each test is exact (a borrow
        // only flags bytes above a true one), so the first such byte is found by its bit.
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const auto zero_bytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t special = zero_bytes(word ^ (ones * '"')) | zero_bytes(word ^ (ones * '\\')) |
                                          ((word - ones * 0x20) & ~word & highs) | (word & highs);
            if (special != 0) return p + std::countr_zero(special) / 8;
            p += 8;
        }
    }
#endif
    while (p != end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++p;
    }
    return p;
}

void Parser::parse_string(std::string& out)
{
    ++_pos;  // opening quote
    // Keys and most texts are plain ASCII without escapes: taken in one piece.
    {
        const char* const start = _s.bytes + _pos;
        const char* const end = _s.bytes + _s.length;
        const char* const p = plain_run_end(start, end);
        if (p != end && *p == '"') {
            _pos = p + 1 - _s.bytes;
            out.assign(start, static_cast<std::size_t>(p - start));
            return;
        }
    }
    out.clear();
    while (true) {
        if (_pos >= _s.size()) fail("Unterminated string starting at");
        const unsigned char c = static_cast<unsigned char>(_s[_pos]);
        if (c == '"') { ++_pos; break; }
        if (c < 0x20) fail("Invalid control character at");
        if (c == '\\') {
            ++_pos;
            if (_pos >= _s.size()) fail("Unterminated string starting at");
            const char e = _s[_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const qsizetype escape_start = _pos - 2;
                char32_t cp = read_hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && _s.size() - _pos >= 6 && _s[_pos] == '\\' && _s[_pos + 1] == 'u') {
                    const qsizetype save = _pos;
                    _pos += 2;
                    const unsigned low = read_hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else _pos = save;
                }
                // A surrogate that is not half of a pair names no character and
                // could not be written back as UTF-8.
                if (cp >= 0xD800 && cp <= 0xDFFF) {
                    _pos = escape_start;
                    fail("Unpaired surrogate escape at");
                }
                append_utf8(out, cp);
                break;
            }
            default: --_pos; fail("Invalid \\escape");
            }
            continue;
        }
        if (c < 0x80) {
            // A run of plain ASCII goes over in one piece.
            const qsizetype run_start = _pos;
            ++_pos;
            while (_pos < _s.size()) {
                const auto next = static_cast<unsigned char>(_s[_pos]);
                if (next < 0x20 || next >= 0x80 || next == '"' || next == '\\') break;
                ++_pos;
            }
            out.append(_s.constData() + run_start, static_cast<size_t>(_pos - run_start));
            continue;
        }
        // One well-formed UTF-8 sequence: the shortest form only, no surrogates,
        // nothing above U+10FFFF.
        const int len = utf8_sequence_length(_s, _pos);
        if (len == 0) fail("Invalid UTF-8 at");
        out.append(_s.constData() + _pos, static_cast<size_t>(len));
        _pos += len;
    }
}

template <typename Element>
void Parser::walk_array(int depth, Element&& element)
{
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return; }
    while (true) {
        skip_ws();
        element(depth);
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
        if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return; }
        fail("Expecting ',' delimiter");
    }
}

inline std::string Parser::member_name()
{
    skip_ws();
    if (_pos >= _s.size() || _s[_pos] != '"') fail("Expecting property name enclosed in double quotes");
    std::string key = parse_string();
    skip_ws();
    if (_pos >= _s.size() || _s[_pos] != ':') fail("Expecting ':' delimiter");
    ++_pos;
    skip_ws();
    return key;
}

template <typename OnMember>
void Parser::walk_object(int depth, OnMember&& member)
{
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return; }
    while (true) {
        std::string key = member_name();
        member(std::move(key), depth);
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
        if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return; }
        fail("Expecting ',' delimiter");
    }
}

Record Parser::parse_array(int depth, int route)
{
    const int element_route = route >= 0 && route < route_end() && route_part(route) == "[]" ? route + 1 : -1;
    Record arr = Record::array();
    auto& elements = arr.get_ref<Record::array_t&>();
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == ']') {
        ++_pos;
        return arr;
    }
    // walk_array's grammar, checks and messages, element by element; only the whole
    // document's reader, away from the arrays it routes, cuts an array up (a View's list
    // of a million sample ids).
    const bool may_part = !_quiet && route < 0;
    const std::size_t before_parts = g_members_before_parts.load(std::memory_order_relaxed);
    constexpr qsizetype kNoStop = std::numeric_limits<qsizetype>::max();
    while (true) {
        skip_ws();
        elements.push_back(parse_value(depth, element_route));
        if (after_part_value(kNoStop, ']')) return arr;
        if (may_part && elements.size() == before_parts && rest_of_array_in_parts(depth, elements)) return arr;
    }
}

Record Parser::parse_object(int depth, int route)
{
    // Members gather on a stack shared by all open objects and move into the object
    // once, at its exact size: the object's own storage copies every member (deeply)
    // each time it grows, because its keys are const. walk_object's grammar, checks and
    // messages, member by member.
    const std::size_t base = _members.size();
    bool indexed = false;
    Record obj = Record::object();
    auto& entries = static_cast<ObjectEntries&>(obj.get_ref<Record::object_t&>());
    const qsizetype start = _pos;
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == '}') {
        ++_pos;
    } else {
        while (true) {
            std::string key = member_name();
            int member_route = -1;
            if (route >= 0 && route < route_end() && route_part(route) == key) member_route = route + 1;
            Record value = member_route == route_end() && _pos < _s.size() && _s[_pos] == '['
                               ? read_routed_array(depth)
                               : parse_value(depth, member_route);
            keep_member(base, indexed, depth, std::move(key), std::move(value));
            skip_ws();
            if (_pos < _s.size() && _s[_pos] == ',') {
                ++_pos;
                // Only the whole document's reader, away from the arrays it routes, cuts an
                // object up: a part's reader reads what it is given in turn.
                if (!_quiet && route < 0
                    && _members.size() - base == g_members_before_parts.load(std::memory_order_relaxed)
                    && rest_of_object_in_parts(depth, base, indexed, entries, start))
                    break;
                continue;
            }
            if (_pos < _s.size() && _s[_pos] == '}') {
                ++_pos;
                break;
            }
            fail("Expecting ',' delimiter");
        }
    }
    if (entries.empty()) {
        entries.reserve(_members.size() - base);
        for (std::size_t i = base; i < _members.size(); ++i)
            entries.emplace_back(std::move(_members[i].first), std::move(_members[i].second));
    }
    _members.resize(base);
    return obj;
}

void Parser::keep_member(std::size_t base, bool& indexed, int depth, std::string&& key, Record&& value)
{
    // Small objects find a repeated key by a scan; larger ones through a table of their
    // keys' positions.
    const std::size_t count = _members.size() - base;
    std::size_t found = count;
    if (count < HASHED_FROM) {
        for (std::size_t i = 0; i < count; ++i)
            if (_members[base + i].first == key) { found = i; break; }
    } else {
        // One table per nesting level, reused by every object read there: objects with
        // dozens of keys come by the hundred thousand. (Taken by position each time:
        // deeper objects may grow the list of tables.)
        const auto level = static_cast<std::size_t>(depth);
        if (_indexes.size() <= level) _indexes.resize(level + 1);
        if (!indexed) _indexes[level].rebuild(_members, base, count);
        indexed = true;
        found = _indexes[level].find(_members, base, key, count);
    }
    if (found < count) {
        _members[base + found].second = std::move(value);
    } else {
        _members.emplace_back(std::move(key), std::move(value));
        if (indexed) _indexes[static_cast<std::size_t>(depth)].add(_members, base, count);
    }
}

Record Parser::read_routed_array(int depth)
{
    const qsizetype start = _pos;
    const std::size_t members = _members.size();
    JsonCursor cursor(this);
    try {
        return _options.array_reader->read_array(cursor, depth + 1);
    } catch (const JsonCursor::GiveUp&) {
        // Given up at the end of the text: the array is cut short, and reading it again
        // as records could only fail, after building them all (several times the text
        // in memory). It is walked again without keeping its values instead, so that it
        // fails where, and as, the plain reading fails.
        skip_ws();
        const bool cut_short = _pos >= _s.size();
        _pos = start;
        _members.resize(members);
        if (cut_short && _pos < _s.size() && _s[_pos] == '[') {
            walk_array(depth + 1, [&](int d) { (void)parse_value(d); });
            _pos = start;  // it was whole after all: read as records
        }
        return parse_value(depth);
    }
}

char Parser::peek()
{
    skip_ws();
    return _pos < _s.size() ? _s[_pos] : '\0';
}

void Parser::cursor_array(int depth, void (*element)(JsonCursor&, int, void*), void* context)
{
    JsonCursor cursor(this);
    walk_array(depth, [&](int d) { element(cursor, d, context); });
}

void Parser::cursor_object(int depth, void (*member)(JsonCursor&, std::string&&, int, void*), void* context)
{
    JsonCursor cursor(this);
    walk_object(depth, [&](std::string&& key, int d) { member(cursor, std::move(key), d, context); });
}

std::string_view Parser::parse_key(std::string& room)
{
    const char* const start = _s.bytes + _pos + 1;
    const char* const end = _s.bytes + _s.length;
    const char* const p = plain_run_end(start, end);
    if (p != end && *p == '"') {
        _pos = p + 1 - _s.bytes;
        return {start, static_cast<std::size_t>(p - start)};
    }
    parse_string(room);
    return room;
}

void Parser::cursor_number_object(int depth, void (*number)(std::string_view, double, void*),
                                  void (*member)(JsonCursor&, std::string&&, int, void*), void* context,
                                  JsonCursor::ObjectLayout* layout)
{
    // walk_object's grammar, checks and messages, member by member.
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return; }
    JsonCursor cursor(this);
    std::string room;
    for (std::size_t place = 0;; ++place) {
        const qsizetype start = _pos;
        std::string_view key;
        bool known = false;
        if (layout && place < layout->members.size()) {
            // White space, the quoted name, the colon and white space, byte for byte
            // as the member before at this place: read as they were then.
            const JsonCursor::ObjectLayout::Member& kept = layout->members[place];
            const auto size = static_cast<qsizetype>(kept.text.size());
            if (size > 0 && _s.size() - _pos >= size && std::memcmp(_s.bytes + _pos, kept.text.data(), kept.text.size()) == 0) {
                key = std::string_view(_s.bytes + _pos + kept.key_at, kept.key_size);
                _pos += size;
                skip_ws();
                known = true;
            }
        }
        if (!known) {
            skip_ws();
            if (_pos >= _s.size() || _s[_pos] != '"') fail("Expecting property name enclosed in double quotes");
            const qsizetype quote = _pos;
            key = parse_key(room);
            if (_pos < _s.size() && _s[_pos] == ':') {
                ++_pos;
            } else {
                skip_ws();
                if (_pos >= _s.size() || _s[_pos] != ':') fail("Expecting ':' delimiter");
                ++_pos;
            }
            skip_ws();
            // A name read as it stands in the text is kept with its place's layout.
            if (layout && key.data() == _s.bytes + quote + 1 && _pos - start < (qsizetype(1) << 16)) {
                if (layout->members.size() <= place) layout->members.resize(place + 1);
                JsonCursor::ObjectLayout::Member& kept = layout->members[place];
                kept.text.assign(_s.bytes + start, static_cast<std::size_t>(_pos - start));
                kept.key_at = static_cast<std::uint32_t>(quote + 1 - start);
                kept.key_size = static_cast<std::uint32_t>(key.size());
            }
        }
        double value;
        if (cursor_number(value)) number(key, value, context);
        else member(cursor, std::string(key), depth, context);
        if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
        if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return; }
        fail("Expecting ',' delimiter");
    }
}

bool Parser::elements_until(int depth, qsizetype stop, JsonArrayParts& parts, std::size_t part)
{
    JsonCursor cursor(this);
    while (true) {
        skip_ws();
        parts.element(cursor, depth, part);
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == ',') {
            ++_pos;
            skip_ws();
            if (_pos >= stop) return false;
            continue;
        }
        if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return true; }
        fail("Expecting ',' delimiter");
    }
}

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first brace in [from, limit) that opens a line and follows a comma, with only
// white space between, or -1. A line break never stands inside a text (it would have
// to be escaped), so neither the comma nor the brace does: the brace opens a value
// after a comma that is no member name, an element of some array.
qsizetype next_element_start(const JsonText& s, qsizetype from, qsizetype limit)
{
    while (from < limit) {
        const void* found = std::memchr(s.bytes + from, '\n', static_cast<std::size_t>(limit - from));
        if (!found) return -1;
        const qsizetype line_break = static_cast<const char*>(found) - s.bytes;
        qsizetype brace = line_break + 1;
        while (brace < s.size() && is_blank(s[brace]) && s[brace] != '\n') ++brace;
        if (brace < s.size() && s[brace] == '{') {
            qsizetype before = line_break - 1;
            while (before >= 0 && is_blank(s[before])) --before;
            if (before >= 0 && s[before] == ',') return brace;
        }
        from = line_break + 1;
    }
    return -1;
}

}  // namespace

// The place of the `closer` ('}' or ']') that closes the object or array whose members
// or elements run from `from` on, or -1 where the text holds none: texts passed over
// whole, brackets counted (the grammar is the parts' readers' to judge).
qsizetype closing_bracket(const JsonText& s, qsizetype from, char closer)
{
    int open = 1;
    bool in_text = false;
    const char* const bytes = s.bytes;
    const qsizetype size = s.size();
    // A byte after a backslash in a text is no quote.
    qsizetype escaped_to = from;
    qsizetype found = -1;
    // Each byte that may matter, in turn; true once the bracket that closes is met.
    const auto closes_at = [&](qsizetype at) {
        if (at < escaped_to) return false;
        const char c = bytes[at];
        if (in_text) {
            if (c == '\\')
                escaped_to = at + 2;
            else if (c == '"')
                in_text = false;
            return false;
        }
        if (c == '"') {
            in_text = true;
        } else if (c == '{' || c == '[') {
            ++open;
        } else if (c == '}' || c == ']') {
            if (--open > 0) return false;
            found = c == closer ? at : -1;
            return true;
        }
        return false;
    };
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time, only quotes, backslashes and brackets looked at. A
    // bracket's code with 0x20 set is that of a brace ('[' 0x5B, '{' 0x7B).
    const __m128i quote = _mm_set1_epi8('"'), solidus = _mm_set1_epi8('\\'), case_bit = _mm_set1_epi8(0x20);
    const __m128i opens = _mm_set1_epi8('{'), closes = _mm_set1_epi8('}');
    for (; size - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i folded = _mm_or_si128(v, case_bit);
        auto marks = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, solidus)),
                         _mm_or_si128(_mm_cmpeq_epi8(folded, opens), _mm_cmpeq_epi8(folded, closes)))));
        for (; marks != 0; marks &= marks - 1)
            if (closes_at(i + std::countr_zero(marks))) return found;
    }
#endif
    for (; i < size; ++i)
        if (closes_at(i)) return found;
    return -1;
}

// The first place in [from, limit) that opens a line (after its indent, which it is
// given) and follows a comma, with only white space between, where `opens(at, indent)`
// holds; -1 where none does (a line break never stands inside a text).
template <typename Opens>
qsizetype next_line_after_comma(const JsonText& s, qsizetype from, qsizetype limit, Opens&& opens)
{
    while (from < limit) {
        const void* found = std::memchr(s.bytes + from, '\n', static_cast<std::size_t>(limit - from));
        if (!found) return -1;
        const qsizetype line_break = static_cast<const char*>(found) - s.bytes;
        qsizetype at = line_break + 1;
        while (at < limit && is_blank(s[at]) && s[at] != '\n') ++at;
        if (at < limit && opens(at, at - line_break - 1)) {
            qsizetype before = line_break - 1;
            while (before >= 0 && is_blank(s[before])) --before;
            if (before >= 0 && s[before] == ',') return at;
        }
        from = line_break + 1;
    }
    return -1;
}

// The first member name in [from, limit) that opens a line and follows a comma, or -1.
// It may be a member of an object inside a value: the parts' readers tell.
qsizetype next_member_start(const JsonText& s, qsizetype from, qsizetype limit)
{
    return next_line_after_comma(s, from, limit, [&](qsizetype at, qsizetype) { return s[at] == '"'; });
}

// How far the line of `at` is indented before `at`, or -1 where something else stands
// before it on its line.
qsizetype indent_at(const JsonText& s, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && s[start - 1] != '\n') {
        if (!is_blank(s[start - 1])) return -1;
        --start;
    }
    return at - start;
}

// The first value in [from, limit) that opens a line indented by `indent` and follows a
// comma, or -1. Elements written one a line stand at one indent, what they hold deeper;
// a value that is still no element of the array is the parts' readers' to tell.
qsizetype next_value_start(const JsonText& s, qsizetype from, qsizetype limit, qsizetype indent)
{
    return next_line_after_comma(s, from, limit, [&](qsizetype at, qsizetype own_indent) {
        return own_indent == indent && !is_blank(s[at]) && s[at] != ']' && s[at] != '}' && s[at] != ',';
    });
}

std::optional<bool> Parser::after_part_value(qsizetype stop, char closer)
{
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == ',') {
        ++_pos;
        skip_ws();
        if (_pos >= stop) return false;
        return std::nullopt;
    }
    if (_pos < _s.size() && _s[_pos] == closer) {
        ++_pos;
        return true;
    }
    fail("Expecting ',' delimiter");
}

bool Parser::values_until(int depth, qsizetype stop, std::vector<Record>& into)
{
    while (true) {
        skip_ws();
        into.push_back(parse_value(depth));
        if (const std::optional<bool> closed = after_part_value(stop, ']')) return *closed;
    }
}

template <typename Next>
std::vector<qsizetype> Parser::part_starts(qsizetype first, qsizetype span, Next&& next) const
{
    const auto wanted = static_cast<qsizetype>(std::min<std::size_t>(
        static_cast<std::size_t>(span / std::max<qsizetype>(g_smallest_object_part.load(std::memory_order_relaxed), 1)),
        processor_count()));
    if (wanted < 2) return {};
    std::vector<qsizetype> starts{first};
    for (qsizetype k = 1; k < wanted; ++k) {
        const qsizetype at = next(std::max(starts.back() + 1, first + span / wanted * k),
                                  std::min(first + span, first + span / wanted * (k + 1)));
        if (at > starts.back()) starts.push_back(at);
    }
    if (starts.size() < 2) return {};
    return starts;
}

template <typename ReadPart>
bool Parser::parts_read_as_one(const std::vector<qsizetype>& starts, qsizetype end, ReadPart&& read)
{
    struct Outcome {
        bool closed = false;
        qsizetype end = 0;
        bool failed = false;
        std::exception_ptr thrown;
    };
    std::vector<Outcome> outcomes(starts.size());
    constexpr qsizetype kNoStop = std::numeric_limits<qsizetype>::max();
    run_parts_on_threads(starts.size(), [&](std::size_t k) {
        Parser reader(_s, _options, starts[k]);
        Outcome& outcome = outcomes[k];
        try {
            outcome.closed = read(reader, k, k + 1 < starts.size() ? starts[k + 1] : kNoStop);
            outcome.end = reader._pos;
        } catch (const QuietFailure&) {
            outcome.failed = true;
        } catch (...) {
            outcome.thrown = std::current_exception();
        }
    });
    // Each part must end where the next begins and the last at the closer, as the text
    // read in turn would; anything else (a text the parts cannot read, a place inside a
    // member's value or an element) is read in turn, failures included.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const Outcome& outcome = outcomes[k];
        if (outcome.thrown) std::rethrow_exception(outcome.thrown);
        const bool last = k + 1 == starts.size();
        if (outcome.failed || outcome.closed != last || outcome.end != (last ? end + 1 : starts[k + 1])) return false;
    }
    return true;
}

bool Parser::rest_of_array_in_parts(int depth, Record::array_t& elements)
{
    const qsizetype resume = _pos;
    skip_ws();
    const qsizetype first = _pos;
    _pos = resume;
    if (first >= _s.size() || _s[first] == ']') return false;
    const qsizetype indent = indent_at(_s, first);
    if (indent < 0) return false;
    const qsizetype end = closing_bracket(_s, first, ']');
    if (end < 0) return false;
    const std::vector<qsizetype> starts = part_starts(
        first, end - first, [&](qsizetype from, qsizetype limit) { return next_value_start(_s, from, limit, indent); });
    if (starts.empty()) return false;
    std::vector<std::vector<Record>> read(starts.size());
    if (!parts_read_as_one(starts, end, [&](Parser& reader, std::size_t k, qsizetype stop) {
            return reader.values_until(depth, stop, read[k]);
        }))
        return false;
    std::size_t total = elements.size();
    for (const std::vector<Record>& part : read) total += part.size();
    elements.reserve(total);
    for (std::vector<Record>& part : read)
        for (Record& element : part) elements.push_back(std::move(element));
    _pos = end + 1;
    return true;
}

bool Parser::members_until(int depth, qsizetype stop, std::vector<Member>& into)
{
    while (true) {
        std::string key = member_name();
        Record value = parse_value(depth);
        into.emplace_back(std::move(key), std::move(value));
        if (const std::optional<bool> closed = after_part_value(stop, '}')) return *closed;
    }
}

bool Parser::rest_of_object_in_parts(int depth, std::size_t base, bool& indexed, ObjectEntries& entries,
                                     qsizetype object_start)
{
    const qsizetype resume = _pos;
    skip_ws();
    const qsizetype first = _pos;
    _pos = resume;
    if (first >= _s.size() || _s[first] != '"') return false;
    const qsizetype end = closing_bracket(_s, first, '}');
    if (end < 0) return false;
    const qsizetype member_bytes = (first - object_start) / static_cast<qsizetype>(_members.size() - base);
    const std::vector<qsizetype> starts = part_starts(
        first, end - first, [&](qsizetype from, qsizetype limit) { return next_member_start(_s, from, limit); });
    if (starts.empty()) return false;
    std::vector<std::vector<Member>> read(starts.size());
    // Each name's hash, worked out beside its part.
    std::vector<std::vector<std::size_t>> hashes(starts.size());
    if (!parts_read_as_one(starts, end, [&](Parser& reader, std::size_t k, qsizetype stop) {
            // Room for as many members as the first ones' length says the part holds.
            const qsizetype part_end = k + 1 < starts.size() ? starts[k + 1] : end;
            read[k].reserve(static_cast<std::size_t>((part_end - starts[k]) / std::max<qsizetype>(member_bytes, 1) * 9 / 8));
            const bool closed = reader.members_until(depth, stop, read[k]);
            hashes[k].reserve(read[k].size());
            for (const Member& member : read[k]) hashes[k].push_back(KeyIndex::hash(member.first));
            return closed;
        }))
        return false;
    // An object's names are distinct but for a file written by hand or by mischief: where
    // no name repeats, the parts' members follow the first ones as they stand; else each
    // is kept in turn, a repeated name keeping its first place and taking the last value.
    const std::size_t earlier = _members.size() - base;
    std::size_t total = earlier;
    for (const std::vector<Member>& part : read) total += part.size();
    // A table of tens of megabytes, filled at once: its pages are faulted in together.
    std::vector<std::pair<std::size_t, const std::string*>, LargeBlockAllocator<std::pair<std::size_t, const std::string*>>>
        names(std::bit_ceil(total * 2));
    const std::size_t mask = names.size() - 1;
    const auto repeated = [&](std::size_t hash, const std::string& name) {
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            auto& [kept_hash, kept] = names[slot];
            if (kept == nullptr) {
                names[slot] = {hash, &name};
                return false;
            }
            if (kept_hash == hash && *kept == name) return true;
        }
    };
    bool repeats = false;
    for (std::size_t i = 0; i < earlier && !repeats; ++i)
        repeats = repeated(KeyIndex::hash(_members[base + i].first), _members[base + i].first);
    // Each name's slot is asked for a few names ahead: among a million names the slots
    // lie far apart, and one fetch after another would wait on each.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < read.size() && !repeats; ++k)
        for (std::size_t i = 0; i < read[k].size() && !repeats; ++i) {
            if (i + kAhead < read[k].size()) __builtin_prefetch(&names[hashes[k][i + kAhead] & mask], 1);
            repeats = repeated(hashes[k][i], read[k][i].first);
        }
    names = {};
    if (repeats) {
        for (std::vector<Member>& part : read)
            for (Member& member : part) keep_member(base, indexed, depth, std::move(member.first), std::move(member.second));
    } else {
        entries.reserve(total);
        // Filled at once: faulted in on a few threads rather than a page at a time here.
        populate_pages(entries.data(), total * sizeof(entries[0]));
        for (std::size_t i = base; i < _members.size(); ++i)
            entries.emplace_back(std::move(_members[i].first), std::move(_members[i].second));
        for (std::vector<Member>& part : read)
            for (Member& member : part) entries.emplace_back(std::move(member.first), std::move(member.second));
    }
    _pos = end + 1;
    return true;
}

std::size_t Parser::cursor_array_in_parts(int depth, JsonArrayParts& parts, std::size_t most_parts, qsizetype smallest)
{
    if (depth > _options.max_depth) fail("Nesting too deep at");
    ++_pos;
    skip_ws();
    if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return 1; }
    // The first element here, as walk_array reads it: the parts may learn from it.
    if (elements_until(depth, _pos + 1, parts, 0)) return 1;
    // Places where the text shows an element beginning, about evenly apart; each part
    // reads from its place up to the next one. Where the array ends is not known before
    // it is read, so the places are spread over the rest of the text: a place is looked
    // for only near its share's start (an element of the array begins within a few
    // lines of any place inside it), and the first share that shows none lies past the
    // array's end, where the places stop.
    constexpr qsizetype kFarthestLook = qsizetype(4) << 20;
    const qsizetype first = _pos, rest = _s.size() - first;
    const auto wanted = static_cast<qsizetype>(std::clamp<std::size_t>(
        static_cast<std::size_t>(rest / std::max<qsizetype>(smallest, 1)), 1, std::max<std::size_t>(most_parts, 1)));
    std::vector<qsizetype> starts{first};
    for (qsizetype k = 1; k < wanted; ++k) {
        const qsizetype from = std::max(starts.back() + 1, first + rest / wanted * k);
        const qsizetype at =
            next_element_start(_s, from, std::min({_s.size(), first + rest / wanted * (k + 1), from + kFarthestLook}));
        if (at < 0) break;
        if (at > starts.back()) starts.push_back(at);
    }
    constexpr qsizetype kNoStop = std::numeric_limits<qsizetype>::max();
    if (starts.size() == 1) {
        elements_until(depth, kNoStop, parts, 0);
        return 1;
    }
    parts.begin_parts(starts.size());
    struct Outcome {
        bool closed = false;
        qsizetype end = 0;
        std::optional<QuietFailure> failed;
        std::optional<qsizetype> gave_up;  // where
        std::exception_ptr thrown;
    };
    std::vector<Outcome> outcomes(starts.size());
    // The parts are taken in order as threads come free; once one has met the array's
    // end, the parts after it hold none of its elements and are not read.
    std::atomic<std::size_t> first_closed{std::numeric_limits<std::size_t>::max()};
    run_parts_on_threads(starts.size(), [&](std::size_t k) {
        if (k > first_closed.load(std::memory_order_relaxed)) return;
        Parser reader(_s, _options, starts[k]);
        Outcome& outcome = outcomes[k];
        try {
            outcome.closed = reader.elements_until(depth, k + 1 < starts.size() ? starts[k + 1] : kNoStop, parts, k);
            outcome.end = reader._pos;
            if (outcome.closed) {
                std::size_t closed = first_closed.load(std::memory_order_relaxed);
                while (k < closed && !first_closed.compare_exchange_weak(closed, k, std::memory_order_relaxed)) {
                }
            }
        } catch (const QuietFailure& failure) {
            outcome.failed = failure;
        } catch (const JsonCursor::GiveUp&) {
            outcome.gave_up = reader._pos;
        } catch (...) {
            outcome.thrown = std::current_exception();
        }
    });
    // Part k begins where an element begins when part k - 1 ended there: its outcome
    // then counts, the first failure as the whole reading would meet it.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const Outcome& outcome = outcomes[k];
        if (outcome.failed) {
            _pos = outcome.failed->at;
            fail(outcome.failed->what);
        }
        if (outcome.gave_up) {
            _pos = *outcome.gave_up;
            JsonCursor::give_up();
        }
        if (outcome.thrown) std::rethrow_exception(outcome.thrown);
        if (outcome.closed) {
            _pos = outcome.end;
            return k + 1;
        }
        if (outcome.end == starts[k + 1]) continue;
        // The next place lay inside this part's last element: the rest is read here.
        _pos = outcome.end;
        elements_until(depth, kNoStop, parts, k);
        return k + 1;
    }
    return starts.size();  // not reached: the last part reads to the end of the array
}

}  // namespace

char JsonCursor::peek() { return static_cast<Parser*>(_parser)->peek(); }

void JsonCursor::read_array(int depth, void (*element)(JsonCursor&, int, void*), void* context)
{
    static_cast<Parser*>(_parser)->cursor_array(depth, element, context);
}

void JsonCursor::read_object(int depth, void (*member)(JsonCursor&, std::string&&, int, void*), void* context)
{
    static_cast<Parser*>(_parser)->cursor_object(depth, member, context);
}

void JsonCursor::read_number_object(int depth, void (*number)(std::string_view key, double value, void* context),
                                    void (*member)(JsonCursor&, std::string&& key, int depth, void* context),
                                    void* context, ObjectLayout* layout)
{
    static_cast<Parser*>(_parser)->cursor_number_object(depth, number, member, context, layout);
}

Record JsonCursor::read_value(int depth) { return static_cast<Parser*>(_parser)->cursor_value(depth); }

bool JsonCursor::read_number(double& value) { return static_cast<Parser*>(_parser)->cursor_number(value); }

bool JsonCursor::read_string(std::string& utf8) { return static_cast<Parser*>(_parser)->cursor_string(utf8); }

void JsonCursor::give_up() { throw GiveUp(); }

std::size_t JsonCursor::read_array_in_parts(int depth, JsonArrayParts& parts, std::size_t most_parts,
                                            std::ptrdiff_t smallest_part)
{
    return static_cast<Parser*>(_parser)->cursor_array_in_parts(depth, parts, most_parts, smallest_part);
}

void JsonTextWriter::number(double d)
{
    if (!std::isfinite(d))
        throw InvalidValueError(QStringLiteral("Out of range float values are not JSON compliant: ") + repr_double(d));
    append_float(*this, d);
}

QByteArray dump_json(const Record& value)
{
    JsonOut out;
    write_indented(out, value, 0);
    out += '\n';
    return out.take();
}

std::vector<QByteArray> dump_json_pieces(const Record& value, const std::vector<JsonSplice>& splices)
{
    JsonOut out;
    const Splices index = index_splices(splices);
    write_indented(out, value, 0, index.empty() ? nullptr : &index);
    out += '\n';
    return out.take_pieces();
}

namespace {

// The temporary file of write_json_file_atomically, opened with the first full piece.
struct LazyAtomicFile {
    QString path;
    std::unique_ptr<AtomicFileWriter> file;
    const std::function<void(long long)>* check_size = nullptr;
    long long made = 0;

    void write(const char* data, std::size_t size)
    {
        made += static_cast<long long>(size);
        if (check_size && *check_size) (*check_size)(made);
        if (!file) file = std::make_unique<AtomicFileWriter>(path);
        file->write(std::string_view(data, size));
    }
    static void sink(const char* data, std::size_t size, void* context)
    {
        static_cast<LazyAtomicFile*>(context)->write(data, size);
    }
};

}  // namespace

void write_json_file_atomically(const QString& path, const Record& value, const std::vector<JsonSplice>& splices,
                                const std::function<void(long long bytes)>& check_size)
{
    LazyAtomicFile target{path, nullptr, &check_size};
    JsonOut out;
    out.drain_into(&LazyAtomicFile::sink, &target);
    const Splices index = index_splices(splices);
    write_indented(out, value, 0, index.empty() ? nullptr : &index);
    out += '\n';
    const std::vector<QByteArray> rest = out.take_pieces();
    if (!target.file) {
        if (check_size) {
            long long bytes = 0;
            for (const QByteArray& piece : rest) bytes += piece.size();
            check_size(bytes);
        }
        write_file_atomically(path, rest);
        return;
    }
    for (const QByteArray& piece : rest) target.write(piece.constData(), static_cast<std::size_t>(piece.size()));
    target.file->commit();
}

QByteArray canonical_json(const Record& value)
{
    JsonOut out;
    write_compact(out, value, true, ",", ":");
    return out.take();
}

QByteArray compact_json(const Record& value)
{
    JsonOut out;
    write_compact(out, value, false, ", ", ": ");
    return out.take();
}

Record parse_json(const QByteArray& utf8, const JsonReadOptions& options)
{
    Parser parser(utf8, options);
    return parser.parse_document();
}

void write_file_atomically(const QString& path, const QByteArray& data)
{
    write_file_atomically(path, std::vector<QByteArray>{data});
}

void write_file_atomically(const QString& path, const std::vector<QByteArray>& pieces)
{
    AtomicFileWriter file(path);
    for (const QByteArray& data : pieces)
        file.write(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    file.commit();
}

namespace detail {

void set_object_part_cuts_for_tests(std::optional<ObjectPartCuts> cuts)
{
    g_members_before_parts.store(cuts ? std::max<std::size_t>(cuts->members_first, 1) : kMembersBeforeParts,
                                 std::memory_order_relaxed);
    g_smallest_object_part.store(cuts ? cuts->smallest_part : kSmallestObjectPart, std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace varonite
