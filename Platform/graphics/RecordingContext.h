#pragma once
// A backend that draws nothing and logs every call with its arguments, one line a call
// ("fillRect 10 11 9 9"). Numbers are printed with up to nine significant digits.
// Text is measured with a fixed model so that layouts can be checked without fonts:
// every code point is size * 0.5 wide; ascent 0.8, descent 0.2, cap height 0.7 of the size.
#include <string>
#include <vector>

#include "Platform/graphics/Context.h"

namespace platform::graphics {

class RecordingContext final : public Context {
public:
    RecordingContext() = default;
    RecordingContext(int bitmapWidth, int bitmapHeight);

    const std::vector<std::string>& calls() const { return log; }
    void clear() { log.clear(); }
    // Number of saveState calls not yet matched by restoreState.
    int saveDepth() const { return depth; }
    // Font names the model refuses (as if not installed); every other name is known.
    void setMissingFont(const std::string& name) { missingFonts.push_back(name); }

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
    void setTextMatrix(const AffineTransform& m) override;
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
    bool knows(const FontChoice& font) const;
    void add(std::string line);

    std::vector<std::string> log;
    std::vector<std::string> missingFonts;
    int depth = 0;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    bool isBitmap = false;
};

// The number formatting of the log, for building expected lines in tests.
std::string formatNumber(double value);

}  // namespace platform::graphics
