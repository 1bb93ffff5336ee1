// MIDI input and event execution on the engine: classification into the queue, program changes,
// note slots, sustain, controllers with learn, pitch bend, pressure and the note sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "TQUniClientTestHost.h"
#include "support/Wait.h"

using enginetest::makeEngine;

namespace {

struct Msg {
    int delta, status, data1, data2;
};

// A host block of MIDI events.
class Block {
public:
    Block(std::initializer_list<Msg> msgs) {
        for (const Msg& m : msgs) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = 24;
            e.deltaFrames = m.delta;
            e.midiData[0] = (char)m.status;
            e.midiData[1] = (char)m.data1;
            e.midiData[2] = (char)m.data2;
            events.push_back(e);
        }
        storage.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
        list()->numEvents = (int)events.size();
        VstEvent** slots = list()->events;
        for (size_t i = 0; i < events.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(storage.data()); }
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> storage;
};

// Hands the messages over and runs control blocks until the queue is empty.
void play(TQUniClient& e, std::initializer_list<Msg> msgs) {
    Block b(msgs);
    e.processEvents(b.list());
    for (int i = 0; i < 64 && e.midiQueue.pending() > 0; ++i)
        e.processMidiQueue();
}

void waitIdle(TQUniClient& e) {
    EXPECT_TRUE(tqtest::waitUntil([&] { return e.workerState.load() == 0; }))
        << "the program-change worker is still busy after 60 s";
}

}  // namespace

