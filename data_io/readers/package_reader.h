#pragma once
// Reading of Office Open XML packages: the ZIP container and the XML parts in it.
//
// Workbooks come from outside, so both layers are defensive:
// - every ZIP member is inflated under a cap on its uncompressed size, checked against
//   the size the archive declares before inflating and against the bytes actually
//   produced while inflating; the whole package has a cap of its own, so a zip bomb
//   ends in a clear error instead of an exhausted machine;
// - XML is parsed by Expat with document type declarations refused outright, so no
//   entity is ever declared, expanded or loaded from outside.
// Failures raise InvalidValueError with a readable message; the workbook readers wrap
// it in their own "Could not read workbook ..." message.

#include "core/errors.h"
#include "data_io/readers/xml_stream_handler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct zip;

namespace varonite {

// Largest uncompressed size of one member (a worksheet of two million cells is well
// below it) and of all members read from one package.
inline constexpr std::int64_t MAX_PACKAGE_MEMBER_BYTES = 512LL * 1024 * 1024;
inline constexpr std::int64_t MAX_PACKAGE_TOTAL_BYTES = 1536LL * 1024 * 1024;
// Largest part read into an element tree (which takes many times its text's size);
// big parts are streamed instead.
inline constexpr std::int64_t MAX_XML_TREE_BYTES = 32LL * 1024 * 1024;

// A member that cannot be inflated whole: damaged, or larger than its cap. The fault
// lies in the archive, not at the place a parser had reached in the member, so the
// readers name the part alone (an InvalidValueError for every caller).
class PackageMemberError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

struct PackageLimits {
    std::int64_t max_member_bytes = MAX_PACKAGE_MEMBER_BYTES;
    std::int64_t max_total_bytes = MAX_PACKAGE_TOTAL_BYTES;
};

// An open ZIP archive; members are read whole by exact name. Closed on destruction.
class ZipPackage {
public:
    // Throws InvalidValueError when the file is missing, unreadable or no ZIP archive.
    explicit ZipPackage(const QString& path, PackageLimits limits = {});
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool has_member(const QString& name) const;
    // The uncompressed size the archive declares for a member; 0 when unknown or absent.
    std::int64_t member_size(const QString& name) const;
    const QStringList& member_names() const { return _names; }
    // The member's bytes. Throws InvalidValueError for a missing or damaged member
    // and for one whose uncompressed size exceeds a cap.
    QByteArray read(const QString& name);
    // The same bytes handed over piece by piece as they are inflated, under the same
    // caps; `sink` receives each piece in order. Where `sink` refuses the bytes (an
    // InvalidValueError: no well-formed XML, a figure of the markup that does not read),
    // the rest of the member is inflated to its end: a member that fails its check is
    // refused as damaged, as read() refuses it, whatever its damage made of the XML.
    // A cap reached (a WorkbookGridError) stands at once.
    void read_chunks(const QString& name, const std::function<void(const char*, std::size_t)>& sink);

private:
    zip* _archive = nullptr;
    PackageLimits _limits;
    std::int64_t _total_read = 0;
    QStringList _names;
};

// Namespaces of the SpreadsheetML packages (transitional forms).
inline constexpr std::string_view MAIN_NS_UTF8 = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view REL_NS_UTF8 = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view PACKAGE_REL_NS_UTF8 = "http://schemas.openxmlformats.org/package/2006/relationships";

// True for the main namespace; streamed names resolved to it usually share its very
// text, which spares comparing the whole namespace for every element.
bool is_main_ns(std::string_view ns);

// A small element tree of one XML part: namespace-qualified names, attributes, the
// character data before the first child, and the children in document order.
struct XmlAttribute {
    QString ns;
    QString name;
    QString value;
};

struct XmlElement {
    QString ns;
    QString name;
    std::vector<XmlAttribute> attributes;
    QString text;       // character data before the first child element
    bool has_text = false;
    std::vector<std::unique_ptr<XmlElement>> children;

    XmlElement() = default;
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;
    ~XmlElement();

    bool is(std::string_view ns_utf8, QStringView local) const;
    // Unqualified attribute (or one in `ns`); nullptr when absent.
    const QString* attribute(QStringView local, QStringView ns = {}) const;
    QString attribute_or(QStringView local, const QString& fallback) const;
    const XmlElement* first_child(std::string_view ns_utf8, QStringView local) const;
    std::vector<const XmlElement*> children_named(std::string_view ns_utf8, QStringView local) const;
    // Every element below this one (not itself) with that name, document order.
    void descendants_named(std::string_view ns_utf8, QStringView local,
                           std::vector<const XmlElement*>& out) const;
    // Every `child` element whose parent is a `parent` element at any depth below this one.
    std::vector<const XmlElement*> nested(std::string_view ns_utf8, QStringView parent,
                                          QStringView child) const;
    // The concatenated text of every `local` element at any depth below this one.
    QString joined_descendant_text(std::string_view ns_utf8, QStringView local) const;
};

// Parses one part into a tree (the root element is returned). `part_name` words the
// errors. Refuses a document type declaration.
std::unique_ptr<XmlElement> parse_xml_part(const QByteArray& data, const QString& part_name);
// Refuses, as parse_xml_part would, a member whose declared size is too large for a
// tree, before any of it is inflated.
void refuse_oversized_tree_part(const ZipPackage& archive, const QString& part_name);

// Parses `data` into `handler`; an exception thrown by the handler passes through.
// Element names arrive resolved to their namespace. Attributes arrive as written
// ("r", "x:id"): the big parts need only unprefixed ones (find_plain_attribute), and
// skipping Expat's namespace processing of every attribute makes them much faster.
void stream_xml_part(const QByteArray& data, const QString& part_name, XmlStreamHandler& handler);
// The same, inflating the package member `name` piece by piece straight into the
// parser, so a large worksheet is never held whole in memory.
void stream_xml_member(ZipPackage& archive, const QString& name, XmlStreamHandler& handler);
// The same, where passing over the rest of an element (skip_to_end_of_depth) costs only
// a search of its raw bytes for its end tag. False when what it passes over holds
// anything but elements and text (a comment, a CDATA section, an element of its own
// name): the handler has then seen only part of the events, and the caller reads the
// part again with stream_xml_member on a fresh handler.
bool stream_xml_member_passing_over(ZipPackage& archive, const QString& name, XmlStreamHandler& handler);
namespace detail {
// How many elements this thread's reads passed over by their raw bytes, and how many
// reads were left to Expat's road for what such an element held.
struct PassedOver {
    std::int64_t raw = 0;
    std::int64_t handed_over = 0;
};
PassedOver& passed_over();
}  // namespace detail
// The same for a worksheet part, reading the cells of its <sheetData> with a scanner
// written for them (sheet_data_scanner.h) and the rest with Expat; the handler sees
// the same events as through stream_xml_member. False when the part holds anything
// the scanner leaves to Expat: the handler has then seen only part of the events, and
// the caller reads the part again with stream_xml_member on a fresh handler.
bool scan_worksheet_member(ZipPackage& archive, const QString& name, XmlStreamHandler& handler);
// An unprefixed attribute of a streamed element; nullptr when absent.
const char* find_plain_attribute(const char** attributes, const char* name);

// Splits an Expat attribute name "uri local" into its parts.
void split_xml_name(const char* name, std::string_view& ns, std::string_view& local);
// Finds an attribute in an Expat attribute array; nullptr when absent.
const char* find_xml_attribute(const char** attributes, std::string_view local, std::string_view ns = {});

}  // namespace varonite
