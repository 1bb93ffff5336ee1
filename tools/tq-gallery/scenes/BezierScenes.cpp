// The bezier editor: one view (or two on different paths, stacked) editing a bezier path.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/view/Cursor.h"
#include "graphviews/TQBezierPath.h"
#include "graphviews/TQBezierView.h"
#include "gui/TQFrame.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// Walks the linked list from firstPoint and writes its points as "x,y" pairs with a space between
// them, for example "0,0 0.5,0.25 1,1". With anchorsOnly the control points are left out. A path
// without points gives an empty string.
std::string pointsText(const TQBezierPath& path, bool anchorsOnly) {
    std::string text;
    char item[64];
    for (const TQBezierPoint* p = path.firstPoint; p; p = p->next) {
        if (anchorsOnly && p->isControl)
            continue;
        // The separator depends on the text so far, not on the position in the list, so a skipped
        // control point leaves no stray space. Six significant digits keep both numbers well
        // inside the 64 bytes.
        std::snprintf(item, sizeof item, "%s%.6g,%.6g", text.empty() ? "" : " ", p->x, p->y);
        text += item;
    }
    return text;
}

// Options become paths, each path gets a view that edits it in place, and describe() reads the
// same paths back, so edits made in the window show up in the state lines.
class BezierScene : public Scene {
public:
    // All options are read and checked before the first path or view is made, so a bad option
    // fails with the frame untouched.
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long resolution = 256, flags = 0, columns = 16, rows = 16, shift = 0;
        int mode = 0;
        std::vector<double> xy;
        if (!options.integer("--resolution", 2, 4096, resolution, error) ||
            !options.integer("--edit-flags", 0, 3, flags, error) ||
            !options.integer("--columns", 1, 256, columns, error) || !options.integer("--rows", 1, 256, rows, error) ||
            !options.integer("--shift", -4095, 4095, shift, error) ||
            !options.choice("--mode", {"0", "1"}, mode, error) || !options.numbers("--points", 0.0, 1.0, xy, error))
            return false;
        // xy holds single numbers, so an odd count of pairs leaves remainder 2 when divided by 4.
        // Three pairs are 6 numbers and pass; two pairs are 4 and leave 0; a lone x makes the
        // count odd and fails too.
        if (!xy.empty() && (xy.size() % 4 != 2)) {
            error = "--points takes an odd number of x,y pairs";
            return false;
        }
        // The parser's range of 4095 suits the largest resolution, so the real limit is checked
        // here. With 256 samples the shift may run from -255 to 255.
        if (shift <= -resolution || shift >= resolution) {
            error = "--shift lies within the resolution on both sides";
            return false;
        }
        const bool two = options.has("--two");
        // The first pass makes the upper view and takes --points; without them its path stays as
        // the constructor leaves it. The second pass uses the fixed falling points, while the
        // grid, flags and shift are the same for both.
        for (int k = 0; k < (two ? 2 : 1); ++k) {
            auto path = std::make_unique<TQBezierPath>(int(resolution));
            if (!xy.empty() && k == 0)
                path->initWithPoints(xy.data(), int(xy.size() / 2));
            else if (k == 1) {
                const double falling[] = {0.0, 0.9, 0.3, 0.85, 0.5, 0.4, 0.7, 0.05, 1.0, 0.2};
                path->initWithPoints(falling, 5);
            }
            path->editFlags = int(flags);
            path->snapToGrid = options.has("--snap");
            path->gridColumns = int(columns);
            path->gridRows = int(rows);
            path->shiftOffset = int(shift);
            // Integer division: a height of 240 with two views gives rows 0 to 120 and 120 to 240,
            // and an odd height leaves its last row uncovered.
            const int h = stage.height() / (two ? 2 : 1);
            // The view works on a plain pointer to the path. Moving the unique_ptr into paths
            // further down does not move the path itself, so the pointer stays good.
            auto* view = new TQBezierView({0, h * k, stage.width(), h * (k + 1)}, stage.listener(), k + 1,
                                          stage.frame(), path.get());
            view->setMode(BezierViewMode(mode));
            stage.frame()->addView(view);
            views.push_back(view);
            paths.push_back(std::move(path));
        }
        // Taken after the views are built, so the count in describe() starts from zero and leaves
        // out changes made during the build.
        startState = TQBezierView::changestate;
        return true;
    }

    // Needs a successful build, since it reads the first path and view without a check. The first
    // view's lines carry no number and the second's end in 2, as in "state points2".
    void describe(std::ostream& out) override {
        for (size_t k = 0; k < paths.size(); ++k) {
            const std::string n = k == 0 ? "" : std::to_string(k + 1);
            out << "state points" << n << ' ' << pointsText(*paths[k], false) << '\n';
            out << "state anchors" << n << ' ' << pointsText(*paths[k], true) << '\n';
            out << "state refreshed" << n << ' '
                << (views[k]->refreshCondition.lastValue == TQBezierView::changestate ? "yes" : "no") << '\n';
        }
        out << "state shift " << paths[0]->shiftOffset << '\n';
        out << "state changes " << TQBezierView::changestate - startState << '\n';
        // Selection is reported for the first view alone, and "none" stays in the buffer when no
        // point is selected.
        const TQBezierPoint* s = views[0]->selectedPoint;
        char at[64] = "none";
        if (s)
            std::snprintf(at, sizeof at, "%.6g,%.6g", s->x, s->y);
        out << "state selected " << at << '\n';
        out << "state cursor "
            << (platform::view::currentCursor() == platform::view::CursorType::kCrosshair ? "crosshair" : "default")
            << '\n';
    }

private:
    std::vector<std::unique_ptr<TQBezierPath>> paths;  // outlive the views
    std::vector<TQBezierView*> views;                  // owned by the frame
    // The change counter is a static member of the view class, shared by its instances, so a scene
    // can only report the difference from this start value.
    int startState = 0;
};

}  // namespace

void addBezierScenes(SceneRegistry& registry) {
    registry.add({"bezier",
                  "the bezier editor: a curve of anchors and controls over a grid, edited freely, on the grid or "
                  "in steps",
                  360,
                  240,
                  {{"--points", "X,Y,...", "the path's points, an odd number of pairs (default a diagonal)"},
                   {"--resolution", "N", "samples of the curve, 2 to 4096 (default 256)"},
                   {"--edit-flags", "N", "1 points on grid columns, 2 flat steps, 0 to 3 (default 0)"},
                   {"--snap", "", "drags snap to the grid (drawn in magenta)"},
                   {"--columns", "N", "grid columns, 1 to 256 (default 16)"},
                   {"--rows", "N", "grid rows, 1 to 256 (default 16)"},
                   {"--shift", "N", "display shift in samples, within the resolution (default 0)"},
                   {"--mode", "0|1", "0 edits, 1 only shows the curve (default 0)"},
                   {"--two", "", "a second view below on another path"}},
                  [] { return std::make_unique<BezierScene>(); }});
}

}  // namespace gallery
