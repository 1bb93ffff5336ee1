/*
 * Implements the default behaviour of a view: drawing its background, passing redraw requests on,
 * answering hits and keeping attributes. attached links the view to its parent and frame and makes
 * its layer; removed undoes this, and redraw requests have an effect only in between. A request
 * goes to the view's own layer if there is one, otherwise up through the parents to the frame. The
 * background bitmap is shared by reference count, while attribute blocks are owned copies in a
 * linked list.
 */
#include "vstgui/CView.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CViewContainer.h"

namespace VSTGUI {

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

// The copy shares the background, taking its own reference, and duplicates every attribute block.
// Parent, frame and layer are not copied, so it starts detached.
CView::CView(const CView& other)
    : CBaseObject(other), size(other.size), mouseableArea(other.mouseableArea), mouseEnabled(other.mouseEnabled),
      transparencyEnabled(other.transparencyEnabled), wantsFocusFlag(other.wantsFocusFlag),
      autosizeFlags(other.autosizeFlags), background(other.background) {
    if (background)
        background->remember();
    for (const Attribute* a = other.attributes; a; a = a->next)
        setAttribute(a->id, a->size, a->data);
}

CView::~CView() {
    // A layer outliving its view must not draw it any more.
    if (layer)
        removeViewLayer(layer, true);
    if (background)
        background->forget();
    while (attributes) {
        Attribute* next = attributes->next;
        delete[] attributes->data;
        delete attributes;
        attributes = next;
    }
}

void* CView::nativeView() const { return parentFrame ? parentFrame->getNativeView() : nullptr; }

void CView::draw(CDrawContext* context) {
    if (background) {
        CRect r = size;
        if (transparencyEnabled)
            background->drawTransparent(context, r, CPoint{0, 0});
        else
            background->draw(context, r, CPoint{0, 0});
    }
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

// Touching edges count as overlap: a view spanning 0..10 also reports true for an update rectangle
// that starts at 10.
bool CView::checkUpdate(const CRect& r) const {
    return r.right >= size.left && r.left <= size.right && r.bottom >= size.top && r.top <= size.bottom;
}

void CView::invalidRect(CRect rect) {
    if (!attachedFlag || !visible)
        return;
    // A view with its own layer has the whole layer invalidated, whatever the rectangle, and its
    // parents are not asked.
    if (layer) {
        invalidateLayer(nativeView(), layer);
        return;
    }
    if (parentView)
        parentView->invalidRect(rect);
    else if (parentFrame)
        parentFrame->invalidRect(rect);
}

void CView::invalid() {
    // A pending dirty mark is replaced by a direct request for the whole rectangle.
    setDirty(false);
    invalidRect(size);
}

void CView::setVisible(bool state) {
    if (state == visible)
        return;
    visible = state;
    // Without a native view only the flag changes.
    if (parentFrame && parentFrame->getNativeView())
        hideLayer(parentFrame->getNativeView(), layer, !state);
}

MouseResult CView::onMouseDown(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
MouseResult CView::onMouseUp(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
MouseResult CView::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseNotHandled; }
void CView::onMouseCancelled(unsigned) {}
MouseResult CView::onMouseEntered(CPoint&, const long&) { return kMouseNotImplemented; }
MouseResult CView::onMouseExited(CPoint&, const long&) { return kMouseNotImplemented; }

// All four edges are inclusive, unlike CRect::pointInside: an area 0..10 accepts x = 10.
bool CView::hitTest(const CPoint& where, long) {
    return mouseableArea.left <= where.x && where.x <= mouseableArea.right && mouseableArea.top <= where.y &&
           where.y <= mouseableArea.bottom;
}

bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    // Horizontal movement is passed on with its sign turned, so 2 arrives as -2, unless Shift is
    // held. Both axes end in the three-argument onWheel, so a subclass can handle them by
    // overriding that one.
    if (axis == kWheelAxisX && !(buttons & kKeyShift)) {
        const float reversed = -distance;
        return onWheel(where, reversed, buttons);
    }
    return onWheel(where, distance, buttons);
}

CRect& CView::getMouseableArea(CRect& out) const {
    out = mouseableArea;
    return out;
}

bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }
void CView::onDragEnter(CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDragContainer*, const CPoint&) {}
long CView::onKeyDown(VstKeyCode&) { return -1; }
long CView::onKeyUp(VstKeyCode&) { return -1; }

// Moves the view and its layer but not mouseableArea, so hitTest goes on using the earlier area
// until that is set separately.
void CView::setViewSize(CRect& rect, bool invalidate) {
    size = rect;
    setLayerRect(layer, rect);
    if (invalidate)
        setDirty(true);
}

CRect& CView::getViewSize(CRect& out) const {
    out = size;
    return out;
}

CRect CView::getVisibleSize() const {
    // The type test guards the static_cast, so a container class must answer to "CViewContainer"
    // in isTypeOf. A view with neither such a parent nor a frame gets an empty rectangle.
    if (parentView && parentView->isTypeOf("CViewContainer"))
        return static_cast<const CViewContainer*>(parentView)->getVisibleSize(size);
    if (parentFrame)
        return parentFrame->getVisibleSize(size);
    return CRect{0, 0, 0, 0};
}

// Changes the point in place and returns the same reference. The work is left to the container;
// without one the point stays as it is.
CPoint& CView::frameToLocal(CPoint& point) const {
    if (parentView && parentView->isTypeOf("CViewContainer"))
        return parentView->frameToLocal(point);
    return point;
}

CPoint& CView::localToFrame(CPoint& point) const {
    if (parentView && parentView->isTypeOf("CViewContainer"))
        return parentView->localToFrame(point);
    return point;
}

void CView::setBackground(CBitmap* bitmap) {
    if (bitmap)
        bitmap->remember();  // before the old one goes, which may be the same
    if (background)
        background->forget();
    background = bitmap;
    setDirty(true);
}

// Returns false for a view that is not attached, so a second call does nothing. The argument is
// not used.
bool CView::removed(CView*) {
    if (!attachedFlag)
        return false;
    parentView = nullptr;
    parentFrame = nullptr;
    removeViewLayer(layer, true);
    layer.reset();
    attachedFlag = false;
    return true;
}

bool CView::attached(CView* parent, bool flag) {
    if (attachedFlag)
        return false;
    parentView = parent;
    // Must be set before the layer is made, because nativeView() reads parentFrame.
    parentFrame = parent ? parent->getFrame() : nullptr;
    CLayerRef made = addViewLayer(nativeView(), this, flag);
    layer = made;
    attachedFlag = true;
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const { return parentFrame ? parentFrame->getEditor() : nullptr; }

bool CView::isTypeOf(const char* type) const { return type && std::strcmp(type, "CView") == 0; }

CView* CView::newCopy() const { return new CView(*this); }

// Replaces the block stored under id or appends a new one, copying the bytes so the caller keeps
// its own buffer. A size of zero or less stores an empty block, and data is then not read.
bool CView::setAttribute(unsigned id, long newSize, const void* data) {
    const long bytes = newSize > 0 ? newSize : 0;
    Attribute* last = nullptr;
    for (Attribute* a = attributes; a; a = a->next) {
        last = a;
        if (a->id != id)
            continue;
        // Compared with the current size, not with what was once allocated: after blocks of 8 and
        // then 4 bytes, one of 6 allocates again.
        if (a->size < bytes) {
            delete[] a->data;
            a->data = new unsigned char[bytes];
        }
        // The entry holds exactly the latest block: a smaller block must not leave the
        // earlier size, or readers would get stale bytes beyond it.
        a->size = bytes;
        if (bytes)
            std::memcpy(a->data, data, bytes);
        return true;
    }
    auto* entry = new Attribute;
    entry->id = id;
    entry->size = bytes;
    entry->data = bytes ? new unsigned char[bytes] : nullptr;
    if (bytes)
        std::memcpy(entry->data, data, bytes);
    // The search ended on the tail, so new entries go last and the list keeps the order of
    // insertion.
    if (last)
        last->next = entry;
    else
        attributes = entry;
    return true;
}

bool CView::getAttributeSize(unsigned id, long& out) const {
    for (const Attribute* a = attributes; a; a = a->next) {
        if (a->id == id) {
            out = a->size;
            return true;
        }
    }
    return false;
}

// Fails without writing to out or outSize when the id is unknown or the block is larger than
// capacity. getAttributeSize tells how much room is needed.
bool CView::getAttribute(unsigned id, long capacity, void* out, long& outSize) const {
    for (const Attribute* a = attributes; a; a = a->next) {
        if (a->id != id)
            continue;
        if (a->size > capacity)
            return false;
        outSize = a->size;
        if (a->size)
            std::memcpy(out, a->data, a->size);
        return true;
    }
    return false;
}

bool CView::removeAttribute(unsigned id) {
    // link addresses the pointer that leads to the entry, so removing the head needs no special
    // case.
    for (Attribute** link = &attributes; *link; link = &(*link)->next) {
        if ((*link)->id != id)
            continue;
        Attribute* gone = *link;
        *link = gone->next;
        delete[] gone->data;
        delete gone;
        return true;
    }
    return false;
}

void CView::setLayerOffscreen(COffscreenContext* context) { setLayerOffscreenContext(layer, context); }

CLayerImage CView::getLayerImage() const {
    CLayerImage facts;
    facts.bitmap = background;
    facts.keyed = transparencyEnabled;
    return facts;
}

// Calls must alternate, false and then true: a second false would overwrite the saved rectangle
// with the one already moved. For example 30, 40, 130, 90 becomes 0, 0, 100, 50 until it is
// restored.
void CView::setLayerSize(bool restore) {
    if (restore) {
        size = layerSavedSize;
        return;
    }
    layerSavedSize = size;
    size = {0, 0, size.right - size.left, size.bottom - size.top};
}

}  // namespace VSTGUI
