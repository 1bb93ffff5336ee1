#pragma once
// What the step and cell editor tests share: a headless library frame with an undo manager behind
// it (guitest::Scene), strips of blank frames, a recorded draw and presses in view pixels.
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace stepviews {

using VSTGUI::CPoint;

// A bitmap of w x h blank pixels, released with the fixture.
struct Strips {
    std::vector<VSTGUI::CBitmap*> made;
    ~Strips() {
        for (VSTGUI::CBitmap* b : made)
            b->forget();
    }
    VSTGUI::CBitmap* make(VSTGUI::CFrame& frame, long w, long h) {
        made.push_back(new VSTGUI::CBitmap(frame, w, h));
        return made.back();
    }
};

// The blits of one draw of view ("x y w h from sx sy", guitest::blits), or with a prefix the
// recorded calls that start with it.
template <class View>
std::vector<std::string> drawn(View& view, const std::string& prefix = {}) {
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context{nullptr, &recording, nullptr};
    view.draw(&context);
    if (prefix.empty())
        return guitest::blits(recording.calls());
    std::vector<std::string> out;
    for (const std::string& call : recording.calls())
        if (call.rfind(prefix, 0) == 0)
            out.push_back(call);
    return out;
}

// Press, drag and release straight at a view, as its frame passes them on.
template <class View>
VSTGUI::MouseResult down(View& v, VSTGUI::CCoord x, VSTGUI::CCoord y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return v.onMouseDown(p, buttons, 0);
}
template <class View>
VSTGUI::MouseResult move(View& v, VSTGUI::CCoord x, VSTGUI::CCoord y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return v.onMouseMoved(p, buttons, 0);
}
template <class View>
VSTGUI::MouseResult up(View& v, VSTGUI::CCoord x, VSTGUI::CCoord y, long buttons = VSTGUI::kMouseLeft) {
    CPoint p{x, y};
    return v.onMouseUp(p, buttons, 0);
}

// Records what an attached menu is told and opens nothing.
class MenuProbe : public TQControl {
public:
    explicit MenuProbe(TQFrame* frame) : TQControl({0, 0, 10, 10}, nullptr, 0, frame) {}
    void setAdditionalID(long id) override { log.push_back("id " + std::to_string(id)); }
    void setAdditionalIDOffset(long offset) override { log.push_back("offset " + std::to_string(offset)); }
    void showModal(TQModalMode mode, CPoint* where, long id, VSTGUI::CRect* rect, bool) override {
        log.push_back("modal " + std::to_string(int(mode)) + " at " + (where ? guitest::xy(*where) : "none") + " tag " +
                      std::to_string(id) + " over " + (rect ? guitest::text(*rect) : "none") +
                      (visible ? " visible" : " hidden"));
    }
    std::vector<std::string> log;
};

}  // namespace stepviews
