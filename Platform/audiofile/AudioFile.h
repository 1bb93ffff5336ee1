#pragma once
// Audio files through libsndfile: what an open file holds, and the outcomes of opening one.
// Reader (raw access to WAV/AIFF/AIFC data), Writer (16-bit stereo WAV or AIFF, committed by
// rename) and Decoder (any readable file as float stereo at a requested rate) build on these.
#include <cstdint>
#include <string>

namespace platform::audiofile {

enum class Status {
    Ok,
    CannotOpen,   // missing, unreadable, not a regular file, or not creatable (writing)
    NotAudio,     // no audio file libsndfile knows
    Damaged,      // an audio container, but its header or chunks are broken
    Unsupported,  // a known container whose sample encoding (or format) cannot be handled
};

// Short English text for a status ("the file cannot be opened", ...).
const char* statusText(Status status);

// The container, from the file's first 12 bytes.
enum class Container { Wav, Aiff, Aifc, Other };

// How samples are stored.
enum class Encoding { Unsigned8, Signed8, Int16, Int24, Int32, Float32, Float64, Unsupported };

enum class ByteOrder { Little, Big };

const char* containerName(Container container);
const char* encodingName(Encoding encoding);

// Bytes of one stored sample (0 for Unsupported).
int bytesPerSample(Encoding encoding);

struct Description {
    Container container = Container::Other;
    Encoding encoding = Encoding::Unsupported;
    ByteOrder byteOrder = ByteOrder::Little;
    int channels = 0;
    int sampleRate = 0;
    int64_t frames = 0;
    // AIFF and AIFC: the COMM chunk's 80-bit sample rate as stored (rateField set when found).
    bool rateField = false;
    unsigned char storedRate[10] = {};

    int bitsPerSample() const { return 8 * bytesPerSample(encoding); }
    // Bytes of one frame (all channels).
    int64_t bytesPerFrame() const { return int64_t(channels) * bytesPerSample(encoding); }
};

// Reads the container from the 12 bytes at the start of a file ("RIFF....WAVE", "FORM....AIFF",
// "FORM....AIFC"); fewer bytes give Other.
Container containerOf(const unsigned char* head, size_t size);

// An open audio file of the layer, for reading or for writing.
class File {
public:
    virtual ~File() = default;
    virtual bool forWriting() const = 0;
};

}  // namespace platform::audiofile
