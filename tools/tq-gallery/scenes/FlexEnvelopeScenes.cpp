// The breakpoint envelope editor on a new envelope: its flag word, beat length, play position,
// zoom and scroll come from the options. It is painted in opaque colours so that the curve shows;
// --translucent keeps the view's own translucent ones.
#include <cstdio>
#include <memory>
#include <ostream>

#include "gui/TQFrame.h"
#include "models/TQFlexEnvelope.h"
#include "models/views/TQFlexEnvelopeView.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"

using namespace VSTGUI;

namespace gallery {

namespace {

// Builds an envelope from the options, shows it in an editor view and prints the state of both as
// text. build checks the options first, then fills in the envelope, then the view, and joins the
// two with setEnvelope before the view goes into the frame. The scene owns the envelope and the
// beat length it points to, so both must stay in place while the view uses them. describe reads
// both objects through the members, so it needs a build that returned true.
class FlexEnvelopeScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long flags = TQFlexEnvelope::kDefaultFlags, play = 0;
        double beatOption = 0.0, zoom = 0.5, scroll = 0.0;
        // The limits make the later casts fit: the mask stays within 32 bits, and a play position
        // of at most 1000000000 is below the int32_t limit of 2147483647.
        if (!options.integer("--flags", 0, 0xFFFFFFFFll, flags, error) ||
            !options.number("--beat", 0.0, 1e6, beatOption, error) ||
            !options.integer("--play", 0, 1000000000, play, error) ||
            !options.number("--zoom", 0.0, 0.98, zoom, error) || !options.number("--scroll", 0.0, 1.0, scroll, error))
            return false;
        envelope = std::make_unique<TQFlexEnvelope>(stage.context());
        envelope->flags = uint32_t(flags);
        // The envelope gets the address of the member, not a copy of the number, so a local
        // variable here would dangle once build returns. Without --beat the pointer stays as the
        // constructor left it.
        if (options.has("--beat")) {
            beat = float(beatOption);
            envelope->beatLength = &beat;
        }
        envelope->playPosition = int32_t(play);
        CRect all{0, 0, stage.width(), stage.height()};
        view = new TQFlexEnvelopeView(all, stage.listener(), 1, stage.frame(), false);
        view->zoom = float(zoom);
        view->scroll = float(scroll);
        if (!options.has("--translucent")) {
            view->backgroundColor = {200, 200, 196, 255};
            view->curveColor = {60, 110, 180, 255};
            view->frameColor = {120, 120, 120, 255};
            view->markerColor = {200, 60, 40, 255};
            view->fontColor = kBlackCColor;
        }
        view->setEnvelope(envelope.get());
        stage.frame()->addView(view);
        return true;
    }

    void describe(std::ostream& out) override {
        const TQFlexEnvelope& e = *envelope;
        // One buffer serves each line in turn; snprintf cuts a line that is too long instead of
        // writing past the end.
        char line[256];
        std::snprintf(line, sizeof line, "state flags 0x%x sync %g sustain %d release %d points %d\n", e.flags,
                      double(e.syncFactor), e.sustainIndex, e.releaseIndex, e.pointCount);
        out << line;
        for (int i = 0; i < e.pointCount; ++i) {
            // The cast makes the argument match %lld whatever integer type position has. %.6g
            // keeps six significant digits, so 0.1234567 prints as 0.123457.
            std::snprintf(line, sizeof line, "state point %d %lld %.6g %.6g\n", i, (long long)e.points[i].position,
                          double(e.points[i].value), double(e.points[i].curve));
            out << line;
        }
        std::snprintf(line, sizeof line, "state view selected %lld zoom %.6g scroll %.6g\n", (long long)view->selected,
                      double(view->zoom), double(view->scroll));
        out << line;
    }

private:
    std::unique_ptr<TQFlexEnvelope> envelope;
    float beat = 0.0f;
    TQFlexEnvelopeView* view = nullptr;  // owned by the frame
};

}  // namespace

void addFlexEnvelopeScenes(SceneRegistry& registry) {
    registry.add({"flexenv",
                  "the breakpoint envelope editor: points, segments, grid, zoom strip, displays and menus",
                  560,
                  240,
                  {{"--flags", "MASK", "the envelope's flag word (default 0x1c4: side column, sustain, release, grid)"},
                   {"--beat", "UNITS", "the beat length in position units (default none: a length of 20000)"},
                   {"--play", "POS", "the play position marked on the curve (default 0)"},
                   {"--zoom", "Z", "share of the length hidden, 0 to 0.98 (default 0.5)"},
                   {"--scroll", "S", "0 shows the start, 1 the end (default 0)"},
                   {"--translucent", "", "the view's own translucent colours instead of opaque ones"}},
                  [] { return std::make_unique<FlexEnvelopeScene>(); }});
}

}  // namespace gallery
