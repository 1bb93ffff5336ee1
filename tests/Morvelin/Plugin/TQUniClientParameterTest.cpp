// The parameter-setting frame and the settings-panel cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "Plugin/editor/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"

using enginetest::makeEngine;

namespace {

std::vector<float> allStored(TQUniClient& e) {
    std::vector<float> v;
    for (int i = 0; i <= 523; ++i)
        v.push_back(e.storedValue(i));
    v.push_back(e.harvesterMode);
    v.push_back(e.settingsPanelShown);
    v.push_back(e.recordingFreeze);
    return v;
}

}  // namespace

TEST(UniClientSetParameter, FrameAndSettingsCases) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;

    // Outside the index space or unhandled: nothing changes.
    int handled = 0;
    for (int i = 0; i <= 523; ++i)
        handled += TQUniClient::isHandled(i);
    EXPECT_EQ(handled, 255);
    const auto before = allStored(e);
    for (int index : {524, -1, 100, 95, 228, 333, 463, 468, 482, 483, 521, 1 << 30})
        e.setParameter(index, 1.0f);
    EXPECT_EQ(allStored(e), before);

    // Switch and choice records: {index, value, stored choice}.
    const struct {
        int index;
        float value;
        int choice;
    } records[] = {{kParamPIso, 0.49f, 0},   {kParamPIso, 0.5f, 1},    {kParamPIsoCCIsolate, 1.0f, 1},
                   {kParamMgo, 0.7f, 1},     {kParamQuality, 1.0f, 2}, {kParamQuality, 0.33333334f, 1},
                   {kParamQuality, 0.0f, 0}, {kCmdScaleMenu, 1.0f, 0}, {kCmdHeaderIncrement, 1.0f, 1}};
    for (const auto& c : records) {
        e.setParameter(c.index, c.value);
        EXPECT_EQ(e.recordFor(c.index)->value, c.value) << c.index;
        EXPECT_EQ(e.recordFor(c.index)->step, c.choice) << c.index << " " << c.value;
        EXPECT_EQ(e.recordFor(c.index)->stepped, (float)c.choice) << c.index;
    }
    // 293 passes its choice on to 328.
    e.setParameter(kParamQuality, 1.0f);
    EXPECT_EQ(e.storedValue(kCmdInterpolation), 2.0f);

    // Harvester mode: 282 with 0 leaves it, 281 sets it, 282 clears it.
    e.harvesterMode = 0.25f;
    e.setParameter(kParamHarvesterOff, 0.0f);
    EXPECT_EQ(e.harvesterMode, 0.25f);
    e.setParameter(kParamHarvesterOn, 1.0f);
    EXPECT_EQ(e.harvesterMode, 1.0f);
    e.setParameter(kParamHarvesterOff, 1.0f);
    EXPECT_EQ(e.harvesterMode, 0.0f);

    // Recording freeze follows the waveform mouse while 295 is on.
    e.waveformMouseState = 1.0f;
    e.setParameter(kParamQualityC, 1.0f);
    EXPECT_EQ(e.recordingFreeze, 1.0f);
    e.waveformMouseState = 0.0f;
    e.setParameter(kCmdWaveformMouse, 0.3f);
    EXPECT_EQ(e.recordingFreeze, 0.0f);
    EXPECT_EQ(e.storedValue(kCmdWaveformMouse), 0.3f);
    e.setParameter(kParamQualityC, 0.0f);
    e.waveformMouseState = 1.0f;
    e.setParameter(kCmdWaveformMouse, 0.4f);
    EXPECT_EQ(e.recordingFreeze, 0.0f);

    // The settings panel closes by 294 and by a click beside it (522).
    e.settingsPanelShown = 1.0f;
    e.settingsMouseState = 0.0f;
    e.setParameter(kCmdSettingsMouse, 1.0f);
    EXPECT_EQ(e.settingsPanelShown, 1.0f);
    e.settingsMouseState = 1.0f;
    e.setParameter(kCmdSettingsMouse, 1.0f);
    EXPECT_EQ(e.settingsPanelShown, 0.0f);
    e.settingsPanelShown = 1.0f;
    e.setParameter(kCmdSettingsClose, 1.0f);
    EXPECT_EQ(e.settingsPanelShown, 0.0f);

    // Cases that end with a refresh ask the editor; the others do not.
    const int updates = e.uniEditor->updateCount();
    for (int index : {kCmdHeaderIncrement, kCmdHeaderDecrement, kParamHarvesterOn, kParamHarvesterOff, kParamPIsoC,
                      kParamPIsoCC, kCmdSettingsClose})
        e.setParameter(index, 0.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 7);
    for (int index : {kParamPIso, kParamQualityC, kParamMgo, kParamMgoC, kParamMgoCC, kParamPIsoCCIsolate,
                      kCmdScaleMenu, kCmdWaveformMouse})
        e.setParameter(index, 0.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 7);
    // 293 sets the interpolation menu (328), which refreshes.
    e.setParameter(kParamQuality, 0.0f);
    EXPECT_EQ(e.uniEditor->updateCount(), updates + 8);

    // A value that is not a number stores choice 0.
    e.setParameter(kParamPIso, __builtin_nanf(""));
    EXPECT_EQ(e.recordFor(kParamPIso)->step, 0);
}

