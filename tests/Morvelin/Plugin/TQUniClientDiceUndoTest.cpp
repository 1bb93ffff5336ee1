// The modulation matrix's dice (the randomiser, command 249) pressed in the open editor, with its
// undo point, and the header's Undo and Redo between the presses: each Undo brings back everything
// as it was before the press it takes back, each Redo everything as the press left it, and every
// press, however many steps came before, gives the values the randomiser derives from its draws.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "TQEditorTestSupport.h"
#include "TQEngineRender.h"
#include "foundation/TQChunk.h"
#include "foundation/TQRelaxed.h"
#include "gui/TQButton.h"
#include "gui/TQKnob.h"
#include "gui/TQOptionMenu.h"
#include "support/EngineHost.h"
#include "support/Wait.h"

namespace {

constexpr int kSlots = 12;

// What an undo step must bring back: every host parameter, the source menus, the three
// random-assign lists, and the whole saved state.
struct MatrixState {
    std::vector<float> values;
    std::vector<std::string> names;
    std::vector<unsigned char> saved;

    void add(std::string name, float v) {
        names.push_back(std::move(name));
        values.push_back(v);
    }
};

MatrixState stateOf(TQUniClient& e) {
    MatrixState s;
    for (int i = 0; i < TQUniClient::kNumParams; ++i)
        s.add("host parameter " + std::to_string(i), e.storedValue(i));
    for (int i = 0; i < kSlots; ++i)
        s.add("Mod Source " + std::to_string(i + 1), e.storedValue(kParamModSource1 + i));
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < kSlots; ++i)
            s.add("modassign" + std::to_string(l + 1) + " slot " + std::to_string(i + 1),
                  tqRelaxedLoad(e.matrixList(l)[i]));
    TQChunk chunk;
    e.save(chunk, 0, nullptr);
    s.saved.assign(chunk.getCells(), chunk.getCells() + chunk.getCursor() * 4);
    return s;
}

// The names of the values that differ ("" when none does).
std::string differences(const MatrixState& now, const MatrixState& expected) {
    std::string out;
    for (size_t i = 0; i < now.values.size(); ++i)
        if (std::memcmp(&now.values[i], &expected.values[i], sizeof(float)) != 0)
            out += now.names[i] + " is " + std::to_string(now.values[i]) + ", not " +
                   std::to_string(expected.values[i]) + "; ";
    if (now.saved != expected.saved)
        out += "the saved state differs";
    return out;
}

// The values a press gives from its eight draw blocks, next to the engine's. The
// draws are written by the thread that ran the press (the audio thread, when blocks run); the
// caller has seen a control block after it through an acquire of the blocks' count, and no press
// comes meanwhile.
std::string pressDifferences(TQUniClient& e) {
    const auto& d = e.commands.draws;
    auto entry = [](float gate, float pick) { return gate > 0.5f ? std::trunc((pick + 1.0f) * 1.99f) : 0.0f; };
    std::string out;
    auto expect = [&](const std::string& what, float is, float part) {
        if (is != part)
            out += what + " is " + std::to_string(is) + ", the draws give " + std::to_string(part) + "; ";
    };
    for (int i = 0; i < kSlots; ++i) {
        const std::string slot = " " + std::to_string(i + 1);
        const float a = std::fabs(d[0][i]);
        const float amount = a <= 0.25f ? 0.5f : a;
        const float on = amount != 0.5f ? 1.0f : 0.0f;
        const float list2 = entry(d[2][i], d[3][i]);
        const bool k = on == 0.0f && list2 == 0.0f;
        expect("Mod OnOff" + slot, e.storedValue(kParamModOnOff1 + i), on);
        expect("Mod Amount" + slot, e.storedValue(kParamModAmount1 + i), amount);
        expect("Mod Source" + slot, e.storedValue(kParamModSource1 + i), std::trunc(std::fabs(d[1][i]) * 6.0f + 0.5f));
        expect("modassign1" + slot, tqRelaxedLoad(e.matrixList(0)[i]), k ? 0.0f : entry(d[4][i], d[5][i]));
        expect("modassign2" + slot, tqRelaxedLoad(e.matrixList(1)[i]), list2);
        expect("modassign3" + slot, tqRelaxedLoad(e.matrixList(2)[i]), entry(d[6][i], d[7][i]));
    }
    return out;
}

// What the window shows of the matrix, by tag: the amount knobs' values and the source menus'
// entries, of the controls it shows (the control and every container above it visible). A hidden
// container updates nothing: its controls show their values again once it is shown.
std::map<long, float> shownValues(TQUniClientEditor& ed) {
    auto shown = [&](const VSTGUI::CView* v) {
        for (; v != nullptr && v != ed.tqFrame; v = v->getParentView())
            if (!v->isVisible())
                return false;
        return v != nullptr;
    };
    std::map<long, float> out;
    for (int i = 0; i < kSlots; ++i) {
        if (auto* knob = editortest::findControl<TQKnob>(&ed, kParamModAmount1 + i); knob && shown(knob))
            out[knob->getTag()] = knob->getValue();
        if (auto* menu = editortest::findControl<TQOptionMenu>(&ed, kParamModSource1 + i); menu && shown(menu))
            out[menu->getTag()] = float(menu->getCurrent());
    }
    return out;
}

