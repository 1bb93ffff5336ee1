// The keyboard variants: the single-touch bitmap keyboard that shows one current note, and the
// rectangle keyboard with its white-key count, own base, hold mode and highlighted note.
#include <gtest/gtest.h>

#include "KeyboardFixture.h"
#include "Platform/notify/Notify.h"
#include "models/views/TQKeyboardView2.h"
#include "models/views/TQKeyboardView3.h"

using namespace VSTGUI;
using keyboardtest::consume;
using keyboardtest::offs;
using keyboardtest::ons;
using Strings = std::vector<std::string>;
using Notes = std::vector<int32_t>;

namespace {

// The message boxes shown while it lives.
struct Notices {
    platform::notify::Recorder recorder;
    Notices() { platform::notify::setBackend(&recorder); }
    ~Notices() { platform::notify::setBackend(nullptr); }
    Strings texts() const {
        Strings out;
        for (const auto& call : recorder.calls())
            out.push_back(call.text);
        return out;
    }
};

// Mouse steps on a view of the frame.
template <class View>
struct Mouse {
    View* view;
    MouseResult down(CCoord x, CCoord y, long buttons = kMouseLeft, unsigned touch = 0) {
        CPoint p{x, y};
        return view->onMouseDown(p, buttons, touch);
    }
    void move(CCoord x, CCoord y, unsigned touch = 0) {
        CPoint p{x, y};
        view->onMouseMoved(p, kMouseLeft, touch);
    }
    void up(CCoord x, CCoord y, unsigned touch = 0) {
        CPoint p{x, y};
        view->onMouseUp(p, kMouseLeft, touch);
    }
};

// View2 over 280 x 100: 28 white keys of 10 from base 36, showing the note `current`.
struct Keyboard2 : keyboardtest::Keys, Mouse<TQKeyboardView2> {
    using Mouse<TQKeyboardView2>::down;
    using Mouse<TQKeyboardView2>::up;
    float current = -1.0f;
    Keyboard2() : Mouse<TQKeyboardView2>{new TQKeyboardView2({0, 0, 280, 100}, &heard, 8, frame)} {
        for (int i = 0; i < 3; ++i)
            view->whiteKeys[i] = white[i];
        view->blackKey = black;
        for (int i = 0; i < 5; ++i)
            view->blackKeys[i] = keyboardtest::kBlackKeys[i];
        view->baseNote = &base;
        view->currentNote = &current;
        view->noteBuffer = &buffer;
        view->noteObserver = &observer;
        frame->addView(view);
    }
};

// View3 over 250 x 100: 25 white keys of 10 from 36, black keys 5 wide over the top 62.5.
struct Keyboard3 : keyboardtest::Keys, Mouse<TQKeyboardView3> {
    using Mouse<TQKeyboardView3>::down;
    using Mouse<TQKeyboardView3>::up;
    Keyboard3() : Mouse<TQKeyboardView3>{new TQKeyboardView3({0, 0, 250, 100}, &heard, 9, frame)} {
        view->blackKeyHeight = 0.625f;
        view->blackKeyWidth = 0.5f;
        view->noteBuffer = &buffer;
        view->noteObserver = &observer;
        frame->addView(view);
    }
    unsigned key(CCoord x, CCoord y, bool* black = nullptr) {
        CPoint p{x, y};
        return view->mouseToKey(p, black);
    }
    void button(long tag, float value) {
        TQControl c({0, 0, 10, 10}, view, int(tag), nullptr);
        c.setValue(value);
        view->valueChanged(&c);
    }
};

}  // namespace

// ---- TQKeyboardView2

TEST(TQKeyboardView2, RightClicksLatchOnlyWhenLatchingIsEnabled) {
    Keyboard2 k;
    k.view->setDirty(false);
    EXPECT_EQ(k.down(45, 50, kMouseRight), kMouseHandled);
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_TRUE(k.observer.heard.empty());
    EXPECT_TRUE(k.view->isDirty()) << "still redrawn";
    k.up(45, 50);
    EXPECT_TRUE(k.buffer.noteOffs.empty());
    k.view->latchEnabled = true;
    k.down(45, 50, kMouseRight);
    k.up(45, 50);
    EXPECT_EQ(ons(k.buffer), Strings{"43/77"});
    EXPECT_TRUE(k.buffer.noteOffs.empty()) << "latched";
    consume(k.buffer);
    k.down(45, 20, kMouseRight);
    k.up(45, 20);
    EXPECT_EQ(offs(k.buffer), Notes{43});
    EXPECT_EQ(k.observer.heard, (Strings{"43 77 latched", "43 47 latched"}));
}

