#pragma once
// The library's root frame. Every TQControl is built with one and joins its control list. Beside
// the frame it keeps one modal control that gets the mouse and the wheel first (with close rules
// for clicks outside a modal container), a millisecond clock read at every idle that times the
// controls' infos, an idle pass that lets every control poll its value, a hit search one level
// into the library's containers, a top view that newly added views go below, and the defaults of
// new controls. Its end closes the modal controls and deletes every control it still knows.
#include <cstdint>
#include <vector>

#include "vstgui/CFrame.h"

namespace VSTGUI {
class CBitmap;
class CFontDesc;
}  // namespace VSTGUI

class AudioEffect;
class TQControl;
class TQEditorBase;
class TQSystemInfo;

class TQFrame : public VSTGUI::CFrame {
public:
    TQFrame(const VSTGUI::CRect& size, void* parentView, VSTGUI::VSTGUIEditorInterface* editor,
            void* windowController = nullptr);
    ~TQFrame() override;
    TQFrame(const TQFrame&) = delete;
    TQFrame& operator=(const TQFrame&) = delete;

    using VSTGUI::CViewContainer::addView;
    using VSTGUI::CViewContainer::getViewAt;
    // Below the top view when one is set.
    bool addView(VSTGUI::CView* view, bool flag = true) override;
    void looseFocus() override;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseUp(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    VSTGUI::MouseResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    // The topmost visible, mouse-enabled child under the point; inside a TQViewContainer the
    // topmost child that is hit (never the container itself). deep is not used.
    VSTGUI::CView* getViewAt(const VSTGUI::CPoint& where, bool deep = false) const override;
    void idle() override;
    // The editor's system context (null without one).
    virtual TQSystemInfo* getSystemInfo();

    // Every direct child hides its infos (a container its children's first).
    void hideInfos();

    // The editor behind the frame's editor interface, or null.
    TQEditorBase* getTQEditor() const;
    TQControl* getModalControl() const { return modalControl; }
    void setModalControl(TQControl* control) { modalControl = control; }
    VSTGUI::CView* getTopView() const { return topView; }
    void setTopView(VSTGUI::CView* view) { topView = view; }
    // Asks the next idle pass to invalidate the whole frame.
    void setRedrawAll() { redrawAll = true; }
    // Whether touch's last press went past a modal container of close mode 7 or 8.
    bool isOutside(unsigned touch) const { return touch < 2 && outsideFlag[touch] != 0; }

    int64_t clock;                     // milliseconds, read at construction and every idle
    std::vector<TQControl*> controls;  // every control built with this frame; not owned
    TQControl* modalControl = nullptr;
    VSTGUI::CView* topView = nullptr;
    AudioEffect* effect = nullptr;  // the editor's plug-in object
    VSTGUI::CBitmap* sharedBitmap = nullptr;
    VSTGUI::CBitmap** bitmapSet = nullptr;
    VSTGUI::CFontDesc* defaultFont = nullptr;
    int32_t defaultFontSize = 10;
    int32_t infoShowDelay = 2;
    int32_t infoHideDelay = 5;
    int32_t outsideFlag[2] = {0, 0};
    uint32_t drawPassCounter = 0;  // raised by every draw and drawRect
    bool redrawAll = false;
    bool infosDisabled = false;
    bool hoverTracking = true;

private:
    // The modal control, when it is not an attached child of this frame.
    TQControl* detachedModal() const;
};
