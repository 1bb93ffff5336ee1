#pragma once
// Writing a 16-bit stereo PCM WAV or AIFF file through the platform's atomic write
// (files::AtomicFile): the file is written under a temporary name in the target's folder, and
// commit() writes the final frame count into the header and renames the file into place. A link
// at the path is written through and stays a link. A device or pipe is written in place: the file
// is written to a spool first and copied out whole by commit(), header patches included, so its
// reader gets exactly the bytes a file would hold. Anything else (abort(), a failed write,
// destruction) drops the file, so a failed write leaves no partial file, keeps a file already at
// the path and sends nothing to a pipe or device.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/audiofile/AudioFile.h"
#include "Platform/files/AtomicFile.h"

struct sf_private_tag;

namespace platform::audiofile {

class Writer final : public File {
public:
    Writer() = default;
    ~Writer() override;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool forWriting() const override { return true; }

    // Creates the temporary file for a WAV or AIFF file at path (Wav or Aiff; others are
    // Unsupported). CannotOpen when the folder is not writable, path is a folder, a link leads to a
    // folder that does not exist, or path is a device or pipe and others is refuse (the error then
    // says it is not a regular file; errno is ENOTSUP). error() and errno tell why.
    Status create(const std::string& path, Container container,
                  files::NotRegularTarget others = files::NotRegularTarget::writeInPlace);
    // Makes the file being created one of the other container (Wav or Aiff) before any frame is
    // written: whatever was started is dropped, the target stays open. False once frames are written.
    bool setContainer(Container container);
    // Starts the stream at the given rate: the header goes out now, its frame count at commit.
    // Called again before any frame is written, it starts over at the new rate; once frames are
    // written only the same rate is accepted.
    bool begin(int sampleRate);
    // Appends interleaved 16-bit frames (left, right); stored in the container's byte order.
    bool write(const int16_t* interleaved, size_t frames);
    // Finishes the header, syncs and renames the file into place (or copies it out to a device or
    // pipe). False (and nothing left behind) when any step fails.
    bool commit();
    // Drops the file being written.
    void abort();
    // Bytes of the header to store as given when the file is finished (after libsndfile's own
    // header); at most 16 bytes. Kept until the next create.
    void setHeaderBytes(int64_t offset, const unsigned char* bytes, size_t count);

    bool isCreated() const { return mOut.isOpen(); }
    bool isStarted() const { return mStream != nullptr; }
    int sampleRate() const { return mRate; }
    int64_t framesWritten() const { return mFrames; }
    // The temporary file being written (empty when none, or when a device is written in place).
    const std::string& temporaryPath() const { return mOut.temporaryPath(); }
    const std::string& error() const { return mError; }

private:
    void closeStream();
    // Drops what was started (the stream and the bytes it wrote); the target stays open.
    bool dropStarted();

    sf_private_tag* mStream = nullptr;
    files::AtomicFile mOut;
    Container mContainer = Container::Other;
    std::string mError;
    int mRate = 0;
    int64_t mFrames = 0;
    int64_t mPatchAt = -1;
    size_t mPatchCount = 0;
    unsigned char mPatch[16] = {};
};

}  // namespace platform::audiofile
