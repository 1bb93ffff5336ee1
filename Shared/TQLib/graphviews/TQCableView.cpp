#include "graphviews/TQCableView.h"

#include "gui/TQFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQCableView::TQCableView(const CRect& rect, CControlListener* l, int tag, TQFrame* f) : TQControl(rect, l, tag, f) {
    const long width = rect.right - rect.left, height = rect.bottom - rect.top;
    buffers[0] = new TQBufferAlpha(f, width, height);
    buffers[1] = new TQBufferAlpha(f, width, height);
}

TQCableView::~TQCableView() {
    delete buffers[0];
    delete buffers[1];
}

void TQCableView::update(CDrawContext* context) {
    TQControl::update(context);
    setLayerOffscreen(buffers[0]->getContext());
}

void TQCableView::draw(CDrawContext* context) {
    COffscreenContext* first = buffers[0]->getContext();
    if (state == 2) {
        COffscreenContext* second = buffers[1]->getContext();
        second->copyFrom(first, {0, 0, second->getWidth(), second->getHeight()});
    }
    if (context && !getLayer() && isVisible())
        first->copyFrom(context, size);
    setDirty(false);
}

CLayerCable TQCableView::getLayerCable() const {
    CLayerCable facts;
    facts.state = state;
    if (CBitmap* bitmap = buffers[0]->getBitmap())
        facts.size = {bitmap->getWidth(), bitmap->getHeight()};
    else
        facts.size = {buffers[0]->getContext()->getWidth(), buffers[0]->getContext()->getHeight()};
    facts.second = buffers[1]->getContext();
    return facts;
}
