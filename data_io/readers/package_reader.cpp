#include "data_io/readers/package_reader.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/readers/sheet_data_scanner.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <expat.h>
#include <zip.h>

#include <QHash>

#include <cstring>
#include <deque>
#include <exception>

namespace varonite {

namespace {

QString grouped(std::int64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// What went wrong with the archive, in words a user can act on. The four reasons met
// most keep the archive library's own short texts, which messages have always shown.
QString libzip_error_text(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("Not a zip archive");
    case ZIP_ER_INCONS: return QStringLiteral("Zip archive inconsistent");
    case ZIP_ER_EOF: return QStringLiteral("Premature end of file");
    case ZIP_ER_CRC: return QStringLiteral("CRC error");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return QStringLiteral("the file could not be read from its disk or folder");
    case ZIP_ER_OPEN: return QStringLiteral("the file could not be opened (is it readable, and not in use by another program?)");
    case ZIP_ER_NOENT: return QStringLiteral("the file is not there (was it moved or deleted?)");
    case ZIP_ER_MEMORY: return QStringLiteral("there was not enough memory to read it");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("it is compressed in a way this program cannot read; save it again from a spreadsheet program");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("it is protected by a password; save it again without a password and import that copy");
    case ZIP_ER_MULTIDISK: return QStringLiteral("it is an archive split over several files, which cannot be read");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("its compressed data are damaged");
    default: return QStringLiteral("the archive could not be read");
    }
}

}  // namespace

// What a user can do about a member that fails to inflate.
static QString damage_advice()
{
    return QStringLiteral("; the file was changed or cut short after it was saved (was it copied or downloaded only in "
                          "part?), so open it in a spreadsheet program and save it again");
}

ZipPackage::ZipPackage(const QString& path, PackageLimits limits) : _limits(limits)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw InvalidValueError(quoted_text(path) + QStringLiteral(" is a folder, not a workbook file; choose the "
                                                                   "workbook file itself"));
    if (info.exists() && !info.isFile())
        throw InvalidValueError(quoted_text(path) + QStringLiteral(" is not a regular file"));
    const QByteArray encoded = QFile::encodeName(path);
    int code = 0;
    _archive = zip_open(encoded.constData(), ZIP_RDONLY, &code);
    if (_archive == nullptr) {
        if (code == ZIP_ER_NOENT || (code == ZIP_ER_OPEN && !info.exists()))
            throw InvalidValueError(QStringLiteral("No such file or directory: ") + quoted_text(path));
        if (code == ZIP_ER_NOZIP)
            throw InvalidValueError(libzip_error_text(code) + QStringLiteral(
                                        ": the file is no workbook in the .xlsx format (it may be damaged, or be "
                                        "another kind of file renamed); open it in a spreadsheet program and save "
                                        "it again as .xlsx"));
        if (code == ZIP_ER_INCONS || code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_EOF)
            throw InvalidValueError(libzip_error_text(code) + QStringLiteral(
                                        ": the file is damaged or incomplete (was it copied or downloaded only in "
                                        "part?); open it in a spreadsheet program and save it again"));
        throw InvalidValueError(libzip_error_text(code));
    }
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name != nullptr) _names.append(QString::fromUtf8(name));
    }
}

ZipPackage::~ZipPackage()
{
    if (_archive != nullptr) zip_discard(_archive);
}

bool ZipPackage::has_member(const QString& name) const
{
    const QByteArray encoded = name.toUtf8();
    return zip_name_locate(_archive, encoded.constData(), ZIP_FL_ENC_GUESS) >= 0;
}

std::int64_t ZipPackage::member_size(const QString& name) const
{
    const QByteArray encoded = name.toUtf8();
    const zip_int64_t index = zip_name_locate(_archive, encoded.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) return 0;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return 0;
    return static_cast<std::int64_t>(stat.size);
}

QByteArray ZipPackage::read(const QString& name)
{
    QByteArray data;
    read_chunks(name, [&](const char* bytes, std::size_t size) { data.append(bytes, static_cast<qsizetype>(size)); });
    return data;
}

