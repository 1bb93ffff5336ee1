// The engine's answers to a host: names, labels, displays, properties, automation and edit
// gestures, pins, identity, capabilities, the key mask, and undo/redo through the main queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/runloop/MainQueue.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQUniClientTestHost.h"

using enginetest::host;
using enginetest::makeEngine;

namespace {

constexpr size_t kBuffer = 256;
constexpr size_t kLimit = 64;  // bytes a parameter text may take, terminator included

// Runs one text query on a buffer full of 'x'; checks that it stays inside kLimit bytes.
template <typename Query>
std::string textOf(Query query, size_t limit = kLimit) {
    char buffer[kBuffer];
    std::memset(buffer, 'x', sizeof buffer);
    query(buffer);
    const size_t length = strnlen(buffer, sizeof buffer);
    EXPECT_LT(length, limit);
    for (size_t i = length + 1; i < sizeof buffer; ++i)
        if (buffer[i] != 'x') {
            ADD_FAILURE() << "byte " << i << " written past the text";
            break;
        }
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

size_t callsWith(int opcode) {
    size_t n = 0;
    for (const auto& c : host().calls)
        n += c.opcode == opcode;
    return n;
}

}  // namespace

TEST(UniClientHost, ParameterTextsPropertiesPinsAndIdentity) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;

    // Names and switch flags of host parameters, from the parameter table.
    // clang-format off
    const struct {
        int index;
        const char* name;
        bool isSwitch;
    } params[] = {
        {kParamDryWet, "Dry Wet", false},          {kParamFxLevel, "FX Level", false},
        {kParamGrainPan, "Grain Pan", false},        {kParamDensity, "Density", false},
        {kParamFxLevelEnv, "Fx Level Env", true},     {kParamRecTrigDivide, "Rec Trig Divide  ", false},
        {kParamHarvDensOnOff, "Harv Dens OnOff", true},  {kParamHarvGrainSzOnOff, "Harv GrainSz OnO ", true},
        {kParamHarvY, "Harv Y", false},
    };
    // clang-format on
    for (const auto& p : params) {
        SCOPED_TRACE(p.index);
        EXPECT_EQ(textOf([&](char* t) { e.getParameterName(p.index, t); }), p.name);
        EXPECT_EQ(textOf([&](char* t) { e.dispatcher(effGetParamName, p.index, 0, t, 0); }), p.name);
        // The label, not the name: empty for every parameter of this product.
        EXPECT_EQ(textOf([&](char* t) { e.getParameterLabel(p.index, t); }), "");
        VstParameterProperties props;
        std::memset(&props, 0, sizeof props);
        props.flags = 0x7f;
        props.stepFloat = 0.25f;
        props.minInteger = -3;
        EXPECT_EQ(e.dispatcher(effGetParameterProperties, p.index, 0, &props, 0), 1);
        EXPECT_STREQ(props.label, p.name);
        EXPECT_EQ(props.flags, p.isSwitch ? kVstParameterIsSwitch : 0);
        EXPECT_EQ(props.stepFloat, 0.25f) << "fields other than flags and label are kept";
        EXPECT_EQ(props.minInteger, -3);
        EXPECT_EQ(e.isButton(unsigned(p.index)), p.isSwitch);
    }

    // Displays: "%f %s" of the current or the given value and the (empty) label.
    e.setParameter(kParamFxLevel, 0.5f);
    EXPECT_EQ(e.getParameter(kParamFxLevel), 0.5f);
    EXPECT_EQ(textOf([&](char* t) { e.getParameterDisplay(1, t); }), "0.500000 ");
    EXPECT_EQ(textOf([&](char* t) { e.dispatcher(effGetParamDisplay, 1, 0, t, 0); }), "0.500000 ");
    EXPECT_EQ(textOf([&](char* t) { e.getParameterDisplayByValue(kParamDensity, 0.25f, t); }), "0.250000 ");
    EXPECT_EQ(textOf([&](char* t) { e.getParameterDisplayByValue(kParamDensity, -1e30f, t); }),
              "-1000000015047466219876688855040.000000 ");

    // Indexes that name no host parameter.
    for (int index : {kParamRadius, kParamHostClkDiv1, kCmdPanelClose, -1, 1 << 30}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(textOf([&](char* t) { e.getParameterName(index, t); }), "empty");
        EXPECT_EQ(textOf([&](char* t) { e.getParameterLabel(index, t); }), "empty");
        EXPECT_EQ(textOf([&](char* t) { e.getParameterDisplay(index, t); }), "empty");
        EXPECT_EQ(textOf([&](char* t) { e.getParameterDisplayByValue(index, 0.5f, t); }), "empty");
        EXPECT_EQ(e.getParameter(index), 0.0f);
        VstParameterProperties props;
        std::memset(&props, 0, sizeof props);
        props.flags = 5;
        EXPECT_FALSE(e.getParameterProperties(index, &props));
        EXPECT_STREQ(props.label, "empty");
        EXPECT_EQ(props.flags, 0);
        EXPECT_FALSE(e.isButton(unsigned(index)));
    }
    EXPECT_FALSE(e.getParameterProperties(0, nullptr));
    e.getParameterName(0, nullptr);  // a missing buffer is left alone

