#pragma once
// The notes that on-screen keyboards queue for an engine: note-ons and note-offs appended by the
// views on the GUI thread, consumed by the engine on its audio thread, which reports back which
// notes sound (heldNotes) and may add a display state per note.
//
// Hand-over without a lock: the writer (a view) sets writerBusy, then waits in 1 ms sleeps while
// readerBusy is set, gives up after kWaitPolls of them and otherwise changes the lists and clears
// writerBusy. The reader (the engine) sets readerBusy, then leaves at once when writerBusy is set;
// it never waits. Both flags are sequentially consistent, so the two sides never both go on.
//
// A release is never lost to a writer that gave up: it becomes a release request (a bit per note,
// or the all-off request), set without waiting and taken by the engine at the end of the pass that
// held it up (or of the next one), after the note-on it ends and before any later press.
#include <atomic>
#include <cstdint>
#include <vector>

class TQKeyboardNoteBuffer {
public:
    static constexpr int kNotes = 128;
    static constexpr int kWaitPolls = 1000;  // 1 ms each
    static constexpr uint32_t kSlideVelocity = 100;

    // The lists start with room for every note, so that appends rarely allocate.
    TQKeyboardNoteBuffer();
    TQKeyboardNoteBuffer(const TQKeyboardNoteBuffer&) = delete;
    TQKeyboardNoteBuffer& operator=(const TQKeyboardNoteBuffer&) = delete;

    // A note the buffer can hold: 0 to 127.
    static bool isNote(long note) { return note >= 0 && note < kNotes; }
    // A note-on entry: the velocity in the high 16 bits, the note in the low 16.
    static uint32_t noteOnEntry(long note, uint32_t velocity) { return (velocity << 16) | (uint32_t(note) & 0xFFFF); }

    // ---- the GUI side

    // The writer's hand-shake: true when the lists are the caller's until endWrite; false (and
    // nothing to end) when the reader did not let go in time.
    bool beginWrite();
    void endWrite() { writerBusy.store(false); }

    // Holds the hand-shake for a scope.
    class Writer {
    public:
        explicit Writer(TQKeyboardNoteBuffer& buffer) : buffer(buffer), ok(buffer.beginWrite()) {}
        ~Writer() {
            if (ok)
                buffer.endWrite();
        }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        explicit operator bool() const { return ok; }

    private:
        TQKeyboardNoteBuffer& buffer;
        bool ok;
    };

    // Whether the note sounds (false for no note).
    bool isHeld(long note) const;
    // The following three only under the writer's hand-shake.
    // Whether a note-on for the note is queued (its low 16 bits read as a signed value).
    bool hasPendingNoteOn(long note) const;
    // Appends a note-on unless one for the note is pending; true when it was appended.
    bool queueNoteOn(long note, uint32_t velocity);
    void queueNoteOff(long note) { noteOffs.push_back(int32_t(note)); }
    // Appends a note-off for every sounding note, rising.
    void queueHeldNotesOff();
    // The same under the hand-shake, each false when it timed out. A note-on is then dropped; a
    // note-off becomes a release request and the all-off the all-off request.
    bool sendNoteOn(long note, uint32_t velocity);
    bool sendNoteOff(long note);
    bool allNotesOff();
    // Without the hand-shake and without waiting: the end of the engine's pass under way (or of
    // its next) ends the note (0 to 127), or every note then sounding. For a writer that gave up:
    // a note-on queued after the request and taken by the same pass ends with it.
    void requestRelease(long note);
    void requestAllOff() { allOffRequest.store(true); }
    // Whether a release request waits for the engine.
    bool hasReleaseRequests() const;
    // Under the hand-shake: the key held moves onto note (its own note ends unless key is -1) and
    // note starts at the slide velocity unless it sounds or is pending; false when it timed out.
    bool slide(int32_t& key, long note);

    // ---- the engine side

    // Hands every queued note-on to onNoteOn(note, velocity), then every note-off to
    // onNoteOff(note), then the requested releases (rising) to onNoteOff too, keeps heldNotes in
    // step and empties both lists, keeping their room. Returns false without reading anything
    // while a writer is busy. Never waits, never allocates.
    template <class NoteOn, class NoteOff>
    bool consume(NoteOn&& onNoteOn, NoteOff&& onNoteOff) {
        readerBusy.store(true);
        if (writerBusy.load()) {
            readerBusy.store(false);
            return false;
        }
        // Note-ons first: a note pressed and released between two passes still ends.
        for (const uint32_t entry : noteOns) {
            const long note = int16_t(entry & 0xFFFF);
            if (!isNote(note))
                continue;
            setHeld(note, true);
            onNoteOn(int(note), int(entry >> 16));
        }
        for (const int32_t note : noteOffs) {
            if (!isNote(note))
                continue;
            setHeld(note, false);
            onNoteOff(int(note));
        }
        noteOns.clear();
        noteOffs.clear();
        // Last: a request may have been made while this pass was under way, after the note-on it
        // ends was queued (possibly taken just now) and before any later press.
        const bool allOff = allOffRequest.exchange(false);
        for (long word = 0; word < 4; ++word) {
            uint32_t bits = releaseRequests[word].exchange(0);
            if (allOff)
                bits |= heldNotes[word].load(std::memory_order_relaxed);
            for (long bit = 0; bits != 0; ++bit, bits >>= 1) {
                if ((bits & 1u) == 0)
                    continue;
                setHeld(word * 32 + bit, false);
                onNoteOff(int(word * 32 + bit));
            }
        }
        readerBusy.store(false);
        return true;
    }
    // The engine ends or starts a note on its own.
    void setHeld(long note, bool held);

    std::atomic<uint32_t> heldNotes[4]{};     // bit n % 32 of word n / 32: note n sounds
    std::atomic<int8_t> noteState[kNotes]{};  // display state added to the key's frame
    std::vector<int32_t> noteOffs;
    std::vector<uint32_t> noteOns;
    std::atomic<bool> readerBusy{false};
    std::atomic<bool> writerBusy{false};
    std::atomic<uint32_t> releaseRequests[4]{};  // bit n % 32 of word n / 32: end note n
    std::atomic<bool> allOffRequest{false};      // end every note sounding at the next pass
};
