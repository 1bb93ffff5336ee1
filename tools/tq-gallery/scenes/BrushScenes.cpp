// The brush animation: sixteen brushes painting fading trails, run a given number of steps from
// the library's start state before the window opens.
#include <ostream>

#include "foundation/TQLIB.h"
#include "graphviews/TQAIView.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "tools/tq-gallery/Ground.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;

namespace gallery {

namespace {

class BrushScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long steps = 0;
        if (!options.integer("--steps", 0, 1000000, steps, error))
            return false;
        // The generator and the shared schedule as a fresh process has them.
        TQLIB::randStart = 64523;
        TQAIView::count = 0;
        TQAIView::nexttrig = 50;
        const CRect all{0, 0, stage.width(), stage.height()};
        // The image is transparent where nothing is painted.
        stage.frame()->addView(new Ground(all, stage.frame(), CColor{58, 62, 70, 255}));
        auto* view = new TQAIView(all, stage.listener(), 1, stage.frame());
        for (long long i = 0; i < steps; ++i)
            view->tick();
        stage.frame()->addView(view);
        return true;
    }

    void describe(std::ostream& out) override {
        out << "state count " << TQAIView::count << "\nstate nexttrig " << TQAIView::nexttrig << "\n";
    }
};

}  // namespace

void addBrushScenes(SceneRegistry& registry) {
    registry.add({"brushes",
                  "the brush animation: sixteen brushes leaving fading trails, from the library's start state",
                  500,
                  250,
                  {{"--steps", "N", "steps taken before the window opens (default 0); each timer period adds five"}},
                  [] { return std::make_unique<BrushScene>(); }});
}

}  // namespace gallery
