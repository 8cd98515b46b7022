#include "core/json_io.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varonite {

namespace {

void write_string(QByteArray& out, const std::string& s)
{
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void write_scalar(QByteArray& out, const Record& v)
{
    switch (v.type()) {
    case Record::value_t::null: out += "null"; break;
    case Record::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Record::value_t::number_integer: out += QByteArray::number(v.get<long long>()); break;
    case Record::value_t::number_unsigned: out += QByteArray::number(v.get<unsigned long long>()); break;
    case Record::value_t::number_float: {
        const double d = v.get<double>();
        if (!std::isfinite(d))
            throw InvalidValueError(QStringLiteral("Out of range float values are not JSON compliant: ") + repr_double(d));
        out += repr_double_std(d).c_str();
        break;
    }
    case Record::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
    default: out += "null"; break;
    }
}

void write_indented(QByteArray& out, const Record& v, int level)
{
    if (v.is_object()) {
        if (v.empty()) { out += "{}"; return; }
        out += "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out += QByteArray((level + 1) * 2, ' ');
            write_string(out, it.key());
            out += ": ";
            write_indented(out, it.value(), level + 1);
        }
        out += '\n';
        out += QByteArray(level * 2, ' ');
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) { out += "[]"; return; }
        out += "[\n";
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ",\n";
            first = false;
            out += QByteArray((level + 1) * 2, ' ');
            write_indented(out, item, level + 1);
        }
        out += '\n';
        out += QByteArray(level * 2, ' ');
        out += ']';
    } else {
        write_scalar(out, v);
    }
}

void write_compact(QByteArray& out, const Record& v, bool sorted, const char* item_sep, const char* key_sep)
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

class Parser {
public:
    Parser(const QByteArray& text, const JsonReadOptions& options) : _s(text), _options(options) {}

    Record parse_document()
    {
        skip_ws();
        Record value = parse_value(0);
        skip_ws();
        if (_pos != _s.size()) fail("Extra data");
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        int line = 1;
        qsizetype line_start = 0;
        for (qsizetype i = 0; i < _pos && i < _s.size(); ++i)
            if (_s[i] == '\n') { ++line; line_start = i + 1; }
        throw JsonSyntaxError(QStringLiteral("%1: line %2 column %3 (char %4)")
                                  .arg(QString::fromLatin1(what))
                                  .arg(line)
                                  .arg(_pos - line_start + 1)
                                  .arg(_pos));
    }

    void skip_ws()
    {
        while (_pos < _s.size()) {
            const char c = _s[_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++_pos;
            else break;
        }
    }

    bool match(const char* literal)
    {
        const qsizetype n = static_cast<qsizetype>(std::strlen(literal));
        if (_s.size() - _pos >= n && std::memcmp(_s.constData() + _pos, literal, static_cast<size_t>(n)) == 0) {
            _pos += n;
            return true;
        }
        return false;
    }

    Record parse_value(int depth)
    {
        if (_pos >= _s.size()) fail("Expecting value");
        const char c = _s[_pos];
        if (c == '{') return parse_object(depth + 1);
        if (c == '[') return parse_array(depth + 1);
        if (c == '"') return Record(parse_string());
        if (match("null")) return Record(nullptr);
        if (match("true")) return Record(true);
        if (match("false")) return Record(false);
        if (_options.allow_non_finite) {
            if (match("NaN")) return Record(std::nan(""));
            if (match("Infinity")) return Record(HUGE_VAL);
            if (match("-Infinity")) return Record(-HUGE_VAL);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        fail("Expecting value");
    }

    Record parse_number()
    {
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
        const std::string text(_s.constData() + start, static_cast<size_t>(_pos - start));
        if (!is_float) {
            long long i = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), i);
            if (r.ec == std::errc()) return Record(i);
            unsigned long long u = 0;
            auto ru = std::from_chars(text.data(), text.data() + text.size(), u);
            if (ru.ec == std::errc()) return Record(u);
        }
        const auto d = parse_number_text(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        return Record(d.value_or(0.0));
    }

    unsigned read_hex4()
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

    // Length of the well-formed UTF-8 sequence at `pos` (1 to 4), 0 when there is none.
    static int utf8_sequence_length(const QByteArray& s, qsizetype pos)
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

    static void append_utf8(std::string& out, char32_t cp)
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

    std::string parse_string()
    {
        ++_pos;  // opening quote
        std::string out;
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
            // One well-formed UTF-8 sequence: the shortest form only, no surrogates,
            // nothing above U+10FFFF.
            const int len = utf8_sequence_length(_s, _pos);
            if (len == 0) fail("Invalid UTF-8 at");
            out.append(_s.constData() + _pos, static_cast<size_t>(len));
            _pos += len;
        }
        return out;
    }