// A left press on a sounding key queues nothing; its release ends the key.
TEST(TQKeyboardView2, ReleasingASoundingKeyQueuesItsNoteOff) {
    Keyboard2 k;
    k.sound({43});
    EXPECT_EQ(k.down(45, 50), kMouseHandled);
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_EQ(k.view->currentKey, 43);
    EXPECT_EQ(k.observer.heard, Strings{"43 77"});
    k.up(45, 50);
    EXPECT_EQ(offs(k.buffer), Notes{43});
    EXPECT_EQ(k.view->currentKey, -1);
    EXPECT_FALSE(k.view->mouseIsDown);
}

// Keys across the view's width, octaves by the bitmap's; one velocity rule for white and black.
TEST(TQKeyboardView2, KeysVelocitiesAndSlides) {
    Keyboard2 k;
    k.down(10, 30);  // C#: 30 of a height of 100
    k.up(10, 30);
    k.down(5, 100);
    EXPECT_EQ(ons(k.buffer), (Strings{"37/57", "36/127"}));
    k.move(15, 80);  // D
    k.move(17, 90);  // still D
    EXPECT_EQ(ons(k.buffer), (Strings{"37/57", "36/127", "38/100"}));
    EXPECT_EQ(offs(k.buffer), (Notes{37, 36}));
    k.up(17, 90);
    EXPECT_EQ(offs(k.buffer), (Notes{37, 36, 38}));
    k.move(25, 80);  // the mouse is up: no slide
    EXPECT_EQ(ons(k.buffer).size(), 3u);
    // Narrower key bitmaps: x = 60 lies in the first octave by the view's width (6 of 28 keys
    // over 280), where the octave's bitmap keys end at 56.
    auto* narrow = new CBitmap(*k.frame, 8, 400);
    k.view->whiteKeys[0] = narrow;
    CPoint p{60, 90};
    EXPECT_EQ(k.view->mouseToKey(p), kTQNoKey);
    p = {75, 90};  // key 7: the second octave from 56, its E at 72 .. 80
    EXPECT_EQ(k.view->mouseToKey(p), 52u);
    k.view->whiteKeys[0] = k.white[0];
    narrow->forget();
}

TEST(TQKeyboardView2, OctaveButtonsAndTheirMessage) {
    Keyboard2 k;
    Notices notices;
    TQControl down({0, 0, 10, 10}, k.view, kTQKeyboardOctaveDown, nullptr),
        up({0, 0, 10, 10}, k.view, kTQKeyboardOctaveUp, nullptr);
    down.setValue(1);
    up.setValue(1);
    for (int i = 0; i < 3; ++i)
        k.view->valueChanged(&down);
    EXPECT_EQ(k.base, 12.0f) << "0 is not above 0";
    k.base = 72.0f;
    k.view->valueChanged(&up);
    EXPECT_EQ(k.base, 72.0f);
    TQControl other({0, 0, 10, 10}, k.view, 3, nullptr);
    k.view->valueChanged(&other);
    EXPECT_EQ(notices.texts(), Strings{"unknown value in TQKeyboardView2::valueChanged : val:"});
    EXPECT_EQ(k.view->type, kTQControlKeyboard);
}

// The current note is drawn pressed (joined to a pressed key on its left never happens: one
// note); the engine's display state is added; every key is drawn.
TEST(TQKeyboardView2, DrawsTheCurrentNotePressed) {
    Keyboard2 k;
    k.current = 38.7f;
    k.buffer.noteState[40] = 2;
    k.buffer.noteState[37] = 1;
    k.sound({36});  // sounding notes are not shown
    const auto frames = k.frames(*k.view);
    EXPECT_EQ(frames.at(10).size(), 28u);
    EXPECT_EQ(frames.at(6).size(), 20u);
    EXPECT_EQ(frames.at(10).at(0), 0);
    EXPECT_EQ(frames.at(10).at(10), 1) << "D 38";
    EXPECT_EQ(frames.at(10).at(20), 2) << "E with state 2";
    EXPECT_EQ(frames.at(6).at(7), 1) << "C# with state 1";
    EXPECT_EQ(frames.at(6).at(17), 0);
    EXPECT_EQ(k.view->drawnCurrentNote, 38.7f);
    // A new current note asks for a draw.
    k.view->setDirty(false);
    k.current = 39.0f;
    k.view->update(nullptr);
    EXPECT_TRUE(k.view->isDirty());
    k.current = 37.0f;
    EXPECT_EQ(k.frames(*k.view).at(6).at(7), 2) << "C# pressed with state 1";
}

