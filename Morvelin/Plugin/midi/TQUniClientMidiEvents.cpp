// Execution of queued MIDI events: note slots, sustain, controllers through the controller map
// and MIDI learn, pitch bend, channel pressure, and the note-source refresh.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr float kInv127 = 0.007874016f;
constexpr float kInv8191 = 0.00012208521f;

bool switchOn(const TQParamRecord* r) { return r && r->value >= 0.5f; }

}  // namespace

// Binds the armed parameter to the list of the controller that has just moved. Callers run it
// before they walk the list, so a new binding receives the current value at once.
void TQUniClient::learnInto(std::vector<intshort>& list) {
    int64_t param = learnParameter.load();
    if (param < 0)
        return;
    // The audio thread never grows a list: a full one refuses the learn, which stays armed for
    // another controller (or a cancel) and is counted.
    if (list.size() >= list.capacity()) {
        refusedLearns.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The exchange succeeds only while the same parameter is still armed, so a cancel that arrives
    // after the load above adds no binding.
    if (learnParameter.compare_exchange_strong(param, -1))
        list.push_back(intshort{(int16_t)param, (int16_t)learnId.load()});
}

void TQUniClient::processEvent(TQEvent* event) {
    if (!event)
        return;
    // Events from postUserEvent get here without the masking done in processEvents, and both
    // values are used as indexes into 128-entry tables, so they are cut to 7 bits again.
    const int data1 = event->data1 & 0x7F;
    const int data2 = event->data2 & 0x7F;
    switch (event->type) {
    case kTQEventNoteOn: noteOn(data1, data2); break;
    case kTQEventNoteOff: noteOff(data1); break;
    case kTQEventAllNotesOff: {
        const int n = std::min<int>(noteVoices, (int)sysInfo.voiceCount);
        for (int i = 0; i < n; ++i)
            sysInfo.voiceVelocities[i] = sysInfo.voiceNotes[i] = 0.0f;
        tqRelaxedStore(sysInfo.lastVelocity, 0.0f);
        sysInfo.lastControllerValue = 0.0f;
        lastVoice = 0;
        refreshNoteSources();
        break;
    }
    case kTQEventController: runController(data1, data2); break;
    case kTQEventPitchBend: {
        const int b = data2 * 128 + data1;
        // The two halves scale differently so that both ends reach full range: 0 gives -1, 8192
        // gives 0, and 16383 gives 8191 / 8191, about 1.
        sysInfo.pitchBend = b < 8192 ? (float)(b - 8192) / 8192.0f : (float)(b - 8192) * kInv8191;
        break;
    }
    case kTQEventProgramChange:
        sysInfo.programNumber = (float)data1;
        requestProgram(data1);
        break;
    case kTQEventPressure: {
        learnInto(pressureList);
        const float v = (float)data1 * kInv127;
        const size_t count = pressureList.size();
        for (size_t i = 0; i < count; ++i)
            setParameter(pressureList[i].param, v);
        sysInfo.lastControllerValue = v;
        break;
    }
    default: break;
    }
}

// Puts the note in a voice slot, where a velocity of 0 marks the slot as free, then updates the
// last-note values and the sources derived from them.
void TQUniClient::noteOn(int note, int velocity) {
    float* vel = sysInfo.voiceVelocities;
    const int n = std::min<int>(noteVoices, (int)sysInfo.voiceCount);
    const float value = (float)((double)velocity / 128.0) + velocityOffsets[velocityOffsetIndex];
    // The offset index runs from 0 to 6 and wraps, moving on with each note-on, even one that
    // finds no usable voice.
    velocityOffsetIndex = velocityOffsetIndex >= 6 ? 0 : velocityOffsetIndex + 1;

    // The search starts at lastVoice, goes up to the end and then wraps to the slots below. With
    // four voices and lastVoice 2 the order is 2, 3, 0, 1; if all are held, slot 2 is taken over.
    int k = lastVoice;
    int chosen = -1;
    if (k >= 0 && k < n && vel[k] == 0.0f) {
        chosen = k;
    } else {
        for (int j = k + 1; j < n; ++j)
            if (vel[j] == 0.0f) {
                chosen = j;
                break;
            }
        if (chosen < 0) {
            for (int j = 0; j < k && j < n; ++j)
                if (vel[j] == 0.0f) {
                    chosen = j;
                    break;
                }
            if (chosen < 0)
                chosen = k;
        }
    }
    // lastVoice can lie beyond n when fewer voices are in use than before; slot 0 is used then.
    if (chosen < 0 || chosen >= n)
        chosen = 0;
    if (n <= 0)
        return;

    // Counted before the new velocity is stored, so the note does not count itself: a note that
    // starts from silence sees 0, sets the retrigger flag and moves notePhase on by an eighth.
    int held = 0;
    for (int i = 0; i < n; ++i)
        held += vel[i] != 0.0f;
    sysInfo.activeVoiceCount = (float)held;
    if (held == 0) {
        sysInfo.notePhase += 0.125f;
        sysInfo.retriggerFlag = 1.0f;
    } else {
        sysInfo.retriggerFlag = 0.0f;
    }

    vel[chosen] = value;
    tqRelaxedStore(sysInfo.lastVelocity, value);
    sysInfo.voiceNotes[chosen] = (float)note;
    sysInfo.lastNote = (float)note;

    // The table is read 36 entries above the note number, so notes 0 to 127 use entries 36 to 163.
    const float factor = sysInfo.noteFrequencies[note + 36].value;
    sysInfo.voicePitches[chosen] = factor;
    sysInfo.lastNotePitch = factor;

    lastVoice = chosen + 1 < n ? chosen + 1 : 0;
    refreshNoteSources();
}

void TQUniClient::noteOff(int note) {
    // While the sustain pedal is down a note-off is only counted, up to 255 per note;
    // runController replays the counts when the pedal comes up.
    if (countNotes) {
        if (noteOnCounters[note] < 255)
            ++noteOnCounters[note];
        return;
    }
    const int n = std::min<int>(noteVoices, (int)sysInfo.voiceCount);
    for (int i = 0; i < n; ++i)
        if (sysInfo.voiceNotes[i] == (float)note && sysInfo.voiceVelocities[i] != 0.0f)
            sysInfo.voiceVelocities[i] = 0.0f;
    setLastVoice();
    refreshNoteSources();
}

// Falls back to a note that is still held after a release. It searches against the order in which
// noteOn fills slots: with four voices and lastVoice 2 it looks at 1, 0, 3, 2. If none is held,
// the velocity becomes 0 but lastNote keeps its value.
void TQUniClient::setLastVoice() {
    sysInfo.retriggerFlag = 0.0f;
    const int n = std::min<int>(noteVoices, (int)sysInfo.voiceCount);
    const int k = std::clamp(lastVoice, 0, n);
    int found = -1;
    for (int i = k - 1; i >= 0 && found < 0; --i)
        if (sysInfo.voiceVelocities[i] != 0.0f)
            found = i;
    for (int i = n - 1; i >= k && found < 0; --i)
        if (sysInfo.voiceVelocities[i] != 0.0f)
            found = i;
    if (found >= 0) {
        tqRelaxedStore(sysInfo.lastVelocity, sysInfo.voiceVelocities[found]);
        sysInfo.lastNote = sysInfo.voiceNotes[found];
    } else {
        tqRelaxedStore(sysInfo.lastVelocity, 0.0f);
        sysInfo.lastControllerValue = 0.0f;
    }
}

void TQUniClient::runController(int cc, int value) {
    // The lists are being swapped or erased while this flag is set, so the controller event is
    // dropped whole.
    if (ccMapEditing.load() != 0)
        return;
    const float v = (float)value * kInv127;
    sysInfo.controllerValues[cc] = v;
    std::vector<intshort>& list = controllerMap[cc];
    learnInto(list);
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i)
        setParameter(list[i].param, v);

    // Controller 64 is the sustain pedal: values from 64 up hold notes, lower ones release them.
    if (cc != 64)
        return;
    if (value >= 64) {
        countNotes = true;
        return;
    }
    // Must be cleared before the replay: processEvent leads back to noteOff, which would otherwise
    // count each note again, and the loop would not end.
    countNotes = false;
    for (;;) {
        int note = 0;
        while (note < 128 && noteOnCounters[note] == 0)
            ++note;
        if (note == 128)
            break;
        // One note-off is replayed per count, lowest note first: counts of 2 for note 60 and 1 for
        // note 64 give 60, 60, 64.
        --noteOnCounters[note];
        TQUserEvent off;
        off.type = kTQEventNoteOff;
        off.data1 = note;
        processEvent(&off);
    }
}

