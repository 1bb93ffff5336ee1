// The buffer drawer: a row of values drawn as a curve with its filled, inverted or bipolar area.
#include <cmath>
#include <numbers>
#include <vector>

#include "gui/TQBufferDraw.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// The scene reads a fill style and a row of values from the options, makes a demo row when no
// values are given, and adds a view holding both to the stage's frame. On each draw the view
// copies the row, stretched to the drawer's width, into the drawer's buffer and then calls the one
// drawer method that fits the style. The enumerators must keep the order of the words listed in
// build, because the chosen word's index is cast straight to this enum.
enum Style { kFilled, kInverted, kBipolar };

// The demo row for a width: a sine, a flat stretch, a one-column spike, stairs down and a slow
// ramp, so that runs, peaks and the fractional edges all show.
std::vector<float> demoRow(long width) {
    // A negative width gives an empty row instead of wrapping round to a huge size. At width 0 the
    // loop below does not run, so nothing is divided by w.
    std::vector<float> row(std::size_t(std::max(width, 0L)));
    const double w = double(width);
    for (long x = 0; x < width; ++x) {
        const double t = double(x) / w;
        double v;
        if (t < 0.45)
            v = 0.5 + 0.38 * std::sin(2.0 * std::numbers::pi * double(x) / (0.3 * w));
        else if (t < 0.6)
            v = 0.5;
        else if (t < 0.62)
            v = x == long(0.6 * w) + 1 ? 1.0 : 0.5;
        else if (t < 0.85)
            v = 0.8 - 0.2 * std::floor((t - 0.62) / 0.0575);
        else
            v = 0.05 + (t - 0.85) * 1.2;
        // With the present shapes the clamp changes nothing: the sine runs from 0.12 to 0.88, the
        // stairs go 0.8, 0.6, 0.4, 0.2 and the ramp ends near 0.23.
        row[std::size_t(x)] = float(std::clamp(v, 0.0, 1.0));
    }
    return row;
}

// A control that shows one drawer over its whole size.
class BufferDrawView : public TQControl {
public:
    BufferDrawView(const CRect& size, TQFrame* frame, Style style, std::vector<float> values)
        : TQControl(size, nullptr, 0, frame), drawer(size), style(style), values(std::move(values)) {
        drawer.setColors({255, 214, 120, 255}, {22, 26, 34, 255}, {58, 104, 146, 255});
    }
    void draw(CDrawContext* context) override {
        const long width = long(drawer.rect.right - drawer.rect.left);
        // Scaling x by size over width keeps the index below size: 3 values over 400 columns show
        // value 0 up to column 133, value 1 from 134 and value 2 from 267. Without a buffer
        // nothing is copied.
        for (long x = 0; x < width && drawer.buffer; ++x)
            drawer.buffer[x] = values.empty() ? 0.0f : values[std::size_t(x) * values.size() / std::size_t(width)];
        switch (style) {
        case kFilled: drawer.bufferDrawFill(context); break;
        case kInverted: drawer.bufferDrawFillInvert(context); break;
        case kBipolar: drawer.bufferDrawFillBipolar(context); break;
        }
        setDirty(false);
    }

private:
    TQBufferDraw drawer;
    Style style;
    std::vector<float> values;
};

class BufferDrawScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        int style = kFilled;
        std::vector<double> values;
        if (!options.choice("--style", {"filled", "inverted", "bipolar"}, style, error) ||
            !options.numbers("--values", 0.0, 1.0, values, error))
            return false;
        const CRect all{0, 0, stage.width(), stage.height()};
        std::vector<float> row =
            values.empty() ? demoRow(stage.width()) : std::vector<float>(values.begin(), values.end());
        stage.frame()->addView(new BufferDrawView(all, stage.frame(), Style(style), std::move(row)));
        return true;
    }
};

}  // namespace

void addBufferDrawScenes(SceneRegistry& registry) {
    registry.add({"bufferdraw",
                  "the buffer drawer: a curve with the area below it, above it or from the centre row",
                  400,
                  120,
                  {{"--style", "filled|inverted|bipolar", "which area is filled (default filled)"},
                   {"--values", "V,V,...", "the row, 0 to 1, stretched over the width (default a demo row)"}},
                  [] { return std::make_unique<BufferDrawScene>(); }});
}

}  // namespace gallery