// ---- TQKeyboardView3

// The base drops by octaves until the top key fits below 128, and never below 0.
TEST(TQKeyboardView3, TheWhiteKeyCountFitsTheBase) {
    struct Case {
        float keys;
        int32_t base;
    };
    for (const Case& c : {Case{25, 36}, Case{54, 24}, Case{60, 12}, Case{70, 0}, Case{74, 0}, Case{100, 0}}) {
        Keyboard3 k;
        k.view->setNumWhiteKeys(c.keys);
        EXPECT_EQ(k.view->numWhiteKeys, int32_t(c.keys));
        EXPECT_EQ(k.view->keyboardBase, c.base) << c.keys;
    }
    // 100 white keys from 0: the keys above 127 are no keys.
    Keyboard3 k;
    k.view->setNumWhiteKeys(100);
    EXPECT_EQ(k.key(k.view->keyWidth() * 74.5, 90), 127u);
    EXPECT_EQ(k.key(k.view->keyWidth() * 75.5, 90), kTQNoKey);
    // The count from the owner's source is taken at the refresh.
    float count = 54;
    Keyboard3 s;
    s.view->whiteKeyCountSource = &count;
    s.view->update(nullptr);
    EXPECT_EQ(s.view->numWhiteKeys, 54);
    EXPECT_EQ(s.view->keyboardBase, 24);
}

TEST(TQKeyboardView3, OctaveButtonsStopAtTheirLimits) {
    Keyboard3 k;
    std::vector<int32_t> bases;
    for (int i = 0; i < 3; ++i) {
        k.button(kTQKeyboardOctaveDown, 1);
        bases.push_back(k.view->keyboardBase);
    }
    EXPECT_EQ(bases, (std::vector<int32_t>{24, 12, 12}));
    // Up while base + 1 + 25 x 1.72 stays below 122: 12 .. 84.
    bases.clear();
    for (int i = 0; i < 7; ++i) {
        k.button(kTQKeyboardOctaveUp, 1);
        bases.push_back(k.view->keyboardBase);
    }
    EXPECT_EQ(bases, (std::vector<int32_t>{24, 36, 48, 60, 72, 84, 84}));
    Notices notices;
    k.button(3, 1);
    EXPECT_EQ(notices.texts(), Strings{"unknown value in TQKeyboardView::valueChanged : val:"});
}

// Switching hold off forgets pending note-ons and ends every sounding note, rising.
TEST(TQKeyboardView3, HoldOffEndsTheSoundingNotes) {
    Keyboard3 k;
    k.button(kTQKeyboardHold, 1);
    EXPECT_TRUE(k.view->holdMode);
    // In hold mode a left press latches: nothing on release, no slide.
    k.down(5, 90);
    k.move(15, 90);
    k.up(15, 90);
    EXPECT_EQ(ons(k.buffer), Strings{"36/117"});
    EXPECT_TRUE(k.buffer.noteOffs.empty());
    EXPECT_EQ(k.observer.heard, Strings{"36 117 latched"});
    k.sound({55, 48});
    k.button(kTQKeyboardHold, 0);
    EXPECT_FALSE(k.view->holdMode);
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_EQ(offs(k.buffer), (Notes{48, 55}));

    // The engine holds the lists past the writer's second while it takes a latched note-on: hold
    // off still ends that note and every other one at the end of the engine's pass.
    consume(k.buffer);
    k.button(kTQKeyboardHold, 1);
    k.sound({55, 48});
    k.down(5, 90);
    k.buffer.readerBusy = true;
    k.button(kTQKeyboardHold, 0);
    EXPECT_EQ(k.time.sleeper.calls(), TQKeyboardNoteBuffer::kWaitPolls);
    k.buffer.readerBusy = false;
    Strings engine;
    k.buffer.consume([&](int n, int) { engine.push_back("on " + std::to_string(n)); },
                     [&](int n) { engine.push_back("off " + std::to_string(n)); });
    EXPECT_EQ(engine, (Strings{"on 36", "off 36", "off 48", "off 55"}));
    for (long n = 0; n < TQKeyboardNoteBuffer::kNotes; ++n)
        EXPECT_FALSE(k.buffer.isHeld(n)) << n;
}

