// The editor's periodic refresh: elapsed time, the two slides and the engine's control movers
// that show, hide and slide the pages and panels. It reads engine cells, writes display cells
// and calls movers; it never sets a parameter. Main thread only; the engine cells that the audio
// thread or a restore writes are read with one relaxed load each.
#include <algorithm>
#include <cstdint>

#include "Platform/runloop/Clock.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "gui/TQControlMover.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "foundation/TQRelaxed.h"

namespace {

// A slide's position is a fraction of its travel. The length serves twice: as the travel in pixels
// and as the duration in milliseconds, because runSlide counts it down by the elapsed time. From 0
// to 1 slide 1 moves 1/402 per millisecond, so after 100 ms its offset is about 100 pixels.
constexpr float kSlide1Length = 402.0f;
constexpr float kSlide1Inverse = 0.00248756213f;  // 1 / 402
constexpr float kSlide2Length = 306.0f;
constexpr float kSlide2Inverse = 0.00326797389f;  // 1 / 306
constexpr int kMoons = 12;

// One step of a slide toward its source; update() hands the current position to the movers.
template <typename Update>
void runSlide(TQEditorSlide& s, float source, float length, float inverse, float elapsed, Update update) {
    // A new source restarts the full duration from wherever the slide stands. Turned back at 0.5,
    // slide 1 again takes 402 ms, at half the speed.
    if (source != s.target) {
        s.target = source;
        s.remaining = length;
        s.speed = (source - s.position) * inverse;
        update();
    }
    if (s.target != s.position) {
        s.position += s.speed * elapsed;
        s.remaining -= elapsed;
        // The last step lands exactly on the target, whatever rounding has added up. Without that
        // the test above would stay true and the slide would never rest.
        if (!(s.remaining > 0.0f)) {
            s.position = s.target;
            s.speed = 0.0f;
        }
        update();
    }
    // The update also runs at rest, because its offsets depend on the page and on slide2Base,
    // which can change while the position does not.
    update();
}

}  // namespace

// Collects pointers into the engine's state under the names refresh() uses. Nothing is owned here,
// and the set is built again at each refresh.
TQUniClientEditorMovers TQUniClientEditor::refreshMovers(TQUniClient& e) {
    TQUniClientState& st = e.state;
    TQModMatrixBlock& mm = st.modMatrix;
    TQUniClientEditorMovers m;
    m.flightHint = &st.flight.movers[0];
    m.flightView = &st.flight.movers[1];
    m.flightButton = &st.flight.movers[2];
    for (int i = 0; i < 12; ++i) {
        m.slotSources[i] = &mm.sourceMovers[i];
        m.slotSwitches[i] = &mm.switchMovers[i];
        m.slotAmounts[i] = &mm.amountMovers[i];
    }
    m.randomAssign = &mm.randomAssignMover;
    m.slide1[0] = &mm.pageMovers[2];
    m.slide1[1] = &st.display.movers[0];
    m.slide1[2] = &mm.pageMovers[6];
    m.slide2[0] = &st.display.movers[1];
    m.slide2[1] = &mm.pageMovers[0];
    m.slide2[2] = &mm.pageMovers[3];
    m.slide2[3] = &mm.pageMovers[4];
    m.slide2[4] = &mm.pageMovers[5];
    m.modulationPage = &mm.pageMovers[1];
    m.settings = &st.display.movers[2];
    for (int i = 0; i < kMoons; ++i) {
        // After the first three display movers come twelve for the labels, 3 to 14, and twelve for
        // the values, 15 to 26.
        m.moonLabels[i] = &st.display.movers[3 + i];
        m.moonValues[i] = &st.display.movers[15 + i];
    }
    return m;
}

void TQUniClientEditor::startRefreshClock() { lastMilliseconds = platform::runloop::nowMs(); }

