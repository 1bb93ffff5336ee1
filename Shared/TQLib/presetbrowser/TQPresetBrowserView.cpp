#include "presetbrowser/TQPresetBrowserView.h"

#include "presetbrowser/TQPresetResultList.h"

TQPresetBrowserView::TQPresetBrowserView(VSTGUI::CRect rect, VSTGUI::CControlListener* listener, int tag,
                                         TQFrame* frame, TQPresetStorage* storage, bool /*build*/)
    : TQViewContainer(rect, listener, tag, frame), storage(storage) {}

void TQPresetBrowserView::valueChanged(VSTGUI::CControl* /*control*/) {
    if (resultList)
        resultList->setDirty(true);
    setDirty(true);
}