// Black keys: the left part of a white key (not C or F) is the black key below it, the right part
// (not E or B) the one above; below the black keys' height every white key is whole.
TEST(TQKeyboardView3, KeysUnderTheMouse) {
    struct Case {
        const char* what;
        CCoord x, y;
        unsigned note;
        bool black;
    };
    Keyboard3 k;
    for (const Case& c : {
             Case{"near the left edge of D", 11, 10, 37, true},
             Case{"near the left edge of C", 1, 10, 36, false},
             Case{"near the left edge of F", 31, 10, 41, false},
             Case{"near the right edge of C", 9, 10, 37, true},
             Case{"near the right edge of E", 29, 10, 40, false},
             Case{"near the right edge of B", 69, 10, 47, false},
             Case{"the middle of D", 15, 10, 38, false},
             Case{"D below the black keys", 11, 70, 38, false},
             Case{"the second octave's D#", 91, 59, 51, true},
             Case{"the last key, F", 249, 99, 36 + 36 + 5, false},
             Case{"outside", 251, 50, kTQNoKey, false},
         }) {
        bool black = false;
        EXPECT_EQ(k.key(c.x, c.y, &black), c.note) << c.what;
        EXPECT_EQ(black, c.black) << c.what;
    }
}

// A black key measures the velocity over its own height (62.5 here): 30 x 100 / 62.5 + 27 = 75.
TEST(TQKeyboardView3, PressesLatchesAndSlides) {
    Keyboard3 k;
    k.down(11, 30);
    EXPECT_EQ(ons(k.buffer), Strings{"37/75"});
    k.move(15, 30);  // D
    EXPECT_EQ(ons(k.buffer), (Strings{"37/75", "38/100"}));
    EXPECT_EQ(offs(k.buffer), Notes{37});
    k.down(45, 50, kMouseRight, 1);  // G latched by the second touch
    k.up(45, 50, 1);
    k.up(15, 30);
    EXPECT_EQ(offs(k.buffer), (Notes{37, 38}));
    EXPECT_EQ(ons(k.buffer), (Strings{"37/75", "38/100", "43/77"}));
    EXPECT_EQ(k.observer.heard, (Strings{"37 75", "43 77 latched"}));
    k.view->rightClickPassThrough = true;
    EXPECT_EQ(k.down(45, 50, kMouseRight), kMouseNotHandled);
    k.view->sendPseudoAllNoteOff();
}

// Yellow white keys, green black keys; the black key after the highlighted note's white key is
// red. The highlight is the owner's note, written into noteState at the refresh.
TEST(TQKeyboardView3, DrawsRectanglesAndTheHighlightedBlackKey) {
    Keyboard3 k;
    float highlight = 42;  // F#, after white key 3 (F)
    k.view->highlightSource = &highlight;
    k.view->update(nullptr);
    EXPECT_EQ(k.buffer.noteState[42].load(), 1);
    highlight = 37;
    k.view->update(nullptr);
    EXPECT_EQ(k.buffer.noteState[42].load(), 0);
    EXPECT_EQ(k.buffer.noteState[37].load(), 1);
    EXPECT_EQ(k.view->lastHighlight, 37.0f);
    k.recording.clear();
    k.view->draw(&k.context);
    // Each key: its fill colour, then the rectangle filled inside its outline (x, y + 1, width - 1,
    // height - 1).
    std::vector<std::string> keys;
    std::string colour;
    for (const std::string& line : k.recording.calls()) {
        if (line.rfind("setFillColor", 0) == 0)
            colour = line == "setFillColor 1 1 0 1"   ? "yellow"
                     : line == "setFillColor 0 1 0 1" ? "green"
                     : line == "setFillColor 1 0 0 1" ? "red"
                                                      : line;
        else if (line.rfind("fillRect", 0) == 0)
            keys.push_back(colour + line.substr(8));
    }
    ASSERT_EQ(keys.size(), 25u + 18u);
    EXPECT_EQ(keys[0], "yellow 0 1 9 99");
    EXPECT_EQ(keys[24], "yellow 240 1 9 99");
    EXPECT_EQ(keys[25], "red 7 1 4 61") << "C#";
    EXPECT_EQ(keys[26], "green 17 1 4 61") << "D#";
    EXPECT_EQ(keys[27], "green 37 1 4 61") << "F#";
    EXPECT_EQ(keys.back(), "green 247 1 2 61") << "after the last key only its left half";
}
