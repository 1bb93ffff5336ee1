#pragma once
// Three small panels: a container that renders its children once into an image and afterwards
// only copies it, a plain dialog over an array of children, and a control that switches groups
// of visibility bits when the pointer enters or leaves it.
#include <cstdint>
#include <vector>

#include "gui/TQControl.h"
#include "vstgui/CControlListener.h"

namespace VSTGUI {
class COffscreenContext;
}

class TQOffScreenContainer : public TQControl {
public:
    TQOffScreenContainer(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);
    ~TQOffScreenContainer() override;

    // Appends c (owned from now on) and draws it into the image at once.
    void addControls(TQControl* c);
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
    void update(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void setViewSize(VSTGUI::CRect&, bool = true) override {}

    std::vector<TQControl*> children;
    VSTGUI::COffscreenContext* offscreen = nullptr;
    bool rendered = false;

private:
    void copyOut(VSTGUI::CDrawContext* context);
};

class TQDialog : public TQControl, public VSTGUI::CControlListener {
public:
    TQDialog(VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, TQFrame* frame);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::MouseResult onMouseDown(VSTGUI::CPoint& where, const long& buttons, unsigned touch) override;
    void update(VSTGUI::CDrawContext* context) override;
    void doModal() override {}
    void valueChanged(VSTGUI::CControl*) override {}

    int32_t childCount = 0;
    TQControl** childArray = nullptr;  // filled by the owner; null entries are skipped
};

class TQLayerChangeControl : public TQControl {
public:
    using TQControl::TQControl;

    VSTGUI::MouseResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::MouseResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;

    const uint32_t* layerMasks = nullptr;  // eight words: the enter mask, then the exit mask
    int32_t firstBit = 0;
    int32_t lastBit = -1;
    bool enabled = false;

private:
    void apply(const uint32_t* mask, long buttons);
};