void ZipPackage::read_chunks(const QString& name, const std::function<void(const char*, std::size_t)>& sink)
{
    const QByteArray encoded = name.toUtf8();
    const zip_int64_t index = zip_name_locate(_archive, encoded.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw InvalidValueError(QStringLiteral("There is no item named ") + quoted_text(name)
                                + QStringLiteral(" in the archive; the file is no complete workbook (save it again "
                                                 "as .xlsx from a spreadsheet program)"));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw InvalidValueError(QStringLiteral("Cannot read item ") + quoted_text(name) + QStringLiteral(": ")
                                + libzip_error_text(zip_error_code_zip(zip_get_error(_archive))));
    const std::int64_t remaining_total = _limits.max_total_bytes - _total_read;
    const std::int64_t cap = std::min(_limits.max_member_bytes, remaining_total);
    auto too_large = [&]() {
        const bool package_cap = cap < _limits.max_member_bytes;
        return PackageMemberError(QStringLiteral("Item ") + quoted_text(name)
                                 + QStringLiteral(" expands beyond the safe limit of ")
                                 + grouped(package_cap ? _limits.max_total_bytes : _limits.max_member_bytes)
                                 + (package_cap ? QStringLiteral(" bytes for the whole package") : QStringLiteral(" bytes")));
    };
    // The declared size is checked before anything is inflated ...
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && static_cast<std::int64_t>(stat.size) > cap) throw too_large();

    zip_file_t* file = zip_fopen_index(_archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr)
        throw InvalidValueError(QStringLiteral("Cannot open item ") + quoted_text(name) + QStringLiteral(": ")
                                + libzip_error_text(zip_error_code_zip(zip_get_error(_archive))));
    struct Closer {
        zip_file_t* file;
        ~Closer()
        {
            if (file != nullptr) zip_fclose(file);
        }
    } closer{file};
    const auto damaged = [&](int code) {
        return PackageMemberError(QStringLiteral("Item ") + quoted_text(name) + QStringLiteral(" is damaged: ")
                                  + libzip_error_text(code) + damage_advice());
    };
    std::int64_t produced = 0;
    std::vector<char> buffer(1 << 18);
    std::exception_ptr malformed;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) throw damaged(zip_error_code_zip(zip_file_get_error(file)));
        if (got == 0) break;
        // ... and again while inflating, since a damaged or hostile header may lie.
        produced += got;
        if (produced > cap) {
            if (malformed) break;
            throw too_large();
        }
        if (malformed) continue;
        try {
            sink(buffer.data(), static_cast<std::size_t>(got));
        } catch (const PackageMemberError&) {
            throw;
        } catch (const WorkbookGridError&) {
            throw;  // a cap reached, or the workbook's own records: not worth the rest
        } catch (const InvalidValueError&) {
            // Damage anywhere in a member breaks its XML, or a figure of its markup,
            // somewhere: the member's check, at its end, says whether the archive is to
            // blame.
            malformed = std::current_exception();
        }
    }
    closer.file = nullptr;
    const int close_code = zip_fclose(file);
    if (close_code != 0) throw damaged(close_code);
    if (malformed) std::rethrow_exception(malformed);
    _total_read += produced;
}

// ---------------------------------------------------------------------------------
// XML

namespace {

constexpr char NS_SEPARATOR = ' ';

struct ParseState {
    XML_Parser parser = nullptr;
    bool doctype_seen = false;
    bool too_deep = false;
    std::exception_ptr failure;
};

// Called on every opened element; stops the parser past the nesting cap, so neither a
// tree nor a handler's stack can grow with a hostile file's nesting.
bool nesting_allowed(ParseState& state, std::size_t depth)
{
    if (depth <= MAX_XML_DEPTH) return true;
    state.too_deep = true;
    XML_StopParser(state.parser, XML_FALSE);
    return false;
}

void refuse_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* state = static_cast<ParseState*>(user);
    state->doctype_seen = true;
    XML_StopParser(state->parser, XML_FALSE);
}

// Entity declarations can only appear inside a DOCTYPE, which is refused; this also
// stops a parser that somehow got that far.
void refuse_entity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                   const XML_Char*, const XML_Char*)
{
    auto* state = static_cast<ParseState*>(user);
    state->doctype_seen = true;
    XML_StopParser(state->parser, XML_FALSE);
}

