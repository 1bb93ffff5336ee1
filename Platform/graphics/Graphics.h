#pragma once
// Value types shared by the drawing interface and its backends.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::graphics {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Colour components from 0 to 1, not premultiplied.
struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

enum FontTraits : unsigned {
    kTraitNone = 0,
    kTraitBold = 1,
    kTraitItalic = 2,
};

// A font by family name, size in points and traits.
struct FontChoice {
    std::string name;
    double size = 12;
    unsigned traits = kTraitNone;
};

struct FontMetrics {
    double ascent = 0;
    double descent = 0;  // positive, below the baseline
    double capHeight = 0;
};

// How text is painted: colour, a single underline, extra space after each character.
struct TextStyle {
    Color color;
    bool underline = false;
    float kerning = 0;
};

enum class PathDrawingMode { kFill, kStroke, kFillStroke };

// A path kept for later use: moves, lines, quadratic curves and closes.
struct Path {
    enum class Kind { kMove, kLine, kQuad, kClose };
    struct Element {
        Kind kind;
        Point control;  // quadratic curves only
        Point point;
    };
    std::vector<Element> elements;

    void moveTo(double x, double y) { elements.push_back({Kind::kMove, {}, {x, y}}); }
    void lineTo(double x, double y) { elements.push_back({Kind::kLine, {}, {x, y}}); }
    void quadTo(double cx, double cy, double x, double y) { elements.push_back({Kind::kQuad, {cx, cy}, {x, y}}); }
    void close() { elements.push_back({Kind::kClose, {}, {}}); }
};

// Straight (not premultiplied) 8-bit RGBA pixels, rows top first, width * 4 bytes a row.
struct Image {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> pixels;

    bool isValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
};

}  // namespace platform::graphics
