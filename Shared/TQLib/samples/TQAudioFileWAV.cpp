/*
 * Reading and writing here are thin steps over the base class's open(): the read path checks the
 * container and copies its layout, the write path starts a header at the requested rate. Failures
 * leave no file open, except a late change of rate.
 */
#include "samples/TQAudioFileWAV.h"

#include <climits>
#include <string>

#include "Platform/audiofile/Reader.h"
#include "Platform/audiofile/Writer.h"

int TQAudioFileWAV::openFile(const char* path, std::string*, float) {
    if (!open(path, false))
        return 0;
    return readHeader();
}

int TQAudioFileWAV::readHeader() {
    const platform::audiofile::Reader* r = reader();
    if (r == nullptr)
        return 0;
    if (r->description().container != platform::audiofile::Container::Wav || !takeLayout(r->description())) {
        close();
        return 0;
    }
    return int(numFrames);
}

bool TQAudioFileWAV::writeFile(const char* path, unsigned frames, unsigned rate, unsigned code) {
    if (!open(path, true))
        return false;
    return writeHeader(frames, rate, code);
}

// With 100 frames written at 48000 Hz, a call with 44100 returns false and changes nothing; before
// the first frame any rate that begin() accepts may replace the earlier one.
bool TQAudioFileWAV::writeHeader(unsigned, unsigned rate, unsigned) {
    platform::audiofile::Writer* w = writer();
    if (w == nullptr)
        return false;
    // Once audio is written the header keeps its rate; the file stays open.
    if (w->isStarted() && w->framesWritten() > 0 && int64_t(rate) != w->sampleRate())
        return false;
    if (rate > unsigned(INT_MAX) || !w->begin(int(rate))) {
        writeError = rate > unsigned(INT_MAX) ? "cannot write a file at " + std::to_string(rate) + " Hz" : w->error();
        dropFile();
        return false;
    }
    sampleRate = rate;
    return true;
}
