/*
 * Turns the raw bytes inside a worksheet's <sheetData> into start, end and text events for an
 * XmlStreamHandler without running Expat. feed() appends each piece to _buffer, and scan() cuts it
 * into tokens and hands them to text_run, start_tag or end_tag, which read or decode them in
 * place. When the handler sets skip_to_end_of_depth, take_skip_request records the element in
 * _kept_open and pass_over searches for its end tag. Markup outside the accepted subset gives
 * unusual, and events already sent by then cannot be taken back.
 */
#include "data_io/readers/sheet_data_scanner.h"

#include "data_io/readers/xml_stream_handler.h"

#include <cstring>

namespace varonite {

namespace {

// Bytes that end the plain fast path of a text run or attribute value: controls,
// references, carriage returns, "]" (which may begin "]]>"), "<" and every non-ASCII
// byte go through the careful decoder.
struct ByteClasses {
    bool special[256] = {};
    // ASCII names only: a non-ASCII byte ends the name early, and the tag methods then return
    // unusual. ":" is in neither table, so a prefix has to be looked for explicitly.
    bool name_start[256] = {};
    bool name_char[256] = {};
    constexpr ByteClasses()
    {
        for (int b = 0; b < 0x20; ++b) special[b] = true;
        special[static_cast<unsigned char>('\t')] = false;
        special[static_cast<unsigned char>('\n')] = false;
        for (int b = 0x80; b < 0x100; ++b) special[b] = true;
        for (char c : {'&', '\r', ']', '<'}) special[static_cast<unsigned char>(c)] = true;
        for (int b = 'A'; b <= 'Z'; ++b) name_start[b] = name_char[b] = true;
        for (int b = 'a'; b <= 'z'; ++b) name_start[b] = name_char[b] = true;
        name_start[static_cast<unsigned char>('_')] = name_char[static_cast<unsigned char>('_')] = true;
        for (int b = '0'; b <= '9'; ++b) name_char[b] = true;
        name_char[static_cast<unsigned char>('-')] = name_char[static_cast<unsigned char>('.')] = true;
    }
};
constexpr ByteClasses CLASSES;

// A carriage return does not count, so a tag with one between its parts ends in unusual.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Length of the well-formed UTF-8 sequence at `p` (at most `available` bytes), or 0.
// Stricter than the XML rules where that costs nothing: noncharacters, which no cell
// needs, are left to Expat too.
std::size_t utf8_length(const unsigned char* p, std::size_t available)
{
    const unsigned char b0 = p[0];
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    // Continuation bytes, and C0 and C1, which could only begin overlong forms.
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return available >= 2 && continuation(p[1]) ? 2 : 0;
    if (b0 < 0xF0) {
        if (available < 3) return 0;
        // E0 followed by less than A0 would be overlong; ED followed by more than 9F would be a
        // surrogate.
        const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;
        if (p[1] < low || p[1] > high || !continuation(p[2])) return 0;
        // EF B7 90 to EF B7 AF are U+FDD0 to U+FDEF; EF BF BE and EF BF BF are U+FFFE and U+FFFF.
        if (b0 == 0xEF && ((p[1] == 0xB7 && p[2] >= 0x90 && p[2] <= 0xAF) || (p[1] == 0xBF && p[2] >= 0xBE))) return 0;
        return 3;
    }
    if (b0 < 0xF5) {
        if (available < 4) return 0;
        // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would lie
        // past U+10FFFF.
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < low || p[1] > high || !continuation(p[2]) || !continuation(p[3])) return 0;
        // The last two code points of a plane: F0 9F BF BE, for example, is U+1FFFE.
        if ((p[1] & 0x0F) == 0x0F && p[2] == 0xBF && p[3] >= 0xBE) return 0;
        return 4;
    }
    return 0;
}

// Judges numeric references and refuses the same noncharacters as utf8_length, so a character is
// treated alike whether written raw or as a reference.
bool is_xml_char(std::uint32_t v)
{
    if (v == 0x9 || v == 0xA || v == 0xD) return true;
    if (v < 0x20) return false;
    if (v >= 0xD800 && v <= 0xDFFF) return false;
    if (v >= 0xFDD0 && v <= 0xFDEF) return false;
    // The mask drops the plane and the lowest bit: 0x1FFFF becomes 0xFFFE and is refused.
    if ((v & 0xFFFE) == 0xFFFE) return false;
    return v <= 0x10FFFF;
}

// Does not check v, which must have passed is_xml_char; out needs room for up to four bytes.
// U+20AC gives E2 82 AC.
std::size_t put_utf8(char* out, std::uint32_t v)
{
    if (v < 0x80) {
        out[0] = static_cast<char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<char>(0xC0 | (v >> 6));
        out[1] = static_cast<char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (v >> 12));
        out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (v >> 18));
    out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (v & 0x3F));
    return 4;
}

}  // namespace

