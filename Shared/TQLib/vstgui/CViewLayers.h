#pragma once
// The layer service: each drawn view gets a layer of its own in one flat list under the native
// view's layer, ordered by z position. A view that shows a part of a bitmap strip (an image, a
// meter picture, a container background) is shown by an image sublayer holding the whole bitmap
// and moved by the view's source offset; any other view draws itself into its layer through a
// draw context. nativeView is the frame's native view (a platform::view::View*), null when there
// is none. While the plug-in's program-change worker runs, the layer work of redrawing, hiding and
// showing is posted to the main queue instead of done at once.
#include <memory>

#include "Platform/view/Layer.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CBitmap;
class CView;
class CCView;
class COffscreenContext;
using CLayerRef = std::shared_ptr<platform::view::Layer>;

// What a view's layer shows; each view answers it through CView::getLayerKind, and the layer
// keeps the answer it had when it was made.
enum class CLayerKind : int {
    kDrawn,            // the layer draws the view (CView::drawInLayer)
    kNone,             // no layer at all (mouse areas)
    kImage,            // an image sublayer moved by the source offset; an offset of -1 hides it
    kStrip,            // an image sublayer moved by the source offset (a meter picture)
    kCable,            // two image sublayers that show offscreen images
    kContainer,        // a container without a background: an empty layer, never in the list
    kContainerBitmap,  // a container showing its background bitmap in an image sublayer
    kContainerDrawn,   // a container whose layer draws only its own background and shadow
};

inline bool isContainerKind(CLayerKind kind) {
    return kind == CLayerKind::kContainer || kind == CLayerKind::kContainerBitmap ||
           kind == CLayerKind::kContainerDrawn;
}

// What an image sublayer shows: the bitmap, the offset into it (x or y of -1 hides an image),
// the opacity (0..1) and whether the bitmap is shown keyed by its transparent colour.
struct CLayerImage {
    CBitmap* bitmap = nullptr;
    CPoint offset;
    double opacity = 1;
    bool keyed = false;
};

// What a cable view's layer reads: its state (2 while the second drawing buffer is in use), the
// size of the first buffer's bitmap and the offscreen context of the second buffer.
struct CLayerCable {
    int state = 0;
    CPoint size;
    COffscreenContext* second = nullptr;
};

// The layer of a view: the view it shows (cview) and, by its kind, image sublayers.
class TQCocoaViewLayerMorvelin : public platform::view::Layer {
public:
    // initWithView: the frame of the view's rectangle, then the content of the view's kind.
    static std::shared_ptr<TQCocoaViewLayerMorvelin> create(CView* view);

    CView* cview() const { return view; }
    void setCview(CView* v);
    CLayerKind kind() const { return layerKind; }
    const std::shared_ptr<platform::view::Layer>& image() const { return imageLayer; }
    const std::shared_ptr<platform::view::Layer>& image2() const { return imageLayer2; }

private:
    TQCocoaViewLayerMorvelin() = default;
    // drawLayer:inContext:
    static void drawLayer(platform::view::Layer& layer, platform::graphics::Context& context);

    CView* view = nullptr;
    CLayerKind layerKind = CLayerKind::kDrawn;
    std::shared_ptr<platform::view::Layer> imageLayer;
    std::shared_ptr<platform::view::Layer> imageLayer2;
};

// The view a layer shows, or null (also for layers of any other class).
CView* viewOfLayer(const CLayerRef& layer);
// The image sublayer of a view's layer, or null.
std::shared_ptr<platform::view::Layer> imageOfLayer(const CLayerRef& layer);

CLayerRef addViewLayer(void* nativeView, CView* view, bool attach);
void removeViewLayer(const CLayerRef& layer, bool release);
void hideLayer(void* nativeView, const CLayerRef& layer, bool hide);
void invalidateLayer(void* nativeView, const CLayerRef& layer);
// The rectangle is not used: every layer of the native view that draws is asked to redraw.
void invalidNSViewRect(void* nativeView, const CRect& rect);
void setLayerRect(const CLayerRef& layer, const CRect& rect);
// For a layer in the list: the context's current image becomes its image sublayer's contents.
void setLayerOffscreenContext(const CLayerRef& layer, COffscreenContext* context);
// Restarts the z counter at 0 and numbers the layers of the tree below firstNode depth first
// (each view before its children, children in list order), putting each layer on top of the
// native view's layer again; a layer under a hidden view without a visibility mask leaves the list.
void setLayerZPositions(void* nativeView, CCView* firstNode);

}  // namespace VSTGUI
