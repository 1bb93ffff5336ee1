#pragma once
// The layer service: each drawn view gets a layer of its own in one flat list under the native
// view's layer; a layer draws its view through a draw context over the layer's context.
// nativeView is the frame's native view (a platform::view::View*), null when there is none.
#include <memory>

#include "Platform/view/Layer.h"
#include "vstgui/CRect.h"

namespace VSTGUI {

class CView;
class CCView;
using CLayerRef = std::shared_ptr<platform::view::Layer>;

CLayerRef addViewLayer(void* nativeView, CView* view, bool attach);
void removeViewLayer(const CLayerRef& layer, bool release);
void hideLayer(void* nativeView, const CLayerRef& layer, bool hide);
void invalidateLayer(void* nativeView, const CLayerRef& layer);
void invalidNSViewRect(void* nativeView, const CRect& rect);
void setLayerRect(const CLayerRef& layer, const CRect& rect);
// Restarts the z counter at 0 and numbers the layers of the tree below firstNode depth first
// (each view before its children, children in list order), putting each layer on top of the
// native view's layer again; a layer under a hidden view leaves the list.
void setLayerZPositions(void* nativeView, CCView* firstNode);

}  // namespace VSTGUI