TEST(UniClientEditorStandIn, KeyMaskChangesReachTheHost) {
    auto engine = makeEngine();
    TQUniClientEditor& ed = *engine->uniEditor;
    EXPECT_TRUE(ed.getBit(0));
    enginetest::host().calls.clear();
    ed.setBit(5, true);
    ed.setBit(5, true);  // no change, nothing sent
    ed.unsetbit(5);
    ed.setBit(200, true);  // outside the mask
    std::vector<std::pair<int, VstIntPtr>> sent;
    for (const auto& c : enginetest::host().calls)
        if (c.opcode == 51)
            sent.emplace_back(c.index, c.value);
    EXPECT_EQ(sent, (std::vector<std::pair<int, VstIntPtr>>{{5, 1}, {5, 0}}));
    const int before = ed.updateCount();
    ed.update();
    EXPECT_EQ(ed.updateCount(), before + 1);
    EXPECT_FALSE(ed.refreshPending());  // closed: nothing to refresh
}

// Values that are not numbers (or lie far outside the int range) reach the stepped cells of the
// effect switches from damaged presets: a value that is not a number counts as 0, a huge one
// saturates, as the choice cells do.
TEST(UniClientSetParameter, SteppedEffectCellsOfWildValues) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const float nan = std::nanf("");
    struct Case {
        int index;
        float value;
        int32_t step;
    };
    // clang-format off
    const Case cases[] = {{63, nan, 0},  {331, nan, 0},  {56, nan, 0},         {323, nan, 0},
                          {322, nan, 0}, {61, nan, 0},   {323, 1e30f, INT32_MAX}, {322, -1e30f, INT32_MIN},
                          {323, 2.0f, 2}, {331, 2.5f, 2}};
    // clang-format on
    for (const Case& c : cases) {
        e.setParameter(c.index, c.value);
        EXPECT_EQ(e.recordFor(c.index)->step, c.step) << c.index << " " << c.value;
    }
    EXPECT_EQ(e.filterFx.type, 2);
    EXPECT_EQ(e.delayFx.mode, 2);
}

// The handling rows tie the parameter table, the state's records and the set-up together.
TEST(ParamHandling, RowsAgreeWithTheParameterTableAndTheState) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    std::set<const TQParamRecord*> records;
    std::set<int> reapplied(tqReapplyIds().begin(), tqReapplyIds().end());
    EXPECT_EQ(reapplied.size(), (size_t)kTQReapplyCount);
    for (int id = -1; id <= 524; ++id) {
        const TQParamHandling* row = tqParamHandling(id);
        const TQValueParamRow* value = tqFindValueParam(id);
        const TQCommandRange* command = tqFindCommand(id);
        // Handled exactly when the table has a value parameter or a command for it.
        ASSERT_EQ(row != nullptr, value != nullptr || command != nullptr) << id;
        if (!row) {
            EXPECT_EQ(e.recordFor(id), nullptr) << id;
            continue;
        }
        EXPECT_EQ(row->id, id);
        if (value) {
            // A value parameter's case writes the record its object points to, one record each.
            ASSERT_NE(row->record, nullptr) << id;
            TQParamRecord* r = e.state.cell(id);
            EXPECT_TRUE(records.insert(r).second) << "two identifiers share the record of " << id;
            EXPECT_EQ(e.recordFor(id), r) << id;
            EXPECT_EQ(e.lists.all[tqValueParamOrder(id)]->value, r->value.cell()) << id;
        } else {
            EXPECT_EQ(row->record, nullptr) << id;
            EXPECT_EQ(e.recordFor(id), &e.commandCells[id]) << id;
            // A command is sent again by the set-up exactly when it keeps its value.
            EXPECT_EQ(reapplied.count(id) == 1, command->remembered) << id;
        }
    }
    EXPECT_EQ(records.size(), (size_t)kTQValueParamCount);

    // A second engine's records are its own, not the first one's.
    auto other = makeEngine();
    EXPECT_EQ(other->recordFor(kParamModMix), &other->state.modMatrix.modMix);
    EXPECT_EQ(other->recordFor(kCmdPanelSwitch), &other->commandCells[kCmdPanelSwitch]);
}

