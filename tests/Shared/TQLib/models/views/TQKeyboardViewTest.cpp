// The bitmap keyboard: keys under the mouse, velocities, presses, latches, slides and releases
// through the note buffer, two touches, the octave buttons, listener mode, the writer's time limit
// and the frames each draw mode blits.
#include <gtest/gtest.h>

#include "KeyboardFixture.h"
#include "Platform/notify/Notify.h"
#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "models/views/TQKeyboardView.h"

using namespace VSTGUI;
using keyboardtest::consume;
using keyboardtest::offs;
using keyboardtest::ons;
using Strings = std::vector<std::string>;
using Notes = std::vector<int32_t>;

namespace {

struct Keyboard : keyboardtest::Keys {
    TQKeyboardView* view;

    explicit Keyboard(bool extraTopKey = false) {
        view = new TQKeyboardView({0, 0, extraTopKey ? 290 : 280, 100}, &heard, 7, frame, extraTopKey);
        for (int i = 0; i < 3; ++i)
            view->whiteKeys[i] = white[i];
        view->blackKey = black;
        for (int i = 0; i < 5; ++i)
            view->blackKeys[i] = keyboardtest::kBlackKeys[i];
        view->baseNote = &base;
        view->noteBuffer = &buffer;
        view->noteObserver = &observer;
        frame->addView(view);
    }
    MouseResult down(CCoord x, CCoord y, long buttons = kMouseLeft, unsigned touch = 0) {
        CPoint p{x, y};
        return view->onMouseDown(p, buttons, touch);
    }
    void move(CCoord x, CCoord y, unsigned touch = 0, long buttons = kMouseLeft) {
        CPoint p{x, y};
        view->onMouseMoved(p, buttons, touch);
    }
    void up(CCoord x, CCoord y, unsigned touch = 0) {
        CPoint p{x, y};
        view->onMouseUp(p, kMouseLeft, touch);
    }
    unsigned key(CCoord x, CCoord y, bool* black = nullptr) {
        CPoint p{x, y};
        return view->mouseToKey(p, black);
    }
};

}  // namespace

TEST(TQKeyboardView, SubFromRightCutsWhiteAndBlackKeysOffTheTopOctave) {
    struct Case {
        unsigned n, white, black;
    };
    // clang-format off
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 2, 1}, {4, 2, 2}, {5, 3, 2}, {6, 3, 3},
                          {7, 4, 3}, {8, 5, 3}, {9, 5, 4}, {10, 6, 4}, {11, 6, 5}, {12, 0, 0}, {100, 0, 0}};
    // clang-format on
    Keyboard k;
    for (const Case& c : cases) {
        k.view->setSubFromRight(5);
        k.view->setSubFromRight(c.n);
        EXPECT_EQ(k.view->whiteRemoved, c.white) << c.n;
        EXPECT_EQ(k.view->blackRemoved, c.black) << c.n;
    }
    // Three semitones: B, A# and A are neither drawn nor played.
    k.view->setSubFromRight(3);
    const auto frames = k.frames(*k.view);
    EXPECT_EQ(frames.at(10).size(), 26u);
    EXPECT_EQ(frames.at(10).rbegin()->first, 250) << "the top octave ends with G";
    EXPECT_EQ(frames.at(6).size(), 19u) << "the top octave keeps C#, D#, F#, G#";
    EXPECT_EQ(k.key(265, 80), kTQNoKey) << "A";
    EXPECT_EQ(k.key(267, 30), kTQNoKey) << "A#";
    EXPECT_EQ(k.key(255, 80), 36u + 36 + 7) << "G";
}

