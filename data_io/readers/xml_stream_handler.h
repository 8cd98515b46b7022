#pragma once
// The events of a streamed XML part, as both worksheet roads hand them on: Expat's
// (package_reader.h) and the cell scanner's (sheet_data_scanner.h).

#include <cstddef>
#include <string_view>

namespace varonite {

// Deepest element nesting accepted in any XML part; real workbooks stay below 20.
inline constexpr std::size_t MAX_XML_DEPTH = 256;

// Streaming parse for the big parts: callbacks receive UTF-8 names split into
// namespace and local name, and raw attribute arrays as Expat gives them
// (name, value, name, value, ..., nullptr; a qualified name is "uri local").
class XmlStreamHandler {
public:
    virtual ~XmlStreamHandler() = default;
    virtual void start_element(std::string_view ns, std::string_view local, const char** attributes) = 0;
    virtual void end_element(std::string_view ns, std::string_view local) = 0;
    virtual void character_data(std::string_view data) = 0;
    // Set during a callback to the depth (the root is 1) of an open element: what the
    // part holds inside it is passed over unreported, at the parser's own speed, and
    // its end is the next event. The streaming parsers clear it when they take it.
    std::size_t skip_to_end_of_depth = 0;
};

}  // namespace varonite
