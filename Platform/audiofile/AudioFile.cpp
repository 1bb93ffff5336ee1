/*
 * Turns the layer's enumerations into message text and sample sizes, and recognises a container
 * from a file's leading bytes. The functions keep no state; the return after each switch answers
 * for a value outside its enumeration. What containerOf finds later decides whether an unreadable
 * file is reported as damaged or as no audio file.
 */
#include "Platform/audiofile/AudioFile.h"

#include <cstring>

namespace platform::audiofile {

const char* statusText(Status status) {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::CannotOpen: return "the file cannot be opened";
    case Status::NotAudio: return "not an audio file";
    case Status::Damaged: return "the audio file is damaged";
    case Status::Unsupported: return "its sample encoding is not supported";
    }
    return "unknown";
}

const char* containerName(Container container) {
    switch (container) {
    case Container::Wav: return "WAV";
    case Container::Aiff: return "AIFF";
    case Container::Aifc: return "AIFC";
    case Container::Other: return "other";
    }
    return "other";
}

const char* encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Unsigned8: return "unsigned 8-bit";
    case Encoding::Signed8: return "signed 8-bit";
    case Encoding::Int16: return "16-bit integer";
    case Encoding::Int24: return "24-bit integer";
    case Encoding::Int32: return "32-bit integer";
    case Encoding::Float32: return "32-bit float";
    case Encoding::Float64: return "64-bit float";
    case Encoding::Unsupported: return "unsupported";
    }
    return "unsupported";
}

// Description multiplies this by the channel count, so 24-bit stereo gives 3 x 2 = 6 bytes a
// frame. The 0 makes the frame size 0, which Reader::readRaw refuses before dividing by it.
int bytesPerSample(Encoding encoding) {
    switch (encoding) {
    case Encoding::Unsigned8:
    case Encoding::Signed8: return 1;
    case Encoding::Int16: return 2;
    case Encoding::Int24: return 3;
    case Encoding::Int32:
    case Encoding::Float32: return 4;
    case Encoding::Float64: return 8;
    case Encoding::Unsupported: return 0;
    }
    return 0;
}

Container containerOf(const unsigned char* head, size_t size) {
    if (head == nullptr || size < 12)
        return Container::Other;
    // Bytes 4 to 7, the size field, are not compared, so a header with a wrong length is still
    // recognised.
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return Container::Wav;
    if (std::memcmp(head, "FORM", 4) == 0) {
        if (std::memcmp(head + 8, "AIFF", 4) == 0)
            return Container::Aiff;
        if (std::memcmp(head + 8, "AIFC", 4) == 0)
            return Container::Aifc;
    }
    return Container::Other;
}

}  // namespace platform::audiofile