TEST(TQKeyboardView, KeysUnderTheMouse) {
    struct Case {
        const char* what;
        CCoord x, y;
        unsigned note;
        bool black;
    };
    Keyboard k;
    for (const Case& c : {
             Case{"the first C", 5, 90, 36, false},
             Case{"its left edge", 0, 0, 36, false},
             Case{"C beside C# below the black keys", 9, 61, 36, false},
             Case{"C#", 10, 30, 37, true},
             Case{"D", 15, 90, 38, false},
             Case{"B of the first octave", 65, 90, 47, false},
             Case{"the first black key of the second octave", 80, 10, 49, true},
             Case{"A# of the top octave", 270, 59, 36 + 36 + 10, true},
             Case{"the last B", 275, 99, 36 + 36 + 11, false},
             Case{"below the keys", 15, 101, kTQNoKey, false},
             Case{"left of the keys", -1, 50, kTQNoKey, false},
         }) {
        bool black = false;
        EXPECT_EQ(k.key(c.x, c.y, &black), c.note) << c.what;
        EXPECT_EQ(black, c.black) << c.what;
    }
    // The extra top key is the C above the top octave.
    Keyboard extra(true);
    EXPECT_EQ(extra.key(285, 80), 36u + 48);
    EXPECT_EQ(extra.key(288, 10), 36u + 48) << "no black key is drawn beside it";
    // A key above 127 is no key.
    k.base = 96.0f;
    EXPECT_EQ(k.key(5, 90), 96u);
    EXPECT_EQ(k.key(185, 90), 127u) << "G of the third octave";
    EXPECT_EQ(k.key(195, 90), kTQNoKey);
    EXPECT_EQ(k.down(195, 90), kMouseHandledNoTracking);
    EXPECT_TRUE(k.buffer.noteOns.empty());
}

// 27 at the top of a key, 127 at the bottom; a black key measures its own height (60).
TEST(TQKeyboardView, VelocityFollowsTheDepthOfThePress) {
    struct Case {
        CCoord x, y;
        const char* entry;
    };
    for (const Case& c : {Case{5, 0, "36/27"}, Case{5, 100, "36/127"}, Case{5, 50, "36/77"}, Case{5, 73, "36/100"},
                          Case{10, 0, "37/27"}, Case{10, 30, "37/77"}, Case{10, 60, "37/127"}, Case{10, 15, "37/52"}}) {
        Keyboard k;
        EXPECT_EQ(k.down(c.x, c.y), kMouseHandled);
        EXPECT_EQ(ons(k.buffer), Strings{c.entry}) << c.x << "," << c.y;
    }
}

TEST(TQKeyboardView, APressQueuesANoteOnAndItsReleaseANoteOff) {
    Keyboard k;
    EXPECT_EQ(k.down(45, 50), kMouseHandled);  // G 43
    EXPECT_EQ(ons(k.buffer), Strings{"43/77"});
    EXPECT_EQ(k.buffer.noteOns[0], (77u << 16) | 43u);
    EXPECT_TRUE(k.view->touches.active[0]);
    EXPECT_EQ(k.observer.heard, Strings{"43 77"});
    k.up(45, 50);
    EXPECT_EQ(offs(k.buffer), Notes{43});
    EXPECT_FALSE(k.view->touches.active[0]);
    EXPECT_EQ(k.view->touches.keys[0], -1);
    EXPECT_FALSE(k.buffer.writerBusy.load());
}

// The lowest note, one in the middle and the highest the keyboard reaches: each press queues its
// note-on and its release its note-off.
TEST(TQKeyboardView, EveryNoteFromZeroTo127IsStartedAndEnded) {
    struct Case {
        float base;
        CCoord x;
        int32_t note;
    };
    for (const Case& c : {Case{0, 5, 0}, Case{36, 145, 60}, Case{96, 185, 127}}) {
        Keyboard k;
        k.base = c.base;
        k.down(c.x, 90);
        k.up(c.x, 90);
        EXPECT_EQ(ons(k.buffer), Strings{std::to_string(c.note) + "/117"}) << c.note;
        EXPECT_EQ(offs(k.buffer), Notes{c.note}) << c.note;
    }
}

