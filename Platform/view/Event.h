#pragma once
// Input events as the window system delivers them to a view: raw window location, button
// number, modifier flags, click count, wheel deltas, characters and key code.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Graphics.h"

namespace platform::view {

using graphics::Point;
using graphics::Rect;

// Event type numbers of the window system.
enum class EventType : int {
    kLeftMouseDown = 1,
    kLeftMouseUp = 2,
    kRightMouseDown = 3,
    kRightMouseUp = 4,
    kMouseMoved = 5,
    kLeftMouseDragged = 6,
    kRightMouseDragged = 7,
    kMouseEntered = 8,
    kMouseExited = 9,
    kKeyDown = 10,
    kKeyUp = 11,
    kScrollWheel = 22,
    kOtherMouseDown = 25,
    kOtherMouseUp = 26,
    kOtherMouseDragged = 27,
};

// Modifier flag bits of an event.
enum ModifierFlags : unsigned long {
    kShiftKeyMask = 1ul << 17,
    kControlKeyMask = 1ul << 18,
    kOptionKeyMask = 1ul << 19,
    kCommandKeyMask = 1ul << 20,
};

// Button numbers: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
struct Event {
    EventType type = EventType::kMouseMoved;
    Point locationInWindow;  // window coordinates, y growing downward
    int buttonNumber = 0;
    unsigned long modifierFlags = 0;
    int clickCount = 0;
    double deltaX = 0;
    double deltaY = 0;
    std::u32string characters;
    std::u32string charactersIgnoringModifiers;
    unsigned short keyCode = 0;
};

// The dragging pasteboard: a string, or a list of file names.
struct Pasteboard {
    std::optional<std::string> string;
    std::vector<std::string> fileNames;
};

struct DraggingInfo {
    Point locationInWindow;
    std::shared_ptr<const Pasteboard> pasteboard;
};

// Drag operation answers.
enum DragOperation : unsigned {
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationMove = 16,
};

}  // namespace platform::view
