// The cable view: a few cables over a dark ground, ends that the left button drags (only the
// dragged cable is redrawn while the button is held), optional end dots, dotted cables and the
// index map's debug grid with the cable under the pointer outlined in red.
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphviews/TQCableView.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "tools/tq-gallery/Ground.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace gallery {

namespace {

const CColor kGround{24, 28, 36, 255};
const CColor kPalette[] = {{236, 96, 60, 255},  {96, 206, 120, 255},  {90, 160, 246, 255},
                           {240, 200, 70, 255}, {200, 110, 220, 255}, {90, 220, 220, 255}};

// The ends and colours of the cables, as parallel arrays the view reads.
struct CableData {
    std::vector<float> x1, y1, x2, y2, extra, red, green, blue;
    float style = 0;
    void add(float ax, float ay, float bx, float by) {
        const CColor c = kPalette[x1.size() % std::size(kPalette)];
        x1.push_back(ax), y1.push_back(ay), x2.push_back(bx), y2.push_back(by), extra.push_back(0);
        red.push_back(c.red), green.push_back(c.green), blue.push_back(c.blue);
    }
};

// Under the cables: the ground.

// Over the cables: the index map's grid, redrawn at every idle pass.
class Grid : public TQControl {
public:
    Grid(const CRect& size, TQFrame* frame, TQCableView* cables) : TQControl(size, nullptr, 0, frame), cables(cables) {
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        cables->drawDebug(context, size);
        setDirty(false);
    }
    void update(CDrawContext*) override { setDirty(true); }

private:
    TQCableView* cables;
};

// Under the cables (which let the mouse through): moves the cable end nearest to a press while
// the button is held, and hands the pointer to the view's hover look-up.
class Handle : public TQControl {
public:
    Handle(const CRect& size, TQFrame* frame, CableData& data) : TQControl(size, nullptr, 0, frame), data(data) {}

    // Each idle pass, before the cable view's: the pointer in the view's terms.
    void update(CDrawContext*) override {
        CPoint where;
        if (getFrame() && getFrame()->getCurrentMouseLocation(where)) {
            hoverX = float(where.x - size.left);
            hoverY = height(where);
        }
    }
    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned) override {
        grabbed = -1;
        if (!(buttons & kMouseLeft))
            return kMouseHandled;
        // The nearest end within 16 pixels.
        float best = 16.0f * 16.0f;
        for (size_t i = 0; i < data.x1.size(); ++i)
            for (int end : {0, 1}) {
                const float dx = (end ? data.x2[i] : data.x1[i]) - float(where.x - size.left);
                const float dy = (end ? data.y2[i] : data.y1[i]) - height(where);
                if (dx * dx + dy * dy <= best) {
                    best = dx * dx + dy * dy;
                    grabbed = int(2 * i) + end;
                }
            }
        return kMouseHandled;
    }
    MouseResult onMouseMoved(CPoint& where, const long&, unsigned) override {
        if (grabbed >= 0) {
            const size_t i = size_t(grabbed / 2);
            (grabbed % 2 ? data.x2 : data.x1)[i] = float(where.x - size.left);
            (grabbed % 2 ? data.y2 : data.y1)[i] = height(where);
        }
        return kMouseHandled;
    }
    MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned touch) override {
        onMouseMoved(where, buttons, touch);
        grabbed = -1;
        return kMouseHandled;
    }

    float hoverX = -1, hoverY = -1, hoverResult = -1;

private:
    // A point's height above the view's bottom: row r of the view lies at height H + 1 - r.
    float height(const CPoint& p) const { return float(size.bottom - size.top + 1 - (p.y - size.top)); }

    CableData& data;
    int grabbed = -1;  // 2 x cable + end
};

class CableScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long cells = 0;
        std::vector<double> ends;
        if (!options.integer("--cells", 0, 200, cells, error) ||
            !options.numbers("--cables", -2000.0, 4000.0, ends, error))
            return false;
        if (ends.size() % 4 != 0) {
            error = "--cables takes four numbers a cable: X1,Y1,X2,Y2,...";
            return false;
        }
        const float w = float(stage.width()), h = float(stage.height());
        if (ends.empty()) {
            // Two cables between the same ends (they bend apart), a steep one, a level one that
            // sags and one that leaves the view.
            data.add(0.1f * w, 0.8f * h, 0.75f * w, 0.3f * h);
            data.add(0.1f * w, 0.8f * h, 0.75f * w, 0.3f * h);
            data.add(0.3f * w, 0.15f * h, 0.55f * w, 0.9f * h);
            data.add(0.15f * w, 0.55f * h, 0.9f * w, 0.55f * h);
            data.add(0.6f * w, 0.75f * h, 1.1f * w, 0.1f * h);
        }
        for (size_t i = 0; i + 3 < ends.size(); i += 4)
            data.add(float(ends[i]), float(ends[i + 1]), float(ends[i + 2]), float(ends[i + 3]));
        data.style = options.has("--dotted") ? 1.0f : 0.0f;

        const CRect all{0, 0, stage.width(), stage.height()};
        stage.frame()->addView(new Ground(all, stage.frame(), kGround));
        cables = new TQCableView(all, stage.listener(), 1, stage.frame());
        cables->endDots = options.has("--dots");
        cables->setExternData(data.x1.data(), data.y1.data(), data.x2.data(), data.y2.data(), data.extra.data(),
                              unsigned(data.x1.size()), data.red.data(), data.green.data(), data.blue.data(),
                              &data.style);
        handle = new Handle(all, stage.frame(), data);
        stage.frame()->addView(handle);  // updated before the cables
        stage.frame()->addView(cables);
        if (cells > 0) {
            cables->setIndexResolution(unsigned(cells));
            cables->setIndexPtr(&handle->hoverX, &handle->hoverY, &handle->hoverResult);
            stage.frame()->addView(new Grid(all, stage.frame(), cables));
        }
        return true;
    }

    void describe(std::ostream& out) override {
        out << "state cables";
        for (size_t i = 0; i < data.x1.size(); ++i)
            out << ' ' << data.x1[i] << ',' << data.y1[i] << ',' << data.x2[i] << ',' << data.y2[i];
        out << "\nstate hover " << handle->hoverResult << "\nstate mode " << cables->state << "\nstate renders "
            << cables->renders[0] << ' ' << cables->renders[1] << '\n';
    }

private:
    CableData data;
    TQCableView* cables = nullptr;  // owned by the frame
    Handle* handle = nullptr;
};

}  // namespace

void addCableScenes(SceneRegistry& registry) {
    registry.add(
        {"cables",
         "the cable view: sagging cables whose ends the left button drags",
         400,
         200,
         {{"--cables", "X1,Y1,X2,Y2,...", "the cables' ends, y up from the bottom (default five demo cables)"},
          {"--dots", "", "a round dot at each end"},
          {"--dotted", "", "dotted cables"},
          {"--cells", "N", "an index map of N-pixel cells, drawn as a grid (the cable under the pointer in red)"}},
         [] { return std::make_unique<CableScene>(); }});
}

}  // namespace gallery