// Each section's setter receives its identifiers: a value sent through setParameter reaches the
// state that only that section's case writes.
TEST(ParamHandling, TheDispatchReachesEachSection) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    // clang-format off
    const struct {
        int id;
        TQParamSection section;
    } cases[] = {
        {kParamDryWet, TQParamSection::Plain},         {kParamQuality, TQParamSection::Settings},
        {kParamBufferSize, TQParamSection::Recorder},  {kCmdDryWetIsolate, TQParamSection::Output},
        {kParamTrDetSens, TQParamSection::Detector},   {kParamTrigSeqClock, TQParamSection::Clock},
        {kParamList, TQParamSection::EnvLfo},          {kParamSqEmit, TQParamSection::Sequencer},
        {kCmdValueRowRamp, TQParamSection::SequencerCommand}, {kParamFrom, TQParamSection::ModPanel},
        {kCmdUndo, TQParamSection::Header},            {kCmdAssignGrid, TQParamSection::Mouse},
        {kParamModSource1, TQParamSection::Matrix},    {kParamHarvX, TQParamSection::Orbiter},
        {kParamFlightActivate, TQParamSection::Flight}, {kParamMoonSpeed, TQParamSection::Moon},
        {kParamScale, TQParamSection::MainKnobs},      {kParamFilters, TQParamSection::Filter},
        {kParamReverbModeMenu, TQParamSection::Reverb}, {kParamDelayModeC, TQParamSection::Delay},
        {kCmdLearnMenu, TQParamSection::EditorFeed},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(tqParamHandling(c.id)->section, c.section) << c.id << " " << tqParamSectionName(c.section);

    // Observable effects of a few section cases through the one entry.
    e.setParameter(kParamQuality, 1.0f);
    EXPECT_EQ(e.storedValue(kCmdInterpolation), 2.0f);  // settings case forwards its choice
    e.setParameter(kParamFrom, 0.5f);
    EXPECT_EQ(e.recordFor(kParamFrom)->stepped, 30.0f);  // trunc(60 v + 0.5)
    e.setParameter(kParamModSource1, 3.0f);
    EXPECT_EQ(e.recordFor(kParamModSource1)->step, 3);
    e.setParameter(kParamMoonSpeed, 0.25f);
    EXPECT_EQ(e.recordFor(kParamMoonSpeed)->stepped, 1.0f);  // 4 v
}

// Every switch and choice cell, whatever section handles it, keeps its value and stores
// trunc(min(n v, n - 1)) as float and int; a value that is not a number or lies below 0 stores 0
// (damaged presets and wild automation reach them all).
TEST(UniClientSetParameter, SwitchAndChoiceCellsShareOneRuleForNaNAndNegatives) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    const float nan = std::nanf("");
    // clang-format off
    const int switches[] = {kParamModWarp,       kParamModOnOff1,   kParamTrDetAutoMode, kParamRecordButton,
                            kCmdDryWetIsolate,   kParamFlightButtonC, kParamRecon,       kParamHarvDensOnOff,
                            kParamRandomizeClockButton, kParamSqEmit, kParamEnvShape,     kParamPIso};
    // clang-format on
    const float switchValues[] = {nan, -1.0f, -0.3f, 0.49f, 0.5f, 2.0f};
    const float switchWant[] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (int id : switches)
        for (int k = 0; k < 6; ++k) {
            e.setParameter(id, switchValues[k]);
            const TQParamRecord& r = *e.recordFor(id);
            EXPECT_TRUE(std::isnan(switchValues[k]) ? std::isnan(r.value) : r.value == switchValues[k]) << id;
            EXPECT_EQ(r.stepped, switchWant[k]) << id << " " << switchValues[k];
            EXPECT_EQ(r.step, (int32_t)switchWant[k]) << id << " " << switchValues[k];
        }
    // Enhance opens from 0.4995 (2v + 0.001), by the same rule below.
    const float enhanceValues[] = {nan, -3.0f, 0.499f, 0.4995f};
    const float enhanceWant[] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        e.setParameter(kParamEnhance, enhanceValues[k]);
        EXPECT_EQ(e.recordFor(kParamEnhance)->stepped, enhanceWant[k]) << enhanceValues[k];
        EXPECT_EQ(e.filterFx.enhanceSwitch, enhanceWant[k]) << enhanceValues[k];
    }
    struct Choice {
        int id, n;
    } choices[] = {{kParamBandSelect, 8},     {kParamList, 6},    {kParamBufferSize, 6},
                   {kParamDWEnvTrgSource, 3}, {kParamQuality, 3}, {kParamRecTriggerMode, 3}};
    for (const Choice& c : choices) {
        const float values[] = {nan, -0.2f, -1e30f, 0.99f, 5.0f, 1.5f / (float)c.n};
        const float want[] = {0.0f, 0.0f, 0.0f, (float)(c.n - 1), (float)(c.n - 1), 1.0f};
        for (int k = 0; k < 6; ++k) {
            e.setParameter(c.id, values[k]);
            EXPECT_EQ(e.recordFor(c.id)->stepped, want[k]) << c.id << " " << values[k];
            EXPECT_EQ(e.recordFor(c.id)->step, (int32_t)want[k]) << c.id << " " << values[k];
        }
    }
    EXPECT_EQ(e.detector.manualBand, 1);
}
