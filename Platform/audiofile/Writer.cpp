/*
 * Produces a 16-bit stereo sound file with libsndfile, writing through a descriptor that mOut
 * owns, so the result reaches the target when mOut commits. The order is create(), optionally
 * setHeaderBytes() and setContainer(), begin(), write() for the audio, then commit(). mStream is
 * non-null while a stream is open, which write() and commit() depend on. Once mFrames is above
 * zero, the rate and the container are fixed.
 */
#include "Platform/audiofile/Writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::audiofile {

Writer::~Writer() { abort(); }

// Starts over: a file still in progress is dropped first, and success forgets header bytes set
// earlier, so setHeaderBytes() has to come after create().
Status Writer::create(const std::string& path, Container container, files::NotRegularTarget others) {
    abort();
    mError.clear();
    if (container != Container::Wav && container != Container::Aiff) {
        mError = "only WAV and AIFF files are written";
        return Status::Unsupported;
    }
    if (!mOut.open(path, nullptr, 0666, files::LinkAtTarget::writeThrough, others)) {
        // Kept aside because assigning the string may change errno, which callers read after
        // CannotOpen.
        const int err = errno;
        mError = mOut.reason();
        errno = err;
        return Status::CannotOpen;
    }
    mContainer = container;
    mRate = 0;
    mFrames = 0;
    mPatchAt = -1;
    mPatchCount = 0;
    return Status::Ok;
}

void Writer::setHeaderBytes(int64_t offset, const unsigned char* bytes, size_t count) {
    if (offset < 0 || bytes == nullptr || count > sizeof mPatch)
        return;
    std::memcpy(mPatch, bytes, count);
    mPatchAt = offset;
    mPatchCount = count;
}

void Writer::closeStream() {
    if (mStream != nullptr)
        sf_close(mStream);
    mStream = nullptr;
}

bool Writer::dropStarted() {
    // Closed before truncating, since sf_close() may still write the header and would put bytes
    // back into the emptied file.
    closeStream();
    if (::ftruncate(mOut.fd(), 0) != 0) {
        mError = std::strerror(errno);
        return false;
    }
    return true;
}

bool Writer::setContainer(Container container) {
    if (!mOut.isOpen() || (container != Container::Wav && container != Container::Aiff)) {
        mError = mOut.isOpen() ? "only WAV and AIFF files are written" : "no file created";
        return false;
    }
    if (mFrames > 0) {
        mError = "the format cannot change once audio is written";
        return false;
    }
    if (!dropStarted())
        return false;
    mContainer = container;
    mRate = 0;
    return true;
}

bool Writer::begin(int sampleRate) {
    if (!mOut.isOpen()) {
        mError = "no file created";
        return false;
    }
    if (mStream != nullptr) {
        if (sampleRate == mRate)
            return true;
        if (mFrames > 0) {
            mError = "the rate cannot change once audio is written";
            return false;
        }
        if (!dropStarted())
            return false;
    }
    // ftruncate() leaves the file position where it was, so without this a restarted stream would
    // not begin at byte 0.
    if (::lseek(mOut.fd(), 0, SEEK_SET) < 0) {
        mError = std::strerror(errno);
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = (mContainer == Container::Wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF) | SF_FORMAT_PCM_16;
    if (sampleRate < 1 || !sf_format_check(&info)) {
        mError = "cannot write a file at " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    // Cleared so that a nonzero value afterwards points to a failed system call; otherwise
    // libsndfile's own message is used.
    errno = 0;
    // SF_FALSE leaves the descriptor with mOut: sf_close() must not close it, because commit()
    // still patches and hands over the file through it.
    mStream = sf_open_fd(mOut.fd(), SFM_WRITE, &info, SF_FALSE);
    if (mStream == nullptr) {
        mError = errno != 0 ? mOut.writeFailed(errno) : sf_strerror(nullptr);
        return false;
    }
    mRate = sampleRate;
    mFrames = 0;
    return true;
}

bool Writer::write(const int16_t* interleaved, size_t frames) {
    if (mStream == nullptr) {
        mError = "the file was not started";
        return false;
    }
    if (frames == 0)
        return true;
    if (interleaved == nullptr)
        return false;
    errno = 0;
    const sf_count_t written = sf_writef_short(mStream, interleaved, sf_count_t(frames));
    // A short write still counts: with 512 frames asked for and 500 stored, mFrames grows by 500
    // and the call fails.
    if (written > 0)
        mFrames += written;
    if (written != sf_count_t(frames)) {
        mError = errno != 0 ? mOut.writeFailed(errno) : sf_strerror(mStream);
        return false;
    }
    return true;
}

bool Writer::commit() {
    if (mStream == nullptr) {
        mError = mOut.isOpen() ? "the file was not started" : "no file created";
        abort();
        return false;
    }
    errno = 0;
    // Read before sf_close(), which frees the handle.
    const int streamError = sf_error(mStream);
    const int closed = sf_close(mStream);
    mStream = nullptr;
    bool ok = streamError == SF_ERR_NO_ERROR && closed == 0;
    if (!ok)
        mError = errno != 0 ? mOut.writeFailed(errno) : "finishing the file failed";
    // Patched after sf_close(), whose own header update could overwrite these bytes, and before
    // mOut.commit() hands the file over.
    if (ok && mPatchAt >= 0 && ::pwrite(mOut.fd(), mPatch, mPatchCount, off_t(mPatchAt)) != ssize_t(mPatchCount)) {
        ok = false;
        mError = mOut.writeFailed(errno);
    }
    // The whole file goes in place now: renamed over the target, or copied out to a pipe or device.
    if (ok && !mOut.commit()) {
        ok = false;
        mError = mOut.reason();
    }
    mOut.discard();
    return ok;
}

void Writer::abort() {
    closeStream();
    mOut.discard();
    mFrames = 0;
    mRate = 0;
}

}  // namespace platform::audiofile
