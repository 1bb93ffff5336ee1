// The on-screen keyboards: the bitmap keyboard, the single-touch keyboard that shows one current
// note and the rectangle keyboard with hold mode, each with octave buttons below it and a note
// buffer that a stand-in engine thread takes the notes from at every idle of the frame.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/TQButton.h"
#include "gui/TQFrame.h"
#include "models/TQKeyboardNoteBuffer.h"
#include "models/views/TQKeyboardView.h"
#include "models/views/TQKeyboardView2.h"
#include "models/views/TQKeyboardView3.h"
#include "tools/support/PixelBitmap.h"
#include "tools/tq-gallery/Scene.h"
#include "tools/tq-gallery/Stage.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;

namespace gallery {

namespace {

constexpr CCoord kWhiteWidth = 20;
constexpr CCoord kBlackWidth = 12;
constexpr CCoord kKeysHeight = 110;
constexpr CCoord kBlackHeight = 66;
constexpr CCoord kButtonsTop = 118;
constexpr int kWindowHeight = 146;

// A stand-in for an engine's audio thread: it takes the buffer's notes when asked, on its own
// thread, and the asking thread waits until it is done, so that runs are repeatable.
class StandInEngine {
public:
    explicit StandInEngine(TQKeyboardNoteBuffer& buffer) : buffer(buffer), thread([this] { run(); }) {}
    ~StandInEngine() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

    // One pass of the engine.
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(lock, [this] { return done == asked; });
    }
    // Read after a pass: notes started and ended so far, the last note started (-1 for none).
    long started = 0, ended = 0;
    long lastStarted = -1;

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || done < asked; });
            if (stopping)
                return;
            buffer.consume(
                [this](int note, int) {
                    ++started;
                    lastStarted = note;
                },
                [this](int) { ++ended; });
            ++done;
            changed.notify_all();
        }
    }

    TQKeyboardNoteBuffer& buffer;
    std::mutex mutex;
    std::condition_variable changed;
    long asked = 0, done = 0;
    bool stopping = false;
    std::thread thread;
};

// An invisible control that runs the engine at every idle of the frame, before the keyboards
// (added after it) look at the notes; then onPass runs on the GUI thread.
class EnginePulse : public TQControl {
public:
    EnginePulse(TQFrame* frame, StandInEngine& engine, std::function<void()> onPass)
        : TQControl(CRect{0, 0, 0, 0}, nullptr, 0, frame), engine(engine), onPass(std::move(onPass)) {}
    void update(CDrawContext*) override {
        engine.pass();
        if (onPass)
            onPass();
    }
    void draw(CDrawContext*) override {}

private:
    StandInEngine& engine;
    std::function<void()> onPass;
};

// The looks of a key's frames.
enum Look { kRest, kPressed, kJoined, kLit };

CColor lookColour(Look look, bool black) {
    switch (look) {
    case kPressed:
    case kJoined: return black ? CColor{52, 98, 170, 255} : CColor{150, 192, 238, 255};
    case kLit: return {236, 150, 48, 255};
    default: return black ? CColor{28, 28, 32, 255} : CColor{248, 246, 238, 255};
    }
}

// Where a white key's shape leaves room for the black keys beside it.
enum Notches { kNotchRight = 1, kNotchLeft = 2 };

// A key bitmap of width x height per frame, one frame per look, stacked downwards; white keys
// have a grey edge left and below (a joined key none on its left) and are cut away (see-through)
// where the black keys beside them lie.
CBitmap* keyBitmap(CFrame& frame, CCoord width, CCoord height, const std::vector<Look>& looks, bool black,
                   int notches = 0) {
    const long w = long(width), h = long(height), half = long(kBlackWidth / 2);
    return toolpixels::pixelBitmap(frame, w, h * long(looks.size()), [&](long x, long y) {
        const Look look = looks[std::size_t(y / h)];
        const long row = y % h;
        if (row < long(kBlackHeight) &&
            (((notches & kNotchLeft) && x < half) || ((notches & kNotchRight) && x >= w - half)))
            return CColor{0, 0, 0, 0};
        const bool edge = black ? (x == 0 || x == w - 1 || row == h - 1)
                                : ((x == 0 && look != kJoined) || x == w - 1 || row == h - 1);
        return edge ? CColor{96, 96, 104, 255} : lookColour(look, black);
    });
}

// The key bitmaps of a bitmap keyboard (white: C/F, D/G/A, E/B); with restFrame false they start
// at the pressed look (draw mode 2).
struct KeyImages {
    CBitmap* white[3] = {nullptr, nullptr, nullptr};
    CBitmap* black = nullptr;
    KeyImages(CFrame& frame, bool restFrame) {
        std::vector<Look> whiteLooks{kPressed, kJoined, kLit}, blackLooks{kPressed, kLit};
        if (restFrame) {
            whiteLooks.insert(whiteLooks.begin(), kRest);
            blackLooks.insert(blackLooks.begin(), kRest);
        }
        const int notches[3] = {kNotchRight, kNotchLeft | kNotchRight, kNotchLeft};
        for (int i = 0; i < 3; ++i)
            white[i] = keyBitmap(frame, kWhiteWidth, kKeysHeight, whiteLooks, false, notches[i]);
        black = keyBitmap(frame, kBlackWidth, kBlackHeight, blackLooks, true);
    }
    ~KeyImages() {
        for (CBitmap* b : white)
            b->forget();
        black->forget();
    }
    KeyImages(const KeyImages&) = delete;
    KeyImages& operator=(const KeyImages&) = delete;
};

