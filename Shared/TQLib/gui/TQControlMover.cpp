/*
 * Slides a list of controls by a common pixel offset and shows or hides them together; two free
 * helpers snap a position to a grid and tell clicks from drags. Calls from other threads leave
 * their values in atomics and set a bit in pending, which applyPending() collects on the main
 * thread. There, each entry point drains pending before its own work, so an older request cannot
 * later undo a newer direct one. Moves start from the rest position stored by addControl(), not
 * from the current place, so rounding does not build up.
 */
#include "gui/TQControlMover.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "Platform/runloop/MainQueue.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "gui/TQTruncate.h"

using namespace VSTGUI;

namespace {

// Both floats travel in one word, x in the upper half, so a reader cannot pair the x of one
// request with the y of another.
uint64_t pack(float x, float y) { return (uint64_t(std::bit_cast<uint32_t>(x)) << 32) | std::bit_cast<uint32_t>(y); }

float high(uint64_t v) { return std::bit_cast<float>(uint32_t(v >> 32)); }
float low(uint64_t v) { return std::bit_cast<float>(uint32_t(v)); }

void markFrameDirty(TQControl* c) {
    if (c->frame)
        c->frame->setDirty(true);
}

}  // namespace

void TQControlMover::addControl(TQControl* control) {
    if (!control)
        return;
    // The raw pointer is kept and used by later moves, so the control has to outlive its entry.
    TQCtrlPos entry{control, 0, 0, true};
    const CView* parent = control->getParentView();
    if (parent && parent->isTypeOf("TQVC")) {
        int rx = 0, ry = 0;
        if (control->getVCRelatedPosition(rx, ry))
            entry.x = rx, entry.y = ry;
    } else {
        entry.x = control->getViewSize().left;
        entry.y = control->getViewSize().top;
    }
    controls.push_back(entry);
    if (visibility == 0.0f)
        control->setVisible(false);
}

void TQControlMover::move(float newX, float newY) {
    if (newX == x && newY == y)
        return;
    x = newX;
    y = newY;
    // Truncated once for the whole list, so the controls shift by the same whole pixels: offsetX
    // 10 with x 0.37 gives 3.
    const int32_t dx = tqTruncate(offsetX * x);
    const int32_t dy = tqTruncate(offsetY * y);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        TQControl* c = controls[i].control;
        // Rest plus offset in 32-bit arithmetic on the rest's low 32 bits.
        const auto left = static_cast<int32_t>(static_cast<uint32_t>(controls[i].x) + static_cast<uint32_t>(dx));
        const auto top = static_cast<int32_t>(static_cast<uint32_t>(controls[i].y) + static_cast<uint32_t>(dy));
        const CRect now = c->getViewSize();
        // Right and bottom follow left and top, so the size stays: 100..140 with a new left of 103
        // ends at 143.
        c->setViewAndMouseSizeVCAware({left, top, now.right + left - now.left, now.bottom + top - now.top});
        if (mode == 1)
            markFrameDirty(c);
    }
}

void TQControlMover::applyVisibility(float newVisibility) {
    visibility = newVisibility;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        TQControl* c = controls[i].control;
        if (newVisibility > 0.0f) {
            if (!c->isVisible())
                c->setVisible(true);
        } else if (c->isVisible()) {
            c->setVisible(false);
            if (mode == 1)
                markFrameDirty(c);
        }
    }
}

void TQControlMover::doForceUpdate() {
    const float fx = x, fy = y;
    // Makes the stored pair differ from the wanted one, or move() would return early; move() then
    // stores the original values again.
    x += 1.0f;
    y += 1.0f;
    move(fx, fy);
    if (visibility >= 0.0f)
        applyVisibility(visibility);
}

