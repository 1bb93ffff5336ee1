/*
 * Carries out the view's side of the note hand-over. Each send method opens a Writer, which runs
 * beginWrite, changes the lists if that succeeded and lets go when the scope ends. A release or
 * all-off that cannot get the lists is left as an atomic request, which consume collects.
 */
#include "models/TQKeyboardNoteBuffer.h"

#include "Platform/runloop/Sleeper.h"

TQKeyboardNoteBuffer::TQKeyboardNoteBuffer() {
    noteOffs.reserve(kNotes);
    noteOns.reserve(kNotes);
}

bool TQKeyboardNoteBuffer::beginWrite() {
    // Set before readerBusy is looked at; the other order would let both sides enter the lists.
    writerBusy.store(true);
    for (int polls = 0; readerBusy.load(); ++polls) {
        if (polls >= kWaitPolls) {
            // Withdrawn on giving up, since consume turns back while this flag is set.
            writerBusy.store(false);
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    return true;
}

bool TQKeyboardNoteBuffer::isHeld(long note) const {
    return isNote(note) && (heldNotes[note / 32].load(std::memory_order_relaxed) >> (note % 32) & 1u) != 0;
}

void TQKeyboardNoteBuffer::setHeld(long note, bool held) {
    if (!isNote(note))
        return;
    // Note 60 is bit 28 of word 1.
    const uint32_t bit = 1u << (note % 32);
    if (held)
        heldNotes[note / 32].fetch_or(bit, std::memory_order_relaxed);
    else
        heldNotes[note / 32].fetch_and(~bit, std::memory_order_relaxed);
}

bool TQKeyboardNoteBuffer::hasPendingNoteOn(long note) const {
    for (const uint32_t entry : noteOns)
        if (int16_t(entry & 0xFFFF) == note)
            return true;
    return false;
}

bool TQKeyboardNoteBuffer::queueNoteOn(long note, uint32_t velocity) {
    if (hasPendingNoteOn(note))
        return false;
    noteOns.push_back(noteOnEntry(note, velocity));
    return true;
}

// Only queues the note-offs; the held bits stay set until consume handles them.
void TQKeyboardNoteBuffer::queueHeldNotesOff() {
    for (long note = 0; note < kNotes; ++note)
        if (isHeld(note))
            noteOffs.push_back(int32_t(note));
}

// The result reports the hand-shake alone: a second press of a pending note is dropped, keeping
// the first velocity, and still gives true.
bool TQKeyboardNoteBuffer::sendNoteOn(long note, uint32_t velocity) {
    Writer w(*this);
    if (w)
        queueNoteOn(note, velocity);
    return bool(w);
}

bool TQKeyboardNoteBuffer::sendNoteOff(long note) {
    Writer w(*this);
    if (w)
        queueNoteOff(note);
    else
        requestRelease(note);
    return bool(w);
}

void TQKeyboardNoteBuffer::requestRelease(long note) {
    if (isNote(note))
        releaseRequests[note / 32].fetch_or(1u << (note % 32));
}

bool TQKeyboardNoteBuffer::hasReleaseRequests() const {
    if (allOffRequest.load())
        return true;
    for (const auto& word : releaseRequests)
        if (word.load() != 0)
            return true;
    return false;
}

bool TQKeyboardNoteBuffer::slide(int32_t& key, long note) {
    Writer w(*this);
    if (!w)
        return false;
    if (key >= 0)
        queueNoteOff(key);
    // A note already sounding or queued is not started twice.
    if (!isHeld(note) && !hasPendingNoteOn(note))
        noteOns.push_back(noteOnEntry(note, kSlideVelocity));
    // Changed only once the lists were obtained, so after a timeout the caller still has its old
    // key.
    key = int32_t(note);
    return true;
}

bool TQKeyboardNoteBuffer::allNotesOff() {
    Writer w(*this);
    if (w)
        queueHeldNotesOff();
    else
        requestAllOff();
    return bool(w);
}
