#pragma once
// The drawing interface on cairo, with text set by pango through the shared font map
// (FontLibrary). User space grows downward from the top-left corner, as the views' own
// coordinates do. A context draws into a cairo context it is given (borrowed), or is a bitmap
// context over an ARGB32 image surface of its own or over memory it is handed.
#include <cairo.h>

#include <memory>
#include <vector>

#include "Platform/graphics/Context.h"

typedef struct _PangoLayout PangoLayout;

namespace platform::graphics {

class CairoContext final : public Context {
public:
    // Draws into cr, which must outlive the context; the context leaves cr's state as it found it.
    explicit CairoContext(cairo_t* cr);
    ~CairoContext() override;
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

    // A bitmap context over width x height cleared pixels of its own; null for a size that is
    // not positive or memory that cannot be had.
    static std::unique_ptr<CairoContext> createBitmap(int width, int height);
    // A bitmap context over memory of width x height 32-bit pixels, rows of width x 4 bytes,
    // each pixel a native-endian word 0xAARRGGBB with premultiplied colour (cairo's ARGB32).
    // The memory is borrowed and must outlive the context.
    static std::unique_ptr<CairoContext> createOverMemory(unsigned char* memory, int width, int height);

    cairo_t* cairo() const { return cr; }

    // The width of the text in the font as textWidth measures it on an untransformed context,
    // with no context at all (only the shared font map); -1 for a font that cannot be made or
    // text that is not valid UTF-8.
    static double measureTextWidth(const FontChoice& font, std::string_view utf8);

    void saveState() override;
    void restoreState() override;
    void setShouldAntialias(bool on) override;
    void setFillColor(const Color& color) override;
    void setStrokeColor(const Color& color) override;
    void setLineWidth(double width) override;
    void setLineDash(double phase, const double* lengths, std::size_t count) override;
    void setGlobalAlpha(double alpha) override;
    void setInterpolationQuality(int quality) override;
    void clipToRect(const Rect& rect) override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void setTextMatrix(const AffineTransform& matrix) override;
    void beginPath() override;
    void moveTo(double x, double y) override;
    void addLineTo(double x, double y) override;
    void addQuadCurveTo(double cx, double cy, double x, double y) override;
    void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise) override;
    void closePath() override;
    void drawPath(PathDrawingMode mode) override;
    void fillRect(const Rect& rect) override;
    void strokeRect(const Rect& rect) override;
    void strokeLineSegments(const Point* points, std::size_t count) override;
    bool fontMetrics(const FontChoice& font, FontMetrics& out) override;
    double textWidth(const FontChoice& font, std::string_view utf8) override;
    void drawText(const FontChoice& font, std::string_view utf8, const Point& baseline,
                  const TextStyle& style) override;
    void drawTextInRect(const FontChoice& font, std::string_view utf8, const Rect& rect,
                        const TextStyle& style) override;
    void drawImage(const Image& image, const Rect& dest) override;
    void drawImage(const Image& image, const Rect& source, const Rect& dest) override;
    std::unique_ptr<Context> createBitmapContext(int width, int height) override;
    bool copyBitmapImage(Image& out) const override;
    void synchronize() override;

private:
    CairoContext(cairo_t* cr, cairo_surface_t* ownSurface);

    // Settings cairo keeps no state for, saved and restored with the graphics state.
    struct Paint {
        Color fill{0, 0, 0, 1};
        Color stroke{0, 0, 0, 1};
        double alpha = 1;
        bool antialias = true;
        int interpolation = 0;
    };

    void useColor(const Color& c);
    PangoLayout* makeLayout(const FontChoice& font, std::string_view utf8, const TextStyle* style) const;
    void paintImage(const Image& image, const Rect& source, const Rect& dest);

    cairo_t* cr;
    cairo_surface_t* ownSurface = nullptr;  // bitmap contexts only
    int depth = 0;
    Paint paint;
    std::vector<Paint> saved;
};

}  // namespace platform::graphics
