#pragma once
// A list of controls that non-GUI code slides by a common pixel offset and shows or hides
// together, without knowing any view; the editor registers the controls when it opens.
//
// Threads: on the main thread every call applies at once. Called from any other thread (host
// threads, the audio thread, the program-change worker), a mover touches no control: it stores
// the request in atomics and marks itself pending, and the editor's refresh applies it on the
// main thread with applyPending(). The stored x, y and visibility are main-thread state.
#include <atomic>
#include <cstdint>
#include <vector>

#include "gui/TQCtrlPos.h"

class TQControlMover {
public:
    TQControlMover() = default;
    // Mode 1: moving or hiding a control also marks its frame dirty.
    explicit TQControlMover(int mode_) : mode(mode_) {}
    TQControlMover(const TQControlMover&) = delete;
    TQControlMover& operator=(const TQControlMover&) = delete;

    // Registers a control (main thread). Its rest position is its place in the container it sits
    // in ((0, 0) when the container has no record of it), else its rectangle's top-left. With a
    // stored visibility of exactly 0 it is hidden at once.
    void addControl(TQControl* control);
    void setOffset(int ox, int oy) {
        offsetX = static_cast<float>(ox);
        offsetY = static_cast<float>(oy);
    }
    // A changed x or y (exact comparison) moves every control to rest + trunc(offset x value);
    // a visibility of 0 or more is stored and shows (above 0) or hides (0) them; a negative one
    // or NaN leaves visibility alone.
    void checkUpdate(float newX, float newY, float newVisibility);
    // Stores the visibility whatever it is, and shows (above 0) or hides the controls.
    void checkUpdateVisiblityOnly(float newVisibility);
    // Applies the stored state again, even where other code moved the controls.
    void forceUpdate();
    // Main thread: carries out what other threads asked for since the last call. True when
    // anything was pending.
    bool applyPending();
    bool hasPending() const { return pending.load(std::memory_order_acquire) != 0; }

    float x = 0.0f;
    float y = 0.0f;
    float visibility = 1.0f;
    std::vector<TQCtrlPos> controls;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int mode = 0;

private:
    enum : uint32_t { kMove = 1, kVisibility = 2, kForce = 4 };
    void move(float newX, float newY);
    void applyVisibility(float newVisibility);
    void doForceUpdate();

    // Requests from other threads: x and y packed in one word, visibility as its bits.
    std::atomic<uint64_t> requestedMove{0};
    std::atomic<uint32_t> requestedVisibility{0};
    std::atomic<uint32_t> pending{0};
};

// The grid point nearest to position among those offset by offset mod grid (the magnet point
// wins a tie); position itself when grid is 0.
int32_t calculateMagnetPosition(int32_t position, int32_t grid, int32_t offset);

// The click-or-drag decision of a 16 x 16 step grid, with its state in statics shared by all
// callers: a press and release in one cell counts a click, a drag to another cell writes
// result = y + x until the release. x and y are 0..1.
void tqSliceMousing(float click, float x, float y, float startValue, float& result, float& clickCount);