// A note-on still pending is not queued twice and the second touch stays inactive; its release
// still queues a note-off. The second touch is driven through the handlers.
TEST(TQKeyboardView, APendingNoteOnIsNotQueuedTwice) {
    Keyboard k;
    k.down(45, 50, kMouseLeft, 0);
    k.down(45, 90, kMouseLeft, 1);
    EXPECT_EQ(ons(k.buffer), Strings{"43/77"});
    EXPECT_TRUE(k.view->touches.active[0]);
    EXPECT_FALSE(k.view->touches.active[1]);
    EXPECT_EQ(k.view->touches.keys[1], 43);
    k.move(55, 90, 1);  // an inactive touch does not slide
    EXPECT_EQ(ons(k.buffer).size(), 1u);
    k.up(45, 90, 1);
    EXPECT_EQ(offs(k.buffer), Notes{43});
    k.up(45, 50, 0);
    EXPECT_EQ(offs(k.buffer), (Notes{43, 43}));
    // Two touches on two keys play two notes.
    consume(k.buffer);
    k.down(5, 90, kMouseLeft, 0);
    k.down(25, 90, kMouseLeft, 1);
    EXPECT_EQ(ons(k.buffer), (Strings{"36/117", "40/117"}));
    k.up(25, 90, 1);
    k.up(5, 90, 0);
    EXPECT_EQ(offs(k.buffer), (Notes{40, 36}));
}

// A right click on a silent key latches it (nothing on release); on a sounding key it is held by
// the touch, whose release ends it.
TEST(TQKeyboardView, ARightClickLatchesAndReleasesANote) {
    Keyboard k;
    EXPECT_EQ(k.down(45, 50, kMouseRight), kMouseHandled);
    EXPECT_EQ(ons(k.buffer), Strings{"43/77"});
    EXPECT_FALSE(k.view->touches.active[0]);
    k.up(45, 50);
    EXPECT_TRUE(k.buffer.noteOffs.empty());
    consume(k.buffer);
    ASSERT_TRUE(k.buffer.isHeld(43));
    k.down(45, 20, kMouseRight);
    EXPECT_TRUE(k.buffer.noteOns.empty());
    k.up(45, 20);
    EXPECT_EQ(offs(k.buffer), Notes{43});
    EXPECT_EQ(k.observer.heard, (Strings{"43 77 latched", "43 47 latched"}));
    // Passed through, a right click is not the keyboard's.
    k.view->rightClickPassThrough = true;
    EXPECT_EQ(k.down(45, 20, kMouseRight), kMouseNotHandled);
}

TEST(TQKeyboardView, SlidingEndsTheOldKeyAndStartsTheNewOneAtVelocity100) {
    Keyboard k;
    k.down(5, 90);  // C 36
    k.move(8, 80);  // still C
    EXPECT_EQ(ons(k.buffer), Strings{"36/117"});
    k.move(15, 80);  // D 38
    EXPECT_EQ(ons(k.buffer), (Strings{"36/117", "38/100"}));
    EXPECT_EQ(offs(k.buffer), Notes{36});
    // Onto a sounding key: only the touch moves on, and its release ends that key.
    k.sound({40});
    k.move(25, 80);
    EXPECT_EQ(ons(k.buffer).size(), 2u);
    EXPECT_EQ(offs(k.buffer), (Notes{36, 38}));
    k.move(35, 80, 0, 0);  // no button: nothing
    k.move(500, 80);       // outside: nothing
    k.up(25, 80);
    EXPECT_EQ(offs(k.buffer), (Notes{36, 38, 40}));
}

TEST(TQKeyboardView, OctaveButtonsMoveTheBaseWithinTheNotes) {
    struct Case {
        long tag;
        float value, base, expected;
    };
    // Down only while the base stays above 0; up only while 4 octaves end below 128.
    for (const Case& c : {Case{kTQKeyboardOctaveDown, 1, 24, 12}, Case{kTQKeyboardOctaveDown, 1, 12, 12},
                          Case{kTQKeyboardOctaveDown, 0, 24, 24}, Case{kTQKeyboardOctaveUp, 1, 60, 72},
                          Case{kTQKeyboardOctaveUp, 1, 72, 72}, Case{kTQKeyboardOctaveUp, 0.5f, 0, 12},
                          Case{kTQKeyboardOctaveUp, 0, 60, 60}}) {
        Keyboard k;
        k.base = c.base;
        TQControl button({0, 0, 10, 10}, k.view, c.tag, nullptr);
        button.setValue(c.value);
        k.view->setDirty(false);
        k.view->valueChanged(&button);
        EXPECT_EQ(k.base, c.expected) << c.tag << " from " << c.base;
        EXPECT_TRUE(k.view->isDirty());
    }
    Keyboard k;
    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    TQControl other({0, 0, 10, 10}, k.view, 10057, nullptr);
    k.view->valueChanged(&other);
    k.view->valueChanged(k.view);  // its own change goes to its listener only
    platform::notify::setBackend(nullptr);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_EQ(notices.calls()[0].text, "unknown value in TQKeyboardView::valueChanged : val:");
    EXPECT_EQ(k.heard.take(), Strings{"7=0"});
}

