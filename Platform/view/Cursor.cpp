/*
 * Keeps the cursor type in an atomic, so threads can set and read it.
 */
#include "Platform/view/Cursor.h"

#include <atomic>

namespace platform::view {

namespace {
std::atomic<CursorType> g_cursor{CursorType::kArrow};
}

void setCursor(CursorType type) { g_cursor.store(type); }
CursorType currentCursor() { return g_cursor.load(); }

}  // namespace platform::view
