// The alpha-buffer graphs: the alpha-buffer view with its fills and colour ramps, the glow graphs
// of its renderer over one image, and the table graph view with its fading frame.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQBufferAlphaView.h"
#include "gui/TQCondition.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "models/views/TQTableFlexView.h"
#include "tools/tq-gallery/Ground.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// The dark ground under the graphs, whose images are transparent where nothing is drawn.
const CColor kBackdrop{18, 22, 30, 255};

// n values from 0 to 1: a sine, a plateau, a steep rise and fall, stairs and a slow ramp, so that
// flat, steep and curved stretches all show.
std::vector<float> demoValues(int n, double phase) {
    // A negative n gives an empty row.
    std::vector<float> v(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // Position along the row, from 0 up to but not including 1, so the shape keeps its
        // proportions at any length.
        const double t = double(i) / double(std::max(n, 1));
        double y;
        // The stretches in order: two sine periods between 0.15 and 0.85, a plateau at 0.72, a
        // fall from 0.72 to 0.02, a rise from 0.02 to 0.82, four stairs at 0.82, 0.66, 0.50 and
        // 0.34, and a ramp from 0.1 towards 0.5. The fall and the rise meet at 0.02, so changing
        // one slope means adjusting its neighbour too.
        if (t < 0.35)
            y = 0.5 + 0.35 * std::sin(2.0 * std::numbers::pi * (t / 0.175) + phase);
        else if (t < 0.45)
            y = 0.72;
        else if (t < 0.5)
            y = 0.72 - (t - 0.45) * 14.0;
        else if (t < 0.55)
            y = 0.02 + (t - 0.5) * 16.0;
        else if (t < 0.8)
            y = 0.82 - 0.16 * std::floor((t - 0.55) / 0.0625);
        else
            y = 0.1 + (t - 0.8) * 2.0;
        v[size_t(i)] = float(std::clamp(y, 0.0, 1.0));
    }
    return v;
}

// The option readers deliver doubles, while the value rows here are held as float.
std::vector<float> floats(const std::vector<double>& values) { return {values.begin(), values.end()}; }

// ---- alphagraph: the alpha-buffer view

class AlphaGraphScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        // These are the defaults: a reader leaves its variable alone when the option is not given.
        int fill = 2, table = 0;
        double weight = 0.5;
        std::vector<double> given;
        // The words are listed in numeric order, so the index that choice returns equals the digit
        // typed.
        if (!options.choice("--fill", {"0", "1", "2"}, fill, error) ||
            !options.choice("--table", {"0", "1", "2"}, table, error) ||
            !options.number("--weight", 0.0, 3.0, weight, error) ||
            !options.numbers("--values", 0.0, 1.0, given, error))
            return false;
        const CRect all{0, 0, stage.width(), stage.height()};
        // Added before the graph so that it lies beneath it.
        stage.frame()->addView(new Ground(all, stage.frame(), kBackdrop));
        // Kept in a member because the view is handed a bare pointer to this data below, and the
        // scene outlives the window. The default row has one value for each pixel of the window's
        // width.
        values = given.empty() ? demoValues(stage.width(), 0.0) : floats(given);
        auto* view = new TQBufferAlphaView(all, stage.listener(), 1, stage.frame());
        TQBufferAlpha* r = view->renderer;
        r->fillStyle = uint32_t(fill);
        r->lineWeight = float(weight);
        r->setGraphColor({120, 214, 236, 255});
        r->setFillColor({40, 96, 170, 255}, 190);
        r->setFillColorRight({210, 70, 130, 255}, 150);
        r->setFillMode(unsigned(table));
        // The vector must not be resized after this call, since that could move the data away from
        // the pointer given here.
        view->setExternBuffer(values.data(), unsigned(values.size()));
        view->setCondition(new TQViewVisibleCondition(view), true);
        stage.frame()->addView(view);
        return true;
    }

private:
    std::vector<float> values;
};

// ---- energy: the glow graphs over one image

class EnergyView : public TQControl {
public:
    // The renderer's image gets the view's size in whole pixels; nothing is drawn into it until
    // the first draw.
    EnergyView(const CRect& size, TQFrame* frame, float weight, bool fill, bool tails)
        : TQControl(size, nullptr, 0, frame), renderer(int(size.right - size.left), int(size.bottom - size.top), frame),
          fill(fill), tails(tails) {
        renderer.lineWeight = weight;
        setMouseEnabled(false);
    }