    Record parse_array(int depth)
    {
        if (depth > _options.max_depth) fail("Nesting too deep at");
        ++_pos;
        Record arr = Record::array();
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return arr; }
        while (true) {
            skip_ws();
            arr.push_back(parse_value(depth));
            skip_ws();
            if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
            if (_pos < _s.size() && _s[_pos] == ']') { ++_pos; return arr; }
            fail("Expecting ',' delimiter");
        }
    }

    Record parse_object(int depth)
    {
        if (depth > _options.max_depth) fail("Nesting too deep at");
        ++_pos;
        Record obj = Record::object();
        skip_ws();
        if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return obj; }
        // The object's entries are appended to its storage directly and found again
        // through a hash of their keys: the map's own look-up is linear, which would
        // make an object of many keys cost the square of its size.
        auto& entries = static_cast<ObjectEntries&>(obj.get_ref<Record::object_t&>());
        std::unordered_map<std::string_view, std::size_t> index;
        while (true) {
            skip_ws();
            if (_pos >= _s.size() || _s[_pos] != '"') fail("Expecting property name enclosed in double quotes");
            std::string key = parse_string();
            skip_ws();
            if (_pos >= _s.size() || _s[_pos] != ':') fail("Expecting ':' delimiter");
            ++_pos;
            skip_ws();
            Record value = parse_value(depth);
            // A repeated key keeps its first position and takes the last value.
            if (auto it = index.find(key); it != index.end()) {
                entries[it->second].second = std::move(value);
            } else {
                const bool moves = entries.size() == entries.capacity();
                entries.emplace_back(std::move(key), std::move(value));
                if (moves) {
                    // The keys' storage moved with the entries: index them afresh.
                    index.clear();
                    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
                } else {
                    index.emplace(entries.back().first, entries.size() - 1);
                }
            }
            skip_ws();
            if (_pos < _s.size() && _s[_pos] == ',') { ++_pos; continue; }
            if (_pos < _s.size() && _s[_pos] == '}') { ++_pos; return obj; }
            fail("Expecting ',' delimiter");
        }
    }

    using ObjectEntries = Record::object_t::Container;

    const QByteArray& _s;
    JsonReadOptions _options;
    qsizetype _pos = 0;
};

}  // namespace

QByteArray dump_json(const Record& value)
{
    QByteArray out;
    write_indented(out, value, 0);
    out += '\n';
    return out;
}

QByteArray canonical_json(const Record& value)
{
    QByteArray out;
    write_compact(out, value, true, ",", ":");
    return out;
}

QByteArray compact_json(const Record& value)
{
    QByteArray out;
    write_compact(out, value, false, ", ", ": ");
    return out;
}

Record parse_json(const QByteArray& utf8, const JsonReadOptions& options)
{
    Parser parser(utf8, options);
    return parser.parse_document();
}

void write_file_atomically(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw OsError(QStringLiteral("Could not create folder: ") + folder);

    QByteArray templ = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) throw OsError(QStringLiteral("Could not create a temporary file in ") + folder + QStringLiteral(": ") +
                              QString::fromLocal8Bit(std::strerror(errno)));
    auto fail = [&](const QString& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(templ.constData());
        throw OsError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
    };
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Could not write ") + path);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) fail(QStringLiteral("Could not sync ") + path);
    // Keep the permissions an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(templ.constData());
        throw OsError(QStringLiteral("Could not close ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
    }
    if (::rename(templ.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const int err = errno;
        ::unlink(templ.constData());
        throw OsError(QStringLiteral("Could not replace ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
    }
}

}  // namespace varonite
