#include "Platform/audiofile/Writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/audiofile/TempFile.h"

namespace platform::audiofile {

Writer::~Writer() { abort(); }

Status Writer::create(const std::string& path, Container container, files::NotRegularTarget others) {
    abort();
    mError.clear();
    if (container != Container::Wav && container != Container::Aiff) {
        mError = "only WAV and AIFF files are written";
        return Status::Unsupported;
    }
    const int fd = openWriteTarget(path, &mTemp, &mLock, others);
    if (fd < 0) {
        const int err = errno;
        mError = err == ENOTSUP ? "it is not a regular file" : std::strerror(err);
        errno = err;
        return Status::CannotOpen;
    }
    mFd = fd;
    mPath = path;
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

void Writer::releaseLock() {
    if (mLock >= 0)
        ::close(mLock);
    mLock = -1;
}

void Writer::closeStream() {
    if (mStream != nullptr)
        sf_close(mStream);
    mStream = nullptr;
}

bool Writer::begin(int sampleRate) {
    if (mFd < 0) {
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
        closeStream();
        if (::ftruncate(mFd, 0) != 0 && !mTemp.empty()) {
            mError = std::strerror(errno);
            return false;
        }
    }
    if (::lseek(mFd, 0, SEEK_SET) < 0 && !mTemp.empty()) {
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
    mStream = sf_open_fd(mFd, SFM_WRITE, &info, SF_FALSE);
    if (mStream == nullptr) {
        mError = sf_strerror(nullptr);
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
    const sf_count_t written = sf_writef_short(mStream, interleaved, sf_count_t(frames));
    if (written > 0)
        mFrames += written;
    if (written != sf_count_t(frames)) {
        mError = sf_strerror(mStream);
        return false;
    }
    return true;
}

bool Writer::commit() {
    if (mStream == nullptr) {
        mError = mFd < 0 ? "no file created" : "the file was not started";
        abort();
        return false;
    }
    const int streamError = sf_error(mStream);
    const int closed = sf_close(mStream);
    mStream = nullptr;
    bool ok = streamError == SF_ERR_NO_ERROR && closed == 0;
    if (!ok)
        mError = "finishing the file failed";
    if (ok && mPatchAt >= 0 && ::pwrite(mFd, mPatch, mPatchCount, off_t(mPatchAt)) != ssize_t(mPatchCount)) {
        ok = false;
        mError = std::strerror(errno);
    }
    if (ok && !mTemp.empty() && ::fsync(mFd) != 0) {
        ok = false;
        mError = std::strerror(errno);
    }
    if (::close(mFd) != 0 && ok) {
        ok = false;
        mError = std::strerror(errno);
    }
    mFd = -1;
    if (ok && !mTemp.empty() && std::rename(mTemp.c_str(), mPath.c_str()) != 0) {
        ok = false;
        mError = std::strerror(errno);
    }
    if (!ok && !mTemp.empty())
        ::unlink(mTemp.c_str());
    mTemp.clear();
    releaseLock();
    return ok;
}

void Writer::abort() {
    closeStream();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    if (!mTemp.empty())
        ::unlink(mTemp.c_str());
    mTemp.clear();
    releaseLock();
    mFrames = 0;
    mRate = 0;
}

}  // namespace platform::audiofile