// Black keys centred on the borders of C/D, D/E, F/G, G/A and A/B.
template <class View>
void placeKeys(View& view, const KeyImages& images) {
    const int borders[5] = {1, 2, 4, 5, 6};
    for (int q = 0; q < 5; ++q) {
        const CCoord x = borders[q] * kWhiteWidth;
        view.blackKeys[q] = {x - kBlackWidth / 2, 0, x + kBlackWidth / 2, kBlackHeight};
    }
    for (int i = 0; i < 3; ++i)
        view.whiteKeys[i] = images.white[i];
    view.blackKey = images.black;
}

// The keyboard at rest behind a keyboard that draws only the keys off rest (draw modes 1 and 2).
class RestingKeys : public CView {
public:
    RestingKeys(const CRect& size, const TQKeyboardView& keys, const KeyImages& images)
        : CView(size), octaves(long(keys.octaves)), whiteKeys(keys.whiteKeyCount()),
          blackInTop(5 - long(keys.blackRemoved)), images(images) {
        const CRect(&blackKeys)[5] = keys.blackKeys;
        for (int q = 0; q < 5; ++q)
            this->blackKeys[q] = blackKeys[q];
    }
    void draw(CDrawContext* c) override {
        for (long j = 0; j < whiteKeys; ++j) {
            const CCoord x = size.left + j * kWhiteWidth;
            CRect key{x, size.top, x + kWhiteWidth, size.top + kKeysHeight};
            images.white[tqkeys::kWhiteShape[j % 7]]->draw(c, key);
        }
        for (long o = 0; o < octaves; ++o)
            for (long q = 0; q < (o + 1 < octaves ? 5 : blackInTop); ++q) {
                CRect key = tqkeys::placed(blackKeys[q], size.left + o * 7 * kWhiteWidth, size.top);
                images.black->draw(c, key);
            }
        setDirty(false);
    }

private:
    long octaves, whiteKeys, blackInTop;
    const KeyImages& images;
    CRect blackKeys[5];
};

// A momentary button below the keyboard whose value goes to the keyboard's listener side.
void addButton(Stage& stage, CControlListener* keyboard, CCoord left, CCoord width, long tag, const char* text,
               int mode = TQButton::kMomentary) {
    auto* b = new TQButton({left, kButtonsTop, left + width, kButtonsTop + 24}, keyboard, int(tag), stage.frame(), text,
                           false, mode);
    b->font = gNormalFontSmall;
    b->fontSize = 10;
    b->fontColor = {220, 224, 232, 255};
    stage.frame()->addView(b);
}

void describeNotes(std::ostream& out, const TQKeyboardNoteBuffer& buffer, const StandInEngine& engine) {
    out << "state held";
    for (long n = 0; n < TQKeyboardNoteBuffer::kNotes; ++n)
        if (buffer.isHeld(n))
            out << " " << n;
    out << "\nstate engine started " << engine.started << " ended " << engine.ended << "\n";
}

// The engine and its pulse, first in the frame.
struct Engine {
    TQKeyboardNoteBuffer buffer;
    StandInEngine engine{buffer};
    void start(Stage& stage, std::function<void()> onPass = {}) {
        stage.frame()->addView(new EnginePulse(stage.frame(), engine, std::move(onPass)));
    }
};

class KeyboardScene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        int mode = 0;
        long long sub = 0, octaves = 4;
        double baseValue = 36;
        if (!options.choice("--mode", {"0", "1", "2"}, mode, error) || !options.integer("--sub", 0, 12, sub, error) ||
            !options.integer("--octaves", 1, 8, octaves, error) || !options.number("--base", 0, 120, baseValue, error))
            return false;
        base = float(baseValue);
        images = std::make_unique<KeyImages>(*stage.frame(), mode != 2);
        engine.start(stage);
        const bool extra = !options.has("--no-extra");
        auto* view = new TQKeyboardView({0, 0, stage.width(), kKeysHeight}, stage.listener(), 1, stage.frame(), extra);
        view->octaves = uint32_t(octaves);
        view->setSubFromRight(unsigned(sub));
        placeKeys(*view, *images);
        view->baseNote = &base;
        view->noteBuffer = &engine.buffer;
        view->drawMode = uint32_t(mode);
        view->joinedLook = options.has("--joined");
        if (mode != 0) {
            rest = std::make_unique<KeyImages>(*stage.frame(), true);
            stage.frame()->addView(new RestingKeys({0, 0, stage.width(), kKeysHeight}, *view, *rest));
        }
        stage.frame()->addView(view);
        addButton(stage, view, 4, 60, kTQKeyboardOctaveDown, "oct -");
        addButton(stage, view, 68, 60, kTQKeyboardOctaveUp, "oct +");
        return true;
    }
    void describe(std::ostream& out) override {
        out << "state base " << base << "\n";
        describeNotes(out, engine.buffer, engine.engine);
    }

