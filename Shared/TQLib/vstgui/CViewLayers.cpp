#include "vstgui/CViewLayers.h"

#include "Platform/view/View.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CView.h"
#include "vstgui/CViewContainer.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace VSTGUI {

namespace pv = platform::view;

namespace {

int g_zPosition = 1;

pv::View* native(void* nativeView) { return static_cast<pv::View*>(nativeView); }

CView* viewOf(const platform::view::Layer& layer) { return static_cast<CView*>(layer.delegate()); }

bool hasEditor(void* nativeView, const CLayerRef& layer) {
    if (!nativeView || !layer) return false;
    CView* view = viewOf(*layer);
    CFrame* frame = view ? view->getFrame() : nullptr;
    return frame && frame->getEditor();
}

void drawViewIntoLayer(pv::Layer& layer, platform::graphics::Context& context) {
    CView* view = viewOf(layer);
    if (!view) return;
    if (!view->isVisible()) {
        layer.setHidden(true);
        return;
    }
    layer.setHidden(false);
    CDrawContext drawContext(view->getFrame(), &context, nullptr);
    view->setLayerSize(false);
    view->draw(&drawContext);
    view->setLayerSize(true);
}

}  // namespace

CLayerRef addViewLayer(void* nativeView, CView* view, bool attach) {
    pv::View* host = native(nativeView);
    if (!host || !view || !host->layer()) return nullptr;
    CLayerRef layer = view->getLayer();
    if (!layer) {
        layer = pv::Layer::create();
        layer->setDelegate(view);
        const CRect& r = view->getViewSize();
        layer->setFrame({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
        layer->setDrawCallback(drawViewIntoLayer);
    }
    layer->setContentsScale(host->layer()->contentsScale());
    if (attach) {
        view->setLayer(layer);
        layer->setZPosition(g_zPosition++);
    }
    for (CView* v = view; v; v = v->getParentView())
        if (!v->isVisible()) return layer;
    host->layer()->addSublayer(layer);
    layer->setNeedsDisplay();
    return layer;
}

void removeViewLayer(const CLayerRef& layer, bool release) {
    if (!layer) return;
    CLayerRef keep = layer;  // the caller's reference may be the view's own field
    keep->removeFromSuperlayer();
    if (release) {
        if (CView* view = viewOf(*keep)) {
            if (view->getLayer() == keep) view->setLayer(nullptr);
        }
        keep->setDelegate(nullptr);
        keep->setDrawCallback({});
    }
}

void hideLayer(void* nativeView, const CLayerRef& layer, bool hide) {
    if (!hasEditor(nativeView, layer)) return;
    if (hide) removeViewLayer(layer, false);
    else addViewLayer(nativeView, viewOf(*layer), false);
}

void invalidateLayer(void* nativeView, const CLayerRef& layer) {
    if (!hasEditor(nativeView, layer) || !layer->superlayer()) return;
    layer->setNeedsDisplay();
}

void invalidNSViewRect(void* nativeView, const CRect&) {
    pv::View* host = native(nativeView);
    if (!host || !host->layer()) return;
    if (auto* view = dynamic_cast<TQCocoaViewMorvelin*>(host); view && !host->layer()->contents()) {
        CFrame* frame = view->getVstFrame();
        view->initBackground();
        if (!frame || frame->getNativeView() != nativeView) return;  // replaced by a zoom switch
    }
    for (const auto& layer : host->layer()->sublayers())
        if (viewOf(*layer)) layer->setNeedsDisplay();
}

namespace {

void setPosition(pv::View* host, CView* view) {
    if (const CLayerRef& layer = view->getLayer()) {
        layer->setZPosition(g_zPosition++);
        bool shown = true;
        for (CView* v = view; v; v = v->getParentView()) {
            if (!v->isVisible()) {
                removeViewLayer(layer, false);
                shown = false;
                break;
            }
        }
        if (shown && host && host->layer()) host->layer()->addSublayer(layer);
    }
    if (view->isTypeOf("CViewContainer"))
        for (CCView* n = static_cast<CViewContainer*>(view)->getFirstChildNode(); n; n = n->pNext) setPosition(host, n->pView);
}

}  // namespace

void setLayerZPositions(void* nativeView, CCView* firstNode) {
    g_zPosition = 0;
    for (CCView* n = firstNode; n; n = n->pNext) setPosition(native(nativeView), n->pView);
}

void setLayerRect(const CLayerRef& layer, const CRect& r) {
    if (!layer) return;
    layer->setFrame({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
}

}  // namespace VSTGUI
