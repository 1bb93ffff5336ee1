/*
 * Turns a pointer position into a note and a velocity by dividing the view's width into equal
 * white keys, with black keys straddling the boundaries between them. A press then latches a note,
 * plays it through the note buffer or, in listener mode, is reported as a key. The note buffer
 * also drives the display: update compares its held notes with the copy made by the last draw and
 * marks the view dirty when they differ. The owner can supply the white key count and the
 * highlighted note as floats that update polls. A changed key count has to be followed by fitBase,
 * because count and base together decide the top note.
 */
#include "models/views/TQKeyboardView3.h"

#include <cmath>

#include "foundation/TQMessageBox.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using tqkeys::within;

namespace {

// Semitones the keyboard spans per white key, as its base is fitted.
constexpr double kSpanPerWhiteKey = 1.72;
// More white keys than this reach no further note.
constexpr float kMostWhiteKeys = 128.0f;

int32_t whiteKeysOf(float n) {
    if (!(n >= 0.0f))
        return 0;
    return int32_t(n < kMostWhiteKeys ? n : kMostWhiteKeys);
}

}  // namespace

TQKeyboardView3::TQKeyboardView3(const CRect& size, CControlListener* listener, int tag, TQFrame* frame)
    : TQControl(size, listener, tag, frame) {}

void TQKeyboardView3::setNumWhiteKeys(float n) {
    numWhiteKeys = whiteKeysOf(n);
    fitBase();
}

// With 25 white keys the span is about 43 semitones, so a base of 36 gives about 80 and stays.
// With 75 keys the span is 129, and 36 drops through 24 and 12 to 0, where the loop ends although
// the keys still reach too far; mouseToKey and draw therefore check each note themselves.
void TQKeyboardView3::fitBase() {
    while (keyboardBase >= 12 && keyboardBase + numWhiteKeys * kSpanPerWhiteKey + 1.0 >= 128.0)
        keyboardBase -= 12;
}

double TQKeyboardView3::keyWidth() const {
    return numWhiteKeys > 0 ? double(size.right - size.left) / double(numWhiteKeys) : 0.0;
}

// Works in two steps: the white key column under the point, then a shift by one semitone if the
// point lies on a black key. With 10-pixel keys and blackKeyWidth 0.6, a black key reaches 3
// pixels to either side of a boundary, so x = 12 in the upper part is 2 pixels into column 1 and
// yields the black key on its left.
unsigned TQKeyboardView3::mouseToKey(CPoint& p, bool* isBlack) const {
    const double kw = keyWidth();
    if (!(kw > 0.0) || !within(size, p))
        return kTQNoKey;
    const double x = double(p.x - size.left);
    const long i = long(std::trunc(x / kw));
    // A point on the right edge can divide out to one column past the last.
    if (i >= numWhiteKeys)
        return kTQNoKey;
    const long o = i / 7, place = i - 7 * o;
    long note = tqkeys::kWhiteSemitones[place] + keyboardBase + 12 * o;
    bool black = false;
    if (double(p.y) < double(size.top) + double(size.bottom - size.top) * blackKeyHeight) {
        const double d = x - double(i) * kw, h = blackKeyWidth * 0.5 * kw;
        // Places 0 and 3 have no black key on their left, places 2 and 6 none on their right.
        if (d < h && place != 0 && place != 3) {
            note -= 1;
            black = true;
        } else if (d > kw - h && place != 2 && place != 6) {
            note += 1;
            black = true;
        }
    }
    if (!TQKeyboardNoteBuffer::isNote(note))
        return kTQNoKey;
    // Only true is ever written, so the caller has to start the flag at false.
    if (isBlack && black)
        *isBlack = true;
    return unsigned(note);
}

// A black key is measured against its own shorter length, so the position is scaled to the key
// that was actually hit.
int TQKeyboardView3::velocityAt(CCoord y, bool black) const {
    const double height = double(size.bottom - size.top);
    return tqkeys::velocity(y - size.top, black ? height * blackKeyHeight : height);
}

void TQKeyboardView3::sendPseudoAllNoteOff() {
    if (noteBuffer)
        noteBuffer->allNotesOff();
}

// ---- mouse

MouseResult TQKeyboardView3::onMouseDown(CPoint& p, const long& buttons, unsigned t) {
    // The view takes touches 0 and 1 only; t indexes the per-touch keys below.
    if (t > 1 || !within(size, p) || !isVisible() || (rightClickPassThrough && (buttons & kMouseRight)))
        return kMouseNotHandled;
    bool black = false;
    const unsigned k = mouseToKey(p, &black);
    if (k == kTQNoKey)
        return kMouseHandledNoTracking;
    const int v = velocityAt(p.y, black);
    // Hold mode latches whatever the button, otherwise only a right press without the left button
    // does. With both buttons down the press counts as a normal one.
    if (holdMode || (!(buttons & kMouseLeft) && (buttons & kMouseRight))) {
        if (noteBuffer) {
            touches.latch(*noteBuffer, t, k, v);
            if (noteObserver)
                noteObserver->notePressed(k, v, true);
        }
    } else if (buttons & kMouseLeft) {
        // In listener mode the key is recorded for the touch and reported, and the note buffer
        // gets nothing.
        if (listenerMode) {
            touches.keys[t] = int32_t(k);
            tqkeys::reportKey(*this, float(k));
        } else if (noteBuffer) {
            touches.press(*noteBuffer, t, k, v);
        }
        if (noteObserver)
            noteObserver->notePressed(k, v, false);
    }
    setDirty(true);
    return kMouseHandled;
}