void prepare_parser(ParseState& state)
{
    XML_SetStartDoctypeDeclHandler(state.parser, refuse_doctype);
    XML_SetEntityDeclHandler(state.parser, refuse_entity);
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

void check_status(ParseState& state, XML_Status status, const QString& part_name);

// Feeds one piece; slices keep sizes above INT_MAX away from Expat's int length.
void feed_parser(ParseState& state, const char* bytes, std::size_t size, bool final, const QString& part_name)
{
    do {
        const int slice = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        size -= static_cast<std::size_t>(slice);
        const XML_Status status = XML_Parse(state.parser, bytes, slice, (final && size == 0) ? XML_TRUE : XML_FALSE);
        bytes += slice;
        if (status != XML_STATUS_OK || state.failure || state.doctype_seen || state.too_deep)
            check_status(state, status, part_name);
    } while (size > 0);
}

void run_parser(ParseState& state, const QByteArray& data, const QString& part_name)
{
    prepare_parser(state);
    feed_parser(state, data.constData(), static_cast<std::size_t>(data.size()), true, part_name);
}

// What is wrong with a part's XML, in words a user can act on.
QString xml_error_text(XML_Error code)
{
    switch (code) {
    case XML_ERROR_NO_MEMORY: return QStringLiteral("there was not enough memory to read it");
    case XML_ERROR_NO_ELEMENTS: return QStringLiteral("the part is empty or holds no elements");
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("it holds a character or a mark that is not allowed where it stands");
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return QStringLiteral("it ends in the middle of an element; the part is cut short");
    case XML_ERROR_TAG_MISMATCH: return QStringLiteral("an element is closed under another name than it was opened with");
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return QStringLiteral("an element gives the same attribute twice");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return QStringLiteral("more follows after the end of the part's main element");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QStringLiteral("it names a character by an entity (&name;) that is not defined");
    case XML_ERROR_BAD_CHAR_REF: return QStringLiteral("it names a character by a number (&#...;) that no text may hold");
    case XML_ERROR_MISPLACED_XML_PI:
    case XML_ERROR_XML_DECL: return QStringLiteral("its XML declaration (<?xml ...?>) is malformed or misplaced");
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING: return QStringLiteral("its text is not in the encoding it names");
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return QStringLiteral("a CDATA section is never closed");
    case XML_ERROR_UNBOUND_PREFIX: return QStringLiteral("an element or attribute uses a namespace prefix that is not declared");
    default: return QStringLiteral("its XML breaks the rules of the format");
    }
}

void check_status(ParseState& state, XML_Status status, const QString& part_name)
{
    if (state.failure) std::rethrow_exception(state.failure);
    if (state.doctype_seen)
        throw InvalidValueError(part_name + QStringLiteral(
                                    " contains a document type declaration, which workbooks never need "
                                    "and which is refused"));
    if (state.too_deep)
        throw InvalidValueError(part_name + QStringLiteral(" nests its elements more than %1 levels deep: line %2; "
                                                           "no workbook needs that, so the file is refused")
                                                .arg(MAX_XML_DEPTH)
                                                .arg(XML_GetCurrentLineNumber(state.parser)));
    if (status != XML_STATUS_OK) {
        const QString reason = xml_error_text(XML_GetErrorCode(state.parser));
        throw InvalidValueError(part_name + QStringLiteral(" is not well-formed XML: ") + reason
                                + QStringLiteral(": line %1, column %2")
                                      .arg(XML_GetCurrentLineNumber(state.parser))
                                      .arg(XML_GetCurrentColumnNumber(state.parser) + 1));
    }
}

// The Strict form of the format writes the same elements in namespaces of its own:
// each is read as its transitional twin, so a Strict workbook reads like any other.
constexpr std::string_view STRICT_MAIN_NS = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr std::string_view STRICT_REL_NS = "http://purl.oclc.org/ooxml/officeDocument/relationships";

std::string_view transitional_ns(std::string_view uri)
{
    if (uri == STRICT_MAIN_NS) return MAIN_NS_UTF8;
    if (uri == STRICT_REL_NS) return REL_NS_UTF8;
    return uri;
}

struct ParserHolder {
    XML_Parser parser;
    ParserHolder() : parser(XML_ParserCreateNS("UTF-8", NS_SEPARATOR))
    {
        if (parser == nullptr) throw std::bad_alloc();
    }
    ~ParserHolder() { XML_ParserFree(parser); }
};

struct TreeBuilder : ParseState {
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> stack;
    // QString interning keeps repeated names and namespaces shared.
    QHash<QByteArray, QString> names;

    const QString& intern(const char* begin, qsizetype size)
    {
        const QByteArray key = QByteArray::fromRawData(begin, size);
        auto it = names.find(key);
        if (it != names.end()) return *it;
        return *names.insert(QByteArray(begin, size), QString::fromUtf8(begin, size));
    }

    void qualified(const char* name, QString& ns, QString& local)
    {
        const char* sep = std::strchr(name, NS_SEPARATOR);
        if (sep == nullptr) {
            ns = QString();
            local = intern(name, static_cast<qsizetype>(std::strlen(name)));
        } else {
            const std::string_view uri = transitional_ns(std::string_view(name, static_cast<std::size_t>(sep - name)));
            ns = intern(uri.data(), static_cast<qsizetype>(uri.size()));
            local = intern(sep + 1, static_cast<qsizetype>(std::strlen(sep + 1)));
        }
    }

    static void on_start(void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<TreeBuilder*>(static_cast<ParseState*>(user));
        if (self->too_deep || !nesting_allowed(*self, self->stack.size() + 1)) return;
        auto element = std::make_unique<XmlElement>();
        self->qualified(name, element->ns, element->name);
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            XmlAttribute attribute;
            self->qualified(a[0], attribute.ns, attribute.name);
            attribute.value = QString::fromUtf8(a[1]);
            element->attributes.push_back(std::move(attribute));
        }
        XmlElement* raw = element.get();
        if (self->stack.empty()) {
            self->root = std::move(element);
        } else {
            self->stack.back()->children.push_back(std::move(element));
        }
        self->stack.push_back(raw);
    }

    static void on_end(void* user, const XML_Char*)
    {
        auto* self = static_cast<TreeBuilder*>(static_cast<ParseState*>(user));
        if (self->too_deep) return;
        self->stack.pop_back();
    }

    static void on_text(void* user, const XML_Char* data, int length)
    {
        auto* self = static_cast<TreeBuilder*>(static_cast<ParseState*>(user));
        if (self->too_deep || self->stack.empty()) return;
        XmlElement* current = self->stack.back();
        if (!current->children.empty()) return;  // only the text before the first child counts
        current->text.append(QString::fromUtf8(data, length));
        current->has_text = true;
    }
};

bool ns_matches(const QString& ns, std::string_view ns_utf8)
{
    if (static_cast<std::size_t>(ns.size()) != ns_utf8.size()) return false;
    for (qsizetype i = 0; i < ns.size(); ++i)
        if (ns[i].unicode() != static_cast<unsigned char>(ns_utf8[static_cast<std::size_t>(i)])) return false;
    return true;
}

}  // namespace

bool XmlElement::is(std::string_view ns_utf8, QStringView local) const
{
    return name == local && ns_matches(ns, ns_utf8);
}

const QString* XmlElement::attribute(QStringView local, QStringView attribute_ns) const
{
    for (const XmlAttribute& a : attributes)
        if (a.name == local && a.ns == attribute_ns) return &a.value;
    return nullptr;
}

QString XmlElement::attribute_or(QStringView local, const QString& fallback) const
{
    const QString* value = attribute(local);
    return value != nullptr ? *value : fallback;
}

