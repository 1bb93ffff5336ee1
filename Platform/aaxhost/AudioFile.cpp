/*
 * Moves interleaved float audio between memory and files through libsndfile. Reading checks the
 * header against size limits first and then counts frames, so a request past the announced end
 * fails without touching the file. Writing goes through an AtomicFile: libsndfile works on its
 * descriptor, and the target is put in place by commit after libsndfile has closed cleanly. The
 * whole-file helpers at namespace level are thin sequences over the reader and writer classes.
 * Failures are reported as false plus a message in error.
 */
#include "Platform/aaxhost/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>

namespace platform::aaxhost {

namespace {
constexpr int kMaxChannels = 64;
// Divided by the channel count in open, so this bounds the samples of all channels together.
constexpr sf_count_t kMaxFrames = sf_count_t(1) << 31;
}  // namespace

AudioFileReader::~AudioFileReader() { close(); }

bool AudioFileReader::open(const std::string& path, std::string& error, size_t maxSamples) {
    // A reader can be reused; after a failed open it is closed, not still on the previous file.
    close();
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = "cannot read audio file '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate <= 0 || info.frames < 0 ||
        info.frames > kMaxFrames / info.channels) {
        error = "audio file '" + path + "' has an unusable layout";
        sf_close(f);
        return false;
    }
    // Dividing the limit avoids overflow in frames times channels. With the default limit of
    // 268435456 samples, a stereo file may have 134217728 frames.
    if (size_t(info.frames) > maxSamples / size_t(info.channels)) {
        error = "audio file '" + path + "' is too long for this host (" + std::to_string(info.frames) + " frames)";
        sf_close(f);
        return false;
    }
    mFile = f;
    mPath = path;
    mChannels = info.channels;
    mSampleRate = info.samplerate;
    mFrames = size_t(info.frames);
    mRead = 0;
    return true;
}

bool AudioFileReader::read(float* interleaved, size_t frames, std::string& error) {
    if (frames == 0)
        return true;
    const size_t want = mRead + frames;
    // A closed reader or a request beyond mFrames skips the library call and counts as 0 frames
    // read, which leads to the error below.
    const sf_count_t got =
        mFile && want <= mFrames ? sf_readf_float(static_cast<SNDFILE*>(mFile), interleaved, sf_count_t(frames)) : 0;
    if (got != sf_count_t(frames)) {
        error = "audio file '" + mPath + "' ends early (" +
                std::to_string(mRead + size_t(std::max<sf_count_t>(got, 0))) + " of " + std::to_string(mFrames) +
                " frames)";
        // Closing makes later non-empty reads fail too, rather than continue from an unknown
        // position.
        close();
        return false;
    }
    mRead = want;
    return true;
}

void AudioFileReader::close() {
    if (mFile)
        sf_close(static_cast<SNDFILE*>(mFile));
    // Only the handle is cleared; channels, rate and frame count keep the values of the last
    // successful open.
    mFile = nullptr;
}

bool readAudioFile(const std::string& path, AudioBuffer& out, std::string& error, size_t maxSamples) {
    AudioFileReader reader;
    if (!reader.open(path, error, maxSamples))
        return false;
    AudioBuffer a;
    a.channels = reader.channels();
    a.sampleRate = reader.sampleRate();
    a.samples.assign(reader.frames() * size_t(reader.channels()), 0.0f);
    if (!reader.read(a.samples.data(), reader.frames(), error))
        return false;
    // The caller's buffer is replaced only after a complete read, so a failure leaves it as it
    // was.
    out = std::move(a);
    return true;
}

bool writeAudioFile(const std::string& path, const AudioBuffer& audio, std::string& error) {
    AudioFileWriter w;
    // The chain stops at the first failure, and the writer's destructor then discards the partial
    // file.
    return w.open(path, audio.channels, audio.sampleRate, error) &&
           w.write(audio.samples.data(), audio.frames(), error) && w.commit(error);
}

AudioFileWriter::~AudioFileWriter() { abort(); }

bool AudioFileWriter::open(const std::string& path, int channels, double sampleRate, std::string& error) {
    abort();
    // The negated range test also rejects NaN, and the upper bound keeps the rounded rate within
    // int.
    if (channels < 1 || channels > kMaxChannels || !(sampleRate >= 1.0 && sampleRate < 2147483647.0)) {
        error = "nothing to write to '" + path + "'";
        return false;
    }
    mPath = path;
    if (!mOut.open(path, &error))
        return false;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = int(sampleRate + 0.5);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Cleared so that a nonzero value after the call can be taken as the system's reason;
    // otherwise libsndfile's own message is used.
    errno = 0;
    // SF_FALSE leaves the descriptor with mOut, which still needs it for commit or discard after
    // sf_close.
    SNDFILE* f = sf_open_fd(mOut.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!f) {
        error = "cannot write '" + path + "': " + (errno != 0 ? mOut.writeFailed(errno) : sf_strerror(nullptr));
        mOut.discard();
        return false;
    }
    // No PEAK chunk: it carries a time stamp, so two writes of the same audio would differ.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    mFile = f;
    return true;
}

bool AudioFileWriter::write(const float* interleaved, size_t frames, std::string& error) {
    if (!mFile) {
        error = "no audio file open for writing";
        return false;
    }
    // Tested after the handle, so even an empty write fails when no file is open.
    if (frames == 0)
        return true;
    errno = 0;
    if (sf_writef_float(static_cast<SNDFILE*>(mFile), interleaved, sf_count_t(frames)) != sf_count_t(frames)) {
        error = "writing '" + mPath +
                "' failed: " + (errno != 0 ? mOut.writeFailed(errno) : sf_strerror(static_cast<SNDFILE*>(mFile)));
        abort();
        return false;
    }
    return true;
}

bool AudioFileWriter::commit(std::string& error) {
    if (!mFile) {
        error = "no audio file open for writing";
        return false;
    }
    errno = 0;
    // Closing lets libsndfile finish the header with the final length, so it must come before
    // mOut.commit.
    int closed = sf_close(static_cast<SNDFILE*>(mFile));
    // Cleared before the result is checked, because the handle is gone even when closing reports
    // an error and must not be closed twice.
    mFile = nullptr;
    if (closed != 0) {
        error = "writing '" + mPath + "' failed: " + (errno != 0 ? mOut.writeFailed(errno) : sf_error_number(closed));
        mOut.discard();
        return false;
    }
    return mOut.commit(&error);
}

void AudioFileWriter::abort() {
    // libsndfile may still write through the descriptor while closing, so it goes before
    // mOut.discard.
    if (mFile)
        sf_close(static_cast<SNDFILE*>(mFile));
    mFile = nullptr;
    mOut.discard();
}

}  // namespace platform::aaxhost
