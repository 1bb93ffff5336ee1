/*
 * Turns drawing calls into lines of text, each built from the call's name and its arguments joined
 * as numbers, and appends them to one log. Queries such as fontMetrics and textWidth answer from a
 * fixed model and leave no line. The other state is small: the save depth, the refused font names
 * and the size of a bitmap context. A context from createBitmapContext keeps its own log, so what
 * is drawn on it does not appear in its parent's.
 */
#include "Platform/graphics/RecordingContext.h"

#include <cstdio>

#include "Platform/graphics/Utf8.h"

namespace platform::graphics {

std::string formatNumber(double value) {
    char buffer[40];
    // %.9g drops trailing zeros, so 10.0 prints as 10, and turns to an exponent for large values:
    // 1234567890 prints as 1.23456789e+09. Even with a sign and a three-digit exponent the text
    // fits in the buffer.
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

namespace {

// Each number brings its own leading space, so the result can follow a name directly: 3 and 4
// after "moveTo" give "moveTo 3 4".
std::string join(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) {
        out += ' ';
        out += formatNumber(v);
    }
    return out;
}

std::string rectText(const Rect& r) { return join({r.x, r.y, r.width, r.height}); }

std::string colorText(const Color& c) { return join({c.red, c.green, c.blue, c.alpha}); }

// The name is quoted so that one with spaces still reads as a single argument; quotes inside it
// are not escaped.
std::string fontText(const FontChoice& f) {
    return " \"" + f.name + "\"" + join({f.size, static_cast<double>(f.traits)});
}

}  // namespace

// Only this constructor sets isBitmap; a default-built context refuses copyBitmapImage.
RecordingContext::RecordingContext(int width, int height) : bitmapWidth(width), bitmapHeight(height), isBitmap(true) {}

void RecordingContext::add(std::string line) { log.push_back(std::move(line)); }

void RecordingContext::saveState() {
    ++depth;
    add("saveState");
}
void RecordingContext::restoreState() {
    // There is no floor: a restore without a matching save takes the depth to -1, which saveDepth
    // then shows.
    --depth;
    add("restoreState");
}
void RecordingContext::setShouldAntialias(bool on) { add(std::string("setShouldAntialias ") + (on ? "1" : "0")); }
void RecordingContext::setFillColor(const Color& c) { add("setFillColor" + colorText(c)); }
void RecordingContext::setStrokeColor(const Color& c) { add("setStrokeColor" + colorText(c)); }
void RecordingContext::setLineWidth(double w) { add("setLineWidth" + join({w})); }
void RecordingContext::setLineDash(double phase, const double* lengths, std::size_t count) {
    std::string line = "setLineDash" + join({phase});
    // A null lengths pointer logs the phase alone, whatever the count. Phase 0 with lengths 4 and
    // 2 gives "setLineDash 0 4 2".
    for (std::size_t i = 0; lengths && i < count; ++i)
        line += join({lengths[i]});
    add(line);
}
void RecordingContext::setGlobalAlpha(double a) { add("setGlobalAlpha" + join({a})); }
void RecordingContext::setInterpolationQuality(int q) { add("setInterpolationQuality" + join({double(q)})); }
void RecordingContext::clipToRect(const Rect& r) { add("clipToRect" + rectText(r)); }
void RecordingContext::translate(double dx, double dy) { add("translate" + join({dx, dy})); }
void RecordingContext::scale(double sx, double sy) { add("scale" + join({sx, sy})); }
void RecordingContext::rotate(double r) { add("rotate" + join({r})); }
void RecordingContext::setTextMatrix(const AffineTransform& m) {
    add("setTextMatrix" + join({m.a, m.b, m.c, m.d, m.tx, m.ty}));
}
void RecordingContext::beginPath() { add("beginPath"); }
void RecordingContext::moveTo(double x, double y) { add("moveTo" + join({x, y})); }
void RecordingContext::addLineTo(double x, double y) { add("addLineTo" + join({x, y})); }
void RecordingContext::addQuadCurveTo(double cx, double cy, double x, double y) {
    add("addQuadCurveTo" + join({cx, cy, x, y}));
}
void RecordingContext::addArc(double cx, double cy, double r, double a0, double a1, bool cw) {
    add("addArc" + join({cx, cy, r, a0, a1, cw ? 1.0 : 0.0}));
}
void RecordingContext::closePath() { add("closePath"); }
void RecordingContext::drawPath(PathDrawingMode mode) {
    // Any mode other than kFill and kStroke is logged as "fillStroke".
    add(std::string("drawPath ") + (mode == PathDrawingMode::kFill     ? "fill"
                                    : mode == PathDrawingMode::kStroke ? "stroke"
                                                                       : "fillStroke"));
}
void RecordingContext::fillRect(const Rect& r) { add("fillRect" + rectText(r)); }
void RecordingContext::strokeRect(const Rect& r) { add("strokeRect" + rectText(r)); }
void RecordingContext::strokeLineSegments(const Point* points, std::size_t count) {
    std::string line = "strokeLineSegments";
    // The points are written flat, x before y: (0,0) and (5,0) give "strokeLineSegments 0 0 5 0".
    for (std::size_t i = 0; points && i < count; ++i)
        line += join({points[i].x, points[i].y});
    add(line);
}

// Gate for both fontMetrics and textWidth, so the two agree on which fonts exist. Names are
// compared exactly, including case.
bool RecordingContext::knows(const FontChoice& font) const {
    if (font.name.empty() || font.size <= 0)
        return false;
    for (const auto& name : missingFonts)
        if (name == font.name)
            return false;
    return true;
}

bool RecordingContext::fontMetrics(const FontChoice& font, FontMetrics& out) {
    if (!knows(font))
        return false;
    // At size 10 this gives 8, 2 and 7; ascent and descent add up to the size.
    out.ascent = font.size * 0.8;
    out.descent = font.size * 0.2;
    out.capHeight = font.size * 0.7;
    return true;
}

// Returns -1 for a refused font or invalid UTF-8, while empty text in a known font is 0 wide.
// Three code points at size 12 measure 3 * 12 * 0.5 = 18, however many bytes they take.
double RecordingContext::textWidth(const FontChoice& font, std::string_view utf8) {
    long n = utf8CodePointCount(utf8);
    if (!knows(font) || n < 0)
        return -1;
    return static_cast<double>(n) * font.size * 0.5;
}

// Logged even for a font that knows() refuses; the text goes in as given, without escaping.
void RecordingContext::drawText(const FontChoice& font, std::string_view utf8, const Point& baseline,
                                const TextStyle& style) {
    add("drawText" + fontText(font) + " \"" + std::string(utf8) + "\"" + join({baseline.x, baseline.y}) +
        colorText(style.color) + join({style.underline ? 1.0 : 0.0, style.kerning}));
}

void RecordingContext::drawTextInRect(const FontChoice& font, std::string_view utf8, const Rect& rect,
                                      const TextStyle& style) {
    add("drawTextInRect" + fontText(font) + " \"" + std::string(utf8) + "\"" + rectText(rect) + colorText(style.color) +
        join({style.underline ? 1.0 : 0.0, style.kerning}));
}

void RecordingContext::drawImage(const Image& image, const Rect& dest) {
    add("drawImage" + join({double(image.width), double(image.height)}) + rectText(dest));
}
// Logged under its own name, so the two overloads can be told apart. Only the image's size is
// recorded, not its pixels.
void RecordingContext::drawImage(const Image& image, const Rect& source, const Rect& dest) {
    add("drawImagePart" + join({double(image.width), double(image.height)}) + rectText(source) + rectText(dest));
}

std::unique_ptr<Context> RecordingContext::createBitmapContext(int width, int height) {
    // Logged before the size check, so a refused request leaves a line too.
    add("createBitmapContext" + join({double(width), double(height)}));
    if (width <= 0 || height <= 0)
        return nullptr;
    return std::make_unique<RecordingContext>(width, height);
}

bool RecordingContext::copyBitmapImage(Image& out) const {
    if (!isBitmap)
        return false;
    out.width = bitmapWidth;
    out.height = bitmapHeight;
    out.hasAlpha = true;
    // All zero bytes, so every pixel is fully transparent: a 2 by 3 bitmap gives 24 of them. The
    // casts make the product size_t rather than int.
    out.pixels.assign(static_cast<std::size_t>(bitmapWidth) * static_cast<std::size_t>(bitmapHeight) * 4, 0);
    return true;
}

void RecordingContext::synchronize() { add("synchronize"); }

}  // namespace platform::graphics