const XmlElement* XmlElement::first_child(std::string_view ns_utf8, QStringView local) const
{
    for (const auto& child : children)
        if (child->is(ns_utf8, local)) return child.get();
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::children_named(std::string_view ns_utf8, QStringView local) const
{
    std::vector<const XmlElement*> out;
    for (const auto& child : children)
        if (child->is(ns_utf8, local)) out.push_back(child.get());
    return out;
}

XmlElement::~XmlElement()
{
    // Children are taken apart level by level, so destruction never recurses deeper
    // than one element whatever the tree's shape.
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->children) pending.push_back(std::move(child));
        element->children.clear();
    }
}

void XmlElement::descendants_named(std::string_view ns_utf8, QStringView local,
                                   std::vector<const XmlElement*>& out) const
{
    // Depth first, document order, with an explicit stack instead of recursion.
    std::vector<std::pair<const XmlElement*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next == element->children.size()) {
            stack.pop_back();
            continue;
        }
        const XmlElement* child = element->children[next++].get();
        if (child->is(ns_utf8, local)) out.push_back(child);
        stack.emplace_back(child, 0);
    }
}

std::vector<const XmlElement*> XmlElement::nested(std::string_view ns_utf8, QStringView parent,
                                                  QStringView child) const
{
    std::vector<const XmlElement*> parents;
    descendants_named(ns_utf8, parent, parents);
    std::vector<const XmlElement*> out;
    for (const XmlElement* p : parents)
        for (const auto& c : p->children)
            if (c->is(ns_utf8, child)) out.push_back(c.get());
    // Parents nested in parents would list children out of document order; such
    // documents do not occur in workbooks, and order within one parent is kept.
    return out;
}

QString XmlElement::joined_descendant_text(std::string_view ns_utf8, QStringView local) const
{
    std::vector<const XmlElement*> found;
    descendants_named(ns_utf8, local, found);
    QString out;
    for (const XmlElement* e : found) out.append(e->text);
    return out;
}

namespace {

void refuse_tree_of(std::int64_t size, const QString& part_name)
{
    // A tree takes many times the bytes of its text; only parts of modest size get one.
    if (size > MAX_XML_TREE_BYTES)
        throw InvalidValueError(part_name + QStringLiteral(" holds %1 bytes of XML, more than the %2 bytes that can be "
                                                           "read as a whole")
                                                .arg(grouped(size))
                                                .arg(grouped(MAX_XML_TREE_BYTES)));
}

}  // namespace

void refuse_oversized_tree_part(const ZipPackage& archive, const QString& part_name)
{
    refuse_tree_of(archive.member_size(part_name), part_name);
}

std::unique_ptr<XmlElement> parse_xml_part(const QByteArray& data, const QString& part_name)
{
    refuse_tree_of(data.size(), part_name);
    ParserHolder holder;
    TreeBuilder builder;
    builder.parser = holder.parser;
    XML_SetUserData(holder.parser, static_cast<ParseState*>(&builder));
    XML_SetElementHandler(holder.parser, TreeBuilder::on_start, TreeBuilder::on_end);
    XML_SetCharacterDataHandler(holder.parser, TreeBuilder::on_text);
    run_parser(builder, data, part_name);
    if (!builder.root) throw InvalidValueError(part_name + QStringLiteral(" is empty"));
    return std::move(builder.root);
}

namespace {

// Streams without Expat's namespace processing; element prefixes are resolved here
// from the xmlns declarations in scope.
struct StreamState : ParseState {
    XmlStreamHandler* handler = nullptr;
    struct Declaration {
        std::string prefix;  // empty for the default namespace
        std::string uri;
        std::size_t depth;
        // The main namespace is handed out as the shared constant, so that handlers
        // recognise it by its address.
        std::string_view name() const
        {
            const std::string_view ns = transitional_ns(uri);
            return ns == MAIN_NS_UTF8 ? MAIN_NS_UTF8 : ns;
        }
    };
    std::deque<Declaration> declarations;  // stable addresses: element_ns points into them
    std::vector<std::string_view> element_ns;  // namespace of each open element
    // The default namespace in scope, kept at hand: nearly every element uses it.
    mutable std::string_view default_ns;
    mutable bool default_valid = false;
    std::size_t depth = 0;
    // Elements are tracked but not reported (the context a second parser is given).
    bool muted = false;
    // Hand-over of <sheetData> to the cell scanner: the open elements with their
    // namespace declarations are kept, and the parser is suspended just after the
    // start tag of an unprefixed <sheetData> in the main namespace.
    bool watch_sheet_data = false;
    // Without it the open elements alone are kept: a part read on past <sheetData> (a
    // worksheet streamed passing over what an element holds) is never suspended there.
    bool stop_at_sheet_data = true;
    bool sheet_data_armed = false;
    std::size_t sheet_data_depth = 0;
    std::int64_t sheet_data_content = 0;  // byte offset just past that start tag
    struct OpenElement {
        std::string name;
        std::string declarations;  // ' xmlns:p="uri"' as the second parser is to read them
    };
    std::vector<OpenElement> open;

    std::string_view resolve(std::string_view prefix) const;

    // One pass over the (short) name finds the colon and the length together; two
    // library calls per element cost more than the names are long.
    static void split(const char* name, std::string_view& prefix, std::string_view& local);

    void watch(const char* name, std::string_view prefix, std::string_view local, std::string_view ns,
               const XML_Char** attributes);

    static void on_start(void* user, const XML_Char* name, const XML_Char** attributes);
    static void on_end(void* user, const XML_Char* name);
    static void on_text(void* user, const XML_Char* data, int length);

