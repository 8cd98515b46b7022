/*
 * Builds a one-page PDF in memory from drawing calls. A drawing call appends PDF operators to
 * _content, and _command_ends marks where each command stops, while opacity states, images and
 * forms are registered in lists of their own and referred to by names such as /GS1, /Im1 and /Mk1.
 * Calls that can fail halfway run inside _atomically(), which restores the stream and the opacity
 * states. write_document() turns the lists and the stream into numbered objects, followed by the
 * cross-reference table and the trailer. The constructor opens a graphics state with "q" that
 * stays open during drawing and is closed by the "Q" added when the document is written.
 */
#include "diagrams/simple_pdf.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/polygon_patterns.h"
#include "core/text_utils.h"
#include "diagrams/export_progress.h"
#include "diagrams/pdf_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <new>
#include <string_view>

#include <zlib.h>

namespace varonite {

namespace {

// Bézier control distance of a quarter circle, kept to ten decimals so that the
// written paths stay stable.
constexpr double CIRCLE_KAPPA = 0.5522847498;

// PDF has no notation for NaN or infinity, so the number writers call this before they convert.
// The exception is what makes _atomically() take back a command that was already partly written.
void require_finite(double value)
{
    if (!std::isfinite(value))
        throw InvalidValueError(QStringLiteral("A PDF number must be finite, not ") +
                                QString::fromStdString(repr_double_std(value)));
}

void append_rgb(std::string& out, const RgbComponents& rgb)
{
    out += pdf_general(rgb.red);
    out += ' ';
    out += pdf_general(rgb.green);
    out += ' ';
    out += pdf_general(rgb.blue);
}

// Declared ahead because append_point() needs it before its definition further down.
char* format_coordinate(char* buf, double value);

void append_point(std::string& out, double x, double y)
{
    // Holds two numbers and the space between them. The longest fixed text of a double, with sign,
    // 309 digits and three decimals, takes 314 bytes, so the second number still finds its 400
    // bytes.
    char buf[810];
    char* p = format_coordinate(buf, x);
    *p++ = ' ';
    p = format_coordinate(p, y);
    out.append(buf, static_cast<size_t>(p - buf));
}

double clamp_opacity(double value)
{
    // min(1.0, value) with 1.0 first, so NaN gives 1.0; then max(0.0, ...).
    const double upper = (value < 1.0) ? value : 1.0;
    return (upper > 0.0) ? upper : 0.0;
}

// Reads four bytes, most significant first, as PNG stores its numbers. There is no bounds check:
// the caller must know that at + 3 lies inside the data. The bytes are read as unsigned, since a
// signed char above 0x7F would spread its sign over the higher bits.
std::uint32_t be32(const QByteArray& data, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

unsigned be16(const QByteArray& data, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + at;
    return (unsigned(p[0]) << 8) | unsigned(p[1]);
}

// Converts to unsigned char first, so that a byte such as 0xFF compares equal to 0xFF and not to
// -1. The position must lie inside the data.
unsigned byte_at(const QByteArray& data, qint64 at)
{
    return static_cast<unsigned char>(data.at(at));
}

void append_circle_path(std::string& out, double x, double y, double r)
{
    // Four Bézier curves run anticlockwise from the rightmost point, each covering a quarter. With
    // r = 10 the control points lie k = 5.523 from the ends of their quarter. The last curve ends
    // on the starting point, so the path needs no closing operator before it is filled or stroked.
    const double k = r * CIRCLE_KAPPA;
    append_point(out, x + r, y);
    out += " m ";
    append_point(out, x + r, y + k); out += ' ';
    append_point(out, x + k, y + r); out += ' ';
    append_point(out, x, y + r);
    out += " c ";
    append_point(out, x - k, y + r); out += ' ';
    append_point(out, x - r, y + k); out += ' ';
    append_point(out, x - r, y);
    out += " c ";
    append_point(out, x - r, y - k); out += ' ';
    append_point(out, x - k, y - r); out += ' ';
    append_point(out, x, y - r);
    out += " c ";
    append_point(out, x + k, y - r); out += ' ';
    append_point(out, x + r, y - k); out += ' ';
    append_point(out, x + r, y);
    out += " c";
}

// Writes "x y m" for the first point and "x y l" for the following ones. Despite the name the path
// is left open: callers that want it closed add " h" themselves, while polyline() strokes it as it
// is. An empty list writes nothing.
void append_closed_path(std::string& out, const PdfPointList& points)
{
    bool first = true;
    for (const PdfPoint& p : points) {
        if (!first) out += ' ';
        append_point(out, p.x, p.y);
        out += first ? " m" : " l";
        first = false;
    }
}

// Bytes of one drawn command besides its numbers: enough for most commands to be
// written without the buffer growing in between.
constexpr std::size_t COMMAND_RESERVE = 256;

}  // namespace

// ---- Number formats ----------------------------------------------------------------

namespace {

// Writes the coordinate format of `value` into `buf` (at least 400 bytes); returns the end.
char* format_coordinate(char* buf, double value)
{
    // Checked before any conversion, because std::to_chars would write "inf" or "nan" into the
    // stream.
    require_finite(value);
    // Fast path: thousandths by multiplication, used only where the product is far
    // from a rounding tie, so that it agrees with rounding the exact binary value.
    if (std::fabs(value) < 1e9) {
        const double scaled = value * 1000.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        // The fraction is the distance above the lower thousandth. For 0.0005 the product is about
        // 0.5, too close to a tie to trust after the multiplication's own rounding, so the exact
        // conversion below decides.
        if (std::fabs(fraction - 0.5) > 1e-3) {
            const auto thousandths = static_cast<long long>(fraction < 0.5 ? whole : whole + 1.0);
            char* p = buf;
            // The sign comes from the value and not from the rounded number, so -0.0001 gives
            // "-0", the same text that the slow path produces after trimming.
            if (std::signbit(value)) *p++ = '-';
            const unsigned long long magnitude = thousandths < 0 ? static_cast<unsigned long long>(-thousandths)
                                                                 : static_cast<unsigned long long>(thousandths);
            p = std::to_chars(p, buf + 64, magnitude / 1000).ptr;
            // Trailing zeros are left out digit by digit. For 12.34 the magnitude is 12340: 12
            // goes before the point, the rest of 340 writes '3' and '4', and the final 0 is
            // dropped. For 12.005 the rest is 5 and "005" is written in full.
            const unsigned rest = static_cast<unsigned>(magnitude % 1000);
            if (rest != 0) {
                *p++ = '.';
                *p++ = static_cast<char>('0' + rest / 100);
                if (rest % 100 != 0) {
                    *p++ = static_cast<char>('0' + rest / 10 % 10);
                    if (rest % 10 != 0) *p++ = static_cast<char>('0' + rest % 10);
                }
            }
            return p;
        }
    }
    // The fixed format gives three decimals in every case, so the trimming loop stops at the point
    // at the latest: "100.000" becomes "100." and then "100", with the zeros of the whole part
    // untouched.
    char* end = std::to_chars(buf, buf + 400, value, std::chars_format::fixed, 3).ptr;
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    return end;
}

}  // namespace

// The coordinate format as a string of its own: at most three decimals without trailing zeros, so
// 3.0 gives "3" and 2.50 gives "2.5". Throws InvalidValueError for a value that is not finite.
std::string fmt(double value)
{
    char buf[400];
    return std::string(buf, format_coordinate(buf, value));
}

// Six significant digits, written without an exponent because PDF numbers have none. Most values
// leave at the early return; only those for which the general format chose scientific notation are
// taken apart and rebuilt.
std::string pdf_general(double value)
{
    require_finite(value);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    // Rewrite "d.ddddde±xx" positionally.
    std::string sign;
    std::string mantissa = text.substr(0, e);
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    // The text after 'e' carries a sign and at least two digits, such as "+06" or "-05", which
    // std::stoi reads directly.
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    if (exponent < 0) {
        // The first digit stands at decimal place -exponent, so one zero fewer goes before it. For
        // "1.234e-05" that is four zeros and then 1234, giving 0.00001234.
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        while (out.back() == '0') out.pop_back();
    } else {
        const auto int_len = static_cast<size_t>(exponent) + 1;
        // Zeros fill the places that the six digits do not reach: 1234567 arrives as
        // "1.23457e+06", needs seven whole digits and becomes "1234570".
        if (digits.size() <= int_len) {
            out = digits + std::string(int_len - digits.size(), '0');
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
            while (out.back() == '0') out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
    }
    return sign + out;
}

// Reads three pairs of hex digits after any leading '#' and scales each to the range 0 to 1, so
// "#ff8000" gives 1, 128/255 and 0. Characters after the sixth digit are ignored.
RgbComponents hex_to_rgb(QStringView color)
{
    qsizetype start = 0;
    while (start < color.size() && color[start] == u'#') ++start;
    const QStringView rest = color.mid(start);
    double parts[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        // The start is capped at the length, so a short text gives an empty slice instead of a
        // position past the end. "#fff" splits into "ff", "f" and an empty slice, and the empty
        // one makes it an invalid colour: the three-digit short form is not expanded.
        const QStringView slice = rest.mid(std::min<qsizetype>(i * 2, rest.size()), 2);
        bool ok = !slice.isEmpty();
        int value = 0;
        for (QChar c : slice) {
            const int digit = (c >= u'0' && c <= u'9')   ? c.unicode() - u'0'
                              : (c >= u'a' && c <= u'f') ? c.unicode() - u'a' + 10
                              : (c >= u'A' && c <= u'F') ? c.unicode() - u'A' + 10
                                                         : -1;
            if (digit < 0) {
                ok = false;
                break;
            }
            value = value * 16 + digit;
        }
        if (!ok) throw InvalidValueError(QStringLiteral("Invalid colour: ") + color.toString());
        parts[i] = value / 255.0;
    }
    return {parts[0], parts[1], parts[2]};
}

std::string escape_pdf(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Parentheses delimit a PDF literal string and the backslash escapes inside it, so these
        // three get a backslash in front: "a(b)" becomes "a\(b\)".
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out;
}

// ---- Images ----------------------------------------------------------------------

QByteArray PdfImage::to_object() const
{
    // The length counts the image data alone. The line feed before "endstream" lies outside it,
    // and the 10 bytes added to the reservation below are that line feed and the keyword.
    std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                       std::to_string(height) + " /ColorSpace /" + color_space + " /BitsPerComponent " +
                       std::to_string(bits_per_component) + " /Filter " + filters +
                       (decode_params.empty() ? std::string() : " " + decode_params) + " /Length " +
                       std::to_string(data.size()) + " >>\nstream\n";
    QByteArray out;
    out.reserve(static_cast<qsizetype>(dict.size()) + data.size() + 10);
    out.append(dict.data(), static_cast<qsizetype>(dict.size()));
    out.append(data);
    out.append("\nendstream");
    return out;
}

// Walks the segments of a JPEG up to its first baseline, extended or progressive frame header and
// reads the size and component count there. Returns nothing for data without the start marker,
// without such a frame, or with a frame that the PDF could not describe.
std::optional<JpegFrameInfo> jpeg_frame_info(const QByteArray& data)
{
    const qint64 size = data.size();
    if (size < 2 || byte_at(data, 0) != 0xFF || byte_at(data, 1) != 0xD8) return std::nullopt;
    bool adobe = false;
    qint64 index = 2;
    // The margin of nine bytes covers the marker and the eight bytes after it, so the reads of a
    // frame header up to index + 7 stay inside the data once index has moved past the marker.
    while (index + 9 < size) {
        if (byte_at(data, index) != 0xFF) {
            ++index;
            continue;
        }
        const unsigned marker = byte_at(data, index + 1);
        index += 2;
        // The start and end markers stand alone without a length field, so the scan goes on right
        // behind them.
        if (marker == 0xD8 || marker == 0xD9) continue;
        if (index + 2 > size) return std::nullopt;
        const qint64 length = be16(data, index);
        // The Adobe segment has to come before the frame header to be noticed, since the function
        // returns at the frame. The flag matters for four-component images, where load_pdf_image()
        // inverts the decoding.
        if (marker == 0xEE && length >= 7 && index + 7 <= size && data.mid(index + 2, 5) == "Adobe") adobe = true;
        if ((marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && index + 7 < size) {
            JpegFrameInfo info;
            // The offsets count from the length field: two bytes of length, one of sample
            // precision, two of height, two of width and one for the number of components. Height
            // comes before width.
            info.height = static_cast<int>(be16(data, index + 3));
            info.width = static_cast<int>(be16(data, index + 5));
            info.components = static_cast<int>(byte_at(data, index + 7));
            info.adobe = adobe;
            // PDF readers decode 8-bit samples only; 12-bit data would show as noise.
            if (byte_at(data, index + 2) != 8) return std::nullopt;
            // A frame without a size (defined later by a DNL segment) cannot be described.
            if (info.width <= 0 || info.height <= 0) return std::nullopt;
            return info;
        }
        if (length < 2) return std::nullopt;  // a damaged length would loop in place
        // The stored length includes its own two bytes, so adding it to the position of the length
        // field lands on the next marker.
        index += length;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> jpeg_size(const QByteArray& data)
{
    auto info = jpeg_frame_info(data);
    if (!info) return std::nullopt;
    return std::make_pair(info->width, info->height);
}

// Takes over the compressed pixels of a PNG without decoding them. This works for 8-bit grey or
// RGB images without interlacing, whose data a PDF reader can unpack itself; other kinds return
// nothing.
std::optional<PdfImage> png_pdf_image(const QByteArray& data)
{
    const qint64 size = data.size();
    std::optional<std::uint32_t> width, height;
    std::optional<unsigned> bit_depth, color_type, interlace;
    QByteArray idat;
    bool saw_idat = false;
    // Chunks start after the 8-byte signature, which the caller has checked. Each has a 4-byte
    // length, a 4-byte type, the data and a 4-byte checksum that is skipped unread. A 13-byte IHDR
    // at 8 has its data at 16, and the next chunk begins at 16 + 13 + 4 = 33.
    qint64 index = 8;
    while (index + 8 <= size) {
        const qint64 length = be32(data, index);
        const QByteArray chunk_type = data.mid(index + 4, 4);
        const qint64 data_start = index + 8;
        // A chunk that runs past the end of the file is damage, not data.
        if (length > size - data_start) return std::nullopt;
        index = data_start + length + 4;
        if (chunk_type == "IHDR") {
            if (length < 13) return std::nullopt;
            width = be32(data, data_start);
            height = be32(data, data_start + 4);
            bit_depth = byte_at(data, data_start + 8);
            color_type = byte_at(data, data_start + 9);
            interlace = byte_at(data, data_start + 12);
        } else if (chunk_type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream, so they are joined in file order
            // before being handed on as one stream.
            idat.append(data.constData() + data_start, length);
            saw_idat = true;
        } else if (chunk_type == "IEND") {
            break;
        }
    }
    if (!width || !height || !bit_depth || !color_type || !saw_idat) return std::nullopt;
    if (*bit_depth != 8 || (*color_type != 0 && *color_type != 2)) return std::nullopt;
    // Interlaced rows are stored in seven passes; the PNG predictor of a PDF reader
    // would read them as one image and show garbage.
    if (*interlace != 0) return std::nullopt;
    // The sizes are unsigned 32-bit in the file but int in PdfImage, so values that would turn
    // negative in the casts below are refused along with zero.
    if (*width == 0 || *height == 0 || *width > 0x7FFFFFFFu || *height > 0x7FFFFFFFu) return std::nullopt;
    const int colors = (*color_type == 0) ? 1 : 3;
    PdfImage image;
    image.width = static_cast<int>(*width);
    image.height = static_cast<int>(*height);
    image.bits_per_component = 8;
    image.color_space = (*color_type == 0) ? "DeviceGray" : "DeviceRGB";
    image.filters = "/FlateDecode";
    image.data = std::move(idat);
    // The unpacked rows still carry PNG's filter byte at their start. Predictor 15 tells the
    // reader to undo those filters, for which it needs the samples per pixel, their depth and the
    // row width.
    image.decode_params = "/DecodeParms << /Predictor 15 /Colors " + std::to_string(colors) +
                          " /BitsPerComponent 8 /Columns " + std::to_string(image.width) + " >>";
    return image;
}

// Chooses the format by the first bytes of the file, not by its name. A path that is empty,
// unreadable, too large or of another format returns nothing instead of throwing.
std::optional<PdfImage> load_pdf_image(const QString& source_path)
{
    if (source_path.isEmpty()) return std::nullopt;
    const QFileInfo info(source_path);
    if (!info.isFile() || info.size() > MAX_PDF_IMAGE_FILE_BYTES) return std::nullopt;
    QFile file(source_path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte more than allowed, so a file that has grown since the size check shows up
    // as too large, yet no more than that one byte is read in excess.
    const QByteArray data = file.read(MAX_PDF_IMAGE_FILE_BYTES + 1);
    if (data.size() > MAX_PDF_IMAGE_FILE_BYTES) return std::nullopt;
    if (data.size() >= 2 && byte_at(data, 0) == 0xFF && byte_at(data, 1) == 0xD8) {
        auto frame = jpeg_frame_info(data);
        if (!frame) return std::nullopt;
        PdfImage image;
        image.width = frame->width;
        image.height = frame->height;
        image.bits_per_component = 8;
        image.filters = "/DCTDecode";
        // The JPEG file goes in whole, because the DCTDecode filter reads the complete file
        // format. Only the size and the number of components had to be found out for the
        // dictionary.
        image.data = data;
        switch (frame->components) {
        case 1: image.color_space = "DeviceGray"; break;
        case 3: image.color_space = "DeviceRGB"; break;
        case 4:
            image.color_space = "DeviceCMYK";
            // Adobe writes CMYK JPEGs inverted; readers expect the inverted decode.
            if (frame->adobe) image.decode_params = "/Decode [1 0 1 0 1 0 1 0]";
            break;
        default: return std::nullopt;
        }
        return image;
    }
    static const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    if (data.startsWith(png_signature)) return png_pdf_image(data);
    return std::nullopt;
}

// ---- The writer ------------------------------------------------------------------

namespace {

// "%g"-style six digits, positional; the common case needs no temporary text.
void append_general(std::string& out, double value)
{
    require_finite(value);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    // Without an 'e' the text is already positional and is copied straight from the stack buffer;
    // the rare scientific form goes through pdf_general().
    if (std::find(buf, res.ptr, 'e') == res.ptr) {
        out.append(buf, static_cast<std::size_t>(res.ptr - buf));
        return;
    }
    out += pdf_general(value);
}

void append_coordinate(std::string& out, double value)
{
    char buf[400];
    out.append(buf, static_cast<std::size_t>(format_coordinate(buf, value) - buf));
}

// "q sx 0 0 sy x y cm /name Do Q": an image or form scaled and moved into place.
void append_placed_xobject(std::string& out, std::string_view name, double scale_x, double scale_y, double x, double y)
{
    out += "q ";
    append_coordinate(out, scale_x);
    out += " 0 0 ";
    append_coordinate(out, scale_y);
    out += ' ';
    append_point(out, x, y);
    out += " cm /";
    out += name;
    out += " Do Q";
}

}  // namespace

// Everything one drawing call writes is undone when any part of it fails (a
// non-finite number, an unreadable colour): the stream never holds half a command
// and no opacity state is left registered by a call that drew nothing.
template <typename Draw>
void SimplePdf::_atomically(Draw&& draw)
{
    // Only lengths are remembered, as drawing just appends. Calls may nest: text() runs
    // _single_line_text() inside its own call, so a failure first cuts the stream back to the
    // start of that line, is thrown on, and then cuts it back to the start of the whole text.
    const std::size_t content_size = _content.size();
    const std::size_t command_count = _command_ends.size();
    const std::size_t state_count = alpha_states.size();
    try {
        draw();
    } catch (...) {
        _content.resize(content_size);
        _command_ends.resize(command_count);
        _drop_alpha_states_after(state_count);
        throw;
    }
}

void SimplePdf::_drop_alpha_states_after(std::size_t count)
{
    // The remembered last pair may refer to a state that is about to go, and its number would
    // later be given to a different pair.
    if (alpha_states.size() > count) _last_alpha.reset();
    while (alpha_states.size() > count) {
        // States are removed from the end, so the remaining ones keep their numbers, which are
        // their positions plus one. The index entry goes with the state, or a later request would
        // find a number that no longer exists.
        _alpha_index.erase(alpha_states.back());
        alpha_states.pop_back();
    }
}

// Records the commands of `draw` as a reusable form and returns its name, for place_form().
// Opacity states registered meanwhile stay in the common list, so page and forms share one
// numbering.
std::string SimplePdf::define_form(const std::array<double, 4>& bbox, const std::function<void()>& draw)
{
    // Checked before anything is set aside: the box is first formatted in write_document(), and a
    // bad number would otherwise surface only there.
    for (double v : bbox) require_finite(v);
    const std::size_t state_count = alpha_states.size();
    // The page's stream is set aside while the form's commands are written in its place.
    std::string page_content;
    std::vector<std::size_t> page_command_ends;
    _content.swap(page_content);
    _command_ends.swap(page_command_ends);
    // The same swap serves both exits. After it _content is the page again and page_content holds
    // what the form drew, which is why page_content is what moves into the form below.
    auto restore_page = [&] {
        _content.swap(page_content);
        _command_ends.swap(page_command_ends);
    };
    try {
        draw();
    } catch (...) {
        restore_page();
        _drop_alpha_states_after(state_count);
        throw;
    }
    restore_page();
    std::string name = "Mk" + std::to_string(forms.size() + 1);
    forms.push_back({name, bbox, std::move(page_content)});
    return name;
}

void SimplePdf::place_form(std::string_view name, double x, double y)
{
    _atomically([&] {
        // With both scales at 1, the form keeps its size and its origin lands on (x, y). The name
        // is written as given and is not looked up among the forms.
        append_placed_xobject(_content, name, 1.0, 1.0, x, y);
        _end_command();
    });
}

SimplePdf::SimplePdf(double width_, double height_) : width(width_), height(height_)
{
    _content.reserve(4096);
    // These two commands are numbers 0 and 1 of the stream. The "q" is left open here on purpose,
    // and write_document() supplies the matching "Q"; the matrix after it is the identity.
    _command("q");
    _command("1 0 0 1 0 0 cm");
}

void SimplePdf::_reserve_more(std::size_t bytes)
{
    // Grows by doubling, so that many small reservations stay amortised.
    if (_content.size() + bytes > _content.capacity())
        _content.reserve(std::max(_content.capacity() * 2, _content.size() + bytes));
}

void SimplePdf::_end_command()
{
    // The stored end lies just behind the line feed, which makes it the start of the next command
    // as well. Text added to _content without this call would become part of the command that
    // follows.
    _content += '\n';
    _command_ends.push_back(_content.size());
}

void SimplePdf::_command(std::string_view text)
{
    _content += text;
    _end_command();
}

// The index must be below the number of commands. After construction the ends are 2 and 17, so
// command(1) starts at 2 and is 14 characters long. The view points into _content and is valid
// until the stream changes.
std::string_view SimplePdf::command(std::size_t index) const
{
    const std::size_t begin = index == 0 ? 0 : _command_ends[index - 1];
    // Each command ends in its line feed, which is not part of it.
    return std::string_view(_content).substr(begin, _command_ends[index] - 1 - begin);
}

std::vector<std::string> SimplePdf::commands() const
{
    std::vector<std::string> out;
    out.reserve(_command_ends.size());
    for (std::size_t i = 0; i < _command_ends.size(); ++i) out.emplace_back(command(i));
    return out;
}

// Gives the "r g b" operands of a colour from a few recent slots, then from a hash, and parses it
// only when both miss. Null slots are skipped because an unused key would equal an empty colour,
// which has to fail in hex_to_rgb(). The reference points into a slot that later lookups
// overwrite, so use it before asking for more colours.
const std::string& SimplePdf::_rgb_text(QStringView color)
{
    // Plots repeat a handful of colours thousands of times, a marker's fill and edge
    // taking turns: the last few are checked before the hash.
    for (const RecentRgb& recent : _recent_rgb)
        if (!recent.key.isNull() && recent.key == color) return recent.text;
    const QString key = color.toString();
    auto found = _rgb_cache.constFind(key);
    if (found == _rgb_cache.constEnd()) {
        std::string text;
        // A colour that cannot be read throws here, before the insertion, so the cache holds valid
        // texts only.
        append_rgb(text, hex_to_rgb(color));
        // Emptied as a whole once it has passed 4096 entries, which bounds its memory without
        // tracking which colours are in use.
        if (_rgb_cache.size() > 4096) _rgb_cache.clear();
        found = _rgb_cache.insert(key, std::move(text));
    }
    // The slots are filled in turn, the oldest giving way. The text is copied into the slot, so
    // the returned reference survives a later clearing of the hash.
    RecentRgb& slot = _recent_rgb[_next_recent_rgb];
    _next_recent_rgb = (_next_recent_rgb + 1) % _recent_rgb.size();
    slot.key = key;
    slot.text = *found;
    return slot.text;
}

// The operator comes with its leading space: " RG" sets the stroke colour and " rg" the fill
// colour. Without a surrounding "q" the colour stays in force for later commands.
void SimplePdf::_append_rgb_command(QStringView color, const char* op)
{
    // Looked up before anything is written, so an unreadable colour writes nothing.
    const std::string& rgb = _rgb_text(color);
    _content += rgb;
    _content += op;
    _end_command();
}

void SimplePdf::set_stroke_hex(QStringView color)
{
    _atomically([&] { _append_rgb_command(color, " RG"); });
}

void SimplePdf::_append_line_width(double width_)
{
    append_general(_content, width_);
    _content += " w";
    _end_command();
}

void SimplePdf::set_line_width(double width_)
{
    _atomically([&] { _append_line_width(width_); });
}

void SimplePdf::set_line_style(QStringView line_style)
{
    // The brackets hold the lengths drawn and skipped, so dashed means 8 on and 5 off, starting at
    // phase 0. A name other than these two gives a solid line.
    if (line_style == u"dashed")
        _command("[8 5] 0 d");
    else if (line_style == u"dotted")
        _command("[2 4] 0 d");
    else
        _command("[] 0 d");
}

// The name form of _alpha_number(): "GS" and the number, or nothing when the pair is fully opaque
// and needs no state.
std::optional<std::string> SimplePdf::_alpha_state(double fill_opacity, double stroke_opacity)
{
    const int number = _alpha_number(fill_opacity, stroke_opacity);
    if (number == 0) return std::nullopt;
    return "GS" + std::to_string(number);
}

int SimplePdf::_alpha_number(double fill_opacity, double stroke_opacity)
{
    // Every marker of a plot asks for the same pair; the rounding below is not cheap.
    if (_last_alpha && _last_alpha->fill_opacity == fill_opacity && _last_alpha->stroke_opacity == stroke_opacity)
        return _last_alpha->number;
    const int number = _registered_alpha_number(fill_opacity, stroke_opacity);
    // Remembered even when the number is 0, so opaque drawing takes the short way too.
    // _drop_alpha_states_after() clears this whenever it removes a state.
    _last_alpha = LastAlpha{fill_opacity, stroke_opacity, number};
    return number;
}

int SimplePdf::_registered_alpha_number(double fill_opacity, double stroke_opacity)
{
    // Clamping comes first, so 1.7 counts as 1, and rounding to six decimals lets nearly equal
    // opacities share a state.
    const double fill = round_to_decimals(clamp_opacity(fill_opacity), 6);
    const double stroke = round_to_decimals(clamp_opacity(stroke_opacity), 6);
    // Zero means that no state is needed, which is why the real numbers start at 1. Asking for
    // (0.5, 0.5), then (1, 0.5), then (0.5, 0.5) again gives 1, 2 and 1.
    if (fill >= 1.0 && stroke >= 1.0) return 0;
    const auto key = std::make_pair(fill + 0.0, stroke + 0.0);  // -0.0 and 0.0 are one key
    auto found = _alpha_index.find(key);
    if (found != _alpha_index.end()) return found->second;
    alpha_states.push_back(key);
    const int number = static_cast<int>(alpha_states.size());
    _alpha_index.emplace(key, number);
    return number;
}

// Opens a graphics state with the given opacities and tells whether it did. When it returns true
// the caller has to write a "Q" after its drawing, or the opacity would spread to later commands
// and the states would no longer pair up.
bool SimplePdf::_begin_alpha(double fill_opacity, double stroke_opacity)
{
    const int number = _alpha_number(fill_opacity, stroke_opacity);
    if (number == 0) return false;
    _content += "q /GS";
    char buf[16];
    _content.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, number).ptr - buf));
    _content += " gs";
    _end_command();
    return true;
}

// Fills the whole page rectangle, covering whatever was drawn before, so a background has to be
// painted first. The "q" and "Q" in the same command keep the fill colour from leaking out.
void SimplePdf::paint_page(QStringView color)
{
    const RgbComponents rgb = hex_to_rgb(color);
    _atomically([&] {
        _content += "q ";
        append_rgb(_content, rgb);
        _content += " rg 0 0 ";
        append_coordinate(_content, width);
        _content += ' ';
        append_coordinate(_content, height);
        _content += " re f Q";
        _end_command();
    });
}

void SimplePdf::image(const QString& source_path, double x, double y, double width_, double height_,
                      const PdfImageOptions& options)
{
    auto loaded = load_pdf_image(source_path);
    // A picture that cannot be loaded leaves the page unchanged and raises no error.
    if (!loaded) return;
    double draw_x = x, draw_y = y, draw_width = width_, draw_height = height_;
    bool clipped = false;
    if (options.source_rect && options.source_size) {
        const auto& [sx0, sy0, sx1, sy1] = *options.source_rect;
        const auto [source_width, source_height] = *options.source_size;
        const double crop_width = sx1 - sx0;
        const double crop_height = sy1 - sy0;
        if (crop_width > 0.0 && crop_height > 0.0 && source_width > 0 && source_height > 0) {
            // The crop is shown by drawing the full picture at the scale at which the crop fills
            // the target, and clipping the rest away. The source rectangle counts downwards from
            // the top, while PDF counts upwards. A 200 x 100 source cropped to (50, 0, 150, 50)
            // into a 100 x 50 target is drawn at x - 50 and y - 50 in its full size, so its upper
            // half falls into the target.
            const double scale_x = width_ / crop_width;
            const double scale_y = height_ / crop_height;
            draw_x = x - sx0 * scale_x;
            draw_y = y - (source_height - sy1) * scale_y;
            draw_width = source_width * scale_x;
            draw_height = source_height * scale_y;
            clipped = true;
        }
    }
    const std::string name = "Im" + std::to_string(images.size() + 1);
    _atomically([&] {
        // The clipping rectangle gets the outer state and the opacity the inner one, so at the end
        // the opacity's "Q" comes first and the clip's last.
        if (clipped) {
            _content += "q ";
            append_point(_content, x, y);
            _content += ' ';
            append_point(_content, width_, height_);
            _content += " re W n";
            _end_command();
        }
        const bool alpha = _begin_alpha(options.opacity);
        append_placed_xobject(_content, name, draw_width, draw_height, draw_x, draw_y);
        _end_command();
        if (alpha) _command("Q");
        if (clipped) _command("Q");
    });
    // Registered only once its drawing is written.
    loaded->name = name;
    images.push_back(std::move(*loaded));
}

// Strokes with the colour, width and dash currently in force, so the caller sets those first. The
// fill opacity passed is 1, as a line has nothing to fill.
void SimplePdf::line(double x1, double y1, double x2, double y2, double opacity)
{
    _atomically([&] {
        const bool alpha = _begin_alpha(1.0, opacity);
        append_point(_content, x1, y1);
        _content += " m ";
        append_point(_content, x2, y2);
        _content += " l S";
        _end_command();
        if (alpha) _command("Q");
    });
}

void SimplePdf::polyline(const PdfPointList& points, const PdfPolylineOptions& options)
{
    if (points.size() < 2) return;
    // The head is filled and so needs a colour of its own; without one just the shaft is drawn, in
    // the current stroke colour. An empty head is treated in the same way.
    const PdfPointList head = options.color ? arrow_head_polygon(points, options.arrow_head_size) : PdfPointList{};
    _atomically([&] {
        // A drawn head is filled at the polyline's own opacity, like its shaft.
        const bool alpha = _begin_alpha(head.empty() ? 1.0 : options.opacity, options.opacity);
        // Allows about 24 bytes for each point, so that long polylines do not make the buffer grow
        // many times over. It is an estimate and not a limit.
        _reserve_more(points.size() * 24 + COMMAND_RESERVE);
        append_closed_path(_content, points);
        _content += " S";
        _end_command();
        if (!head.empty()) {
            _append_rgb_command(*options.color, " rg");
            append_closed_path(_content, head);
            _content += " h f";
            _end_command();
        }
        if (alpha) _command("Q");
    });
}

void SimplePdf::circle(double x, double y, double radius, const PdfCircleOptions& options)
{
    _atomically([&] {
        // The state is opened before the colours and the width, so these settings end with its
        // "Q". For an opaque circle there is no such state, and its colours and width remain in
        // force afterwards: callers must not count on earlier settings.
        const bool alpha = _begin_alpha(options.opacity, options.opacity);
        if (options.fill_color) _append_rgb_command(*options.fill_color, " rg");
        _append_rgb_command(options.stroke_color, " RG");
        _append_line_width(options.stroke_width);
        append_circle_path(_content, x, y, radius);
        // "B" fills and then strokes the same path, while "S" only strokes. A circle without a
        // fill colour leaves its inside untouched.
        _content += options.fill_color ? " B" : " S";
        _end_command();
        if (alpha) _command("Q");
    });
}

void SimplePdf::_append_outline(const PdfPointList& points, const char* op)
{
    append_closed_path(_content, points);
    _content += op;
    _end_command();
}

void SimplePdf::polygon(const PdfPointList& points, const PdfPolygonOptions& options)
{
    // _append_fill_pattern() reads the first point without checking, so this early return also
    // protects that access.
    if (points.empty()) return;
    // A width of zero means no outline, as in SVG (PDF would draw a hairline).
    const bool stroked = options.stroke_width > 0.0;
    _atomically([&] {
        _reserve_more(points.size() * 24 + COMMAND_RESERVE);
        const bool alpha = _begin_alpha(options.fill_opacity, options.stroke_opacity);
        if (options.fill_color) _append_rgb_command(*options.fill_color, " rg");
        _append_rgb_command(options.stroke_color, " RG");
        _append_line_width(options.stroke_width);
        set_line_style(options.line_style);
        if (stroked)
            _append_outline(points, options.fill_color ? " h B" : " h S");
        else if (options.fill_color)
            _append_outline(points, " h f");
        if (alpha) _command("Q");
        // Needed when no opacity state was opened: the dash pattern would otherwise carry over to
        // whatever is drawn next. After a "Q" it merely repeats the solid style.
        set_line_style(u"solid");

        if (!_append_fill_pattern(points, options) || !stroked) return;

        // The pattern has been painted over the inner half of the outline, so the outline is drawn
        // once more on top. Its colour, width and style have to be set again because the pattern
        // switched to solid black strokes of its own width.
        _append_rgb_command(options.stroke_color, " RG");
        _append_line_width(options.stroke_width);
        set_line_style(options.line_style);
        _append_outline(points, " h S");
        set_line_style(u"solid");
    });
}

// Draws the hatching and returns whether it wrote anything, which tells polygon() that the stroke
// settings have changed. The normalised name is tested a second time, since another spelling may
// also stand for no pattern.
bool SimplePdf::_append_fill_pattern(const PdfPointList& points, const PdfPolygonOptions& options)
{
    // Nearly every polygon (each marker outline) has no pattern: skip the name's normalising.
    if (options.fill_pattern == POLYGON_PATTERN_NONE) return false;
    const QString pattern = normalize_polygon_fill_pattern(options.fill_pattern);
    if (pattern == POLYGON_PATTERN_NONE) return false;
    double left = points.front().x, right = left, bottom = points.front().y, top = bottom;
    for (const PdfPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const PatternMetrics metrics = polygon_pattern_metrics(Record(options.fill_pattern_scale));
    // Only the part of the polygon that lies on the page is hatched: a huge polygon
    // costs no more than the page.
    const PatternGeometry geometry = polygon_pattern_geometry_for_bounds(
        Record(pattern), {left, bottom, right, top},
        {.tile_size = metrics.tile_size, .visible_bounds = std::array<double, 4>{0.0, 0.0, width, height}});
    std::vector<PatternPoint> polygon;
    polygon.reserve(points.size());
    for (const PdfPoint& p : points) polygon.push_back({p.x, p.y});
    // The geometry is laid out for the bounding box, so it reaches outside any polygon that does
    // not fill its box. Lines are cut at the polygon's edge, while dots are selected with their
    // radius taken into account.
    const auto pieces = clip_segments_to_polygon(geometry.segments, polygon);
    const auto dots = filter_circles_inside_polygon(geometry.dots, polygon, metrics.dot_radius);

    // Colour, width and dash are set once for all the segments that follow; each segment then
    // costs one short command.
    _content += "0 0 0 RG ";
    append_general(_content, metrics.stroke_width);
    _content += " w [] 0 d";
    _end_command();
    for (const PatternSegment& piece : pieces) {
        append_point(_content, piece.start.x, piece.start.y);
        _content += " m ";
        append_point(_content, piece.end.x, piece.end.y);
        _content += " l S";
        _end_command();
    }
    if (!dots.empty()) {
        _command("0 0 0 rg");
        for (const PatternPoint& dot : dots) {
            append_circle_path(_content, dot.x, dot.y, metrics.dot_radius);
            _content += " f";
            _end_command();
        }
    }
    return true;
}

// ---- Text ------------------------------------------------------------------------

double adjusted_pdf_x(QStringView value, double x, double font_size_, QStringView anchor, bool bold)
{
    // Takes an average character width of half the font size, or 0.55 of it in bold, instead of
    // measuring glyphs. Ten characters at size 12 count as 60, so centred text starts 30 to the
    // left of x and right-aligned text 60. The anchor "top" is centred horizontally as well, and
    // names not tested here start at x.
    const double estimated = static_cast<double>(code_point_length(value)) * font_size_ * (bold ? 0.55 : 0.5);
    if (anchor == u"center" || anchor == u"top") return x - estimated / 2.0;
    if (anchor == u"right") return x - estimated;
    return x;
}

// Draws one or more lines around the anchor (x, y) in up to three layers, from the bottom up:
// background box, halo and letters. Each layer moves the origin to the anchor, so the lines are
// laid out in local coordinates where the anchor is (0, 0).
void SimplePdf::text(const QString& value, double x, double y, const PdfTextOptions& options)
{
    const QStringList lines = value.split(u'\n');
    const double line_height = font_size * 1.2;
    qsizetype longest = 0;
    for (const QString& l : lines) longest = std::max(longest, code_point_length(l));
    const double estimated_width = static_cast<double>(longest) * font_size * (options.bold ? 0.55 : 0.5);
    const double estimated_height = static_cast<double>(std::max<qsizetype>(1, lines.size())) * line_height;
    const double radians = options.rotation * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Writes the matrix that turns anticlockwise by the rotation and moves the origin to (x, y).
    // For 90 degrees it gives "0 1 -1 0 x y cm".
    auto append_rotation = [&] {
        append_coordinate(_content, c);
        _content += ' ';
        append_coordinate(_content, s);
        _content += ' ';
        append_coordinate(_content, -s);
        _content += ' ';
        append_coordinate(_content, c);
        _content += ' ';
        append_point(_content, x, y);
        _content += " cm";
    };

    _atomically([&] {
        if (options.background_color) {
            const auto [left, screen_top] =
                anchored_text_box_origin({0.0, 0.0}, estimated_width, estimated_height, options.anchor);
            // The box origin is given with y pointing down, so its sign is flipped and the height
            // subtracted to reach the lower edge. A box with its top at -6 and a height of 12 has
            // its bottom at 6 - 12 = -6.
            const double bottom = -screen_top - estimated_height;
            const std::string& rgb = _rgb_text(*options.background_color);
            _content += "q ";
            if (options.rotation != 0.0) {
                append_rotation();
            } else {
                _content += "1 0 0 1 ";
                append_point(_content, x, y);
                _content += " cm";
            }
            _content += ' ';
            _content += rgb;
            _content += " rg ";
            // The box is two units larger on each side than the estimated text, hence 2 off the
            // corner and 4 onto both sizes.
            append_point(_content, left - 2.0, bottom - 2.0);
            _content += ' ';
            append_point(_content, estimated_width + 4.0, estimated_height + 4.0);
            _content += " re f Q";
            _end_command();
        }
        // A top-anchored block hangs below its anchor: the first baseline lies one font
        // size down, as in the SVG file and on screen. Other anchors centre the block.
        const bool top = options.anchor == u"top_left" || options.anchor == u"top";
        // _single_line_text() lowers each baseline by another 0.35 of the font size. At size 10 a
        // top-anchored block starts at -6.5 and its baseline ends up at -10. Three lines with
        // another anchor have a line height of 12 and start at 12, 0 and -12, evenly around the
        // anchor.
        const double first_y = top ? -font_size * (1.0 - 0.35)
                                   : static_cast<double>(lines.size() - 1) * line_height / 2.0;
        if (options.halo_color && options.halo_width > 0.0) {
            // The halo: the same letters stroked in the halo colour first, round-joined,
            // in a state of their own so that the page's stroke settings stay as they were.
            _content += "q ";
            _end_command();
            // Up to three states are nested here: the halo's own, the opacity's if one is needed,
            // and the rotated one. The three "Q" commands below close them from the inside out.
            const bool light = _begin_alpha(1.0, options.halo_opacity);
            _append_rgb_command(*options.halo_color, " RG");
            _append_line_width(options.halo_width);
            _command("1 j 1 J");
            _content += "q ";
            append_rotation();
            _end_command();
            for (qsizetype i = 0; i < lines.size(); ++i)
                _single_line_text(lines[i], 0.0, first_y - static_cast<double>(i) * line_height, options.anchor,
                                  options.bold, options.halo_width);
            _command("Q");
            if (light) _command("Q");
            _command("Q");
        }
        // Set outside the "q" that follows, so this fill colour is still in force after the call.
        _append_rgb_command(options.color, " rg");
        _content += "q ";
        append_rotation();
        _end_command();
        for (qsizetype i = 0; i < lines.size(); ++i)
            _single_line_text(lines[i], 0.0, first_y - static_cast<double>(i) * line_height, options.anchor,
                              options.bold);
        _command("Q");
    });
}

// Draws one line as PDF text when winansi_text() can supply its bytes, and otherwise as filled
// glyph outlines. A positive stroke_width draws the letters as strokes, which text() uses for the
// halo.
void SimplePdf::_single_line_text(const QString& value, double x, double y, QStringView anchor, bool bold,
                                  double stroke_width)
{
    const bool stroke = stroke_width > 0.0;
    const auto literal = winansi_text(value);
    if (!literal) {
        const GlyphOutline outline = unicode_outline(value, bold);
        // Outlines come with their real advance, so alignment here is exact, while the text branch
        // below relies on the estimate of adjusted_pdf_x().
        const double line_width = outline.advance * font_size;
        if (anchor == u"center" || anchor == u"top")
            x -= line_width / 2.0;
        else if (anchor == u"right")
            x -= line_width;
        // Puts the baseline a little below y so that the letters appear vertically centred on it;
        // the text branch does the same.
        y -= font_size * 0.35;
        static const char hex_digits[] = "0123456789abcdef";
        _atomically([&] {
            // Outlines alone carry no characters, so the original text is attached for searching
            // and copying. It is written as UTF-16 in hex after the byte order mark feff: U+03A9
            // becomes 03a9, and a character beyond the basic plane takes two units.
            _content += "/Span << /ActualText <feff";
            for (QChar unit : value) {
                const char16_t u = unit.unicode();
                _content += hex_digits[(u >> 12) & 0xF];
                _content += hex_digits[(u >> 8) & 0xF];
                _content += hex_digits[(u >> 4) & 0xF];
                _content += hex_digits[u & 0xF];
            }
            // The span contains line feeds of its own but ends as one command, so commands cannot
            // be told apart by splitting the stream at line feeds; _command_ends is what separates
            // them.
            _content += "> >> BDC\nq ";
            append_coordinate(_content, font_size);
            _content += " 0 0 ";
            append_coordinate(_content, font_size);
            _content += ' ';
            append_point(_content, x, y);
            _content += " cm\n";
            if (stroke) {
                // The outline's own fill operator gives way to a stroke whose width,
                // drawn in glyph units, is the halo's on the page.
                std::string path = outline.operators;
                // Cuts the trailing "f" or "f*" off the outline, so that a path ending in "h f"
                // ends in "h S" instead. An outline without operators leaves an empty path.
                const std::size_t fill = path.find_last_not_of("f*");
                path.resize(fill == std::string::npos ? 0 : fill + 1);
                // The matrix above enlarges the line width along with the glyphs. A halo of 3 at
                // font size 12 is written as 0.25 and comes out as 3 on the page. The test avoids
                // dividing by a font size of zero.
                append_general(_content, font_size > 0.0 ? stroke_width / font_size : 0.0);
                _content += " w\n";
                _content += path;
                _content += "S";
            } else {
                _content += outline.operators;
            }
            _content += "\nQ\nEMC";
            _end_command();
        });
        return;
    }
    x = adjusted_pdf_x(value, x, font_size, anchor, bold);
    y -= font_size * 0.35;
    _atomically([&] {
        // F1 and F2 are the regular and the bold font that write_document() lists in the page's
        // resources.
        _content += bold ? "BT /F2 " : "BT /F1 ";
        append_general(_content, font_size);
        _content += " Tf ";
        // Text mode 1 strokes the letters instead of filling them. It is not reset here: the "Q"
        // that text() writes after the halo's lines restores the filled mode.
        if (stroke) _content += "1 Tr ";
        append_point(_content, x, y);
        _content += " Td (";
        _content += *literal;
        _content += ") Tj ET";
        _end_command();
    });
}

// ---- Assembly --------------------------------------------------------------------

namespace {

// The zlib stream of `text` (what /FlateDecode reads). The same text always gives
// the same bytes, so two exports of one drawing are identical. The fastest level:
// a page of a hundred thousand samples holds tens of megabytes of commands, and the
// stronger levels took longer than writing them out plain while saving little more.
std::string deflate_bytes(std::initializer_list<std::string_view> pieces)
{
    // The pieces are fed one after the other and the output grows as it comes, so
    // neither their concatenation nor a buffer of the bound's size is ever held: the
    // bytes are those of compressing the concatenation in one call.
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
    std::string data;
    constexpr std::size_t GROWTH = 1 << 20;
    const auto run = [&](std::string_view input, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        int status = Z_OK;
        do {
            // The zeroed stream starts with no output space, so the first pass allocates it too.
            // The buffer grows only when it is full, and next_out is set again after each growth
            // because resizing may move the data.
            if (stream.avail_out == 0) {
                const std::size_t used = data.size();
                data.resize(used + GROWTH);
                stream.next_out = reinterpret_cast<Bytef*>(data.data() + used);
                stream.avail_out = static_cast<uInt>(GROWTH);
            }
            // While input is being fed, the loop ends once that input is used up. With Z_FINISH it
            // goes on until zlib reports the end of the stream, since one call may not have room
            // for all that is pending.
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                throw std::bad_alloc();
            }
        } while (stream.avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    // Fed a megabyte at a time, so a long export can stop or let the window paint in
    // between (the output does not depend on how the input is split).
    constexpr std::size_t PART = std::size_t{1} << 20;
    for (std::string_view piece : pieces)
        for (std::size_t at = 0; at < piece.size(); at += PART) {
            run(piece.substr(at, std::min(PART, piece.size() - at)), Z_NO_FLUSH);
            export_checkpoint(EXPORT_STEPS_PER_CLOCK_LOOK);
        }
    // An empty last run makes zlib write out what it still holds and the closing checksum. This
    // also produces a valid stream when all the pieces were empty.
    run({}, Z_FINISH);
    // Drops the unused end of the last block: two blocks make 2097152 bytes, and with 500000 of
    // them still free the result is 1597152 bytes long.
    data.resize(data.size() - stream.avail_out);
    deflateEnd(&stream);
    return data;
}

}  // namespace

// Writes the complete file into `out`, which should be empty at the start because offsets are
// counted from its beginning. With `spill`, full chunks are handed over and removed along the way,
// and the bytes left in `out` at the end are for the caller to write.
void SimplePdf::write_document(std::string& out, const std::function<void(std::string&)>& spill,
                               std::size_t chunk_bytes) const
{
    // Object numbers are fixed in advance because the page names objects that are written after
    // it. Catalog, page tree, page and two fonts take 1 to 5. With two states, one image and one
    // form, the states get 6 and 7, the image 8, the form 9 and the page's stream 10. The objects
    // below must be written in this same order.
    const size_t state_count = alpha_states.size();
    const size_t image_count = images.size();
    const size_t form_count = forms.size();
    const size_t image_start_id = 6 + state_count;
    const size_t form_start_id = image_start_id + image_count;
    const size_t content_object_id = form_start_id + form_count;

    std::string ext_g_state, x_object;
    if (state_count > 0) {
        ext_g_state = " /ExtGState << ";
        for (size_t i = 0; i < state_count; ++i) {
            if (i) ext_g_state += ' ';
            ext_g_state += "/GS" + std::to_string(i + 1) + " " + std::to_string(6 + i) + " 0 R";
        }
        ext_g_state += " >>";
    }
    if (image_count + form_count > 0) {
        x_object = " /XObject << ";
        for (size_t i = 0; i < image_count; ++i) {
            if (i) x_object += ' ';
            x_object += "/" + images[i].name + " " + std::to_string(image_start_id + i) + " 0 R";
        }
        for (size_t i = 0; i < form_count; ++i) {
            // A space is needed before a form when another form or any image comes before it in
            // the dictionary.
            if (i + image_count) x_object += ' ';
            x_object += "/" + forms[i].name + " " + std::to_string(form_start_id + i) + " 0 R";
        }
        x_object += " >>";
    }

    // Bytes already handed to `spill`; offsets count from the start of the file.
    qint64 handed_on = 0;
    auto position = [&] { return handed_on + static_cast<qint64>(out.size()); };
    auto maybe_spill = [&] {
        if (!spill || out.size() < chunk_bytes) return;
        // Counted before the buffer is handed over and cleared, so position() stays the same
        // across a spill and later offsets remain right.
        handed_on += static_cast<qint64>(out.size());
        spill(out);
        out.clear();
    };
    std::vector<qint64> offsets;
    auto begin_object = [&] {
        // The offset is taken before the object's number is written, and the number is the count
        // of offsets so far. Object n therefore has its offset at index n - 1.
        offsets.push_back(position());
        out += std::to_string(offsets.size());
        out += " 0 obj\n";
    };
    auto end_object = [&] { out += "\nendobj\n"; };
    auto add_object = [&](std::string_view body) {
        begin_object();
        out += body;
        end_object();
        maybe_spill();
    };

    out += "%PDF-1.4\n";
    add_object("<< /Type /Catalog /Pages 2 0 R >>");
    add_object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    add_object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fmt(width) + " " + fmt(height) +
               "] /Resources << /Font << /F1 4 0 R /F2 5 0 R >>" + ext_g_state + x_object + " >> /Contents " +
               std::to_string(content_object_id) + " 0 R >>");
    add_object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    add_object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (const auto& [fill, stroke] : alpha_states)
        add_object("<< /Type /ExtGState /ca " + pdf_general(fill) + " /CA " + pdf_general(stroke) + " >>");
    for (const auto& image : images) {
        const QByteArray object = image.to_object();
        add_object(std::string_view(object.constData(), static_cast<std::size_t>(object.size())));
    }
    auto append_data = [&](std::string_view data) {
        if (!spill) {
            out += data;
            return;
        }
        // Handed on in pieces of the chunk size, so the file is never held twice.
        for (std::size_t at = 0; at < data.size();) {
            // Fills the buffer exactly up to the chunk size: with 30 bytes waiting and chunks of
            // 100, it takes 70. When the buffer is already full it takes one byte, so the loop
            // still advances and the next check hands the chunk on.
            const std::size_t room = out.size() < chunk_bytes ? chunk_bytes - out.size() : 1;
            const std::size_t take = std::min(room, data.size() - at);
            out.append(data.substr(at, take));
            at += take;
            maybe_spill();
        }
    };
    // A stream's data, then the line feed that ends it (outside its length). Deflated
    // when that makes the object smaller: a stream of a few commands stays as it is.
    // `tail` follows `data` in the stream (the page's closing "Q"), kept apart so the
    // page's commands are never copied.
    auto append_stream = [&](const std::string& dictionary_start, std::string_view data, std::string_view tail = {}) {
        static constexpr std::string_view FILTER = " /Filter /FlateDecode";
        std::string deflated;
        bool filtered = false;
        if (compress_streams) {
            deflated = deflate_bytes({data, tail});
            // The filter entry takes 21 bytes itself and is counted in. A stream of 40 bytes that
            // deflates to 25 would need 46, so it is written plain.
            filtered = deflated.size() + FILTER.size() < data.size() + tail.size();
            if (filtered) {
                // From here on `data` refers to the local `deflated`, which lives until the end of
                // the lambda. The tail is already inside it and must not be written a second time.
                data = deflated;
                tail = {};
            }
        }
        out += dictionary_start + " /Length " + std::to_string(data.size() + tail.size());
        if (filtered) out += FILTER;
        out += " >>\nstream\n";
        append_data(data);
        append_data(tail);
        out += "\nendstream";
    };
    for (const PdfForm& form : forms) {
        begin_object();
        // A form names its resources itself, so it repeats the page's dictionary of opacity
        // states; the numbers inside its commands were given out from that same list.
        append_stream("<< /Type /XObject /Subtype /Form /BBox [" + fmt(form.bbox[0]) + " " + fmt(form.bbox[1]) + " " +
                          fmt(form.bbox[2]) + " " + fmt(form.bbox[3]) + "] /Resources <<" + ext_g_state + " >>",
                      form.content);
        end_object();
        maybe_spill();
    }
    begin_object();
    // The page's stream: the commands, each ending in a line feed, and a closing "Q".
    if (compress_streams) {
        append_stream("<<", _content, "Q");
    } else {
        out += "<< /Length " + std::to_string(_content.size() + 1) + " >>\nstream\n";
        append_data(_content);
        out += "Q\nendstream";
    }
    end_object();

    const qint64 xref_offset = position();
    // One more than the objects written, as the table begins with the entry for object 0, the head
    // of the free list.
    const size_t n = offsets.size() + 1;
    out += "xref\n0 " + std::to_string(n) + "\n";
    out += "0000000000 65535 f \n";
    char entry[32];
    for (qint64 offset : offsets) {
        // Readers find entries by their position, so each has to be exactly 20 bytes long,
        // including the space before the line feed. The first object follows the 9-byte header and
        // gets "0000000009 00000 n ".
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        out += entry;
    }
    // A reader starts at the end of the file: startxref leads it to the table, and /Root names the
    // catalog, which was written as object 1.
    out += "trailer\n<< /Size " + std::to_string(n) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref_offset) +
           "\n%%EOF";
}

// Returns the whole file at once by writing without a spill function. The size worked out first is
// only an estimate to avoid repeated growth, with 80 bytes for a state and 300 for an image's
// dictionary; the buffer still grows if that is too little.
QByteArray SimplePdf::to_bytes() const
{
    std::size_t size = 1024 + alpha_states.size() * 80 + _content.size();
    for (const auto& image : images) size += static_cast<std::size_t>(image.data.size()) + 300;
    std::string out;
    out.reserve(size);
    write_document(out);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace varonite