TEST(TQKeyboardView, AllNotesOffEndsEverySoundingNoteRising) {
    Keyboard k;
    k.sound({64, 60});
    k.view->sendPseudoAllNoteOff();
    EXPECT_EQ(offs(k.buffer), (Notes{60, 64}));
    k.view->noteBuffer = nullptr;
    k.view->sendPseudoAllNoteOff();
}

// In listener mode the key is the control value, -1 after the release; no bitmap is needed, the
// view's width is shared by its white keys.
TEST(TQKeyboardView, ListenerModeReportsKeysAsTheValue) {
    Keyboard k;
    k.view->listenerMode = true;
    k.view->whiteKeys[0] = nullptr;
    CRect wide{0, 0, 560, 100};
    k.view->setViewSize(wide);
    EXPECT_EQ(k.down(30, 90), kMouseHandled);  // 20 pixels a key: D
    EXPECT_EQ(k.heard.take(), Strings{"7=38"});
    k.up(30, 90);
    EXPECT_EQ(k.heard.take(), Strings{"7=-1"});
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_TRUE(k.buffer.noteOffs.empty());
    EXPECT_EQ(k.observer.heard, Strings{"38 117"});
    // Without the bitmap and outside listener mode no press is taken.
    k.view->listenerMode = false;
    EXPECT_EQ(k.down(30, 90), kMouseNotHandled);
}

// Without a buffer presses still reach the observer and nothing is queued anywhere.
TEST(TQKeyboardView, WithoutABufferOnlyTheObserverHears) {
    Keyboard k;
    k.view->noteBuffer = nullptr;
    EXPECT_EQ(k.down(5, 50), kMouseHandled);
    k.up(5, 50);
    EXPECT_EQ(k.down(5, 50, kMouseRight), kMouseHandled);
    EXPECT_EQ(k.observer.heard, Strings{"36 77"});
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_TRUE(k.buffer.noteOffs.empty());
}

// A reader that never lets go: the press gives up after 1000 waits of 1 ms, queues nothing and
// leaves the touch inactive; a release gives up the same way, but its note-off reaches the engine
// at the pass after the reader let go.
TEST(TQKeyboardView, AWriterGivesUpAfterOneSecondButNotOnARelease) {
    Keyboard k;
    namespace pr = platform::runloop;
    k.buffer.readerBusy = true;
    const int64_t start = pr::nowMs();
    EXPECT_EQ(k.down(45, 50), kMouseHandled);
    EXPECT_EQ(pr::nowMs() - start, 1000);
    EXPECT_EQ(k.time.sleeper.calls(), 1000);
    EXPECT_TRUE(k.buffer.noteOns.empty());
    EXPECT_FALSE(k.view->touches.active[0]);
    EXPECT_FALSE(k.buffer.writerBusy.load());
    EXPECT_EQ(k.view->touches.keys[0], -1);
    // A reader that lets go after 3 ms: the press waits that long and goes on.
    k.buffer.readerBusy = false;
    pr::ManualSleeper letGo(&k.time.clock, [&](int64_t) {
        if (letGo.calls() == 3)
            k.buffer.readerBusy = false;
    });
    pr::setSleeper(&letGo);
    k.buffer.readerBusy = true;
    k.down(45, 50);
    pr::setSleeper(&k.time.sleeper);
    EXPECT_EQ(letGo.calls(), 3);
    EXPECT_EQ(ons(k.buffer), Strings{"43/77"});
    EXPECT_TRUE(k.view->touches.active[0]);
    k.buffer.readerBusy = true;
    k.up(45, 50);
    EXPECT_EQ(pr::nowMs() - start, 2003);
    EXPECT_TRUE(k.buffer.noteOffs.empty());
    EXPECT_EQ(k.view->touches.keys[0], -1);
    EXPECT_FALSE(k.buffer.writerBusy.load());
    // The engine lets go; its next pass ends the note the release could not queue.
    k.buffer.readerBusy = false;
    std::vector<std::string> engine;
    k.buffer.consume([&](int n, int) { engine.push_back("on " + std::to_string(n)); },
                     [&](int n) { engine.push_back("off " + std::to_string(n)); });
    EXPECT_EQ(engine, (Strings{"on 43", "off 43"}));
    EXPECT_FALSE(k.buffer.isHeld(43));
}