    // Passing over what an element holds, as the handler asked: elements opened since
    // are only counted, and those open before are closed without a report until the
    // element asked for ends.
    std::size_t skip_depth = 0;
    std::size_t skipped_open = 0;
    // Passing over raw bytes instead: the parser is suspended, and the reader finds
    // the end tag itself and hands the rest to a fresh parser.
    bool raw_skip = false;
    bool skip_pending = false;
    void take_skip_request();
    static void on_skipped_start(void* user, const XML_Char* name, const XML_Char** attributes);
    static void on_skipped_end(void* user, const XML_Char* name);
};

void StreamState::take_skip_request()
{
    const std::size_t target = handler->skip_to_end_of_depth;
    handler->skip_to_end_of_depth = 0;
    if (target == 0 || target > depth) return;
    skip_depth = target;
    skipped_open = 0;
    if (raw_skip) {
        skip_pending = true;
        XML_StopParser(parser, XML_TRUE);
        return;
    }
    XML_SetElementHandler(parser, on_skipped_start, on_skipped_end);
    XML_SetCharacterDataHandler(parser, nullptr);
}

void StreamState::on_skipped_start(void* user, const XML_Char*, const XML_Char**)
{
    auto* self = static_cast<StreamState*>(static_cast<ParseState*>(user));
    ++self->skipped_open;
}

void StreamState::on_skipped_end(void* user, const XML_Char* name)
{
    auto* self = static_cast<StreamState*>(static_cast<ParseState*>(user));
    if (self->skipped_open > 0) {
        --self->skipped_open;
        return;
    }
    if (self->depth == self->skip_depth) {
        self->skip_depth = 0;
        XML_SetElementHandler(self->parser, on_start, on_end);
        XML_SetCharacterDataHandler(self->parser, on_text);
        on_end(user, name);
        return;
    }
    const bool was_muted = self->muted;
    self->muted = true;
    on_end(user, name);
    self->muted = was_muted;
}

std::string_view StreamState::resolve(std::string_view prefix) const
{
    if (prefix.empty() && default_valid) return default_ns;
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it)
        if (it->prefix == prefix) return it->name();
    return {};
}

void StreamState::split(const char* name, std::string_view& prefix, std::string_view& local)
{
    const char* p = name;
    while (*p != '\0' && *p != ':') ++p;
    if (*p == '\0') {
        prefix = {};
        local = std::string_view(name, static_cast<std::size_t>(p - name));
        return;
    }
    prefix = std::string_view(name, static_cast<std::size_t>(p - name));
    const char* rest = p + 1;
    const char* end = rest;
    while (*end != '\0') ++end;
    local = std::string_view(rest, static_cast<std::size_t>(end - rest));
}

void StreamState::watch(const char* name, std::string_view prefix, std::string_view local, std::string_view ns,
           const XML_Char** attributes)
{
    OpenElement element{name, {}};
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        if (std::strncmp(a[0], "xmlns", 5) != 0 || (a[0][5] != '\0' && a[0][5] != ':')) continue;
        element.declarations += ' ';
        element.declarations += a[0];
        element.declarations += "=\"";
        for (const char* v = a[1]; *v != '\0'; ++v) {
            switch (*v) {
            case '&': element.declarations += "&amp;"; break;
            case '<': element.declarations += "&lt;"; break;
            case '"': element.declarations += "&quot;"; break;
            case '\t': element.declarations += "&#9;"; break;
            case '\n': element.declarations += "&#10;"; break;
            case '\r': element.declarations += "&#13;"; break;
            default: element.declarations += *v;
            }
        }
        element.declarations += '"';
    }
    open.push_back(std::move(element));
    if (stop_at_sheet_data && !sheet_data_armed && prefix.empty() && local == "sheetData" && is_main_ns(ns)) {
        sheet_data_armed = true;
        sheet_data_depth = depth;
        sheet_data_content = static_cast<std::int64_t>(XML_GetCurrentByteIndex(parser))
                             + XML_GetCurrentByteCount(parser);
        XML_StopParser(parser, XML_TRUE);
    }
}

void StreamState::on_start(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<StreamState*>(static_cast<ParseState*>(user));
    if (self->failure || self->too_deep) return;
    if (!nesting_allowed(*self, self->depth + 1)) return;
    try {
        ++self->depth;
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            const char* attribute = a[0];
            if (attribute[0] != 'x' || std::strncmp(attribute, "xmlns", 5) != 0) continue;
            if (attribute[5] == '\0')
                self->declarations.push_back({std::string(), std::string(a[1]), self->depth});
            else if (attribute[5] == ':')
                self->declarations.push_back({std::string(attribute + 6), std::string(a[1]), self->depth});
            else
                continue;
            self->default_valid = false;
        }
        std::string_view prefix, local;
        split(name, prefix, local);
        const std::string_view ns = self->resolve(prefix);
        if (prefix.empty() && !self->default_valid) {
            self->default_ns = ns;
            self->default_valid = true;
        }
        self->element_ns.push_back(ns);
        if (!self->muted) self->handler->start_element(ns, local, attributes);
        if (self->watch_sheet_data) self->watch(name, prefix, local, ns, attributes);
        if (self->handler->skip_to_end_of_depth != 0) self->take_skip_request();
    } catch (...) {
        self->failure = std::current_exception();
        XML_StopParser(self->parser, XML_FALSE);
    }
}

