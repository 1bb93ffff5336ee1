/*
 * Collects MIDI channel events into sixteen tracks, one per channel, and writes them out as a
 * single file. The file object's addEvent picks the track from the status byte, and the track
 * rounds the position and stores it as an absolute tick. Writing turns those ticks into distances
 * from the previous event, in the order of adding, so events should arrive in time order.
 * finishNoteOn belongs after the last event and before writeFile. The byte-writing methods share a
 * file pointer that is set only while writeFile runs.
 */
#include "samples/TQMidiFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Platform/files/AtomicFile.h"
#include "plugin/aeffect.h"

namespace {

constexpr int kMaxVarValue = (1 << 28) - 1;  // four bytes of seven bits

// The MIDI bytes are plain char, which may be signed; without the cast, a status such as 0x90
// could turn negative and fail the comparisons below.
unsigned char statusOf(const VstMidiEvent* e) { return (unsigned char)e->midiData[0]; }
unsigned char data1Of(const VstMidiEvent* e) { return (unsigned char)e->midiData[1]; }
unsigned char data2Of(const VstMidiEvent* e) { return (unsigned char)e->midiData[2]; }

// A note-on with velocity 0 counts as a note-off too, so it passes the length limit in addEvent
// and releases its note in finishNoteOn.
bool isNoteOff(const VstMidiEvent* e) {
    const unsigned kind = statusOf(e) & 0xF0u;
    return kind == 0x80u || (kind == 0x90u && data2Of(e) == 0);
}

// Data bytes a channel message carries: one for program change and channel pressure.
int dataBytesOf(unsigned char status) {
    const unsigned kind = status & 0xF0u;
    return kind == 0xC0u || kind == 0xD0u ? 1 : 2;
}

}  // namespace

// ---- track ----

TQMidiTrack::~TQMidiTrack() {
    for (VstMidiEvent* e : events)
        delete e;
}

void TQMidiTrack::addEvent(const VstMidiEvent* event, double positionInBeats) {
    if (!event)
        return;
    // Rounds to the nearest 1/240 beat: 1.002 gives 240.98, cut to 240, hence beat 1.0, which is
    // tick 480 at a division of 480.
    const double q = std::trunc(positionInBeats * 240.0 + 0.5) / 240.0;
    // The rounded position is compared, so with a length of 4 beats a note-on at 3.999 rounds up
    // to 4.0 and is dropped.
    if (q >= lengthInBeats && !isNoteOff(event))
        return;
    auto* stored = new VstMidiEvent{};
    std::memcpy(stored->midiData, event->midiData, 4);
    // Ticks past the 32-bit field are held at its top (far beyond what a file can take).
    const double ticks = q > 0.0 ? std::trunc(q * (double)ppq) : 0.0;
    // Despite its name, the field holds the tick counted from the start of the track; writeTrack
    // derives the delta.
    stored->deltaFrames = ticks < 2147483647.0 ? (int32_t)ticks : 2147483647;
    events.push_back(stored);
}

// ---- file ----

TQMidiFile::TQMidiFile(unsigned tempo, double lengthInBeats, unsigned division) : ppq(division), bpm(tempo) {
    // Each track computes ticks with its own copy of the division while the file header writes the
    // file's, so the two must stay equal.
    for (TQMidiTrack& t : tracks) {
        t.ppq = division;
        t.lengthInBeats = lengthInBeats;
    }
}

TQMidiFile::~TQMidiFile() = default;

bool TQMidiFile::addEvent(const VstMidiEvent* event, double positionInBeats) {
    if (!event || statusOf(event) >= 0xF0)
        return true;
    tracks[statusOf(event) & 0x0F].addEvent(event, positionInBeats);
    return true;
}

void TQMidiFile::finishNoteOn(double positionInBeats) {
    for (int channel = 0; channel < 16; ++channel) {
        TQMidiTrack& track = tracks[channel];
        int held[128] = {};
        for (const VstMidiEvent* e : track.events) {
            const unsigned kind = statusOf(e) & 0xF0u;
            const unsigned note = data1Of(e);
            if (note > 127)
                continue;  // not a note number
            if (kind == 0x90u && data2Of(e) > 0)
                ++held[note];
            else if (isNoteOff(e))
                --held[note];
        }
        // Runs after the counting loop has ended, because addEvent appends to the vector that loop
        // iterates over. The added note-offs are kept even at or beyond the nominal length.
        for (int note = 0; note < 128; ++note) {
            if (held[note] <= 0)
                continue;
            VstMidiEvent off{};
            off.midiData[0] = (char)(0x80 | channel);
            off.midiData[1] = (char)note;
            off.midiData[2] = 0;
            track.addEvent(&off, positionInBeats);
        }
    }
}

int TQMidiFile::getNumTracks() const {
    int count = 0;
    for (const TQMidiTrack& t : tracks)
        count += t.events.empty() ? 0 : 1;
    return count;
}

// Without an open file this returns false, so the public write methods fail harmlessly when called
// outside writeFile.
bool TQMidiFile::put(const void* bytes, std::size_t count) { return file && file->write(bytes, count); }

// Shifting puts the most significant byte first whatever the byte order of the machine.
bool TQMidiFile::put32(unsigned value) {
    const unsigned char b[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16), (unsigned char)(value >> 8),
                                (unsigned char)value};
    return put(b, 4);
}