private:
    std::unique_ptr<KeyImages> images, rest;
    Engine engine;
    float base = 36.0f;
};

class Keyboard2Scene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        double currentValue = -1;
        if (!options.number("--current", -1, 127, currentValue, error))
            return false;
        current = float(currentValue);
        images = std::make_unique<KeyImages>(*stage.frame(), true);
        // The note shown is the last one the engine started.
        engine.start(stage, [this] {
            if (engine.engine.lastStarted >= 0)
                current = float(engine.engine.lastStarted);
        });
        auto* view = new TQKeyboardView2({0, 0, stage.width(), kKeysHeight}, stage.listener(), 2, stage.frame());
        placeKeys(*view, *images);
        view->baseNote = &base;
        view->currentNote = &current;
        view->noteBuffer = &engine.buffer;
        view->latchEnabled = options.has("--latch");
        view->joinedLook = true;
        stage.frame()->addView(view);
        addButton(stage, view, 4, 60, kTQKeyboardOctaveDown, "oct -");
        addButton(stage, view, 68, 60, kTQKeyboardOctaveUp, "oct +");
        return true;
    }
    void describe(std::ostream& out) override {
        out << "state base " << base << "\nstate current " << current << "\n";
        describeNotes(out, engine.buffer, engine.engine);
    }

private:
    std::unique_ptr<KeyImages> images;
    Engine engine;
    float base = 36.0f, current = -1.0f;
};

class Keyboard3Scene : public Scene {
public:
    bool build(Stage& stage, const SceneOptions& options, std::string& error) override {
        long long keys = 25;
        double highlightValue = -1;
        if (!options.integer("--keys", 1, 128, keys, error) ||
            !options.number("--highlight", -1, 127, highlightValue, error))
            return false;
        highlight = float(highlightValue);
        engine.start(stage);
        view = new TQKeyboardView3({0, 0, stage.width(), kKeysHeight}, stage.listener(), 3, stage.frame());
        view->blackKeyHeight = 0.6f;
        view->blackKeyWidth = 0.6f;
        view->setNumWhiteKeys(float(keys));
        view->noteBuffer = &engine.buffer;
        view->highlightSource = &highlight;
        stage.frame()->addView(view);
        addButton(stage, view, 4, 60, kTQKeyboardOctaveDown, "oct -");
        addButton(stage, view, 68, 60, kTQKeyboardOctaveUp, "oct +");
        addButton(stage, view, 132, 60, kTQKeyboardHold, "hold", TQButton::kCycle);
        return true;
    }
    void describe(std::ostream& out) override {
        out << "state base " << view->keyboardBase << "\nstate hold " << (view->holdMode ? 1 : 0) << "\n";
        describeNotes(out, engine.buffer, engine.engine);
    }

private:
    Engine engine;
    float highlight = -1.0f;
    TQKeyboardView3* view = nullptr;
};

}  // namespace

void addKeyboardScenes(SceneRegistry& registry) {
    const int width = int(4 * 7 * kWhiteWidth);
    registry.add({"keyboard",
                  "the bitmap keyboard: two touches, latches by right click, slides, octave buttons, draw modes",
                  width + int(kWhiteWidth),
                  kWindowHeight,
                  {{"--mode", "0|1|2", "draw mode: every key, keys off rest, keys off rest one frame lower"},
                   {"--joined", "", "pressed white keys beside each other look joined"},
                   {"--no-extra", "", "no extra C at the top"},
                   {"--sub", "N", "semitones cut off the top octave, 0 to 12"},
                   {"--octaves", "N", "octaves, 1 to 8 (default 4)"},
                   {"--base", "NOTE", "the leftmost key's note (default 36)"}},
                  [] { return std::make_unique<KeyboardScene>(); }});
    registry.add({"keyboard2",
                  "the single-touch keyboard showing the note the engine started last",
                  width,
                  kWindowHeight,
                  {{"--latch", "", "right clicks latch notes"}, {"--current", "NOTE", "the note shown at first"}},
                  [] { return std::make_unique<Keyboard2Scene>(); }});
    registry.add({"keyboard3",
                  "the rectangle keyboard: white-key count, own base, hold mode, a highlighted note",
                  25 * int(kWhiteWidth),
                  kWindowHeight,
                  {{"--keys", "N", "white keys, 1 to 128 (default 25)"},
                   {"--highlight", "NOTE", "the note the owner highlights (its black key turns red)"}},
                  [] { return std::make_unique<Keyboard3Scene>(); }});
}

}  // namespace gallery
