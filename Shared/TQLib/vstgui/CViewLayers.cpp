/*
 * Keeps the flat list of sublayers under the native view's layer in step with the tree of views.
 * addViewLayer makes a view's layer on first use and walks down containers to list their children;
 * removeViewLayer takes the same walk to unlist them and can cut the link between layer and view
 * for good. The view owns its layer, while the layer points back with a plain pointer that is
 * cleared on release, so work that runs later asks for the view again and stops on null.
 * addViewLayer and setLayerZPositions share the counter g_zPosition.
 */
#include "vstgui/CViewLayers.h"

#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "Platform/view/View.h"
#include "plugin/TQPluginBase.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CView.h"
#include "vstgui/CViewContainer.h"
#include "vstgui/TQCocoaViewMorvelin.h"

namespace VSTGUI {

namespace pv = platform::view;

// The z position the next numbered layer gets.
int32_t g_zPosition = 1;

namespace {

pv::View* native(void* nativeView) { return static_cast<pv::View*>(nativeView); }

TQCocoaViewLayerMorvelin* own(const CLayerRef& layer) { return dynamic_cast<TQCocoaViewLayerMorvelin*>(layer.get()); }

CLayerKind kindOf(const CLayerRef& layer) {
    const TQCocoaViewLayerMorvelin* l = own(layer);
    return l ? l->kind() : CLayerKind::kDrawn;
}

void* nativeViewOf(const CView* view) {
    CFrame* frame = view ? view->getFrame() : nullptr;
    return frame ? frame->getNativeView() : nullptr;
}

VSTGUIEditorInterface* editorOf(pv::View* host) {
    auto* cocoa = dynamic_cast<TQCocoaViewMorvelin*>(host);
    CFrame* frame = cocoa ? cocoa->getVstFrame() : nullptr;
    return frame ? frame->getEditor() : nullptr;
}

// The worker test: the program-change worker of the frame's plug-in is running.
bool workerRunning(pv::View* host) {
    // A miss at any step of this chain gives null and reads as a worker that is not running, so
    // the work is then done at once.
    auto* gui = dynamic_cast<AEffGUIEditor*>(editorOf(host));
    auto* plugin = gui ? dynamic_cast<TQPluginBase*>(gui->getEffect()) : nullptr;
    return plugin && plugin->workerState.load(std::memory_order_relaxed) != 0;
}

// Runs the layer work at once, or posts it to the main queue while the worker runs. Posted work
// reads the view's state when it runs.
template <class Work>
void runOrPost(pv::View* host, Work work) {
    if (workerRunning(host))
        platform::runloop::mainQueue().post(std::move(work));
    else
        work();
}

// Turns edges into origin and size; the view's outset enlarges the size and leaves the origin
// alone. A rectangle of 10, 20, 110, 60 with an outset of 4, 6 gives origin 10, 20 and size 104 by
// 46.
pv::Rect frameOf(const CView* view, const CRect& r) {
    const CPoint out = view ? view->getLayerOutset() : CPoint{};
    return {double(r.left), double(r.top), double(r.right - r.left + out.x), double(r.bottom - r.top + out.y)};
}

std::vector<CView*> childrenOf(const CView* view) {
    std::vector<CView*> children;
    if (view)
        view->getLayerChildren(children);
    return children;
}

bool underHiddenView(const CView* view) {
    for (const CView* v = view; v; v = v->getParentView())
        if (!v->isVisible())
            return true;
    return false;
}

// The image sublayer follows the view's source offset; an image is hidden by an offset of -1
// and otherwise exactly when it is not visible. The opacity follows the view's alpha.
void showImage(TQCocoaViewLayerMorvelin& layer) {
    CView* view = layer.cview();
    const auto& image = layer.image();
    if (!view || !image)
        return;
    const CLayerImage facts = view->getLayerImage();
    if (layer.kind() == CLayerKind::kImage) {
        if (facts.offset.x == -1 || facts.offset.y == -1) {
            layer.setHidden(true);
            return;
        }
        layer.setHidden(!view->isVisible());
    }
    const long width = facts.bitmap ? facts.bitmap->getWidth() : 0;
    const long height = facts.bitmap ? facts.bitmap->getHeight() : 0;
    // Shifting the whole bitmap by the negative offset brings the wanted part into the layer,
    // whose mask cuts off the rest. With an offset of 0, 120 the bitmap's frame starts at y -120,
    // and a layer 40 high shows rows 120 to 159.
    image->setFrame({double(-facts.offset.x), double(-facts.offset.y), double(width), double(height)});
    layer.setOpacity(facts.opacity);
}

// A drawing layer redraws; one whose view is visible again comes out of hiding first, since a
// hidden layer is never asked to draw.
void redraw(pv::Layer& layer, const CView* view) {
    if (view && view->isVisible())
        layer.setHidden(false);
    layer.setNeedsDisplay();
}

// What a layer does when it is put into the list.
void refreshListed(const CLayerRef& layer) {
    TQCocoaViewLayerMorvelin* l = own(layer);
    if (l && (l->kind() == CLayerKind::kImage || l->kind() == CLayerKind::kStrip))
        showImage(*l);
    else
        layer->setNeedsDisplay();
}

// Cuts the links in both directions. The comparison spares a view that has been given another
// layer since. The argument must not be the view's own field, which setLayer empties here;
// removeViewLayer passes local copies.
void releaseLayer(const CLayerRef& layer) {
    CView* view = viewOfLayer(layer);
    if (view && view->getLayer() == layer)
        view->setLayer(nullptr);
    if (TQCocoaViewLayerMorvelin* l = own(layer))
        l->setCview(nullptr);
    else
        layer->setDelegate(nullptr);
    layer->setDrawCallback({});
}

void invalidateNow(const CLayerRef& layer) {
    TQCocoaViewLayerMorvelin* l = own(layer);
    CView* view = viewOfLayer(layer);
    if (!view)
        return;
    // l is not null in the image, strip and cable cases, since a layer of another class is
    // switched on as kDrawn.
    switch (l ? l->kind() : CLayerKind::kDrawn) {
    case CLayerKind::kImage:
    case CLayerKind::kStrip: showImage(*l); break;
    case CLayerKind::kCable: {
        const CLayerCable facts = view->getLayerCable();
        const auto& second = l->image2();
        if (!second)
            break;
        // Just the second image is handled here: it shows the second buffer in state 2 and is
        // hidden otherwise. The first image gets its contents through setLayerOffscreenContext.
        if (facts.state == 2 && facts.second) {
            second->setHidden(false);
            second->setContents(facts.second->getCGImage());
        } else {
            second->setHidden(true);
        }
        break;
    }
    case CLayerKind::kNone:
    case CLayerKind::kContainer:
    case CLayerKind::kContainerBitmap: break;
    case CLayerKind::kContainerDrawn:
    case CLayerKind::kDrawn: redraw(*layer, view); break;
    }
}

}  // namespace

// ---- the layer -----------------------------------------------------------------------------------

void TQCocoaViewLayerMorvelin::setCview(CView* v) {
    view = v;
    setDelegate(v);
}

// The cast holds because create installs this callback on layers of this class alone. An invisible
// view hides its layer in place of drawing, and redraw brings the layer back once the view is
// visible.
void TQCocoaViewLayerMorvelin::drawLayer(pv::Layer& layer, platform::graphics::Context& context) {
    CView* view = static_cast<TQCocoaViewLayerMorvelin&>(layer).cview();
    if (!view)
        return;
    if (!view->isVisible()) {
        layer.setHidden(true);
        return;
    }
    layer.setHidden(false);
    CDrawContext drawContext(view->getFrame(), &context, nullptr);
    view->setLayerSize(false);
    view->drawInLayer(&drawContext);
    view->setLayerSize(true);
}

// Builds the layer but does not store it in the view; addViewLayer does that. The view must not be
// null. The kind is read once and decides which sublayers exist.
std::shared_ptr<TQCocoaViewLayerMorvelin> TQCocoaViewLayerMorvelin::create(CView* v) {
    std::shared_ptr<TQCocoaViewLayerMorvelin> layer(new TQCocoaViewLayerMorvelin());
    layer->setCview(v);
    layer->layerKind = v->getLayerKind();
    layer->setFrame(frameOf(v, v->getViewSize()));
    auto imageSublayer = [&layer]() {
        auto image = pv::Layer::create();
        layer->addSublayer(image);
        // An image may be larger than the view, so adding one also makes the layer clip its
        // sublayers.
        layer->setMasksToBounds(true);
        return image;
    };
    switch (layer->layerKind) {
    case CLayerKind::kImage:
    case CLayerKind::kStrip:
    case CLayerKind::kContainerBitmap: {
        const CLayerImage facts = v->getLayerImage();
        layer->imageLayer = imageSublayer();
        if (CBitmap* bitmap = facts.bitmap) {
            bitmap->checkInitialization();
            // A bitmap without alpha that the view shows keyed loses its key colour here.
            layer->imageLayer->setContents(bitmap->createCGImage(facts.keyed && bitmap->getNoAlpha()));
            layer->imageLayer->setFrame({0, 0, double(bitmap->getWidth()), double(bitmap->getHeight())});
        }
        layer->setOpacity(facts.opacity);
        break;
    }
    case CLayerKind::kCable: {
        const CLayerCable facts = v->getLayerCable();
        const pv::Rect area{0, 0, double(facts.size.x), double(facts.size.y)};
        layer->imageLayer = imageSublayer();
        layer->imageLayer->setFrame(area);
        layer->imageLayer2 = imageSublayer();
        layer->imageLayer2->setFrame(area);
        break;
    }
    case CLayerKind::kContainer:
    case CLayerKind::kNone: break;
    case CLayerKind::kContainerDrawn:
    case CLayerKind::kDrawn: layer->setDrawCallback(drawLayer); break;
    }
    return layer;
}

// For a layer of another class the delegate is read as a CView, so it must be a CView or null.
CView* viewOfLayer(const CLayerRef& layer) {
    const TQCocoaViewLayerMorvelin* l = own(layer);
    if (l)
        return l->cview();
    return layer ? static_cast<CView*>(layer->delegate()) : nullptr;
}

std::shared_ptr<pv::Layer> imageOfLayer(const CLayerRef& layer) {
    const TQCocoaViewLayerMorvelin* l = own(layer);
    return l ? l->image() : nullptr;
}

// ---- the service ---------------------------------------------------------------------------------

CLayerRef addViewLayer(void* nativeView, CView* view, bool attach) {
    // The result is null when the view takes no layer or there is no native layer to list it
    // under; otherwise it is the view's layer, even if hiding keeps it out of the list.
    if (!view || view->getLayerKind() == CLayerKind::kNone)
        return nullptr;
    pv::View* host = native(nativeView);
    if (!host || !host->layer())
        return nullptr;
    CLayerRef layer = view->getLayer();
    if (!layer) {
        layer = TQCocoaViewLayerMorvelin::create(view);
        // Held by its view, so it goes with the view and never outlives it in the list.
        view->setLayer(layer);
    }
    layer->setContentsScale(host->layer()->contentsScale());
    // Each attached layer takes the next number, an empty container too: from 1, a new container
    // with two new leaves takes 1, 2 and 3. Showing a hidden layer passes false and so keeps the
    // old order.
    if (attach)
        layer->setZPosition(g_zPosition++);
    const CLayerKind kind = kindOf(layer);
    if (underHiddenView(view)) {
        // Under a hidden view nothing of a container goes into the list.
        if (isContainerKind(kind))
            for (CView* child : childrenOf(view)) {
                // The call reaches this same branch again, since the child has the same hidden
                // ancestor, so missing layers are made and nested containers walked with nothing
                // listed.
                if (!child->getLayer() || isContainerKind(kindOf(child->getLayer())))
                    addViewLayer(nativeView, child, attach);
                else
                    child->getLayer()->removeFromSuperlayer();
            }
        return layer;
    }
    if (!isContainerKind(kind)) {
        host->layer()->addSublayer(layer);
        refreshListed(layer);
        return layer;
    }
    if (kind != CLayerKind::kContainer) {
        host->layer()->addSublayer(layer);
        refreshListed(layer);
    }
    for (CView* child : childrenOf(view)) {
        const CLayerRef& childLayer = child->getLayer();
        // A container, or a child without a layer, needs the whole procedure. A leaf that has its
        // layer is just listed again and keeps its z position.
        if (!childLayer || isContainerKind(kindOf(childLayer))) {
            addViewLayer(nativeView, child, attach);
        } else {
            host->layer()->addSublayer(childLayer);
            refreshListed(childLayer);
        }
    }
    return layer;
}

void removeViewLayer(const CLayerRef& layer, bool release) {
    if (!layer)
        return;
    CLayerRef keep = layer;  // the caller's reference may be the view's own field
    keep->removeFromSuperlayer();
    if (isContainerKind(kindOf(keep))) {
        // The children are found through the layer's view, which is why the container itself is
        // released last.
        for (CView* child : childrenOf(viewOfLayer(keep))) {
            CLayerRef childLayer = child->getLayer();
            if (!childLayer)
                continue;
            if (isContainerKind(kindOf(childLayer))) {
                removeViewLayer(childLayer, release);
            } else {
                childLayer->removeFromSuperlayer();
                if (release)
                    releaseLayer(childLayer);
            }
        }
    }
    if (release)
        releaseLayer(keep);
}

void hideLayer(void* nativeView, const CLayerRef& layer, bool hide) {
    pv::View* host = native(nativeView);
    if (!layer || !host || !editorOf(host))
        return;
    if (!workerRunning(host)) {
        if (hide)
            removeViewLayer(layer, false);
        else
            addViewLayer(nativeView, viewOfLayer(layer), false);
        return;
    }
    // The shared reference keeps the layer alive until this runs. The native view is looked up
    // again from the view, as it may be replaced meanwhile.
    platform::runloop::mainQueue().post([layer, hide] {
        CView* view = viewOfLayer(layer);
        if (!view)
            return;  // released meanwhile
        if (hide)
            removeViewLayer(layer, false);
        else
            addViewLayer(nativeViewOf(view), view, false);
    });
}

void invalidateLayer(void* nativeView, const CLayerRef& layer) {
    pv::View* host = native(nativeView);
    // A layer outside the list is skipped; refreshListed brings it up to date when it is listed
    // again.
    if (!layer || !host || !editorOf(host) || !layer->superlayer())
        return;
    runOrPost(host, [layer] { invalidateNow(layer); });
}

void invalidNSViewRect(void* nativeView, const CRect&) {
    pv::View* host = native(nativeView);
    if (!host || !host->layer())
        return;
    // Empty contents mean that no background bitmap has been set, so each invalidation tries
    // initBackground until there is one.
    if (auto* cocoa = dynamic_cast<TQCocoaViewMorvelin*>(host); cocoa && !host->layer()->contents()) {
        if (workerRunning(host)) {
            platform::runloop::mainQueue().post([cocoa, alive = cocoa->lifeToken()] {
                if (!alive.expired())
                    cocoa->initBackground();
            });
        } else {
            // The frame and the token are taken beforehand, because initBackground can destroy
            // this view; cocoa and host must not be touched again until the test below has passed.
            CFrame* frame = cocoa->getVstFrame();
            const std::weak_ptr<const int> alive = cocoa->lifeToken();
            cocoa->initBackground();
            if (alive.expired() || !frame || frame->getNativeView() != nativeView)
                return;  // replaced by a zoom switch (the new view may have the old one's address)
        }
    }
    // The list may change under the work below: walk a copy.
    const std::vector<CLayerRef> layers = host->layer()->sublayers();
    for (const CLayerRef& layer : layers) {
        TQCocoaViewLayerMorvelin* l = own(layer);
        if (!l || !l->cview())
            continue;
        // An image just gets its hidden state set afresh, its frame is left to showImage. An
        // offset of -1, 0 hides it even when its view is visible.
        if (l->kind() == CLayerKind::kImage) {
            runOrPost(host, [layer] {
                TQCocoaViewLayerMorvelin* image = own(layer);
                CView* view = image->cview();
                if (!view)
                    return;
                const CPoint offset = view->getLayerImage().offset;
                image->setHidden(offset.x == -1 || offset.y == -1 || !view->isVisible());
            });
        } else if (!l->image() && !isContainerKind(l->kind())) {
            // Strips and cables have an image sublayer and containers are passed over, which
            // leaves the layers that draw their view.
            runOrPost(host, [layer] {
                if (CView* view = viewOfLayer(layer))
                    redraw(*layer, view);
            });
        }
    }
}

namespace {

// A view with a layer takes a number whether or not it stays listed. A first view with two leaf
// children gets 0, and the children 1 and 2.
void setPosition(pv::View* host, CView* view) {
    if (const CLayerRef& layer = view->getLayer()) {
        layer->setZPosition(g_zPosition++);
        bool listed = true;
        for (CView* v = view; v; v = v->getParentView()) {
            // One hidden view without a mask anywhere up the tree takes the layer out, and for a
            // container the layers below it too.
            if (!v->isVisible() && !v->hasVisibilityMask()) {
                removeViewLayer(layer, false);
                listed = false;
                break;
            }
        }
        // An empty container layer stays out of the list.
        if (listed && host && host->layer() && kindOf(layer) != CLayerKind::kContainer) {
            CLayerRef keep = layer;
            keep->removeFromSuperlayer();
            host->layer()->addSublayer(keep);
        }
    }
    for (CView* child : childrenOf(view))
        setPosition(host, child);
}

}  // namespace

void setLayerZPositions(void* nativeView, CCView* firstNode) {
    // The counter is not reset afterwards, so a layer attached later lies above all of these:
    // after layers 0 to 4 it gets 5.
    g_zPosition = 0;
    for (CCView* n = firstNode; n; n = n->pNext)
        setPosition(native(nativeView), n->pView);
}

void setLayerRect(const CLayerRef& layer, const CRect& r) {
    if (!layer)
        return;
    layer->setFrame(frameOf(viewOfLayer(layer), r));
}

void setLayerOffscreenContext(const CLayerRef& layer, COffscreenContext* context) {
    if (!layer || !context || !layer->superlayer())
        return;
    // For a cable this is the first of its two images; a layer without an image sublayer is left
    // unchanged.
    if (auto image = imageOfLayer(layer))
        image->setContents(context->getCGImage());
}

}  // namespace VSTGUI
