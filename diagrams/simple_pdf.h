#pragma once
// A small one-page PDF 1.4 writer: the content stream, the opacity graphics states,
// the two Helvetica font resources, embedded JPEG and 8-bit PNG images and the
// cross-reference table, assembled byte for byte without any PDF library.
//
// Coordinates are page coordinates (origin at the lower-left corner, y upwards).
// The drawing operations never flip anything: callers turn canvas points (y down)
// into page points (height - y) before they call.

#include "diagrams/render_primitives.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite {

// Page points share the scene's point type; only the meaning of y differs.
using PdfPoint = Point;
using PdfPointList = PointList;

// Coordinate format: three decimals, trailing zeros and a trailing point removed,
// never an exponent (12.0 -> "12", 2.0005 -> "2.001", -0.0004 -> "-0").
// A non-finite value has no PDF spelling and throws InvalidValueError.
std::string fmt(double value);
// Six significant digits like "%g" but always positional, because PDF number syntax
// has no exponent (0.5 -> "0.5", 1.0 -> "1", 0.00005 -> "0.00005").
// A non-finite value throws InvalidValueError.
std::string pdf_general(double value);

struct RgbComponents {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    bool operator==(const RgbComponents&) const = default;
};
// "#rrggbb" (any number of leading '#', either case, characters after the sixth
// ignored) to components 0..1. An empty or non-hexadecimal slice throws InvalidValueError.
RgbComponents hex_to_rgb(QStringView color);
// Backslash, '(' and ')' escaped for a PDF literal string.
std::string escape_pdf(const std::string& value);

// ---- Images ----------------------------------------------------------------------

// Image files larger than this are not embedded (a project could name any file).
inline constexpr qint64 MAX_PDF_IMAGE_FILE_BYTES = 256LL * 1024 * 1024;

struct PdfImage {
    std::string name;
    int width = 0;
    int height = 0;
    int bits_per_component = 8;
    std::string color_space;  // "DeviceRGB", "DeviceGray" or "DeviceCMYK"
    std::string filters;      // "/DCTDecode" or "/FlateDecode"
    QByteArray data;
    std::string decode_params;  // extra dictionary entries; empty for an ordinary JPEG

    QByteArray to_object() const;
};

struct JpegFrameInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false;  // an APP14 "Adobe" segment: CMYK data is stored inverted
};
// Walks the JPEG segments up to the first baseline, extended or progressive frame
// header. No value for a damaged or unsupported file.
std::optional<JpegFrameInfo> jpeg_frame_info(const QByteArray& data);
std::optional<std::pair<int, int>> jpeg_size(const QByteArray& data);
// An 8-bit, non-interlaced greyscale or RGB PNG as a Flate image with the PNG
// predictors; no value for any other or damaged PNG.
std::optional<PdfImage> png_pdf_image(const QByteArray& data);
// JPEG or PNG by content; no value for an unreadable, oversized or unsupported file.
std::optional<PdfImage> load_pdf_image(const QString& source_path);

// ---- Drawing options -------------------------------------------------------------

struct PdfImageOptions {
    double opacity = 1.0;
    std::optional<std::array<double, 4>> source_rect{};  // left, top, right, bottom in source pixels
    std::optional<std::pair<int, int>> source_size{};    // source width and height in pixels
};

struct PdfPolylineOptions {
    double opacity = 1.0;
    double arrow_head_size = 0.0;
    std::optional<QString> color{};  // arrow-head colour; no head without it
};

struct PdfCircleOptions {
    std::optional<QString> fill_color{};
    QString stroke_color{};
    double stroke_width = 0.0;
    double opacity = 1.0;
};

struct PdfPolygonOptions {
    std::optional<QString> fill_color{};
    double fill_opacity = 1.0;
    QString stroke_color{};
    double stroke_width = 0.0;
    QString line_style = QStringLiteral("solid");
    double stroke_opacity = 1.0;
    QString fill_pattern = QStringLiteral("none");
    double fill_pattern_scale = 1.0;
};

struct PdfTextOptions {
    double rotation = 0.0;  // degrees, counter-clockwise on the page
    QString anchor = QStringLiteral("start");
    bool bold = false;
    QString color = QStringLiteral("#000000");
    std::optional<QString> background_color{};
    // A stroke of this colour and width drawn under the letters' fill (a halo).
    std::optional<QString> halo_color{};
    double halo_width = 0.0;
    double halo_opacity = 1.0;
};

// ---- The writer ------------------------------------------------------------------

// A form XObject: drawing recorded once and placed on the page any number of times.
struct PdfForm {
    std::string name;
    std::array<double, 4> bbox{};  // left, bottom, right, top in the form's own space
    std::string content;           // its commands, each followed by a line feed
};

class SimplePdf {
public:
    SimplePdf(double width, double height);

