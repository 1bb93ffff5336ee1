#pragma once
// The view object model: a tree of rectangles in flipped coordinates (y grows downward), each
// view a responder for mouse, wheel, key and drag events. A view does not own its subviews.
#include <memory>
#include <string>
#include <vector>

#include "Platform/view/Event.h"
#include "Platform/view/Layer.h"

namespace platform::view {

class HostView;
class ScrollView;

class View {
public:
    explicit View(const Rect& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Frame in the superview's coordinates.
    const Rect& frame() const { return frameRect; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return {0, 0, frameRect.width, frameRect.height}; }

    View* superview() const { return parent; }
    const std::vector<View*>& subviews() const { return children; }
    // Adds on top; a view that has a superview is moved.
    void addSubview(View* view);
    void removeFromSuperview();
    HostView* hostView();
    // The enclosing scroll view when this view is a scroll view's document view.
    ScrollView* enclosingScrollView() const;

    // Window coordinates (those of the events) to this view's coordinates, through every
    // superview's origin and any scroll view's magnification.
    Point convertPointFromWindow(const Point& windowPoint) const;
    // The deepest view under a point given in the superview's coordinates, or null.
    virtual View* hitTest(const Point& pointInSuperview);

    // Layer backing: a view that wants a layer has one root layer of its own.
    void setWantsLayer(bool wants);
    const std::shared_ptr<Layer>& layer() const { return backingLayer; }

    // Redraw and scroll requests, recorded for inspection.
    void setNeedsDisplayInRect(const Rect& rect) { dirtyRects.push_back(rect); }
    const std::vector<Rect>& needsDisplayRects() const { return dirtyRects; }
    void scrollRect(const Rect& rect, const Point& delta);
    struct ScrollRecord {
        Rect rect;
        Point delta;
    };
    const std::vector<ScrollRecord>& scrolls() const { return scrollLog; }

    // Whether the view paints every pixel of its bounds.
    virtual bool isOpaque() const { return false; }
    // A text description of what the view shows, for tools that examine a window (one line per
    // element); empty by default.
    virtual std::string debugDescription() const { return {}; }

    // Starts dragging the file at path out of this view, from a rectangle in its coordinates,
    // for the press event; the host view records it. False outside a host view.
    bool dragFile(const std::string& path, const Rect& from, bool slideBack, const Event& event);

    // Drag destinations must register; only registered views receive dragging calls.
    void registerForDraggedTypes(std::vector<std::string> types) { draggedTypes = std::move(types); }
    const std::vector<std::string>& registeredDraggedTypes() const { return draggedTypes; }

    // Responder. Mouse, wheel and key events a view does not take go to its next responder
    // (the superview); drag calls have no such chain.
    virtual View* nextResponder() const { return parent; }
    virtual bool acceptsFirstResponder() const { return false; }
    // Told when the view stops being the first responder (focus moved, or the view left the tree).
    virtual void resignedFirstResponder() {}
    virtual void mouseDown(const Event& e);
    virtual void rightMouseDown(const Event& e);
    virtual void otherMouseDown(const Event& e);
    virtual void mouseUp(const Event& e);
    virtual void rightMouseUp(const Event& e);
    virtual void otherMouseUp(const Event& e);
    virtual void mouseMoved(const Event& e);
    virtual void mouseDragged(const Event& e);
    virtual void rightMouseDragged(const Event& e);
    virtual void otherMouseDragged(const Event& e);
    virtual void mouseEntered(const Event& e);
    virtual void mouseExited(const Event& e);
    virtual void scrollWheel(const Event& e);
    virtual void keyDown(const Event& e);
    virtual void keyUp(const Event& e);
    virtual unsigned draggingEntered(const DraggingInfo&) { return kDragOperationNone; }
    virtual unsigned draggingUpdated(const DraggingInfo&) { return kDragOperationNone; }
    virtual void draggingExited(const DraggingInfo&) {}
    virtual bool performDragOperation(const DraggingInfo&) { return false; }

protected:
    // Maps a point of this view's own coordinates into those of a subview.
    virtual Point pointToSubview(const View& subview, const Point& local) const;

private:
    Rect frameRect;
    View* parent = nullptr;
    std::vector<View*> children;
    std::shared_ptr<Layer> backingLayer;
    std::vector<Rect> dirtyRects;
    std::vector<ScrollRecord> scrollLog;
    std::vector<std::string> draggedTypes;
};

}  // namespace platform::view