// The controls shown both now and at the state the window showed before, whose values differ.
std::string shownDifferences(const std::map<long, float>& now, const std::map<long, float>& before) {
    std::string out;
    for (const auto& [tag, value] : now)
        if (auto it = before.find(tag); it != before.end() && it->second != value)
            out += "control " + std::to_string(tag) + " shows " + std::to_string(value) + ", not " +
                   std::to_string(it->second) + "; ";
    return out;
}

// The seed whose first draw, slot 1's in block A, is first / 2^31 (seed * 16807 = first mod 2^32).
uint32_t seedWithFirstDraw(uint32_t first) {
    uint32_t inverse = 1;
    for (int i = 0; i < 31; ++i)  // 16807^(2^31 - 1) is its inverse mod 2^32
        inverse = (uint32_t)((uint64_t)inverse * inverse * 16807u);
    return (uint32_t)((uint64_t)first * inverse);
}

// A press from it gives slot 1 the candidate 0.5 (a draw of exactly 0.25) and switches it off.
const uint32_t kOffSlot1 = seedWithFirstDraw(1u << 29);
// A press from it gives slot 1 the amount 0.375.
const uint32_t kSlot1At0375 = seedWithFirstDraw(3u << 28);

// A click of the dice whose draws start from `seed`, on an engine without blocks.
void pressFrom(TQUniClient& e, uint32_t seed) {
    e.sysInfo.randomSeed = seed;
    e.setParameter(kParamMatrixRand, 1.0f);
    e.setParameter(kParamMatrixRand, 0.0f);
}

// The host's audio thread: blocks one after the other until stopped.
class Blocks {
public:
    explicit Blocks(rendertest::Render& r)
        : thread([this, &r] {
              while (!stopped.load())
                  r.run(256, 256);
          }) {}
    ~Blocks() {
        stopped = true;
        thread.join();
    }

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// Presses, Undos (U) and Redos (R) in the open editor, with blocks running on an audio thread or
// without any (the engine then takes each change at once). Each Undo is checked against the state
// before the press it takes back, each Redo against the state after it, and each press against
// its draws.
void pressUndoAndRedo(uint32_t seed, bool withBlocks) {
    editortest::useProductBundle();
    rendertest::Render r(44100.0f, seed);
    TQUniClient& e = *r.engine;
    // Control blocks the audio thread has run; what a block wrote before is seen by the thread that
    // acquires its count.
    std::atomic<int> controlBlocks{0};
    e.proc.controlObserver = [](void* user, int32_t) {
        static_cast<std::atomic<int>*>(user)->fetch_add(1, std::memory_order_release);
    };
    e.proc.observerUser = &controlBlocks;
    TQUniClientEditor& ed = *e.uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));
    auto* dice = editortest::findControl<TQButton>(&ed, kParamMatrixRand);
    auto* undo = editortest::findControl<TQButton>(&ed, kCmdUndo);
    auto* redo = editortest::findControl<TQButton>(&ed, kCmdRedo);
    ASSERT_TRUE(dice && undo && redo);
    ASSERT_EQ(dice->undoMode, 1u) << "the dice takes its undo point as the press begins";

    std::optional<Blocks> audio;
    if (withBlocks)
        audio.emplace(r);
    auto serve = [&] {
        platform::runloop::mainQueue().drain();
        ed.idle();
    };
    // Until what was sent has been applied, the undo steps it asked for have been taken here, and
    // what they sent has been applied too (without blocks each is applied as it is sent).
    auto settle = [&] {
        for (int pass = 0; pass < (withBlocks ? 2 : 1); ++pass) {
            if (!tqtest::waitUntil([&] {
                    serve();
                    return e.parameterQueue.pending() == 0 && e.undoManager.pendingRequests() == 0;
                }))
                return false;
            const int at = controlBlocks.load(std::memory_order_acquire);
            if (withBlocks && !tqtest::waitUntil([&] {
                    serve();
                    return controlBlocks.load(std::memory_order_acquire) > at + 1;
                }))
                return false;
            serve();
        }
        return true;
    };
    // A click on a button, as the window gives it: the press, then the release.
    auto click = [&](TQButton* b) {
        const VSTGUI::CRect& box = b->getViewSize();
        VSTGUI::CPoint at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        b->onMouseDown(at, VSTGUI::kMouseLeft, 0);
        EXPECT_TRUE(settle());
        b->onMouseUp(at, VSTGUI::kMouseLeft, 0);
        EXPECT_TRUE(settle());
    };

    ASSERT_TRUE(settle());
    // The pages are shown by the control blocks: without them no control of the matrix is on screen.
    if (withBlocks) {
        EXPECT_FALSE(shownValues(ed).empty()) << "the matrix is on screen";
    }
    // states[k]: the state after k presses of the history that Undo and Redo walk.
    std::vector<MatrixState> states{stateOf(e)};
    // shown[k]: what the window showed of the matrix after k presses.
    std::vector<std::map<long, float>> shown{shownValues(ed)};
    size_t at = 0;
    // The three presses and an Undo; presses after an Undo, after an Undo and a Redo, after
    // two of each; six presses in a row, all taken back to the start and brought back again.
    const std::string script = "PPPU" "PUPUPUPU" "RP" "UURRP" "PPPPPP" "UUUUUUUUUUU" "RRRRRRRRRRR" "UUPUPUUP";
    for (size_t n = 0; n < script.size() && !::testing::Test::HasFailure(); ++n) {
        const char step = script[n];
        SCOPED_TRACE(std::string("step ") + std::to_string(n + 1) + " (" + step + ") of " + script);
        const uint64_t position = e.undoManager.getPosition();
        if (step == 'P') {
            click(dice);
            EXPECT_EQ(e.undoManager.getPosition(), position + 1);
            EXPECT_EQ(pressDifferences(e), "");
            states.resize(at + 1);
            states.push_back(stateOf(e));
            ++at;
            EXPECT_NE(differences(states[at], states[at - 1]), "") << "the press changed nothing";
        } else if (step == 'U') {
            ASSERT_GT(at, 0u);
            click(undo);
            EXPECT_EQ(e.undoManager.getPosition(), position - 1);
            --at;
            EXPECT_EQ(differences(stateOf(e), states[at]), "");
        } else {
            ASSERT_LT(at + 1, states.size());
            click(redo);
            EXPECT_EQ(e.undoManager.getPosition(), position + 1);
            ++at;
            EXPECT_EQ(differences(stateOf(e), states[at]), "");
        }
        if (step == 'P') {
            shown.resize(at);
            shown.push_back(shownValues(ed));
        } else {
            // The window shows what it showed when the history was last here.
            EXPECT_EQ(shownDifferences(shownValues(ed), shown[at]), "") << "what the window shows";
        }
    }
    audio.reset();
    platform::runloop::mainQueue().drain();
    ed.close();
}

}  // namespace