void TQUniClient::armMidiLearn(long param, long id) {
    // The id goes in before the parameter, because learnInto reads it only after seeing the
    // parameter; a newly armed parameter is then not paired with the earlier id.
    learnId.store(id);
    learnParameter.store(param);
}

// Recomputes the values derived from the last note and the voice slots; the note handlers call it
// after their changes. Notes up to 11 act as breakpoint keys and do not count as played notes
// here.
void TQUniClient::refreshNoteSources() {
    TQNoteState& s = notes;
    const float N = sysInfo.lastNote;
    const float V = sysInfo.lastVelocity;
    const bool upperKey = N > 11.0f;
    const bool pmm = switchOn(recordFor(kParamPMM));

    s.noteOnFlag = upperKey && V > 0.0f ? 1.0f : 0.0f;
    s.velocityFlag = V > 0.0f ? 1.0f : 0.0f;
    s.lowNoteGate = N < 36.0f ? V : 0.0f;
    s.noteOffset = N - s.noteReference;
    s.keyPosition = s.noteOffset / s.noteScale;
    float range = s.keyPosition;
    // A zero noteScale with a zero offset gives NaN, which becomes 0; other offsets give an
    // infinity, which the clamp below turns into 1 or -1.
    if (std::isnan(range))
        range = 0.0f;
    s.noteOffsetScaled = range > 1.0f ? 1.0f : (range < -1.0f ? -1.0f : range);

    const float upper = upperKey ? V : 0.0f;
    s.noteGate = upper;
    // heldNote changes only when the gated velocity moves to a new positive value, so it outlives
    // the release of the note.
    if (upper != s.lastSeenVelocity) {
        s.lastSeenVelocity = upper;
        if (upper > 0.0f)
            tqRelaxedStore(s.heldNote, N);  // the settings panel's note readout
    }

    s.heldOrDefault = s.heldNote != 0.0f ? s.heldNote : s.defaultNote;
    s.heldTranspose = s.heldOrDefault - 60.0f;
    s.heldTransposeGated = upper > 0.0f ? s.heldTranspose : 0.0f;
    s.heldChoice = pmm ? s.heldTransposeGated : s.heldTranspose;

    const float* slotNotes = sysInfo.voiceNotes;
    const float* slotVelocities = sysInfo.voiceVelocities;
    float weightSum = 0.0f;
    float velocitySum = 0.0f;
    s.heldSlotCount = 0;
    for (int i = 0; i < 64; ++i) {
        s.heldSlotOrder[i] = 0.0f;
        s.heldSlotOrderVelocity[i] = 0.0f;
    }
    for (int i = 0; i < 64; ++i) {
        const float held = slotNotes[i] > 11.0f ? slotVelocities[i] : 0.0f;
        s.voiceTriggers[i] = held;
        s.heldWeights[i] = held > 0.0f ? s.voiceWeights[i] : 0.0f;
        weightSum += s.heldWeights[i];
        velocitySum += held;
        if (held != 0.0f) {
            // Packs the held slots to the front: with slots 1 and 4 held the list starts 1, 4 and
            // the count is 2. Entries past the count stay 0 from the loop above.
            s.heldSlotOrder[s.heldSlotCount] = (float)i;
            s.heldSlotOrderVelocity[s.heldSlotCount] = held;
            ++s.heldSlotCount;
        }
        s.slotNotesOrDefault[i] = slotNotes[i] != 0.0f ? slotNotes[i] : s.defaultNotes[i];
    }
    s.heldWeightSum = weightSum;
    s.voiceNoteCount = pmm ? weightSum : s.latchedHeldCount;
    // At least 1, so dividing by it is defined when no note is held.
    s.voiceNoteDivisor = std::max(s.voiceNoteCount, 1.0f);
    s.heldVelocitySum = velocitySum;

    s.sliceKey = N < 36.0f ? 0.0f : N - 36.0f;
    // Note 36 is slice 0. The index may equal sliceCount, so the table needs one entry more than
    // that: note 40 with a sliceCount of 3 reads entry 3.
    s.sliceIndex = std::min(s.sliceKey, std::max(s.sliceCount, 0.0f));
    s.slicePosition = s.sliceTable ? s.sliceTable[(int)s.sliceIndex] : 0.0f;

    s.dryWetGate = V > 0.0f ? 1.0f : 0.0f;
    s.breakpointNumber = std::min(N, 11.0f);
    s.breakpointValue = N <= 11.0f ? V : 0.0f;
    tqRelaxedStore(s.breakpointRequest, switchOn(recordFor(kParamMidiRead)) ? s.breakpointValue : 0.0f);
}