void StreamState::on_end(void* user, const XML_Char* name)
{
    auto* self = static_cast<StreamState*>(static_cast<ParseState*>(user));
    if (self->failure || self->too_deep) return;
    try {
        std::string_view prefix, local;
        split(name, prefix, local);
        const std::string_view ns = self->element_ns.back();
        if (!self->muted) self->handler->end_element(ns, local);
        self->element_ns.pop_back();
        if (self->watch_sheet_data) {
            self->open.pop_back();
            // An empty <sheetData/> ends in the same token: nothing to hand over.
            if (self->sheet_data_armed && self->depth == self->sheet_data_depth) self->sheet_data_armed = false;
        }
        while (!self->declarations.empty() && self->declarations.back().depth == self->depth) {
            self->declarations.pop_back();
            self->default_valid = false;
        }
        --self->depth;
    } catch (...) {
        self->failure = std::current_exception();
        XML_StopParser(self->parser, XML_FALSE);
    }
}

void StreamState::on_text(void* user, const XML_Char* data, int length)
{
    auto* self = static_cast<StreamState*>(static_cast<ParseState*>(user));
    if (self->failure || self->too_deep) return;
    if (self->muted) return;
    try {
        self->handler->character_data(std::string_view(data, static_cast<std::size_t>(length)));
        if (self->handler->skip_to_end_of_depth != 0) self->take_skip_request();
    } catch (...) {
        self->failure = std::current_exception();
        XML_StopParser(self->parser, XML_FALSE);
    }
}

struct PlainParserHolder {
    XML_Parser parser;
    PlainParserHolder() : parser(XML_ParserCreate("UTF-8"))
    {
        if (parser == nullptr) throw std::bad_alloc();
    }
    ~PlainParserHolder() { XML_ParserFree(parser); }
};

}  // namespace

namespace {

// Connects a streaming parser to its state and handler, with document types refused.
void attach(StreamState& stream, XML_Parser parser, XmlStreamHandler& handler)
{
    stream.parser = parser;
    stream.handler = &handler;
    XML_SetUserData(parser, static_cast<ParseState*>(&stream));
    XML_SetElementHandler(parser, StreamState::on_start, StreamState::on_end);
    XML_SetCharacterDataHandler(parser, StreamState::on_text);
    prepare_parser(stream);
}

}  // namespace

void stream_xml_part(const QByteArray& data, const QString& part_name, XmlStreamHandler& handler)
{
    PlainParserHolder holder;
    StreamState stream;
    attach(stream, holder.parser, handler);
    feed_parser(stream, data.constData(), static_cast<std::size_t>(data.size()), true, part_name);
}

void stream_xml_member(ZipPackage& archive, const QString& name, XmlStreamHandler& handler)
{
    PlainParserHolder holder;
    StreamState stream;
    attach(stream, holder.parser, handler);
    archive.read_chunks(name, [&](const char* bytes, std::size_t size) { feed_parser(stream, bytes, size, false, name); });
    feed_parser(stream, nullptr, 0, true, name);
}

namespace {

// Thrown inside the read to stop it when the part is left to Expat's road.
struct HandOver {};

// Finds, in raw bytes, the end tag "</name>" of an open element, where nothing but
// elements and text stand before it: a comment, a processing instruction, a CDATA
// section or an element of the same name there is left to Expat's road.
class EndTagFinder {
public:
    explicit EndTagFinder(std::string name) : _name(std::move(name)) {}
    enum class Result { need_more, found, unusual };
    // Scans `data`; on found, `at` is the offset of the end tag's "<" in `data`, or
    // negative when it began in the bytes held from earlier pieces (`held()`).
    Result scan(const char* data, std::size_t size, std::int64_t& at)
    {
        std::size_t i = 0;
        if (!_held.empty()) {
            // Complete the held start of a tag with as many bytes as may decide it.
            const std::size_t more = std::min(size, kDecisionBytes);
            const std::size_t before = _held.size();
            _held.append(data, more);
            const Decision d = decide(_held.data(), _held.size());
            if (d.kind == Decision::need_more) return more == size ? Result::need_more : Result::unusual;
            if (d.kind == Decision::unusual) return Result::unusual;
            if (d.kind == Decision::found) {
                _held.resize(before);
                at = -static_cast<std::int64_t>(before);
                return Result::found;
            }
            // Another tag: scanning goes on past the held bytes.
            i = d.skip >= before ? d.skip - before : 0;
            _held.clear();
        }
        const char first = _name.empty() ? '\0' : _name.front();
        while (true) {
            // Most tags passed over are runs' (<r>, <t>, </t>): only a "<" that may begin
            // the end tag, the same element or markup Expat must read is decided.
            while (i < size && data[i] != '<') ++i;
            if (i == size) return Result::need_more;
            const std::size_t p = i;
            if (p + 2 < size && data[p + 1] != first && data[p + 1] != '!' && data[p + 1] != '?'
                && (data[p + 1] != '/' || data[p + 2] != first)) {
                ++i;
                continue;
            }
            const Decision d = decide(data + p, size - p);
            switch (d.kind) {
            case Decision::found: at = static_cast<std::int64_t>(p); return Result::found;
            case Decision::unusual: return Result::unusual;
            case Decision::need_more: _held.assign(data + p, size - p); return Result::need_more;
            case Decision::other: i = p + d.skip; break;
            }
        }
    }
    const std::string& held() const { return _held; }

private:
    static constexpr std::size_t kDecisionBytes = detail::END_TAG_DECISION_BYTES;
    struct Decision {
        enum Kind { need_more, found, unusual, other } kind;
        std::size_t skip = 1;  // bytes past the "<" that are settled
    };
    // At a "<": the end tag sought, another tag, or something left to Expat, by the
    // rule the cell scanner passes over by too.
    Decision decide(const char* p, std::size_t n) const
    {
        switch (detail::end_tag_step(p, n, _name)) {
        case detail::EndTagStep::need_more: return {Decision::need_more};
        case detail::EndTagStep::found: return {Decision::found};
        case detail::EndTagStep::unusual: return {Decision::unusual};
        case detail::EndTagStep::other: break;
        }
        return {Decision::other, 1};
    }
    std::string _name;
    std::string _held;
};

}  // namespace