    // One graph from the value buffer, straight into the image, then two blended over it: the
    // glow graphs, or with tails the glow-tailed curves (which read rows instead of values).
    void render() {
        TQBufferAlpha& r = renderer;
        const int w = r.W;
        r.clearAlpha();
        // The tailed curves want a row number where the glow graphs want a value from 0 to 1. In
        // an image 140 rows high, a value of 0.5 becomes row 69.5 with tails and stays 0.5
        // without.
        const float rows = tails ? float(r.H - 1) : 1.0f;
        // One value more than the image is wide, because the draw calls below run from 0 to w with
        // w as an index of its own. The renderer's valueBuffer must have room for all w + 1
        // values.
        const std::vector<float> first = demoValues(w + 1, 0.0);
        std::transform(first.begin(), first.end(), r.valueBuffer, [rows](float v) { return v * rows; });
        r.fillStyle = 0;
        r.setGraphColor({110, 210, 255, 255});
        if (tails)
            r.drawBufferLineWidth2Single(0, w);
        else
            r.updateImage(0, w);

        std::vector<float> second(size_t(w) + 1), third(size_t(w) + 1);
        for (int x = 0; x <= w; ++x) {
            const double t = double(x) / double(w);
            // Two and a half periods around 0.3, whose amplitude shrinks from 0.22 at the left to
            // 0.11 at the right.
            second[size_t(x)] = float(0.3 + 0.22 * std::sin(2.0 * std::numbers::pi * 2.5 * t) * (1.0 - 0.5 * t));
            // Seven periods around 0.78, between 0.63 and 0.93. The second curve stays below 0.52,
            // so the two never cross, and neither needs clamping to the range 0 to 1.
            third[size_t(x)] = float(0.78 + 0.15 * std::sin(2.0 * std::numbers::pi * 7.0 * t + 1.0));
            second[size_t(x)] *= rows;
            third[size_t(x)] *= rows;
        }
        // Set only now, after the first graph was drawn with style 0, so --fill affects just the
        // two blended graphs.
        r.fillStyle = fill ? 1 : 0;
        r.setFillColor({255, 150, 60, 255}, 40);
        // The pairs hold pointers, so the rows are not copied into the list. The order is the
        // blending order: the third curve goes over the second.
        for (const auto& [values, colour] :
             {std::pair{&second, CColor{255, 170, 70, 255}}, std::pair{&third, CColor{120, 255, 140, 255}}}) {
            r.setGraphColor(colour);
            if (tails)
                r.drawBufferLineWidth2Multi(0, w, values->data());
            else
                r.updateImageMulti(0, w, values->data());
        }
    }

    void draw(CDrawContext* context) override {
        // The image is rendered on the first draw and kept, since its inputs do not change
        // afterwards. Rendering again for each repaint would only repeat the work.
        if (!drawn) {
            render();
            drawn = true;
        }
        if (COffscreenContext* image = renderer.getContext()) {
            // Row 0 at the bottom, as the alpha-buffer view shows it.
            const CPoint o = context->getOffset();
            // The last argument is the sum of the view's top and bottom edges in window
            // coordinates, the axis sum for turning the image upside down. The offset is added
            // once for each edge, hence twice: a view from 0 to 140 gives 140, and with an offset
            // of 10 it gives 160.
            image->copyFrom(context, size, CPoint(), false, int(size.top + size.bottom + 2 * o.y));
        }
        setDirty(false);
    }

private:
    TQBufferAlpha renderer;
    bool fill, tails;
    bool drawn = false;
};

class EnergyScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        double weight = 0.5;
        if (!options.number("--weight", 0.0, 1.0, weight, error))
            return false;
        const CRect all{0, 0, stage.width(), stage.height()};
        stage.frame()->addView(new Ground(all, stage.frame(), kBackdrop));
        // --fill and --tails are switches stored with empty text, so their presence alone is the
        // value.
        stage.frame()->addView(
            new EnergyView(all, stage.frame(), float(weight), options.has("--fill"), options.has("--tails")));
        return true;
    }
};

// ---- tablegraph: the table graph view