// p must point at a "<". With the name "is", "</is >" is found, "</isx>" is other and "<is>" is
// unusual, because a nested element of the same name would make the first end tag the wrong one.
detail::EndTagStep detail::end_tag_step(const char* p, std::size_t n, std::string_view name)
{
    if (n < 2) return EndTagStep::need_more;
    // A comment or CDATA section may contain text that looks like the end tag, which a search of
    // raw bytes cannot tell apart.
    if (p[1] == '!' || p[1] == '?') return EndTagStep::unusual;
    const bool end = p[1] == '/';
    const std::size_t start = end ? 2 : 1;
    // The byte after the name is needed too, since "</is" may still go on as "</isx>". Waiting for
    // it stops once END_TAG_DECISION_BYTES are there.
    if (n < start + name.size() + 1) return n >= END_TAG_DECISION_BYTES ? EndTagStep::unusual : EndTagStep::need_more;
    const bool same = std::memcmp(p + start, name.data(), name.size()) == 0;
    const char after = p[start + name.size()];
    const bool name_ends = after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r';
    if (!same || !name_ends) return EndTagStep::other;
    if (!end) return EndTagStep::unusual;  // an element of the same name inside
    std::size_t k = start + name.size();
    while (k < n && (p[k] == ' ' || p[k] == '\t' || p[k] == '\n' || p[k] == '\r')) ++k;
    if (k == n) return n >= END_TAG_DECISION_BYTES ? EndTagStep::unusual : EndTagStep::need_more;
    return p[k] == '>' ? EndTagStep::found : EndTagStep::unusual;
}

SheetDataScanner::SheetDataScanner(XmlStreamHandler& handler, std::string_view ns, std::size_t depth)
    : _handler(handler), _ns(ns), _base_depth(depth)
{
}

// After finished this begins with the "</sheetData>" tag itself, because end_tag leaves _pos on
// it.
std::string_view SheetDataScanner::remainder() const
{
    return std::string_view(_buffer).substr(_pos);
}

// Names, values and text reach the handler as pointers into _buffer, which the next call may move
// or overwrite, so a handler must copy what it keeps. _searched counts from _pos and therefore
// stays right when consumed bytes are erased.
SheetDataScanner::Status SheetDataScanner::feed(const char* data, std::size_t size)
{
    // Only the unfinished token is kept from the previous piece.
    if (_pos > 0) {
        _buffer.erase(0, _pos);
        _pos = 0;
    }
    _buffer.append(data, size);
    return scan();
}

// Clears the handler's request, so it is acted on once, and turns its depth into a count of open
// elements. False means the depth is not that of an element opened by this scanner.
bool SheetDataScanner::take_skip_request()
{
    const std::size_t target = _handler.skip_to_end_of_depth;
    _handler.skip_to_end_of_depth = 0;
    // With a base depth of 2 and three open elements, targets 3 to 5 are accepted; target 4 sets
    // _kept_open to 2, the second of them.
    if (target <= _base_depth || target > _base_depth + _open.size()) return false;
    _kept_open = target - _base_depth;
    return true;
}

