#pragma once
// The scanner of a worksheet's cell stream (the content of <sheetData>), the one part
// of a workbook large enough for the XML parser's general work to show.
//
// It reads the plain form every writer produces: unprefixed elements with attributes,
// character data, the five predefined entities and character references, UTF-8 text.
// It hands the same events to an XmlStreamHandler as the Expat road would, in the same
// order. Anything else — comments, CDATA, processing instructions, prefixed elements,
// namespace declarations, nesting near the cap, malformed or doubtful bytes — makes it
// stop with `unusual`: it never guesses, and the caller reads the part again through
// Expat, which accepts or refuses it with its own message.
//
// A handler's request to pass over the rest of an open element (skip_to_end_of_depth)
// is taken by the element's raw bytes, as the Expat road's passing over takes it
// (detail::end_tag_step): the elements opened inside end unreported, and the element's
// own end tag is the next event.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

class XmlStreamHandler;

namespace detail {

// Passing over what an open element holds by its raw bytes, to its end tag "</name>",
// where nothing but elements and text stand before it. At a "<" (`p`, `n` bytes on):
// the end tag sought (its "<" at p), another tag (read on past p), more bytes needed
// (never more than END_TAG_DECISION_BYTES), or something the parser must read
// itself: a comment, a processing instruction, a CDATA section, or an element of the
// same name inside.
enum class EndTagStep { need_more, found, unusual, other };
inline constexpr std::size_t END_TAG_DECISION_BYTES = 256;
EndTagStep end_tag_step(const char* p, std::size_t n, std::string_view name);

}  // namespace detail

class SheetDataScanner {
public:
    enum class Status { need_more, finished, unusual };

    // `ns` is the namespace of every element met (the default namespace in scope at
    // <sheetData>); `depth` is the nesting depth of the <sheetData> element itself.
    SheetDataScanner(XmlStreamHandler& handler, std::string_view ns, std::size_t depth);

    // Appends bytes and scans every complete token. `finished` once the end tag of
    // <sheetData> is reached: remainder() then holds the bytes from that end tag on.
    Status feed(const char* data, std::size_t size);
    std::string_view remainder() const;

    // Bytes of one unfinished token (a tag or a text run) kept waiting for its end;
    // once more are waiting, the token is left to Expat.
    static constexpr std::size_t MAX_TOKEN_BYTES = 8u << 20;

private:
    Status scan();
    Status text_run(std::size_t end);
    Status start_tag(std::size_t end);
    Status end_tag(std::size_t end);
    // Takes a request of the handler to pass over the rest of an open element; false
    // when it names no element the scanner holds open.
    bool take_skip_request();
    Status pass_over();
    // Decodes an attribute value or text in place; returns the decoded length, or
    // std::string::npos when it holds anything doubtful.
    std::size_t decode(char* begin, std::size_t length, bool attribute);

    XmlStreamHandler& _handler;
    std::string_view _ns;
    std::size_t _base_depth;
    std::string _buffer;
    std::size_t _pos = 0;           // first byte not yet consumed
    std::size_t _searched = 0;      // bytes past _pos already searched for the token's end
    char _quote = 0;                // open quote at _searched while searching a tag's end
    std::string _names;             // names of the open elements, back to back
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _open;  // (offset, length) into _names
    std::size_t _kept_open = 0;     // while passing over: the open elements kept, the last the one passed over
    std::vector<const char*> _attributes;
    std::string _text;              // decoded text when it held references or carriage returns
};

}  // namespace varonite