TEST(TQKeyboardView, IsAKeyboardControl) {
    Keyboard k;
    EXPECT_TRUE(k.view->isTypeOf("TQKV"));
    EXPECT_FALSE(k.view->isTypeOf("CControl"));
    EXPECT_FALSE(k.view->isTypeOf(nullptr));
    EXPECT_EQ(k.view->type, kTQControlKeyboard);
    EXPECT_EQ(k.down(300, 50), kMouseNotHandled);
    k.view->setVisible(false);
    EXPECT_EQ(k.down(5, 50), kMouseNotHandled);
}

// Frames blitted for C and D (joined) and C# sounding, E highlighted by the engine, per draw mode.
TEST(TQKeyboardView, DrawModesChooseTheFramesOfTheKeys) {
    struct Case {
        unsigned mode;
        std::map<long, long> white, black;  // left edge -> frame
    };
    for (const Case& c : {
             Case{0, {{0, 1}, {10, 2}, {20, 1}, {30, 0}}, {{7, 1}, {17, 0}, {37, 0}}},
             Case{1, {{0, 1}, {10, 2}, {20, 1}}, {{7, 1}, {17, 0}}},
             Case{2, {{0, 0}, {10, 1}, {20, 0}}, {{7, 0}}},
         }) {
        Keyboard k;
        k.view->drawMode = c.mode;
        k.view->joinedLook = true;
        k.sound({36, 38, 37});
        k.buffer.noteState[40] = 1;
        const auto frames = k.frames(*k.view);
        SCOPED_TRACE(c.mode);
        for (const auto& [x, frame] : c.white)
            EXPECT_EQ(frames.at(10).at(x), frame) << "white " << x;
        for (const auto& [x, frame] : c.black)
            EXPECT_EQ(frames.at(6).at(x), frame) << "black " << x;
        if (c.mode != 0) {
            EXPECT_EQ(frames.at(10).count(30), 0u) << "F at rest is left out";
            EXPECT_EQ(frames.at(6).count(37), 0u) << "F# between keys at rest is left out";
        } else {
            EXPECT_EQ(frames.at(10).size(), 28u);
            EXPECT_EQ(frames.at(6).size(), 20u);
        }
    }
    // Keys above 127 are drawn at rest; the first key never takes the joined frame; its own bitmap.
    Keyboard k;
    k.base = 96.0f;
    k.view->joinedLook = true;
    k.sound({127, 96});
    auto* first = new CBitmap(*k.frame, 12, 400);
    k.view->firstKey = first;
    const auto frames = k.frames(*k.view);
    EXPECT_EQ(frames.at(12).at(0), 1);
    EXPECT_EQ(frames.at(10).at(180), 1) << "G 127";
    EXPECT_EQ(frames.at(10).at(190), 0) << "A 129";
    first->forget();
}

// The refresh draws when the sounding notes change, and asks for a draw when the base moved.
TEST(TQKeyboardView, TheRefreshFollowsTheSoundingNotesAndTheBase) {
    Keyboard k;
    k.frames(*k.view);
    k.view->setDirty(false);
    k.view->update(&k.context);
    EXPECT_FALSE(k.view->isDirty());
    k.sound({50});
    k.recording.clear();
    k.view->update(&k.context);
    EXPECT_FALSE(k.recording.calls().empty()) << "drawn at once";
    EXPECT_EQ(k.view->drawnNotes[1], 1u << 18);
    k.base = 48.0f;
    k.view->update(nullptr);
    EXPECT_TRUE(k.view->isDirty());
    k.frames(*k.view);
    EXPECT_EQ(k.view->drawnBase, 48.0f);
    k.view->frozen = true;
    k.sound({51});
    k.recording.clear();
    k.view->update(&k.context);
    k.view->draw(&k.context);
    EXPECT_TRUE(k.recording.calls().empty());
}
