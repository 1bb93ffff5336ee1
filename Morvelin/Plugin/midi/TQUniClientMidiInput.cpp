// MIDI input: the host's events become user events in the engine's queue; program changes go
// to the program-change worker.
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

int TQUniClient::processEvents(VstEvents* events) {
    if (offlineRender.load() != 0 || !events || events->numEvents <= 0)
        return 1;
    for (int i = 0; i < events->numEvents; ++i) {
        VstEvent* e = vstEventAt(events, i);
        if (!e || e->type != kVstMidiType)
            continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const int status = (uint8_t)m->midiData[0];
        const int channel = status & 0x0F;
        // Data bytes are 7 bits; a set high bit is malformed MIDI and never reaches a table.
        const int data1 = m->midiData[1] & 0x7F;
        const int data2 = m->midiData[2] & 0x7F;
        const bool editingMap = ccMapEditing.load() != 0;
        int32_t type;
        switch (status & 0xF0) {
        case 0x80: type = kTQEventNoteOff; break;
        // In MIDI a note-on with velocity 0 means note-off.
        case 0x90: type = data2 == 0 ? kTQEventNoteOff : kTQEventNoteOn; break;
        case 0xB0:
            // Tested before the map-edit check, so all-notes-off on channel 0 still gets through
            // during an edit. On other channels 123 is handled like any controller.
            if (data1 == 123 && channel == 0)
                type = kTQEventAllNotesOff;
            else if (editingMap)
                continue;
            else
                type = kTQEventController;
            break;
        case 0xC0:
            // Program changes bypass the queue and are requested at once, whatever their
            // deltaFrames.
            if (!editingMap && tqRelaxedLoad(ignoreProgramChange) == 0.0f)
                requestProgram(data1);
            continue;
        case 0xE0: type = kTQEventPitchBend; break;
        case 0xD0:
            if (editingMap)
                continue;
            type = kTQEventPressure;
            break;
        default: continue;  // polyphonic key pressure, system messages
        }
        TQUserEvent u;
        u.delta = m->deltaFrames;
        u.type = type;
        u.data1 = data1;
        u.data2 = data2;
        u.channel = (uint8_t)channel;
        midiQueue.addEvent(u);
    }
    return 1;
}

// The newest number replaces an earlier one. The worker is woken only when workerState goes from 0
// to 1; while it is nonzero, a request just updates the numbers.
void TQUniClient::requestProgram(int program) {
    requestedProgram.store(program);
    latestProgram.store(program);
    int32_t idle = 0;
    if (workerState.compare_exchange_strong(idle, 1) && !programWorker.wake())
        workerState.store(0);  // no worker to run: processing must not stay held
}

// Feeds a single note event back into this engine through processEvents, on channel 0 whatever the
// caller passes. With flag 1 it falls one sample later.
void TQUniClient::sendmiditovst(int status, char /*channel*/, char note, char velocity, int flag) {
    if ((signed char)note < 0)
        return;
    ownMidiEvent = VstMidiEvent{};
    ownMidiEvent.type = kVstMidiType;
    ownMidiEvent.byteSize = 24;
    ownMidiEvent.deltaFrames = flag == 1 ? 1 : 0;
    // A status other than plain note-on or note-off becomes 0, which processEvents skips.
    ownMidiEvent.midiData[0] = (char)(status == 0x90 || status == 0x80 ? status : 0);
    ownMidiEvent.midiData[1] = note;
    ownMidiEvent.midiData[2] = velocity;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&ownMidiEvent);
    list.events[1] = nullptr;
    processEvents(&list);
}

bool TQUniClient::postUserEvent(const TQUserEvent& event) { return midiInbox.post(event); }

void TQUniClient::processMidiQueue() {
    // Draining comes before advancing, so posted events are sorted in and spend this block's time
    // as well. With a control length of 64, events due at 40 and 100 end with deltas 0 and 36, and
    // only the first runs now.
    midiInbox.drainInto(midiQueue);
    midiQueue.advance(sysInfo.controlLengthInt);
    TQUserEvent due;
    while (midiQueue.takeDue(due))
        processEvent(&due);
}
