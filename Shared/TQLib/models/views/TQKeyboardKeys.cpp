/*
 * Turns pointer positions into keys and velocities, and pairs presses with note-ons and note-offs,
 * for keyboard views that keep their own bitmaps and geometry. A view finds the key and velocity
 * first, then hands both to a touch, which remembers the key so that a later slide or release
 * knows which note to end.
 */
#include "models/views/TQKeyboardKeys.h"

#include <cmath>

#include "models/TQKeyboardNoteBuffer.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

namespace tqkeys {

bool within(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

int velocity(CCoord offset, double depth) {
    // Written as a negation so that a NaN depth also gives 127 instead of reaching the division.
    if (!(depth > 0.0))
        return 127;
    // A press 50 pixels down a key 100 deep gives 50 + 27 = 77; from 100 pixels on it stays at
    // 127.
    const double v = std::trunc(double(offset) * 100.0 / depth + 27.0);
    return v > 127.0 ? 127 : v < 27.0 ? 27 : int(v);
}

int octaveKeyAt(const CRect blackKeys[5], int blackCount, const CPoint& p, CCoord ox, CCoord top, CCoord bottom,
                CCoord w, bool* isBlack) {
    // Black keys overlap the white ones, so they must be tested first.
    for (int q = 0; q < blackCount && q < 5; ++q) {
        const CRect& r = blackKeys[q];
        if (p.x >= ox + r.left && p.x <= ox + r.right && p.y >= top + r.top && p.y <= top + r.bottom) {
            if (isBlack)
                *isBlack = true;
            return kBlackSemitones[q];
        }
    }
    if (p.y < top || p.y > bottom)
        return -1;
    // Both edges count as inside, so a point on the border of two white keys goes to the left one.
    for (int j = 0; j < 7; ++j)
        if (p.x >= ox + j * w && p.x <= ox + (j + 1) * w)
            return kWhiteSemitones[j];
    return -1;
}

void drawFrame(CDrawContext* c, CBitmap* bitmap, CRect r, long frame, CCoord frameHeight) {
    if (!c || !bitmap || frame < 0)
        return;
    bitmap->draw(c, r, CPoint{0, frame * frameHeight});
}

CRect placed(CRect r, CCoord ox, CCoord top) {
    r.left += ox;
    r.right += ox;
    r.top += top;
    r.bottom += top;
    return r;
}

bool shiftOctave(float* baseNote, uint32_t octaves, long tag, float value) {
    switch (tag) {
    case kTQKeyboardOctaveDown:
        // A base of 24 moves to 12, but 12 stays, since 0 is not above 0. The tag still counts as
        // handled.
        if (baseNote && *baseNote - 12.0f > 0.0f && value != 0.0f)
            *baseNote -= 12.0f;
        return true;
    case kTQKeyboardOctaveUp:
        // With 4 octaves a base of 60 gives 48 + 60 + 12 = 120 and moves to 72; from 72 the sum is
        // 132 and nothing moves.
        if (baseNote && value != 0.0f && float(octaves) * 12.0f + *baseNote + 12.0f < 128.0f)
            *baseNote += 12.0f;
        return true;
    default: return false;
    }
}

long truncated(float v, long fallback) {
    // Converting a NaN or a float beyond long's range is undefined, so both are caught before the
    // cast.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
        return fallback;
    return long(v);
}

void Touches::press(TQKeyboardNoteBuffer& buffer, unsigned t, long key, int velocity) {
    TQKeyboardNoteBuffer::Writer w(buffer);
    if (!w)
        return;
    // Set even if the note-on is then not queued, so the release still sends a note-off for this
    // key; only sliding depends on active.
    keys[t] = int32_t(key);
    if (buffer.queueNoteOn(key, uint32_t(velocity)))
        active[t] = true;
}

void Touches::latch(TQKeyboardNoteBuffer& buffer, unsigned t, long key, int velocity) {
    if (buffer.isHeld(key))
        keys[t] = int32_t(key);
    else
        buffer.sendNoteOn(key, uint32_t(velocity));
}

void Touches::slide(TQKeyboardNoteBuffer& buffer, unsigned t, long key) { buffer.slide(keys[t], key); }

void Touches::release(TQKeyboardNoteBuffer* buffer, unsigned t) {
    active[t] = false;
    if (keys[t] >= 0 && buffer)
        buffer->sendNoteOff(keys[t]);
    keys[t] = -1;
}

}  // namespace tqkeys