// A row of values read between its entries.
class ValueRow : public TQTableFlexSource {
public:
    uint32_t getSize() override { return uint32_t(values.size()); }
    // Blends linearly between the two neighbouring entries: position 2.25 takes three quarters of
    // entry 2 and one quarter of entry 3. From the last entry onwards i and j are the same, so the
    // difference is zero and the last value is returned. The row must not be empty, because size()
    // - 1 would wrap around; build fills it with the demo row or with at least one given number.
    float getValue(float position) override {
        const size_t i = std::min(size_t(std::max(position, 0.0f)), values.size() - 1);
        const size_t j = std::min(i + 1, values.size() - 1);
        const float f = position - float(i);
        return values[i] + (values[j] - values[i]) * f;
    }
    std::vector<float> values;
};

class TableGraphScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        // The integer reader works on long long; its range of 0 to 64 makes the later cast to
        // uint32_t lossless.
        long long rings = 6;
        std::vector<double> colour, given;
        if (!options.integer("--frame", 0, 64, rings, error) ||
            !options.numbers("--frame-colour", 0.0, 255.0, colour, error) ||
            !options.numbers("--values", 0.0, 1.0, given, error))
            return false;
        // The numbers reader checks each value but accepts any count from one up, so the four
        // components are counted here, before they are indexed below. An empty vector means the
        // option was not given.
        if (!colour.empty() && colour.size() != 4) {
            error = "--frame-colour takes four numbers R,G,B,A";
            return false;
        }
        row.values = given.empty() ? demoValues(48, 0.6) : floats(given);
        const CRect all{0, 0, stage.width(), stage.height()};
        auto* view = new TQTableFlexView(all, stage.listener(), 1, stage.frame());
        view->drawer.setColors({255, 214, 120, 255}, {22, 26, 34, 255}, {58, 104, 146, 255});
        view->frameWidth = uint32_t(rings);
        // The reader has limited the components to 0 to 255, so they fit in a byte; the cast drops
        // fractions, and 127.9 becomes 127.
        view->frameColor = colour.empty()
                               ? CColor{150, 160, 180, 255}
                               : CColor{uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), uint8_t(colour[3])};
        // The view reads the row through this pointer, so the row is a member of the scene and is
        // filled before the view is added.
        view->source = &row;
        stage.frame()->addView(view);
        return true;
    }

private:
    ValueRow row;
};

}  // namespace

// Each entry gives the name, the help line, the default window size, the options and a factory.
// The factory makes a fresh scene for a run, so registering builds no views. The defaults quoted
// in the help are plain text and have to follow those set in the build methods. The order of the
// calls is the order in which the help lists the scenes.
void addAlphaGraphScenes(SceneRegistry& registry) {
    registry.add({"alphagraph",
                  "the alpha-buffer view: an anti-aliased curve, filled below it or toward the middle row",
                  400,
                  140,
                  {{"--fill", "0|1|2", "curve only, fill under it, fill toward the middle row (default 2)"},
                   {"--table", "0|1|2", "fill colour, a ramp across the columns, along the rows (default 0)"},
                   {"--weight", "W", "line weight, 0 to 3 (default 0.5)"},
                   {"--values", "V,V,...", "the row, 0 to 1 (default a demo row as wide as the window)"}},
                  [] { return std::make_unique<AlphaGraphScene>(); }});
    // The empty placeholders make --fill and --tails switches, so the command line does not
    // swallow the argument that follows them.
    registry.add({"energy",
                  "the glow graphs: one drawn into the image, two blended over it",
                  400,
                  140,
                  {{"--weight", "K", "the glow's shape, 0 to 1 (default 0.5)"},
                   {"--fill", "", "fill under the blended glow graphs"},
                   {"--tails", "", "the curves with slope-dependent glow tails instead of the glow graphs"}},
                  [] { return std::make_unique<EnergyScene>(); }});
    registry.add({"tablegraph",
                  "the table graph view: a row of values as a filled curve with a fading frame",
                  300,
                  100,
                  {{"--frame", "N", "rings of the fading frame, 0 to 64 (default 6)"},
                   {"--frame-colour", "R,G,B,A", "the frame's colour (default 150,160,180,255)"},
                   {"--values", "V,V,...", "the row, 0 to 1 (default a demo row of 48 values)"}},
                  [] { return std::make_unique<TableGraphScene>(); }});
}

}  // namespace gallery
