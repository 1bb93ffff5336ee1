#pragma once
// Decoding any file libsndfile reads (WAV, AIFF, FLAC, Ogg, MP3, ...) into two float channels at a
// requested rate; libsamplerate converts when the file's rate differs. A mono file is spread over
// both channels; a file of more channels gives its first two.
#include <cstdint>
#include <string>

#include "Platform/audiofile/AudioFile.h"
#include "Platform/audiofile/SndfileOpen.h"

namespace platform::audiofile {

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file for decoding at outputRate (Hz). Formats libsndfile does not read (M4A among
    // them) and rates it cannot convert between answer Unsupported.
    Status open(const std::string& path, int outputRate);
    void close();
    bool isOpen() const { return mOpened.file != nullptr; }

    // Length at the output rate: the file's frames x output rate / file rate, rounded up.
    uint64_t frames() const { return mFrames; }
    int fileRate() const { return mOpened.info.samplerate; }
    int fileChannels() const { return mOpened.info.channels; }
    int64_t fileFrames() const { return mOpened.info.frames; }
    const std::string& error() const { return mError; }

    // Decodes the whole file from its start into left and right, `frames` each; what the
    // conversion does not deliver is zero-filled. *delivered receives the frames that came from the
    // file. False when the file gave fewer frames than it announced or the conversion failed.
    bool read(float* left, float* right, uint64_t frames, uint64_t* delivered = nullptr);

private:
    detail::OpenedFile mOpened;
    int mOutputRate = 0;
    uint64_t mFrames = 0;
    std::string mError;
};

}  // namespace platform::audiofile