// Hold mode ignores slides, so a latching press affects just the key it landed on.
MouseResult TQKeyboardView3::onMouseMoved(CPoint& p, const long& buttons, unsigned t) {
    if (!holdMode && tqkeys::moveTouch(*this, p, buttons, t))
        setDirty(true);
    return kMouseHandled;
}

// The position is ignored, so a release outside the view ends the touch in the same way as a
// cancelled one.
MouseResult TQKeyboardView3::onMouseUp(CPoint&, const long&, unsigned t) {
    onMouseCancelled(t);
    return kMouseHandled;
}

void TQKeyboardView3::onMouseCancelled(unsigned t) { tqkeys::releaseTouch(*this, t); }

// ---- buttons

void TQKeyboardView3::valueChanged(CControl* c) {
    if (c == this) {
        // A view that is its own listener must not forward here, or the call would recurse without
        // end.
        if (listener && listener != this)
            listener->valueChanged(this);
    } else if (c) {
        switch (c->getTag()) {
        case kTQKeyboardHold:
            holdMode = c->getValue() != 0.0f;
            if (!holdMode && noteBuffer) {
                // The writer may fail to get hold of the queue, so it is tested before the queue
                // is touched. Waiting note-ons are dropped first, so that none of them starts a
                // note after the note-offs.
                TQKeyboardNoteBuffer::Writer w(*noteBuffer);
                if (w) {
                    noteBuffer->noteOns.clear();
                    noteBuffer->queueHeldNotesOff();
                } else {
                    // The engine is taking the queued note-ons: the all-off request ends them
                    // with the rest.
                    noteBuffer->requestAllOff();
                }
            }
            break;
        case kTQKeyboardOctaveDown:
            // Steps down end at 12 for a C base: 24 moves to 12, and 12 stays.
            if (keyboardBase >= 13)
                keyboardBase -= 12;
            break;
        case kTQKeyboardOctaveUp:
            // With 25 keys a base of 72 gives about 116 and moves up to 84, where about 128 blocks
            // the next step.
            if (keyboardBase + 1 + numWhiteKeys * kSpanPerWhiteKey < 122.0)
                keyboardBase += 12;
            break;
        default: TQMSGBOX("unknown value in TQKeyboardView::valueChanged : val:"); break;
        }
    }
    setDirty(true);
}

// ---- refresh and drawing

void TQKeyboardView3::highlight(float note, int8_t state) {
    // The range test keeps the array index valid and also rejects NaN and the initial
    // lastHighlight of -1.
    if (noteBuffer && note > 0.0f && note < 128.0f)
        noteBuffer->noteState[long(note)].store(state, std::memory_order_relaxed);
}

void TQKeyboardView3::update(CDrawContext*) {
    if (!isVisible())
        return;
    bool changed = isDirty();
    for (int i = 0; i < 4 && noteBuffer; ++i)
        changed = changed || noteBuffer->heldNotes[i].load(std::memory_order_relaxed) != drawnNotes[i];
    if (changed)
        setDirty(true);
    // Whole counts are compared, so a source moving from 25.2 to 25.6 causes no refit.
    if (whiteKeyCountSource && whiteKeysOf(*whiteKeyCountSource) != numWhiteKeys) {
        numWhiteKeys = whiteKeysOf(*whiteKeyCountSource);
        fitBase();
        setDirty(true);
    }
    if (highlightSource && noteBuffer && *highlightSource != lastHighlight) {
        // The old mark is cleared before the new one is set; in the other order, a move from 60.2
        // to 60.7 would erase the mark on note 60.
        highlight(lastHighlight, 0);
        lastHighlight = *highlightSource;
        highlight(lastHighlight, 1);
        setDirty(true);
    }
}

void TQKeyboardView3::draw(CDrawContext* c) {
    if (!c || !isVisible() || !noteBuffer)
        return;
    // This copy is what update compares against, so it is taken on each draw that gets this far.
    for (int i = 0; i < 4; ++i)
        drawnNotes[i] = noteBuffer->heldNotes[i].load(std::memory_order_relaxed);
    const double kw = keyWidth(), left = double(size.left);
    const long n = numWhiteKeys;
    c->setFillColor(kYellowCColor);
    c->setFrameColor(kBlackCColor);
    for (long i = 0; i < n; ++i)
        c->drawRect({CCoord(left + double(i) * kw), size.top, CCoord(left + double(i + 1) * kw), size.bottom},
                    kStyleFilledStroked);
    const double h = blackKeyWidth * 0.5 * kw;
    const CCoord bottom = size.top + CCoord(double(size.bottom - size.top) * blackKeyHeight);
    // Black keys come after all the white ones because they overlap two neighbours. Each is
    // centred on the right boundary of column i, which is why the third and seventh columns of an
    // octave are skipped.
    for (long i = 0; i < n; ++i) {
        if (i % 7 == 2 || i % 7 == 6)
            continue;
        const double xb = left + double(i + 1) * kw;
        const long note = tqkeys::whiteNote(keyboardBase, i) + 1;
        // isNote has to come first, as it guards the index into noteState.
        const bool marked =
            TQKeyboardNoteBuffer::isNote(note) && noteBuffer->noteState[note].load(std::memory_order_relaxed) != 0;
        c->setFillColor(marked ? kRedCColor : kGreenCColor);
        // A black key on the view's right edge is drawn as its left half only, so that it does not
        // stick out of the view.
        c->drawRect({CCoord(xb - h), size.top, CCoord(xb + (i + 1 < n ? h : 0.0)), bottom}, kStyleFilledStroked);
    }
    setDirty(false);
}
