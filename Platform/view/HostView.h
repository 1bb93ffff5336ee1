#pragma once
// The host's parent view: the top of a view tree, placed at its frame's origin in a window
// (optional). It keeps what the window system knows about the pointer and the keyboard focus.
#include <optional>
#include <string>
#include <vector>

#include "Platform/view/View.h"

namespace platform::view {

// What the window system reports outside of any view: the buttons held now (bit n = button
// number n) and the modifier flags of the event being handled.
unsigned currentPressedMouseButtons();
unsigned long currentEventModifierFlags();

class HostView : public View {
public:
    HostView(double width, double height);

    // The window around the host view, in screen coordinates; none by default.
    void setWindowFrame(std::optional<Rect> frame) { window = frame; }
    bool hasWindow() const { return window.has_value(); }
    // False (and out untouched) without a window.
    bool windowFrame(Rect& out) const;

    // Pointer state: location in window coordinates, pressed buttons (bit n = button number n)
    // and the modifier flags of the event being handled. Setting it also sets the process-wide
    // state (currentPressedMouseButtons, currentEventModifierFlags).
    const Point& mouseLocation() const { return pointer; }
    unsigned pressedMouseButtons() const { return buttons; }
    unsigned long currentModifierFlags() const { return modifiers; }
    void setPointerState(const Point& location, unsigned pressed, unsigned long flags);

    View* firstResponder() const { return focus; }
    // Accepted for views of this tree that accept it, or null (the host itself).
    bool makeFirstResponder(View* view);
    // Forgets a view and its subviews as they leave the tree (focus, tracked views).
    void forgetSubtree(View* view);

    // Views the event delivery tracks: the one that took the last button press (it gets the
    // drags and the release), the one under the pointer, and the current drag destination.
    View* pressedView = nullptr;
    View* hoveredView = nullptr;
    View* dragDestination = nullptr;

    // Key-view loop requests, in order: +1 following, -1 preceding.
    void selectKeyViewFollowingView(View*) { keyViewMoves.push_back(+1); }
    void selectKeyViewPrecedingView(View*) { keyViewMoves.push_back(-1); }
    const std::vector<int>& keyViewSelections() const { return keyViewMoves; }

    // File drags started out of views of this tree, in order.
    struct FileDrag {
        std::string path;
        Rect from;  // in the source view's coordinates
        bool slideBack = false;
        EventType event = EventType::kLeftMouseDown;
        View* source = nullptr;
    };
    void recordFileDrag(FileDrag drag) { drags.push_back(std::move(drag)); }
    const std::vector<FileDrag>& fileDrags() const { return drags; }

    // Key events that no view took.
    void keyDown(const Event& e) override { unhandled.push_back(e); }
    void keyUp(const Event& e) override { unhandled.push_back(e); }
    const std::vector<Event>& unhandledKeyEvents() const { return unhandled; }

private:
    std::optional<Rect> window;
    Point pointer;
    unsigned buttons = 0;
    unsigned long modifiers = 0;
    View* focus = nullptr;
    std::vector<int> keyViewMoves;
    std::vector<Event> unhandled;
    std::vector<FileDrag> drags;
};

}  // namespace platform::view
