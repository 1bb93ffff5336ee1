#pragma once
// The pointer's cursor, one for the process.
namespace platform::view {

enum class CursorType {
    kArrow,
    kResizeLeftRight,
    kResizeUpDown,
    kCrosshair,
    kDragCopy,
    kOperationNotAllowed,
    kOpenHand,
};

void setCursor(CursorType type);
CursorType currentCursor();

}  // namespace platform::view
