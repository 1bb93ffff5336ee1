#include "graphviews/TQCableView.h"

#include "gui/TQFrame.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

TQCableView::TQCableView(const CRect& rect, CControlListener* l, int tag, TQFrame* f) : TQControl(rect, l, tag, f) {
    const int width = int(rect.right - rect.left), height = int(rect.bottom - rect.top);
    buffers[0] = new TQBufferAlpha(width, height, f);
    buffers[1] = new TQBufferAlpha(width, height, f);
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
    COffscreenContext* second = buffers[1]->getContext();
    if (state == 2 && first && second)
        second->copyFrom(first, {0, 0, second->getWidth(), second->getHeight()});
    if (first && context && !getLayer() && isVisible())
        first->copyFrom(context, size);
    setDirty(false);
}

CLayerCable TQCableView::getLayerCable() const {
    CLayerCable facts;
    facts.state = state;
    const TQBitmap* bitmap = buffers[0]->getBitmap();
    facts.size = {bitmap->getWidth(), bitmap->getHeight()};
    facts.second = buffers[1]->getContext();
    return facts;
}