void TQControlMover::checkUpdate(float newX, float newY, float newVisibility) {
    if (!platform::runloop::isMainThread()) {
        requestedMove.store(pack(newX, newY), std::memory_order_relaxed);
        uint32_t bits = kMove;
        if (newVisibility >= 0.0f) {
            requestedVisibility.store(std::bit_cast<uint32_t>(newVisibility), std::memory_order_relaxed);
            bits |= kVisibility;
        }
        // The values are stored before this release, which pairs with the exchange in
        // applyPending(). A second request before that replaces the first.
        pending.fetch_or(bits, std::memory_order_release);
        return;
    }
    applyPending();
    move(newX, newY);
    if (newVisibility >= 0.0f)
        applyVisibility(newVisibility);
}

void TQControlMover::checkUpdateVisiblityOnly(float newVisibility) {
    if (!platform::runloop::isMainThread()) {
        requestedVisibility.store(std::bit_cast<uint32_t>(newVisibility), std::memory_order_relaxed);
        pending.fetch_or(kVisibility, std::memory_order_release);
        return;
    }
    applyPending();
    applyVisibility(newVisibility);
}

void TQControlMover::forceUpdate() {
    if (!platform::runloop::isMainThread()) {
        pending.fetch_or(kForce, std::memory_order_release);
        return;
    }
    applyPending();
    doForceUpdate();
}

bool TQControlMover::applyPending() {
    // Reading and clearing in one step keeps a request that arrives meanwhile: its bit is set anew
    // for the next call.
    const uint32_t bits = pending.exchange(0, std::memory_order_acq_rel);
    if (bits == 0)
        return false;
    if (bits & kMove) {
        const uint64_t packed = requestedMove.load(std::memory_order_relaxed);
        move(high(packed), low(packed));
    }
    if (bits & kVisibility)
        applyVisibility(std::bit_cast<float>(requestedVisibility.load(std::memory_order_relaxed)));
    // Forcing comes last so that it reapplies the values just stored.
    if (bits & kForce)
        doForceUpdate();
    return true;
}

// ---- free helpers --------------------------------------------------------------------------------

int32_t calculateMagnetPosition(int32_t position, int32_t grid, int32_t offset) {
    if (grid == 0)
        return position;
    // In 64 bits: the remainders of the extreme values must not overflow.
    const int64_t p = position, g = grid;
    // The choice is between the magnet point and a plain multiple of grid beside it. With grid 8
    // and offset 3, position 17 has base 16 and magnet 19 and yields 16; position 18 yields 19.
    const int64_t base = p - p % g;
    const int64_t magnet = base + int64_t(offset) % g;
    const int64_t other = p >= magnet ? base + g : base;
    return static_cast<int32_t>(std::llabs(other - p) < std::llabs(magnet - p) ? other : magnet);
}

void tqSliceMousing(float click, float x, float y, float startValue, float& result, float& clickCount) {
    static bool mouseMode = false;
    static bool clicked = false;
    static int pressColumn = -1;
    static int pressRow = -1;
    static float pressY = 0.0f;

    // x = 1 still falls in column 15. Rows count from the top: y = 1 gives row 0, y = 0 gives row
    // 15.
    const int column = tqTruncate(15.99 * x);
    const int row = tqTruncate(15.5 - 15.0 * y);
    if (mouseMode) {
        result = y + x;
        if (click == 0.0f) {
            mouseMode = clicked = false;
            return;
        }
    } else if (click == 0.0f) {
        if (clicked)
            clickCount += 1.0f;
        mouseMode = clicked = false;
        return;
    }
    if (!clicked) {
        // The start row comes from startValue, not from y, so a press far from the current value
        // can turn into a drag within this same call.
        pressRow = tqTruncate(startValue + 0.5);
        pressColumn = column;
        pressY = y;
        clicked = true;
        mouseMode = false;
    } else if (column != pressColumn) {
        mouseMode = true;
    }
    if (std::fabs(y - pressY) > 0.03 && pressY > y && row != pressRow)
        mouseMode = true;
    // One row of slack: from row 4, row 6 starts a drag here but row 5 does not. Going from row 0
    // to row 2 is exempt.
    if (int64_t(pressRow) + 1 < row && !(row == 2 && pressRow == 0))
        mouseMode = true;
    if (int64_t(pressRow) - 1 > row)
        mouseMode = true;
    if (mouseMode)
        result = y + x;
}