// Needs _kept_open to be nonzero. On need_more, a _kept_open still set means the bytes ran out;
// zero means the end tag was found and _pos stands on it.
SheetDataScanner::Status SheetDataScanner::pass_over()
{
    const auto [offset, length] = _open[_kept_open - 1];
    const std::string name = _names.substr(offset, length);
    const char* base = _buffer.data();
    const std::size_t size = _buffer.size();
    const char first = name.front();
    std::size_t i = _pos;
    for (;;) {
        // Most tags passed over are runs' (<r>, <t>, </t>): only a "<" that may begin
        // the end tag, the same element or markup the parser must read is looked at.
        while (i < size && base[i] != '<') ++i;
        if (i == size) {
            _pos = size;  // the bytes passed over are given back at the next piece
            return Status::need_more;
        }
        // Passing over "is", "<r>" and "</t>" are dismissed here, while "</i>" goes on to
        // end_tag_step. So does a tag cut off at the end of the buffer, where two bytes cannot be
        // read yet.
        if (i + 2 < size && base[i + 1] != first && base[i + 1] != '!' && base[i + 1] != '?'
            && (base[i + 1] != '/' || base[i + 2] != first)) {
            ++i;
            continue;
        }
        switch (detail::end_tag_step(base + i, size - i, name)) {
        case detail::EndTagStep::other: ++i; continue;
        case detail::EndTagStep::unusual: return Status::unusual;
        // Keeps the cut-off tag from its "<" on, so the next piece can complete it.
        case detail::EndTagStep::need_more: _pos = i; return Status::need_more;
        case detail::EndTagStep::found:
            // The elements open inside the one passed over end unreported; its own end
            // tag is read next.
            _open.resize(_kept_open);
            // Cuts just behind the kept element's name, which end_tag still has to compare.
            _names.resize(offset + length);
            _kept_open = 0;
            _pos = i;
            return Status::need_more;
        }
    }
}

// From the token methods need_more means that the token was consumed and the loop goes on;
// returned from here it means that the buffer holds no further whole token.
SheetDataScanner::Status SheetDataScanner::scan()
{
    while (_pos < _buffer.size()) {
        if (_kept_open != 0) {
            if (const Status s = pass_over(); s != Status::need_more || _kept_open != 0) return s;
            continue;
        }
        char* base = _buffer.data();
        const std::size_t size = _buffer.size();
        // Text is held back until the "<" after it arrives, so a reference or UTF-8 sequence split
        // between two pieces is whole when it is decoded.
        if (base[_pos] != '<') {
            const std::size_t from = _pos + _searched;
            const void* found = std::memchr(base + from, '<', size - from);
            if (found == nullptr) {
                // The next search resumes here instead of going over a long run again with every
                // piece.
                _searched = size - _pos;
                return _searched > MAX_TOKEN_BYTES ? Status::unusual : Status::need_more;
            }
            _searched = 0;
            if (Status s = text_run(static_cast<std::size_t>(static_cast<const char*>(found) - base)); s != Status::need_more)
                return s;
            continue;
        }
        if (size - _pos < 2) return Status::need_more;
        const char second = base[_pos + 1];
        if (second == '!' || second == '?') return Status::unusual;  // comments, CDATA, instructions
        // The end of the tag: a ">" outside quoted attribute values.
        std::size_t i = _pos + std::max<std::size_t>(_searched, 1);
        // If a piece ends in <c r="A, _searched is 7 and _quote holds the double quote, so the
        // search goes on inside the value and a ">" there does not end the tag.
        char quote = _quote;
        for (; i < size; ++i) {
            const char c = base[i];
            // A "<" inside quotes passes here; decode() refuses it later.
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '>') {
                break;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return Status::unusual;
            }
        }
        if (i == size) {
            _searched = size - _pos;
            _quote = quote;
            return _searched > MAX_TOKEN_BYTES ? Status::unusual : Status::need_more;
        }
        _searched = 0;
        _quote = 0;
        const Status s = second == '/' ? end_tag(i) : start_tag(i);
        if (s != Status::need_more) return s;
    }
    return Status::need_more;
}

SheetDataScanner::Status SheetDataScanner::text_run(std::size_t end)
{
    char* begin = _buffer.data() + _pos;
    const std::size_t length = end - _pos;
    bool plain = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (CLASSES.special[static_cast<unsigned char>(begin[i])]) {
            plain = false;
            break;
        }
    }
    std::size_t decoded = length;
    if (!plain) {
        decoded = decode(begin, length, false);
        if (decoded == std::string::npos) return Status::unusual;
    }
    _pos = end;
    // The parser reports no empty character data; neither does the scanner.
    if (decoded > 0) _handler.character_data(std::string_view(begin, decoded));
    if (_handler.skip_to_end_of_depth != 0 && !take_skip_request()) return Status::unusual;
    return Status::need_more;
}