detail::PassedOver& detail::passed_over()
{
    thread_local PassedOver counts;
    return counts;
}

bool stream_xml_member_passing_over(ZipPackage& archive, const QString& name, XmlStreamHandler& handler)
{
    // One parser at a time: when the handler asks to pass over the rest of an open
    // element, the parser is suspended there, the element's end tag is found in the raw
    // bytes, and a fresh parser, given the open elements with their namespace
    // declarations unreported, reads on from that end tag.
    auto holder = std::make_unique<PlainParserHolder>();
    auto state = std::make_unique<StreamState>();
    const auto start_parser = [&](std::unique_ptr<PlainParserHolder>& h, std::unique_ptr<StreamState>& s) {
        h = std::make_unique<PlainParserHolder>();
        s = std::make_unique<StreamState>();
        s->watch_sheet_data = true;  // keeps the open elements
        s->stop_at_sheet_data = false;
        s->raw_skip = true;
        attach(*s, h->parser, handler);
    };
    start_parser(holder, state);
    std::int64_t base = 0;    // raw offset of the current parser's first byte
    std::int64_t offset = 0;  // raw offset of the piece being fed
    std::unique_ptr<EndTagFinder> finder;
    std::vector<StreamState::OpenElement> context;

    // `offset` is the raw offset of the bytes handed to `feed`; each call keeps it.
    std::function<void(const char*, std::size_t, bool)> feed;
    // A fresh parser reads on from the end tag at raw offset `tag`.
    bool restarted = false;
    std::int64_t passes = 0;
    const auto restart_at = [&](std::int64_t tag) {
        restarted = true;
        ++passes;
        start_parser(holder, state);
        std::string opening;
        for (const StreamState::OpenElement& element : context) opening += '<' + element.name + element.declarations + '>';
        state->muted = true;
        feed_parser(*state, opening.data(), opening.size(), false, name);
        state->muted = false;
        base = tag - static_cast<std::int64_t>(opening.size());
    };
    const auto skip_in = [&](const char* bytes, std::size_t size, bool final) {
        std::int64_t at = 0;
        const EndTagFinder::Result result = finder->scan(bytes, size, at);
        if (result == EndTagFinder::Result::unusual) throw HandOver{};
        if (result == EndTagFinder::Result::need_more) {
            if (final) throw HandOver{};
            return;
        }
        const std::int64_t here = offset;
        if (at >= 0) {
            finder.reset();
            restart_at(here + at);
            offset = here + at;
            feed(bytes + at, size - static_cast<std::size_t>(at), final);
        } else {
            // The end tag began in bytes held from the pieces before this one.
            const std::string held = finder->held();
            finder.reset();
            const std::int64_t tag = here - static_cast<std::int64_t>(held.size());
            restart_at(tag);
            offset = tag;
            feed(held.data(), held.size(), false);
            offset = here;
            feed(bytes, size, final);
        }
        offset = here;
    };
    feed = [&](const char* bytes, std::size_t size, bool final) {
        if (finder) return skip_in(bytes, size, final);
        XML_Status status = XML_Parse(holder->parser, bytes, static_cast<int>(size), final ? XML_TRUE : XML_FALSE);
        while (status == XML_STATUS_SUSPENDED) {
            if (!state->skip_pending) {
                status = XML_ResumeParser(holder->parser);
                continue;
            }
            if (state->failure) std::rethrow_exception(state->failure);
            const std::int64_t at = base + XML_GetCurrentByteIndex(holder->parser) - offset;
            if (at < 0 || at > static_cast<std::int64_t>(size) || state->skip_depth == 0
                || state->skip_depth > state->open.size())
                throw HandOver{};
            context.assign(state->open.begin(), state->open.begin() + static_cast<std::ptrdiff_t>(state->skip_depth));
            finder = std::make_unique<EndTagFinder>(state->open[state->skip_depth - 1].name);
            const std::int64_t here = offset;
            offset = here + at;
            skip_in(bytes + at, size - static_cast<std::size_t>(at), final);
            offset = here;
            return;
        }
        if (status != XML_STATUS_OK || state->failure || state->doctype_seen || state->too_deep) {
            if (state->failure) std::rethrow_exception(state->failure);
            // A fresh parser counts lines from the end tag it started at: Expat's road
            // names the place of the fault in the part.
            if (restarted) throw HandOver{};
            check_status(*state, status, name);
        }
    };
    try {
        archive.read_chunks(name, [&](const char* bytes, std::size_t size) {
            while (size > 0) {
                const std::size_t slice = std::min<std::size_t>(size, 1 << 20);
                feed(bytes, slice, false);
                offset += static_cast<std::int64_t>(slice);
                bytes += slice;
                size -= slice;
            }
        });
        feed(nullptr, 0, true);
    } catch (const HandOver&) {
        ++detail::passed_over().handed_over;
        return false;
    }
    detail::passed_over().raw += passes;
    return true;
}