    // Output pins 0 and 1 only; no input pin.
    const struct {
        int index;
        bool described;
        const char* label;
    } pins[] = {{kParamDryWet, true, "Morvelin 1-2"},
                {kParamFxLevel, true, "Morvelin 2"},
                {kParamGrainPan, false, ""},
                {-1, false, ""}};
    for (const auto& pin : pins) {
        SCOPED_TRACE(pin.index);
        VstPinProperties props;
        std::memset(&props, 0, sizeof props);
        EXPECT_EQ(e.dispatcher(effGetOutputProperties, pin.index, 0, &props, 0), pin.described ? 1 : 0);
        EXPECT_STREQ(props.label, pin.label);
        EXPECT_EQ(props.flags, pin.described ? kVstPinIsActive | kVstPinIsStereo : 0);
        EXPECT_EQ(e.dispatcher(effGetInputProperties, pin.index, 0, &props, 0), 0);
    }

    // Identity.
    EXPECT_EQ(textOf([&](char* t) { EXPECT_EQ(e.dispatcher(effGetEffectName, 0, 0, t, 0), 1); }, kVstMaxEffectNameLen),
              "Morvelin");
    EXPECT_EQ(textOf([&](char* t) { EXPECT_EQ(e.dispatcher(effGetProductString, 0, 0, t, 0), 1); }), "Morvelin");
    EXPECT_EQ(textOf([&](char* t) { EXPECT_EQ(e.dispatcher(effGetVendorString, 0, 0, t, 0), 1); }), "Teal Quarry");
    EXPECT_EQ(e.dispatcher(effGetVendorVersion, 0, 0, nullptr, 0), 1060);

    // Capabilities.
    // clang-format off
    const struct {
        const char* text;
        int answer;
    } cans[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", 0},
        {"sendVstEvent", 0},     {"receiveVstTimeInfo", 1},  {"hasAboutScreen", 0},
        {"supportsViewDpiScaling", 1}, {"offline", -1},      {"", -1},
        {"receiveVstEventsX", -1},
    };
    // clang-format on
    for (const auto& c : cans)
        EXPECT_EQ(e.canDo(c.text), c.answer) << c.text;
    EXPECT_EQ(e.canDo(nullptr), -1);

    const VstIntPtr preS = ('P' << 24) | ('r' << 16) | ('e' << 8) | 'S';
    const VstIntPtr aeCs = ('A' << 24) | ('e' << 16) | ('C' << 8) | 's';
    EXPECT_EQ(e.dispatcher(effVendorSpecific, int(preS), aeCs, nullptr, 2.0f), 0);
    EXPECT_EQ(e.fxIdle(), 1);
    EXPECT_EQ(e.getSysInfo(), &e.sysInfo);
    EXPECT_EQ(e.TQ_notify(TQ_Notify_SnapshotLoaded), 0);
}

TEST(UniClientHost, AutomationEditsKeyMaskAndUndo) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    AEffect* record = e.getAeffect();

    // Automated set: the engine's value changes and the host hears of it; index 89 does nothing.
    host().calls.clear();
    e.setParameterAutomated(kParamDMode, 0.25f);
    EXPECT_EQ(e.getParameter(kParamDMode), 0.25f);
    ASSERT_EQ(callsWith(audioMasterAutomate), 1u);
    EXPECT_EQ(host().calls.back().index, 5);
    const float stored89 = e.storedValue(kParamRadius);
    for (int index : {kParamRadius, kParamTo, -1})
        e.setParameterAutomated(index, 0.75f);
    EXPECT_EQ(e.storedValue(kParamRadius), stored89);
    EXPECT_EQ(callsWith(audioMasterAutomate), 1u);

    // Edit gestures reach the host for 0..88 only; the test host answers 0.
    host().calls.clear();
    EXPECT_FALSE(e.beginEdit(kParamDMode));
    EXPECT_FALSE(e.endEdit(kParamDMode));
    EXPECT_FALSE(e.beginEdit(kParamRadius));
    EXPECT_FALSE(e.endEdit(-1));
    EXPECT_EQ(callsWith(audioMasterBeginEdit), 1u);
    EXPECT_EQ(callsWith(audioMasterEndEdit), 1u);

    // Visible-key mask: bit n in word n / 32 at position n % 32, 0..127 only.
    TQUniClientEditor* editor = e.uniEditor;
    ASSERT_NE(editor, nullptr);
    std::memset(editor->visibleKeyMask, 0, sizeof editor->visibleKeyMask);
    editor->visibleKeyMask[2] = 1u << 6;
    editor->visibleKeyMask[3] = 1u << 31;
    for (int bit = -1; bit <= 128; ++bit)
        EXPECT_EQ(record->getVisibleKeyMaskBit(record, bit), bit == 70 || bit == 127) << bit;
    EXPECT_EQ(e.getVisibleKeyMaskBit(1 << 30), false);
    EXPECT_FALSE(record->grabsAllKeys(record));
    record->openAbout(record);
    record->openHelp(record);
    record->checkForUpdates(record);

    // Undo and redo from the host run on the main queue, one after the other.
    auto& queue = platform::runloop::mainQueue();
    queue.drain();
    e.setParameter(kParamDMode, 0.2f);
    e.undoManager.createUndo(5, nullptr);
    e.setParameter(kParamDMode, 0.9f);
    record->hostUndo(record);
    EXPECT_EQ(e.getParameter(kParamDMode), 0.9f) << "nothing happens before the main thread drains";
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(e.getParameter(kParamDMode), 0.2f);
    record->hostRedo(record);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(e.getParameter(kParamDMode), 0.9f);
}