    double width = 0.0;
    double height = 0.0;
    double font_size = 12.0;
    // Opacity pairs (fill, stroke) in order of first use; the state of entry i is "GS<i+1>".
    std::vector<std::pair<double, double>> alpha_states;
    std::vector<PdfImage> images;
    std::vector<PdfForm> forms;
    // Writes the page's and the forms' content streams under the Flate filter.
    bool compress_streams = false;

    // The content stream so far: every command followed by a line feed. Drawing writes
    // straight into this one buffer; the accessors below read single commands back.
    const std::string& content() const { return _content; }
    std::size_t command_count() const { return _command_ends.size(); }
    // Command `index` without its line feed (a text drawn as outlines spans several lines).
    std::string_view command(std::size_t index) const;
    // Copies of all commands in order.
    std::vector<std::string> commands() const;

    void set_stroke_hex(QStringView color);
    void set_line_width(double width);
    // "solid", "dashed" (8 on, 5 off) or "dotted" (2 on, 4 off); any other text is drawn solid.
    void set_line_style(QStringView line_style);
    void set_font_size(double size) { font_size = size; }
    // Name of the graphics state for the clamped, rounded pair, registered on first
    // use; no value when both are fully opaque.
    std::optional<std::string> _alpha_state(double fill_opacity, double stroke_opacity = 1.0);

    // Fills the whole page with a colour (below everything drawn later).
    void paint_page(QStringView color);

    void image(const QString& source_path, double x, double y, double width, double height,
               const PdfImageOptions& options = {});
    void line(double x1, double y1, double x2, double y2, double opacity = 1.0);
    void polyline(const PdfPointList& points, const PdfPolylineOptions& options = {});
    void circle(double x, double y, double radius, const PdfCircleOptions& options);
    void polygon(const PdfPointList& points, const PdfPolygonOptions& options);
    void text(const QString& value, double x, double y, const PdfTextOptions& options = {});
    // With a `stroke_width` above zero, the letters' outlines are stroked that wide
    // instead of filled.
    void _single_line_text(const QString& value, double x, double y, QStringView anchor, bool bold,
                           double stroke_width = 0.0);

    // Records what `draw` draws (through the operations above) into a new form
    // instead of onto the page, and returns the form's name: "Mk1", "Mk2", ...
    // When `draw` throws, no form is added and the page is as it was.
    std::string define_form(const std::array<double, 4>& bbox, const std::function<void()>& draw);
    // Draws the named form with its origin at (x, y).
    void place_form(std::string_view name, double x, double y);

    // The complete file. Changes nothing, so drawing may go on afterwards.
    QByteArray to_bytes() const;
    // The same bytes appended to `out`; with `spill`, each time `out` holds at least
    // `chunk_bytes` it is handed on and emptied, so the file is never held whole.
    void write_document(std::string& out, const std::function<void(std::string&)>& spill = {},
                        std::size_t chunk_bytes = 256 * 1024) const;

private:
    template <typename Draw>
    void _atomically(Draw&& draw);
    // Forgets the opacity states registered after the first `count`.
    void _drop_alpha_states_after(std::size_t count);
    void _reserve_more(std::size_t bytes);
    void _end_command();
    void _command(std::string_view text);
    void _append_rgb_command(QStringView color, const char* op);
    void _append_line_width(double width);
    void _append_outline(const PdfPointList& points, const char* op);
    // Number of the opacity state for the pair, 0 when both are fully opaque.
    int _alpha_number(double fill_opacity, double stroke_opacity);
    int _registered_alpha_number(double fill_opacity, double stroke_opacity);
    // Writes "q /GS<n> gs" when the pair needs a state; true when it did.
    bool _begin_alpha(double fill_opacity, double stroke_opacity = 1.0);

    // Hatch lines and dots of a fill pattern, cut to the polygon and to the page;
    // false when the pattern is "none".
    bool _append_fill_pattern(const PdfPointList& points, const PdfPolygonOptions& options);

    // "r g b" text of a colour, remembered per colour text.
    const std::string& _rgb_text(QStringView color);

    std::map<std::pair<double, double>, int> _alpha_index;
    QHash<QString, std::string> _rgb_cache;
    struct RecentRgb {
        QString key;
        std::string text;
    };
    std::array<RecentRgb, 8> _recent_rgb;
    std::size_t _next_recent_rgb = 0;
    struct LastAlpha {
        double fill_opacity;
        double stroke_opacity;
        int number;
    };
    std::optional<LastAlpha> _last_alpha;
    std::string _content;
    std::vector<std::size_t> _command_ends;  // end of each command, its line feed included
};

// Start of a base-font line for its anchor, from a width estimated by character count.
double adjusted_pdf_x(QStringView value, double x, double font_size, QStringView anchor, bool bold = false);

}  // namespace varonite