TEST(UniClientMidi, InputClassifiesMessagesIntoTheQueue) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    e.ignoreProgramChange = 0.0f;

    const struct {
        int status, data1, data2;
        bool editing;
        int type, channel, d1, d2;  // type -1: nothing queued
    } cases[] = {
        {0x90, 60, 100, false, 200, 0, 60, 100},
        {0x93, 60, 0, false, 201, 3, 60, 0},  // velocity 0 is a note off
        {0x80, 61, 64, false, 201, 0, 61, 64},
        {0xB0, 123, 0, false, 202, 0, 123, 0},  // all notes off on MIDI channel 1 only
        {0xB1, 123, 0, false, 203, 1, 123, 0},
        {0xB0, 7, 100, false, 203, 0, 7, 100},
        {0xE0, 0, 64, false, 204, 0, 0, 64},
        {0xD5, 50, 0, false, 206, 5, 50, 0},
        {0xA0, 60, 10, false, -1, 0, 0, 0},          // polyphonic pressure
        {0xF8, 0, 0, false, -1, 0, 0, 0},            // system
        {0x90, 0xC8, 0xFF, false, 200, 0, 72, 127},  // data bytes keep their 7 bits
        {0xB0, 7, 100, true, -1, 0, 0, 0},           // map being edited: controllers and pressure dropped
        {0xD0, 50, 0, true, -1, 0, 0, 0},
        {0x90, 60, 100, true, 200, 0, 60, 100},  // notes and pitch bend still queued
        {0xE0, 1, 2, true, 204, 0, 1, 2},
        {0xB0, 123, 0, true, 202, 0, 123, 0},
    };
    for (const auto& c : cases) {
        e.midiQueue.clear();
        e.ccMapEditing = c.editing ? 1 : 0;
        Block b({{7, c.status, c.data1, c.data2}});
        EXPECT_EQ(e.processEvents(b.list()), 1);
        if (c.type < 0) {
            EXPECT_EQ(e.midiQueue.pending(), 0) << std::hex << c.status;
            continue;
        }
        ASSERT_EQ(e.midiQueue.pending(), 1) << std::hex << c.status;
        const TQUserEvent& q = e.midiQueue.events[0];
        EXPECT_EQ(q.type, c.type) << std::hex << c.status;
        EXPECT_EQ(q.delta, 7);
        EXPECT_EQ((int)q.channel, c.channel);
        EXPECT_EQ(q.data1, c.d1);
        EXPECT_EQ(q.data2, c.d2);
        EXPECT_EQ(q.header[0], 100);
    }
    e.ccMapEditing = 0;

    // Events of other kinds are skipped.
    e.midiQueue.clear();
    Block sysex({{0, 0x90, 60, 100}});
    sysex.events[0].type = kVstSysExType;
    e.processEvents(sysex.list());
    EXPECT_EQ(e.midiQueue.pending(), 0);

    // Program changes are never queued: taken only while not ignored and the map is not edited.
    const struct {
        float ignore;
        uint8_t editing, offline;
        int program, requested;
    } programs[] = {{1.0f, 0, 0, 3, -1}, {0.0f, 1, 0, 4, -1}, {0.0f, 0, 1, 6, -1}, {0.0f, 0, 0, 5, 5}};
    for (const auto& p : programs) {
        e.requestedProgram = -1;
        e.ignoreProgramChange = p.ignore;
        e.ccMapEditing = p.editing;
        e.offlineRender = p.offline;
        Block b({{0, 0xC0, p.program, 0}});
        e.processEvents(b.list());
        waitIdle(e);
        EXPECT_EQ(e.requestedProgram.load(), p.requested) << p.program;
        EXPECT_EQ(e.midiQueue.pending(), 0);
    }
    e.ccMapEditing = e.offlineRender = 0;

    // With offline rendering nothing is queued at all.
    e.offlineRender = 1;
    play(e, {{0, 0x90, 60, 100}});
    EXPECT_EQ(e.sysInfo.lastVelocity, 0.0f);
    e.offlineRender = 0;

    // The engine's own notes: on MIDI channel 1, one sample later with flag 1; other statuses
    // and negative notes come to nothing.
    e.midiQueue.clear();
    e.sendmiditovst(0x90, 5, 60, 100, 1);
    ASSERT_EQ(e.midiQueue.pending(), 1);
    EXPECT_EQ(e.midiQueue.events[0].type, 200);
    EXPECT_EQ(e.midiQueue.events[0].delta, 1);
    EXPECT_EQ((int)e.midiQueue.events[0].channel, 0);
    e.sendmiditovst(0x80, 0, 60, 0, 0);
    EXPECT_EQ(e.midiQueue.events[0].type, 201);  // due before the note on
    e.sendmiditovst(0xB0, 0, 7, 100, 0);
    e.sendmiditovst(0x90, 0, (char)-1, 100, 0);
    EXPECT_EQ(e.midiQueue.pending(), 2);

    // Events of other threads arrive through the inbox at the next control block.
    e.midiQueue.clear();
    play(e, {{0, 0x90, 60, 100}});
    TQUserEvent off;
    off.type = 202;
    off.data2 = 100;
    ASSERT_TRUE(e.postUserEvent(off));
    EXPECT_GT(e.sysInfo.lastVelocity, 0.0f);
    e.processMidiQueue();
    EXPECT_EQ(e.sysInfo.lastVelocity, 0.0f);
}

