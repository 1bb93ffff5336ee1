#pragma once
// Every audio file that is neither WAV nor AIFF by its name (MP3, FLAC, Ogg, ...), decoded by the
// platform layer into two float channels at the rate asked for. The object always claims format
// code 9 and that rate: its sampleRate is not the file's own. It cannot write files.
#include <memory>

#include "samples/TQAudioFileBase.h"

namespace platform::audiofile {
class Decoder;
}

class TQAudioFileDecoder : public TQAudioFileBase {
public:
    TQAudioFileDecoder();
    ~TQAudioFileDecoder() override;

    // Opens the file for decoding at sampleRate; the frame count at that rate (the file's length
    // x sampleRate / its own rate, rounded up), 0 on failure.
    int openFile(const char* path, std::string* info, float sampleRate) override;
    // Decodes numFrames frames into out[0] and out[1] and closes the file; frames the conversion
    // does not deliver are zero. False when the file gave less than it announced, or when no file
    // is open (also on a second call).
    bool getData(float** out) override;
    bool writeFile(const char*, unsigned, unsigned, unsigned) override { return false; }
    bool writeHeader(unsigned, unsigned, unsigned) override { return false; }

    std::unique_ptr<platform::audiofile::Decoder> audioFileRef;  // the open file, null when none
};