bool TQMidiFile::writeFileHeader() {
    const int count = getNumTracks();
    // A recording without events still announces one track, matching the empty track that
    // writeFile then writes for channel 0.
    const unsigned tracksWritten = count < 1 ? 1u : (unsigned)count;
    const unsigned format = tracksWritten == 1 ? 0u : 1u;
    const unsigned char rest[6] = {0,
                                   (unsigned char)format,
                                   (unsigned char)(tracksWritten >> 8),
                                   (unsigned char)tracksWritten,
                                   (unsigned char)(ppq >> 8),
                                   (unsigned char)ppq};
    return put("MThd", 4) && put32(6) && put(rest, 6);
}

bool TQMidiFile::writeTrackHeader(int, int* lengthPosition) {
    if (!file || !put("MTrk", 4))
        return false;
    // The position is taken before the four zero bytes go out, so it points at the length field
    // that writeTrack fills in later.
    const off_t at = ::lseek(file->fd(), 0, SEEK_CUR);
    if (at < 0)
        return false;
    if (lengthPosition)
        *lengthPosition = (int)at;
    return put32(0);
}

bool TQMidiFile::writeTempo() {
    if (bpm < 4)
        return false;  // 60000000 / bpm does not fit 24 bits
    // Microseconds per beat: 120 BPM gives 500000, stored as 07 A1 20. At 4 BPM the value is
    // 15000000, still below 2^24; at 3 BPM it would be 20000000.
    const unsigned t = 60000000u / bpm;
    const unsigned char e[7] = {
        0x00, 0xFF, 0x51, 0x03, (unsigned char)(t >> 16), (unsigned char)(t >> 8), (unsigned char)t};
    return put(e, 7);
}

bool TQMidiFile::writeTimeSignature() {
    const unsigned char e[8] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    return put(e, 8);
}

bool TQMidiFile::writeTrackEnd() {
    const unsigned char e[4] = {0x00, 0xFF, 0x2F, 0x00};
    return put(e, 4);
}

int TQMidiFile::writeVarBit(int value) {
    if (value < 0 || value > kMaxVarValue)
        return 0;
    unsigned char b[4];
    int n = 0;
    unsigned v = (unsigned)value;
    // Groups of seven bits, least significant last; bit 7 marks every byte but the last.
    b[3] = (unsigned char)(v & 0x7F);
    n = 1;
    v >>= 7;
    // Fills the buffer from its end towards the front. For 200 the last byte is 48 hex, the
    // remaining 1 becomes 81 hex, and the two bytes 81 48 are written. The range check above
    // limits this to four groups, so the index stays inside the buffer.
    while (v) {
        b[3 - n] = (unsigned char)((v & 0x7F) | 0x80);
        ++n;
        v >>= 7;
    }
    return put(b + 4 - n, (std::size_t)n) ? n : 0;
}

bool TQMidiFile::writeTrack(int channel) {
    lastTick = 0;
    int lengthPosition = 0;
    if (!writeTrackHeader(channel, &lengthPosition) || !writeTempo() || !writeTimeSignature())
        return false;
    for (const VstMidiEvent* e : tracks[channel].events) {
        const long long delta = (long long)e->deltaFrames - (long long)lastTick;
        // Capping at one above the limit makes the difference fit an int yet still be refused by
        // writeVarBit, so an oversized gap fails instead of being shortened. Zero is a valid delta
        // and returns 1, which leaves 0 free to signal failure.
        if (writeVarBit(delta < 0 ? 0 : (int)std::min<long long>(delta, (long long)kMaxVarValue + 1)) == 0)
            return false;
        lastTick = (unsigned)e->deltaFrames;
        const unsigned char msg[3] = {statusOf(e), data1Of(e), data2Of(e)};
        if (!put(msg, 1u + (std::size_t)dataBytesOf(msg[0])))
            return false;
    }
    if (!writeTrackEnd())
        return false;
    const int fd = file->fd();
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0)
        return false;
    // The length excludes the field's own four bytes. A track without events has 7 + 8 + 4 = 19
    // bytes.
    const unsigned length = (unsigned)(end - lengthPosition - 4);
    const unsigned char b[4] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16),
                                (unsigned char)(length >> 8), (unsigned char)length};
    // pwrite leaves the file position at the end of the track, so the next track is appended
    // there.
    return ::pwrite(fd, b, 4, (off_t)lengthPosition) == 4;
}

bool TQMidiFile::writeFile(const char* target, platform::files::NotRegularTarget others) {
    writeError.clear();
    if (!target || !*target || bpm < 4) {
        writeError = bpm < 4 ? "a tempo below 4 BPM does not fit the file" : "no file name to write";
        return false;
    }
    platform::files::AtomicFile out;
    if (!out.open(target, nullptr, 0666, platform::files::LinkAtTarget::writeThrough, others)) {
        writeError = out.reason();
        return false;
    }
    path = target;
    file = &out;
    const bool empty = getNumTracks() == 0;
    // Cleared so that an error left over from earlier calls is not reported as the cause of a
    // failure here.
    errno = 0;
    bool ok = writeFileHeader();
    for (int channel = 0; ok && channel < 16; ++channel) {
        if (tracks[channel].events.empty() && !(empty && channel == 0))
            continue;
        ok = writeTrack(channel);
    }
    // The pointer refers to a local object and must not outlive this call.
    file = nullptr;
    if (!ok) {
        // The writer's reason, or the system's for the length patch; without either an event lay
        // too far from the one before.
        const int err = errno;
        writeError = !out.reason().empty() ? out.reason()
                     : err != 0            ? std::strerror(err)
                                           : "a time between two events does not fit the file";
        out.discard();
        return false;
    }
    if (!out.commit()) {
        writeError = out.reason();
        return false;
    }
    return true;
}