TEST(UniClientMidi, NotesFillSlotsRoundRobinAndFeedTheNoteSources) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;
    float* vel = e.sysInfo.voiceVelocities;
    float* note = e.sysInfo.voiceNotes;

    // Seventy notes: the first 64 fill the slots in order, the next six take over slots 0 to 5.
    for (int n = 20; n < 90; ++n) {
        play(e, {{0, 0x90, n, 100}});
        if (n == 20) {
            EXPECT_EQ(e.sysInfo.retriggerFlag, 1.0f);
            EXPECT_EQ(e.sysInfo.notePhase, 0.125f);
        }
    }
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ(note[s], (float)(s < 6 ? 84 + s : 20 + s)) << s;
    EXPECT_EQ(e.lastVoice, 6);
    EXPECT_EQ(e.sysInfo.retriggerFlag, 0.0f);
    EXPECT_EQ(e.sysInfo.activeVoiceCount, 64.0f);
    EXPECT_EQ(e.sysInfo.notePhase, 0.125f);
    // Velocity 100 / 128 plus the jitter of the note's turn, in single precision: the 7th note
    // takes the last jitter entry, the 8th the first again.
    EXPECT_EQ(vel[6], 0.7812480926513672f);
    EXPECT_EQ(vel[7], 0.7812511920928955f);
    EXPECT_NEAR(e.sysInfo.lastNotePitch, 440.0f * std::pow(2.0f, (89 - 69) / 12.0f), 0.01f);

    // All notes off (controller 123, MIDI channel 1).
    play(e, {{0, 0xB0, 123, 0}});
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ(vel[s] + note[s], 0.0f);
    EXPECT_EQ(e.lastVoice, 0);

    // A free slot below the pointer is found when all above are taken.
    for (int n = 30; n < 94; ++n)
        play(e, {{0, 0x90, n, 100}});
    play(e, {{0, 0x80, 32, 0}});
    e.lastVoice = 6;
    play(e, {{0, 0x90, 100, 100}});
    EXPECT_EQ(note[2], 100.0f);
    EXPECT_EQ(e.lastVoice, 3);
    play(e, {{0, 0xB0, 123, 0}});

    // A note off frees every slot of the note; the current note returns to the one still held.
    play(e, {{0, 0x90, 60, 90}, {0, 0x90, 50, 100}, {0, 0x90, 50, 100}});
    play(e, {{0, 0x80, 50, 0}});
    EXPECT_EQ(vel[1] + vel[2], 0.0f);
    EXPECT_EQ(e.sysInfo.lastNote, 60.0f);
    EXPECT_EQ(e.sysInfo.lastVelocity, vel[0]);
    play(e, {{0, 0xD0, 64, 0}});
    play(e, {{0, 0x80, 60, 0}});
    EXPECT_EQ(e.sysInfo.lastVelocity, 0.0f);
    EXPECT_EQ(e.sysInfo.lastControllerValue, 0.0f);
    EXPECT_EQ(e.sysInfo.lastNote, 60.0f);

    // Sustain: note offs wait for the pedal and then run in ascending note order (the last one
    // run, 61, leaves no slot held and so stays the current note).
    play(e, {{0, 0xB0, 64, 127}, {0, 0x90, 61, 100}, {0, 0x90, 60, 100}});
    play(e, {{0, 0x80, 61, 0}, {0, 0x80, 60, 0}, {0, 0x80, 60, 0}});
    EXPECT_EQ(e.noteOnCounters[60], 2);
    EXPECT_EQ(e.noteOnCounters[61], 1);
    EXPECT_GT(e.sysInfo.lastVelocity, 0.0f);
    play(e, {{0, 0xB0, 64, 0}});
    EXPECT_EQ(e.noteOnCounters[60] + e.noteOnCounters[61], 0);
    EXPECT_EQ(e.sysInfo.lastVelocity, 0.0f);
    EXPECT_EQ(e.sysInfo.lastNote, 61.0f);
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ(vel[s], 0.0f);
    // The pedal reads as pressed from 64 up: at 64 the note off waits, at 63 it runs.
    for (const int pedal : {64, 63}) {
        SCOPED_TRACE(pedal);
        play(e, {{0, 0xB0, 64, pedal}, {0, 0x90, 62, 100}, {0, 0x80, 62, 0}});
        EXPECT_EQ(e.noteOnCounters[62], pedal >= 64 ? 1 : 0);
        EXPECT_EQ(e.sysInfo.lastVelocity > 0.0f, pedal >= 64);
        play(e, {{0, 0xB0, 64, 0}});
        EXPECT_EQ(e.sysInfo.lastVelocity, 0.0f);
    }

    // Pitch bend: {lsb, msb, value}.
    const struct {
        int lsb, msb;
        float value;
    } bends[] = {{0, 0, -1.0f}, {0, 64, 0.0f}, {127, 127, 1.0f}, {127, 63, -0.0001220703125f}};
    for (const auto& b : bends) {
        play(e, {{0, 0xE0, b.lsb, b.msb}});
        EXPECT_EQ(e.sysInfo.pitchBend, b.value) << b.lsb << " " << b.msb;
    }

    // Note sources: {PMM, midiread, note, note off after?} -> MIDI transpose, gates, breakpoint.
    e.setParameter(kParamPMM, 1.0f);
    play(e, {{0, 0x90, 40, 100}});
    EXPECT_EQ(e.notes.heldChoice, -20.0f);
    EXPECT_EQ(e.notes.noteOnFlag, 1.0f);
    EXPECT_EQ(e.notes.dryWetGate, 1.0f);
    play(e, {{0, 0x80, 40, 0}});
    EXPECT_EQ(e.notes.heldChoice, 0.0f);
    EXPECT_EQ(e.notes.dryWetGate, 0.0f);
    e.setParameter(kParamPMM, 0.0f);
    play(e, {{0, 0x90, 40, 100}, {0, 0x80, 40, 0}});
    EXPECT_EQ(e.notes.heldChoice, -20.0f);

    // Breakpoint keys, up to 11: no note gate, and the held note (40) stays.
    e.setParameter(kParamMidiRead, 1.0f);
    for (const int key : {5, 11}) {
        SCOPED_TRACE(key);
        play(e, {{0, 0x90, key, 64}});
        EXPECT_EQ(e.notes.breakpointNumber, float(key));
        EXPECT_EQ(e.notes.breakpointRequest, e.sysInfo.lastVelocity);
        EXPECT_GT(e.notes.breakpointRequest, 0.0f);
        EXPECT_EQ(e.notes.noteGate, 0.0f);
        EXPECT_EQ(e.notes.noteOnFlag, 0.0f);
        EXPECT_EQ(e.notes.lowNoteGate, e.sysInfo.lastVelocity);
        EXPECT_EQ(e.notes.heldNote, 40.0f);
        EXPECT_EQ(e.notes.heldTranspose, -20.0f);
        play(e, {{0, 0xB0, 123, 0}});
    }
    // Note 12 is played.
    play(e, {{0, 0x90, 12, 64}});
    EXPECT_EQ(e.notes.noteGate, e.sysInfo.lastVelocity);
    EXPECT_EQ(e.notes.noteOnFlag, 1.0f);
    EXPECT_EQ(e.notes.heldNote, 12.0f);
    play(e, {{0, 0xB0, 123, 0}});

    // Held-slot order lists the slots of notes above 11, ascending (5 and 11 in slots 1 and 3 are
    // breakpoint keys).
    play(e, {{0, 0x90, 60, 100}, {0, 0x90, 5, 100}, {0, 0x90, 70, 100}, {0, 0x90, 11, 100}});
    EXPECT_EQ(e.notes.heldSlotCount, 2);
    EXPECT_EQ(e.notes.heldSlotOrder[0], 0.0f);
    EXPECT_EQ(e.notes.heldSlotOrder[1], 2.0f);
    EXPECT_EQ(e.notes.heldWeightSum, 2.0f);
    EXPECT_EQ(e.notes.voiceTriggers[3], 0.0f);
    EXPECT_EQ(e.notes.slotNotesOrDefault[3], 11.0f);
    EXPECT_EQ(e.notes.slotNotesOrDefault[4], 60.0f);
    play(e, {{0, 0xB0, 123, 0}});

    // Slice position: note 38 takes slice entry 2, or the entry at a smaller slice count.
    const float slices[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    e.notes.sliceTable = slices;
    e.notes.sliceCount = 3.0f;
    play(e, {{0, 0x90, 38, 100}});
    EXPECT_EQ(e.notes.slicePosition, 0.5f);
    e.notes.sliceCount = 1.0f;
    e.refreshNoteSources();
    EXPECT_EQ(e.notes.slicePosition, 0.25f);
    e.notes.sliceTable = nullptr;
}

