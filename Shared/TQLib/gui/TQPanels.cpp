/*
 * Draws groups of child controls and flips visibility bits on hover. The container renders its
 * children into an offscreen image in its own coordinates, when they are added and again at the
 * first draw; later draws copy that image, and clicks are shifted into the same coordinates. The
 * dialog paints its children directly over its background and routes clicks by hit test. The layer
 * control writes one of two masks into shared words and marks the frame dirty.
 */
#include "gui/TQPanels.h"

#include "gui/TQFrame.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

// ---- offscreen container ------------------------------------------------------------------------

TQOffScreenContainer::TQOffScreenContainer(const CRect& r, CControlListener* l, int t, TQFrame* f)
    : TQControl(r, l, t, f) {
    const long w = long(r.right - r.left), h = long(r.bottom - r.top);
    // Without a frame or with an empty size there is no image: copyOut then shows nothing, though
    // children are still kept and still get clicks.
    if (f && w > 0 && h > 0)
        offscreen = new COffscreenContext(f, w, h, kBlackCColor);
}

TQOffScreenContainer::~TQOffScreenContainer() {
    std::vector<TQControl*> owned;
    // The swap leaves children empty while the controls are released, so nothing that runs during
    // forget can reach a released entry through it.
    owned.swap(children);
    for (TQControl* c : owned)
        c->forget();
    if (offscreen)
        offscreen->forget();
}

void TQOffScreenContainer::addControls(TQControl* c) {
    if (!c)
        return;
    // The container owns its children; the frame does not end them.
    if (frame) {
        auto it = std::find(frame->controls.begin(), frame->controls.end(), c);
        if (it != frame->controls.end())
            frame->controls.erase(it);
    }
    children.push_back(c);
    if (offscreen)
        c->draw(offscreen);
}

void TQOffScreenContainer::copyOut(CDrawContext* context) {
    if (!offscreen || !context)
        return;
    offscreen->copyFrom(context, size, CPoint{0, 0});
}

void TQOffScreenContainer::draw(CDrawContext* context) {
    // Children are rendered again here, in the order added, since they may have changed after
    // addControls drew them. Later draws only copy.
    if (!rendered) {
        rendered = true;
        if (offscreen)
            for (TQControl* c : children)
                c->draw(offscreen);
    }
    copyOut(context);
    setDirty(false);
}

void TQOffScreenContainer::drawRect(CDrawContext* context, const CRect&) { copyOut(context); }

void TQOffScreenContainer::update(CDrawContext* context) {
    for (TQControl* c : children)
        c->update(context);
    updateInfo();
}

MouseResult TQOffScreenContainer::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    where.x -= size.left;
    where.y -= size.top;
    for (TQControl* c : children) {
        // The first answer other than kMouseNotImplemented ends the search. With the container's
        // left at 100, a click at x 130 arrives here as 30.
        const MouseResult answer = c->onMouseDown(where, buttons, touch);
        if (answer != kMouseNotImplemented)
            return answer;
    }
    return kMouseHandledNoTracking;
}

// ---- dialog -------------------------------------------------------------------------------------

TQDialog::TQDialog(CRect& r, CControlListener* l, int t, TQFrame* f) : TQControl(r, l, t, f) {}

void TQDialog::draw(CDrawContext* context) {
    if (!context)
        return;
    CRect r = size;
    context->setFillColor(kGreenCColor);
    context->drawRect(r, kStyleFilled);
    context->setFrameColor(kRedCColor);
    context->drawRect(r, kStyleStroked);
    for (int32_t i = 0; childArray && i < childCount; ++i)
        if (childArray[i])
            childArray[i]->draw(context);
}

MouseResult TQDialog::onMouseDown(CPoint& where, const long& buttons, unsigned touch) {
    for (int32_t i = 0; childArray && i < childCount; ++i)
        if (childArray[i] && childArray[i]->hitTest(where, 0))
            return childArray[i]->onMouseDown(where, buttons, touch);
    return kMouseNotHandled;
}

void TQDialog::update(CDrawContext* context) {
    // Painting the background covers the children, so a dirty dialog has to draw all of them
    // again.
    if (CControl::isDirty()) {
        draw(context);
        setDirty(false);
        return;
    }
    for (int32_t i = 0; childArray && i < childCount; ++i)
        if (childArray[i])
            childArray[i]->update(context);
}

// ---- layer change -------------------------------------------------------------------------------

void TQLayerChangeControl::apply(const uint32_t* mask, long buttons) {
    if (!isVisible() || !enabled || buttons != 0 || !visibilityMask || !layerMasks)
        return;
    auto* shared = const_cast<uint32_t*>(visibilityMask);
    for (int32_t b = firstBit; b <= lastBit; ++b) {
        if (b < 0 || b > 127)
            continue;
        // Bit 37, for example, is bit 5 of word 1. Bits outside firstBit to lastBit keep their
        // state.
        const uint32_t bit = 1u << (b % 32);
        if (mask[b / 32] & bit)
            shared[b / 32] |= bit;
        else
            shared[b / 32] &= ~bit;
    }
    if (frame)
        frame->setDirty(true);
}

MouseResult TQLayerChangeControl::onMouseEntered(CPoint&, const long& buttons) {
    apply(layerMasks, buttons);
    return kMouseHandled;
}

MouseResult TQLayerChangeControl::onMouseExited(CPoint&, const long& buttons) {
    // Tested before the offset is added, since arithmetic on a null pointer is undefined.
    if (layerMasks)
        apply(layerMasks + 4, buttons);
    return kMouseHandled;
}