bool scan_worksheet_member(ZipPackage& archive, const QString& name, XmlStreamHandler& handler)
{
    // Three stages over one pass of inflated bytes: Expat reads up to and including the
    // start tag of <sheetData>; the scanner reads the cells; a second parser, given the
    // open elements and their namespace declarations unreported, reads from the end tag
    // of <sheetData> on. Anything unusual in the last two stages hands the whole part
    // over (an exception of the handler passes through: it is the same on both roads).
    PlainParserHolder first;
    StreamState head;
    head.watch_sheet_data = true;
    attach(head, first.parser, handler);
    std::unique_ptr<SheetDataScanner> scanner;
    std::unique_ptr<PlainParserHolder> second;
    StreamState tail;
    enum class Stage { head, cells, tail } stage = Stage::head;
    std::int64_t offset = 0;  // of the piece being fed

    auto feed_tail = [&](const char* bytes, std::size_t size, bool final) {
        do {
            const int slice = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
            const XML_Status status = XML_Parse(second->parser, bytes, slice, final && size == std::size_t(slice));
            if (tail.failure) std::rethrow_exception(tail.failure);
            if (status != XML_STATUS_OK || tail.doctype_seen || tail.too_deep) throw HandOver{};
            bytes += slice;
            size -= static_cast<std::size_t>(slice);
        } while (size > 0);
    };
    auto start_tail = [&](std::string_view rest) {
        second = std::make_unique<PlainParserHolder>();
        attach(tail, second->parser, handler);
        std::string context;
        for (const StreamState::OpenElement& element : head.open)
            context += '<' + element.name + element.declarations + '>';
        tail.muted = true;
        feed_tail(context.data(), context.size(), false);
        tail.muted = false;
        stage = Stage::tail;
        scanner.reset();
        feed_tail(rest.data(), rest.size(), false);
    };
    auto feed_cells = [&](const char* bytes, std::size_t size) {
        switch (scanner->feed(bytes, size)) {
        case SheetDataScanner::Status::need_more: return;
        case SheetDataScanner::Status::unusual: throw HandOver{};
        case SheetDataScanner::Status::finished: {
            const std::string rest(scanner->remainder());
            start_tail(rest);
            return;
        }
        }
    };
    auto feed_head = [&](const char* bytes, std::size_t size, bool final) {
        XML_Status status = XML_Parse(first.parser, bytes, static_cast<int>(size), final ? XML_TRUE : XML_FALSE);
        while (status == XML_STATUS_SUSPENDED) {
            if (head.sheet_data_armed) {
                const std::int64_t skip = head.sheet_data_content - offset;
                if (final || skip < 0 || skip > static_cast<std::int64_t>(size)) throw HandOver{};
                head.watch_sheet_data = false;
                scanner = std::make_unique<SheetDataScanner>(handler, MAIN_NS_UTF8, head.sheet_data_depth);
                stage = Stage::cells;
                feed_cells(bytes + skip, size - static_cast<std::size_t>(skip));
                return;
            }
            status = XML_ResumeParser(first.parser);
        }
        if (status != XML_STATUS_OK || head.failure || head.doctype_seen || head.too_deep)
            check_status(head, status, name);
    };
    try {
        archive.read_chunks(name, [&](const char* bytes, std::size_t size) {
            // Pieces are far below Expat's int length; larger ones are sliced.
            while (size > 0) {
                const std::size_t slice = std::min<std::size_t>(size, 1 << 20);
                switch (stage) {
                case Stage::head: feed_head(bytes, slice, false); break;
                case Stage::cells: feed_cells(bytes, slice); break;
                case Stage::tail: feed_tail(bytes, slice, false); break;
                }
                offset += static_cast<std::int64_t>(slice);
                bytes += slice;
                size -= slice;
            }
        });
        switch (stage) {
        case Stage::head: feed_head(nullptr, 0, true); break;
        case Stage::cells: throw HandOver{};  // the part ends inside <sheetData>
        case Stage::tail: feed_tail(nullptr, 0, true); break;
        }
    } catch (const HandOver&) {
        return false;
    }
    return true;
}

bool is_main_ns(std::string_view ns)
{
    // Defined beside the stream state that hands the constant out, so that both name
    // the very same text.
    return (ns.data() == MAIN_NS_UTF8.data() && ns.size() == MAIN_NS_UTF8.size()) || ns == MAIN_NS_UTF8;
}

const char* find_plain_attribute(const char** attributes, const char* name)
{
    for (const char** a = attributes; *a != nullptr; a += 2)
        if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
}

void split_xml_name(const char* name, std::string_view& ns, std::string_view& local)
{
    const char* sep = std::strchr(name, NS_SEPARATOR);
    if (sep == nullptr) {
        ns = {};
        local = name;
    } else {
        ns = std::string_view(name, static_cast<std::size_t>(sep - name));
        local = sep + 1;
    }
}

const char* find_xml_attribute(const char** attributes, std::string_view local, std::string_view ns)
{
    for (const char** a = attributes; *a != nullptr; a += 2) {
        std::string_view a_ns, a_local;
        split_xml_name(a[0], a_ns, a_local);
        if (a_local == local && a_ns == ns) return a[1];
    }
    return nullptr;
}

}  // namespace varonite