void TQUniClientEditor::takePresetCaption() {
    // The menus are redrawn only when the engine hands over a name. refresh() calls this before it
    // tests the frame, so a name is taken even while there is no frame.
    if (!engine->takePresetName(presetCaption))
        return;
    for (TQOptionMenu* m : presetMenus)
        if (m)
            m->setDirty(true);
}

void TQUniClientEditor::refresh() {
    takePresetCaption();
    if (!tqFrame) {
        AEffGUIEditor::idle();
        serveRandomPresetRequest();
        return;
    }
    if (cursorResetCount > 0) {
        tqFrame->setCursor(VSTGUI::kCursorDefault);
        --cursorResetCount;
    }
    TQUniClient& e = *engine;
    // This return leaves lastMilliseconds alone, so the first refresh after a pause can measure a
    // long gap; the limit on delta below deals with it.
    if (e.engineState != TQUniClient::kEngineRunning)
        return;

    // What other threads asked of the movers comes first.
    e.state.forEachMover([](TQControlMover& mover) { mover.applyPending(); });

    const int64_t now = platform::runloop::nowMs();
    // A clock that steps back counts as 0, and a long gap as 1000 ms. That is more than either
    // slide lasts, so after a gap of 5 seconds a running slide simply lands on its target.
    const int64_t delta = std::max<int64_t>(std::min<int64_t>(now - lastMilliseconds, 1000), 0);
    e.editorMs = static_cast<float>(delta);
    lastMilliseconds = now;
    const float elapsed = e.editorMs;

    TQUniClientState& st = e.state;
    TQEditorRefreshCells& c = e.refreshCells;
    const TQUniClientEditorMovers m = refreshMovers(e);
    const float page = tqRelaxedLoad(e.harvesterMode);
    const float one = 1.0f;

    // 1. Page displays, first block, and the flight and modulation panels.
    refreshPageDisplays();
    float flightSum = 0.0f;
    for (const float& x : st.flight.x.data)
        flightSum += tqRelaxedLoad(x);
    m.flightHint->checkUpdateVisiblityOnly(flightSum < one ? 1.0f : 0.0f);
    const float flight = tqRelaxedLoad(st.flight.flightState.data[0]);
    m.flightView->checkUpdateVisiblityOnly(flight);
    m.flightButton->checkUpdateVisiblityOnly(one - flight);
    // The random-assign lists hide the slot controls they drive: source, on/off, amount.
    for (int i = 0; i < 12; ++i)
        m.slotSources[i]->checkUpdateVisiblityOnly(tqRelaxedLoad(e.matrix.inverse[2][i]));
    // The rows of matrix.inverse are not in the order of these loops: row 2 belongs to the
    // sources, row 0 to the switches and row 1 to the amounts.
    for (int i = 0; i < 12; ++i)
        m.slotSwitches[i]->checkUpdateVisiblityOnly(tqRelaxedLoad(e.matrix.inverse[0][i]));
    for (int i = 0; i < 12; ++i)
        m.slotAmounts[i]->checkUpdateVisiblityOnly(tqRelaxedLoad(e.matrix.inverse[1][i]));
    m.randomAssign->checkUpdateVisiblityOnly(tqRelaxedLoad(e.commands.randomAssignToggle.cell));

    // 2. Page-dependent offsets.
    c.warpOverlayRow = 144.0f * page;
    c.warpFaderX = 128.0f * page;

    // 3. The slides.
    const float panel1 = tqRelaxedLoad(st.modMatrix.modPageState.data[0]);
    // The source runs against the panel state: state 0 gives source 1 and, on the page where the
    // offset applies, a full shift of 402 pixels.
    c.slide1Source = one - panel1;
    runSlide(c.slide1, c.slide1Source, kSlide1Length, kSlide1Inverse, elapsed, [&] {
        // On page 0 the offset is held at 0 while the position goes on moving, so a page change
        // finds the slide where it belongs.
        c.slide1Offset = page != 0.0f ? c.slide1.position * kSlide1Length : 0.0f;
        m.slide1[0]->checkUpdate(0.0f, c.slide1Offset, 1.0f);
        m.slide1[1]->checkUpdate(0.0f, c.slide1Offset, 1.0f);
        m.slide1[2]->checkUpdate(0.0f, c.slide1Offset, page);
    });

    const float panel2 = tqRelaxedLoad(e.commands.panelBToggle.cell);
    c.mainOrbitOpen = panel2 == 0.0f ? 26.0f : 0.0f;
    c.mainOrbitClose = panel2 != 0.0f ? 26.0f : 0.0f;
    runSlide(c.slide2, panel2, kSlide2Length, kSlide2Inverse, elapsed, [&] {
        c.slide2Travel = c.slide2.position * kSlide2Length;
        c.slide2Offset = c.slide2Travel + c.slide2Base;
        // This exact comparison works because runSlide ends on the target itself: back at position
        // 0 the travel is 0 and the offset equals the base again.
        const float away = c.slide2Offset != c.slide2Base ? 1.0f : 0.0f;
        const float pageAway = page == 0.0f ? 1.0f : away;
        const float offset = page != 0.0f ? c.slide2Offset : 0.0f;
        m.slide2[0]->checkUpdate(0.0f, offset, 1.0f);
        m.slide2[1]->checkUpdate(0.0f, offset, page);
        m.slide2[2]->checkUpdate(0.0f, offset, pageAway);
        m.slide2[3]->checkUpdate(0.0f, offset, pageAway);
        m.slide2[4]->checkUpdate(0.0f, offset, page);
    });

    m.modulationPage->checkUpdateVisiblityOnly(one - page);
    c.modMaskColumn = 114.0f * page;
    c.orbiterMainHeight = 318.0f * page;
    c.modulatorsBase = 26.0f * page;
    c.modulatorsOpen = panel1 == 0.0f ? c.modulatorsBase : 0.0f;
    c.modulatorsClose = panel1 != 0.0f ? c.modulatorsBase : 0.0f;
    m.slide1[2]->checkUpdate(0.0f, c.slide1Offset, page);

    // 4. Animated decorations.
    refreshDecorations();

    // 5. The rest of the page displays, then the settings panel.
    refreshPageReadouts();
    m.settings->checkUpdateVisiblityOnly(tqRelaxedLoad(e.settingsPanelShown));

    // 6. The moons' labels (orbit page) and values (flight page).
    const float* x = st.orbit.x.data;
    const float* y = st.orbit.y.data;
    const float* on = st.orbit.orbons.data;
    // The engine's y is subtracted because screen y grows downward. For y = 100 the label lands at
    // 840 and the value below at 954.
    for (int i = 0; i < kMoons; ++i)
        m.moonLabels[i]->checkUpdate(tqRelaxedLoad(x[i]), 940.0f - tqRelaxedLoad(y[i]), tqRelaxedLoad(on[i]));
    for (int i = 0; i < kMoons; ++i)
        m.moonValues[i]->checkUpdate(tqRelaxedLoad(x[i]), 1054.0f - tqRelaxedLoad(y[i]), tqRelaxedLoad(on[i]));

    refreshImageCells();

    // 7. Tail.
    if (c.frameRedrawRequest.exchange(0, std::memory_order_acq_rel) != 0)
        tqFrame->setDirty(true);
    // The exchange reads and clears in one step, so a request raised during this refresh is either
    // served now or kept for the next one.
    if (redrawRequested.exchange(false, std::memory_order_acq_rel))
        tqFrame->setRedrawAll();
    AEffGUIEditor::idle();
    serveRandomPresetRequest();
}

void TQUniClientEditor::serveRandomPresetRequest() {
    if (!randomPresetRequest)
        return;
    // Cleared before the load, so that a request made while the preset loads is not wiped out
    // afterwards.
    randomPresetRequest = false;
    engine->loadRandomPreset();
}

// refreshPageDisplays, refreshDecorations and refreshPageReadouts: TQUniClientEditorRefreshPages.cpp.
