#pragma once
// Records MIDI channel events at positions in beats and writes them as a Standard MIDI File: one
// track per channel that has events (format 0 for one track, else format 1), each opened by the
// same tempo and 4/4 time-signature events. Positions are quantised to 1/240 beat and turned into
// ticks of the file's division. Events at or after the nominal length are dropped, except
// note-offs; finishNoteOn closes every note still held.
//
// The file is written under a temporary name and put in place only once complete: a failed
// write leaves no file (and keeps an older one at the path). A tempo below 4 BPM does not fit the
// file's tempo field and a delta time of 2^28 ticks or more does not fit its variable-length
// quantity: writeFile refuses both.
#include <memory>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"

struct VstMidiEvent;

class TQMidiTrack {
public:
    TQMidiTrack() = default;
    ~TQMidiTrack();
    TQMidiTrack(const TQMidiTrack&) = delete;
    TQMidiTrack& operator=(const TQMidiTrack&) = delete;

    // Quantises the position to 1/240 beat and stores a copy of the event's four MIDI bytes with
    // its tick in the frame offset; at or after the length only note-offs are kept.
    void addEvent(const VstMidiEvent* event, double positionInBeats);

    std::vector<VstMidiEvent*> events;  // owned, in the order added
    unsigned ppq = 0;
    double lengthInBeats = 0.0;
};

class TQMidiFile {
public:
    TQMidiFile(unsigned bpm, double lengthInBeats, unsigned ppq);
    ~TQMidiFile();
    TQMidiFile(const TQMidiFile&) = delete;
    TQMidiFile& operator=(const TQMidiFile&) = delete;

    // System messages (status 0xF0 and up) are ignored; others go to their channel's track.
    // Always true.
    bool addEvent(const VstMidiEvent* event, double positionInBeats);
    // A note-off at the position for every note still held, one per note and track.
    void finishNoteOn(double positionInBeats);
    // Tracks holding events (0 to 16).
    int getNumTracks() const;
    // Writes the whole file; false (and no file) when it cannot be written, with the reason in
    // writeError. A device or pipe at path is refused (errno ENOTSUP) unless others says to write
    // it in place.
    bool writeFile(const char* path,
                   platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    void doDrag() {}

    // The pieces of writeFile, on the file it has open; each false when a write fails.
    bool writeFileHeader();
    // "MTrk" and a zero length; *lengthPosition receives the file position of the length field.
    bool writeTrackHeader(int track, int* lengthPosition);
    bool writeTempo();
    bool writeTimeSignature();
    bool writeTrackEnd();
    // The variable-length quantity of value (0 and up): the bytes written, 0 on failure or for
    // a value of 2^28 and more.
    int writeVarBit(int value);

    TQMidiTrack tracks[16];
    unsigned ppq;
    unsigned bpm;
    unsigned lastTick = 0;
    std::string path;
    bool bigEndian = true;
    // Why the last writeFile failed, without the file's name ("Permission denied"); empty after a
    // good write.
    std::string writeError;

private:
    bool put(const void* bytes, std::size_t count);
    bool put32(unsigned value);
    bool writeTrack(int channel);

    platform::files::AtomicFile* file = nullptr;  // open only inside writeFile
};