TEST(UniClientMidi, ControllersDriveLearnedParameters) {
    auto engine = makeEngine();
    TQUniClient& e = *engine;

    // A pending learn binds the controller and the same event already drives the parameter.
    e.armMidiLearn(kParamReverb, 3);
    play(e, {{0, 0xB0, 7, 64}});
    ASSERT_EQ(e.controllerMap[7].size(), 1u);
    EXPECT_EQ(e.controllerMap[7][0].param, 14);
    EXPECT_EQ(e.controllerMap[7][0].id, 3);
    EXPECT_EQ(e.learnParameter.load(), -1);
    EXPECT_EQ(e.storedValue(kParamReverb), 0.5039370059967041f);
    EXPECT_EQ(e.sysInfo.controllerValues[7], 0.5039370059967041f);
    play(e, {{0, 0xB0, 7, 127}, {0, 0xB0, 8, 0}});
    EXPECT_EQ(e.storedValue(kParamReverb), 1.0f);

    // Channel pressure learns too, and is kept as the channel pressure.
    e.armMidiLearn(kParamMoonSpeed, 0);
    play(e, {{0, 0xD0, 64, 0}});
    ASSERT_EQ(e.pressureList.size(), 1u);
    EXPECT_EQ(e.storedValue(kParamMoonSpeed), 0.5039370059967041f);
    EXPECT_EQ(e.sysInfo.lastControllerValue, 0.5039370059967041f);

    // Learn completion never grows a list: the learn that finds it full is refused, stays armed
    // and is counted; the bindings already there are kept.
    std::vector<intshort>& list = e.controllerMap[9];
    const size_t capacity = list.capacity();
    ASSERT_EQ(capacity, TQUniClient::kControllerListCapacity);
    while (list.size() < capacity - 2) {
        e.armMidiLearn(kParamDensity, (long)list.size());
        play(e, {{0, 0xB0, 9, 10}});
    }
    struct Learn {
        int number;  // the nth learn on the controller
        bool bound;
    } learns[] = {{127, true}, {128, true}, {129, false}};
    for (const Learn& l : learns) {
        SCOPED_TRACE("learn " + std::to_string(l.number));
        const uint32_t refused = e.refusedLearns.load();
        e.armMidiLearn(kParamDMode, l.number);
        play(e, {{0, 0xB0, 9, 10}});
        EXPECT_EQ(list.size(), std::min<size_t>((size_t)l.number, capacity));
        EXPECT_EQ(list.capacity(), capacity);
        EXPECT_EQ(e.learnParameter.load(), l.bound ? -1 : 5) << "a refused learn stays armed";
        EXPECT_EQ(e.refusedLearns.load(), refused + (l.bound ? 0u : 1u));
    }
    for (size_t k = 0; k < capacity; ++k) {
        EXPECT_EQ(list[k].param, k < capacity - 2 ? 4 : 5) << k;
        EXPECT_EQ(list[k].id, k < capacity - 2 ? (int)k : (int)k + 1) << k;
    }
    // The armed learn goes to the next controller with room.
    play(e, {{0, 0xB0, 10, 10}});
    ASSERT_EQ(e.controllerMap[10].size(), 1u);
    EXPECT_EQ(e.controllerMap[10][0].id, 129);
    EXPECT_EQ(e.learnParameter.load(), -1);

    // While the map is edited, queued controllers do nothing.
    e.ccMapEditing = 1;
    TQUserEvent cc;
    cc.type = 203;
    cc.data1 = 7;
    cc.data2 = 0;
    e.processEvent(&cc);
    EXPECT_EQ(e.storedValue(kParamReverb), 1.0f);
    e.ccMapEditing = 0;
}
