/*
 * Playback data goes straight from the platform decoder to the caller: openFile keeps an opened
 * decoder in audioFileRef, and getData drains it once and lets it go. Until that read, numFrames
 * and the decoder belong together, so the output buffers must be sized from the count openFile
 * returned.
 */
#include "samples/TQAudioFileDecoder.h"

#include <climits>

#include "Platform/audiofile/Decoder.h"

TQAudioFileDecoder::TQAudioFileDecoder() {
    sampleRate = 44100;
    numChannels = 2;
    formatCode = 9;
    bitsPerSample = 16;
}

TQAudioFileDecoder::~TQAudioFileDecoder() = default;

int TQAudioFileDecoder::openFile(const char* path, std::string*, float rate) {
    audioFileRef.reset();
    numFrames = 0;
    // The range test comes before the cast, so int(sampleRate) below cannot overflow; NaN fails
    // both comparisons and also ends as 0.
    sampleRate = rate >= 1.0f && rate < 2147483648.0f ? uint32_t(rate) : 0;
    if (path == nullptr || sampleRate == 0)
        return 0;
    auto decoder = std::make_unique<platform::audiofile::Decoder>();
    if (decoder->open(path, int(sampleRate)) != platform::audiofile::Status::Ok || decoder->frames() == 0 ||
        decoder->frames() > uint64_t(INT_MAX))
        return 0;
    numFrames = uint32_t(decoder->frames());
    audioFileRef = std::move(decoder);
    return int(numFrames);
}

bool TQAudioFileDecoder::getData(float** out) {
    if (!audioFileRef)
        return false;
    bool ok = false;
    if (out != nullptr && out[0] != nullptr && out[1] != nullptr)
        ok = audioFileRef->read(out[0], out[1], numFrames);
    audioFileRef.reset();
    return ok;
}
