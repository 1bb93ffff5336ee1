#pragma once
// Delivers input to a host view's tree as the window system would: presses go to the view under
// the pointer, which then gets the drags and the release; moves go to the view under the
// pointer with entered and exited notices; keys go to the first responder (or the host); drags
// go to the registered drag destination under the pointer. Locations are window coordinates.
#include <string>

#include "Platform/view/HostView.h"
#include "Platform/view/ViewScript.h"

namespace platform::view {

class EventInjector {
public:
    explicit EventInjector(HostView& host) : host(host) {}

    // Button numbers: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
    void mouseDown(const Point& where, int button, unsigned long modifiers = 0, int clickCount = 1);
    void mouseUp(const Point& where, int button, unsigned long modifiers = 0);
    // A drag while a button is held, else a plain move.
    void mouseMove(const Point& where, unsigned long modifiers = 0);
    void scrollWheel(const Point& where, double deltaX, double deltaY, unsigned long modifiers = 0);
    void keyDown(const std::u32string& charactersIgnoringModifiers, unsigned short keyCode,
                 unsigned long modifiers = 0);
    void keyUp(const std::u32string& charactersIgnoringModifiers, unsigned short keyCode, unsigned long modifiers = 0);

    // A drag from outside: enter, moves, then a drop or an exit. Answers are the destination's.
    unsigned dragEnter(const Point& where, const Pasteboard& pasteboard);
    unsigned dragMove(const Point& where);
    void dragExit();
    bool drop(const Point& where);

    // A script's input step at `at` (window coordinates): a press, move, release, wheel turn, key
    // or drop of files. The other steps (waits, snapshots, host sets) are the player's: false.
    bool play(const ViewStep& step, const Point& at);

private:
    Event pointerEvent(EventType type, const Point& where, int button, unsigned long modifiers) const;
    View* viewAt(const Point& where) const;
    View* dragDestinationAt(const Point& where) const;
    Event keyEvent(EventType type, const std::u32string& chars, unsigned short keyCode, unsigned long modifiers);

    HostView& host;
    int pressedButton = -1;
    std::shared_ptr<const Pasteboard> dragPasteboard;
};

}  // namespace platform::view