// Rewrites the bytes in place and returns the new length: "a&lt;b" becomes "a<b" and gives 3. The
// write position w cannot overtake r, since no step writes more than it reads. On npos the bytes
// may be half rewritten, so the caller has to give up the token.
std::size_t SheetDataScanner::decode(char* begin, std::size_t length, bool attribute)
{
    std::size_t w = 0;
    std::size_t r = 0;
    while (r < length) {
        const unsigned char c = static_cast<unsigned char>(begin[r]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(reinterpret_cast<const unsigned char*>(begin + r), length - r);
            if (n == 0) return std::string::npos;
            std::memmove(begin + w, begin + r, n);
            w += n;
            r += n;
            continue;
        }
        if (c == '&') {
            // Twelve bytes hold the longest reference accepted: "&#x", eight digits and ";".
            const char* semicolon = static_cast<const char*>(std::memchr(begin + r, ';', std::min<std::size_t>(length - r, 12)));
            if (semicolon == nullptr) return std::string::npos;
            const std::string_view name(begin + r + 1, static_cast<std::size_t>(semicolon - (begin + r + 1)));
            const std::size_t next = static_cast<std::size_t>(semicolon - begin) + 1;
            char single = 0;
            if (name == "amp") single = '&';
            else if (name == "lt") single = '<';
            else if (name == "gt") single = '>';
            else if (name == "quot") single = '"';
            else if (name == "apos") single = '\'';
            if (single != 0) {
                begin[w++] = single;
                r = next;
                continue;
            }
            if (name.size() < 2 || name[0] != '#') return std::string::npos;
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            // Eight digits cannot overflow 32 bits, neither FFFFFFFF in hexadecimal nor 99999999
            // in decimal.
            if (digits.empty() || digits.size() > 8) return std::string::npos;
            std::uint32_t value = 0;
            for (char d : digits) {
                std::uint32_t digit = 0;
                if (d >= '0' && d <= '9') digit = static_cast<std::uint32_t>(d - '0');
                else if (hex && d >= 'a' && d <= 'f') digit = static_cast<std::uint32_t>(d - 'a' + 10);
                else if (hex && d >= 'A' && d <= 'F') digit = static_cast<std::uint32_t>(d - 'A' + 10);
                else return std::string::npos;
                value = value * (hex ? 16u : 10u) + digit;
            }
            if (!is_xml_char(value)) return std::string::npos;
            // The reference is never shorter than the bytes it stands for.
            w += put_utf8(begin + w, value);
            r = next;
            continue;
        }
        // Only a literal carriage return is converted; one written as "&#13;" was handled above
        // and stays as it is.
        if (c == '\r') {
            // Line ends become one line feed; in attribute values every white space
            // character becomes a space.
            begin[w++] = attribute ? ' ' : '\n';
            r += (r + 1 < length && begin[r + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n') return std::string::npos;
        if (c == '<') return std::string::npos;
        // XML forbids "]]>" in character data, while a lone "]" is ordinary text.
        if (c == ']' && !attribute && r + 2 < length && begin[r + 1] == ']' && begin[r + 2] == '>')
            return std::string::npos;
        begin[w++] = (attribute && (c == '\t' || c == '\n')) ? ' ' : static_cast<char>(c);
        ++r;
    }
    return w;
}

// end is the index of the closing ">". The loops over names and spaces need no bound, because that
// ">" belongs to neither class and stops them.
SheetDataScanner::Status SheetDataScanner::start_tag(std::size_t end)
{
    char* b = _buffer.data();
    std::size_t i = _pos + 1;
    if (!CLASSES.name_start[static_cast<unsigned char>(b[i])]) return Status::unusual;
    const std::size_t name_begin = i;
    while (CLASSES.name_char[static_cast<unsigned char>(b[i])]) ++i;
    if (b[i] == ':') return Status::unusual;  // prefixed elements are resolved by Expat's road
    const std::string_view name(b + name_begin, i - name_begin);
    if (_base_depth + _open.size() + 1 > MAX_XML_DEPTH) return Status::unusual;

    _attributes.clear();
    struct Span {
        const char* begin;
        std::size_t length;
    };
    Span names[32];
    std::size_t count = 0;
    bool empty = false;
    for (;;) {
        bool space = false;
        while (is_space(b[i])) {
            ++i;
            space = true;
        }
        if (i == end) break;
        if (b[i] == '/') {
            if (i + 1 != end) return Status::unusual;
            empty = true;
            break;
        }
        // Attributes must be separated by white space: r="A1"s="2" is left to Expat.
        if (!space || !CLASSES.name_start[static_cast<unsigned char>(b[i])]) return Status::unusual;
        const std::size_t attribute_begin = i;
        while (CLASSES.name_char[static_cast<unsigned char>(b[i])] || b[i] == ':') ++i;
        const std::size_t attribute_end = i;
        const std::string_view attribute(b + attribute_begin, attribute_end - attribute_begin);
        // Namespace declarations change what later names mean: Expat's road keeps them.
        if (attribute.substr(0, 5) == "xmlns" || attribute.back() == ':') return Status::unusual;
        while (is_space(b[i])) ++i;
        if (b[i] != '=') return Status::unusual;
        ++i;
        while (is_space(b[i])) ++i;
        const char quote = b[i];
        if (quote != '"' && quote != '\'') return Status::unusual;
        const std::size_t value_begin = ++i;
        const char* close = static_cast<const char*>(std::memchr(b + value_begin, quote, end - value_begin));
        if (close == nullptr) return Status::unusual;
        const std::size_t value_end = static_cast<std::size_t>(close - b);
        std::size_t value_length = value_end - value_begin;
        // Tabs and line feeds pass plainly in text, but an attribute value reads each
        // of them as a space.
        for (std::size_t k = value_begin; k < value_end; ++k) {
            const unsigned char c = static_cast<unsigned char>(b[k]);
            if (CLASSES.special[c] || c == '\t' || c == '\n') {
                value_length = decode(b + value_begin, value_end - value_begin, true);
                if (value_length == std::string::npos) return Status::unusual;
                break;
            }
        }
        if (count == std::size(names)) return Status::unusual;
        for (std::size_t k = 0; k < count; ++k)
            if (names[k].length == attribute.size() && std::memcmp(names[k].begin, attribute.data(), attribute.size()) == 0)
                return Status::unusual;  // a repeated attribute is an error Expat words
        names[count++] = Span{attribute.data(), attribute.size()};
        // Both texts end in place: the bytes after them are already read.
        b[attribute_end] = '\0';
        b[value_begin + value_length] = '\0';
        _attributes.push_back(b + attribute_begin);
        _attributes.push_back(b + value_begin);
        i = value_end + 1;
    }
    // Names and values alternate and a null pointer ends the array, as in the arrays Expat passes
    // to its handlers.
    _attributes.push_back(nullptr);
    _pos = end + 1;
    _handler.start_element(_ns, name, _attributes.data());
    if (empty) {
        // An empty element has no end tag for pass_over to search for.
        if (_handler.skip_to_end_of_depth != 0) return Status::unusual;
        _handler.end_element(_ns, name);
    } else {
        // Open names lie end to end in _names: with "row" and "c" open it holds "rowc", and _open
        // holds (0, 3) and (3, 1).
        _open.emplace_back(static_cast<std::uint32_t>(_names.size()), static_cast<std::uint32_t>(name.size()));
        _names.append(name);
        if (_handler.skip_to_end_of_depth != 0 && !take_skip_request()) return Status::unusual;
    }
    return Status::need_more;
}

SheetDataScanner::Status SheetDataScanner::end_tag(std::size_t end)
{
    const char* b = _buffer.data();
    std::size_t i = _pos + 2;
    const std::size_t name_begin = i;
    while (i < end && (CLASSES.name_char[static_cast<unsigned char>(b[i])] || b[i] == ':')) ++i;
    const std::string_view name(b + name_begin, i - name_begin);
    while (i < end && is_space(b[i])) ++i;
    if (i != end || name.empty()) return Status::unusual;
    // With nothing open, only the end of <sheetData> itself is expected. It is neither consumed
    // nor reported to the handler.
    if (_open.empty()) return name == "sheetData" ? Status::finished : Status::unusual;
    const auto [offset, length] = _open.back();
    if (std::string_view(_names).substr(offset, length) != name) return Status::unusual;
    _open.pop_back();
    // Drops the closed name from the end of _names; name itself points into _buffer and stays
    // valid for the event below.
    _names.resize(offset);
    _pos = end + 1;
    _handler.end_element(_ns, name);
    return Status::need_more;
}

}  // namespace varonite