TEST(DiceUndoThreads, UndoAndRedoBetweenPressesWithBlocksRunning) {
    for (uint32_t seed : {7u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        pressUndoAndRedo(seed, true);
    }
}

TEST(DiceUndo, UndoAndRedoBetweenPressesWithoutBlocks) {
    for (uint32_t seed : {7u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        pressUndoAndRedo(seed, false);
    }
}

// A press sends a slot's amount only when it differs from the amount the
// randomiser last sent. An amount the user set after a press therefore stays when the next press
// draws the amount last sent, also when the user's edit was undone and redone in between (a
// single-value step, which leaves the randomiser's memory as the edit did).
TEST(DiceUndo, AnAmountSetAfterAPressStaysWhenTheNextPressDrawsTheAmountLastSent) {
    auto engine = tqtest::newEngine();
    TQUniClient& e = *engine;
    pressFrom(e, kOffSlot1);
    ASSERT_EQ(e.storedValue(kParamModOnOff1), 0.0f);
    ASSERT_EQ(e.storedValue(kParamModAmount1), 0.5f);
    e.undoManager.createUndo(kParamModAmount1, e.recordFor(kParamModAmount1)->value.cell());
    e.setParameter(kParamModAmount1, 0.8f);
    e.undoManager.requestUndo();
    EXPECT_EQ(e.storedValue(kParamModAmount1), 0.5f);
    e.undoManager.requestRedo();
    EXPECT_EQ(e.storedValue(kParamModAmount1), 0.8f);
    pressFrom(e, kOffSlot1);
    EXPECT_EQ(e.storedValue(kParamModAmount1), 0.8f) << "the press drew the amount it last sent";
}

// The Undo of a press brings back what the randomiser had sent before it: a press after the Undo
// that draws that amount again keeps an amount the user set meanwhile, as it would have without
// the press taken back.
TEST(DiceUndo, AnUndoBringsBackTheAmountsTheRandomiserHadSent) {
    auto engine = tqtest::newEngine();
    TQUniClient& e = *engine;
    pressFrom(e, kOffSlot1);
    ASSERT_EQ(e.storedValue(kParamModAmount1), 0.5f);
    // The dice's undo point (a whole-state step), and a press that gives slot 1 another amount.
    e.undoManager.createUndo(kParamMatrixRand);
    pressFrom(e, kSlot1At0375);
    ASSERT_EQ(e.storedValue(kParamModAmount1), 0.375f);
    e.undoManager.requestUndo();
    ASSERT_EQ(e.storedValue(kParamModAmount1), 0.5f);
    e.setParameter(kParamModAmount1, 0.8f);
    pressFrom(e, kOffSlot1);
    EXPECT_EQ(e.storedValue(kParamModAmount1), 0.8f) << "the press drew the amount sent before the step";
}
