#pragma once
// The drawing interface the view framework draws through. Coordinates are user-space doubles;
// the current transformation maps them to device pixels. Every backend implements all of it.
#include <cstddef>
#include <memory>
#include <string_view>

#include "Platform/graphics/Graphics.h"

namespace platform::graphics {

class Context {
public:
    virtual ~Context() = default;

    // Graphics state: transformation, clip, colours, line settings, antialias, global alpha.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    virtual void setShouldAntialias(bool on) = 0;
    virtual void setFillColor(const Color& color) = 0;
    virtual void setStrokeColor(const Color& color) = 0;
    virtual void setLineWidth(double width) = 0;
    // An empty pattern (count 0) means solid lines.
    virtual void setLineDash(double phase, const double* lengths, std::size_t count) = 0;
    virtual void setGlobalAlpha(double alpha) = 0;
    virtual void setInterpolationQuality(int quality) = 0;
    virtual void clipToRect(const Rect& rect) = 0;

    // Transformation of user space.
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double radians) = 0;
    virtual void setTextMatrix(const AffineTransform& matrix) = 0;

    // Paths.
    virtual void beginPath() = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void addLineTo(double x, double y) = 0;
    virtual void addQuadCurveTo(double cx, double cy, double x, double y) = 0;
    virtual void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise) = 0;
    virtual void closePath() = 0;
    // Adds a kept path to the current one, element by element.
    void addPath(const Path& path) {
        for (const Path::Element& e : path.elements) {
            switch (e.kind) {
            case Path::Kind::kMove: moveTo(e.point.x, e.point.y); break;
            case Path::Kind::kLine: addLineTo(e.point.x, e.point.y); break;
            case Path::Kind::kQuad: addQuadCurveTo(e.control.x, e.control.y, e.point.x, e.point.y); break;
            case Path::Kind::kClose: closePath(); break;
            }
        }
    }
    virtual void drawPath(PathDrawingMode mode) = 0;

    // Shapes drawn at once.
    virtual void fillRect(const Rect& rect) = 0;
    virtual void strokeRect(const Rect& rect) = 0;
    // count points, taken as count / 2 separate segments.
    virtual void strokeLineSegments(const Point* points, std::size_t count) = 0;

    // Text. Metrics and width answer false / a negative width for a font the backend cannot make.
    virtual bool fontMetrics(const FontChoice& font, FontMetrics& out) = 0;
    virtual double textWidth(const FontChoice& font, std::string_view utf8) = 0;
    virtual void drawText(const FontChoice& font, std::string_view utf8, const Point& baseline,
                          const TextStyle& style) = 0;
    // Text set as lines wrapped to the rectangle's width from its top; the last line that fits
    // ends with "\u2026" when text remains.
    virtual void drawTextInRect(const FontChoice& font, std::string_view utf8, const Rect& rect,
                                const TextStyle& style) = 0;

    // Images: the whole image scaled into dest, or the part source of it.
    virtual void drawImage(const Image& image, const Rect& dest) = 0;
    virtual void drawImage(const Image& image, const Rect& source, const Rect& dest) = 0;

    // Bitmap contexts: a context over width x height pixels of its own, cleared to transparent.
    virtual std::unique_ptr<Context> createBitmapContext(int width, int height) = 0;
    // The current contents of a bitmap context; false for a context that is not one.
    virtual bool copyBitmapImage(Image& out) const = 0;

    // Flushes pending drawing to the destination.
    virtual void synchronize() = 0;
};

}  // namespace platform::graphics
