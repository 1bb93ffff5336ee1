#pragma once
// Reading a WAV, AIFF or AIFC file (or anything else libsndfile reads) as it is stored: a
// description of the file and the raw bytes of its sample data.
#include <cstddef>
#include <string>

#include "Platform/audiofile/AudioFile.h"
#include "Platform/audiofile/SndfileOpen.h"

namespace platform::audiofile {

class Reader final : public File {
public:
    Reader() = default;
    ~Reader() override;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool forWriting() const override { return false; }

    // Opens and describes the file. Ok leaves it open at its first frame. Unsupported (an encoding
    // without raw access, e.g. mu-law or MP3) still fills the description, but leaves nothing open.
    // Any other failure describes only the container, from the file's first bytes.
    // A WAV file whose chunks libsndfile misreads (a "data" inside a LIST chunk) is read from its
    // first top-level "data" chunk, with the layout of its "fmt " chunk.
    Status open(const std::string& path);
    void close();
    bool isOpen() const { return mOpened.file != nullptr || mDirectFd >= 0; }

    const Description& description() const { return mDescription; }
    // Detail of the last failure, for messages.
    const std::string& error() const { return mError; }

    // Back to the first frame.
    bool rewind();
    // Copies the next stored bytes of the sample data into buffer: at most `bytes` bytes and only
    // whole frames. Returns the bytes copied (0 at the end of the data).
    size_t readRaw(void* buffer, size_t bytes);

private:
    bool openWavChunks(const std::string& path);

    detail::OpenedFile mOpened;
    // Reading a WAV file's data chunk directly (when libsndfile cannot).
    int mDirectFd = -1;
    int64_t mDirectOffset = 0, mDirectSize = 0, mDirectPosition = 0;
    Description mDescription;
    std::string mError;
};

}  // namespace platform::audiofile
