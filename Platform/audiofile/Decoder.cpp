/*
 * Decodes an audio file into two caller-owned float arrays at a chosen rate. Opening fixes the
 * output length, which the caller can use to size the arrays; reading then pulls blocks from
 * libsndfile, reduces each to stereo and sends it to the sink, through libsamplerate when the
 * rates differ. Each read starts again at the first frame, so it can be repeated while the file is
 * open. Both steps leave the detail of a failure in the same error string.
 */
#include "Platform/audiofile/Decoder.h"

#include <samplerate.h>

#include <algorithm>
#include <vector>

namespace platform::audiofile {

namespace {

constexpr long kBlockFrames = 4096;

// Writes interleaved stereo frames into the two outputs, never past `frames`.
struct Sink {
    float* left;
    float* right;
    uint64_t frames;
    uint64_t position = 0;

    // Frames beyond the end of the arrays are dropped, so the converter may produce slightly more
    // than the length asked for.
    void put(const float* stereo, long count) {
        for (long i = 0; i < count && position < frames; ++i, ++position) {
            left[position] = stereo[2 * i];
            right[position] = stereo[2 * i + 1];
        }
    }
};

}  // namespace

Decoder::~Decoder() { close(); }

void Decoder::close() {
    detail::closeOpened(mOpened);
    mFrames = 0;
    mOutputRate = 0;
}

Status Decoder::open(const std::string& path, int outputRate) {
    close();
    mError.clear();
    if (outputRate < 1) {
        mError = "no output rate";
        return Status::Unsupported;
    }
    Status status = detail::openForReading(path, mOpened, mError);
    // An unrecognised file is, for a decoder, just one more format it cannot read, so both cases
    // give callers the same answer.
    if (status == Status::NotAudio)
        status = Status::Unsupported;
    if (status != Status::Ok)
        return status;

    const int fileRate = mOpened.info.samplerate;
    // Equal rates skip this test because read() then uses no converter.
    if (fileRate != outputRate && !src_is_valid_ratio(double(outputRate) / fileRate)) {
        mError = "cannot convert " + std::to_string(fileRate) + " Hz to " + std::to_string(outputRate) + " Hz";
        close();
        return Status::Unsupported;
    }
    // Adding fileRate - 1 before the division rounds up: 1000 frames from 44100 to 48000 Hz are
    // 1088.4 and give 1089. The product of a 64-bit frame count and a rate may not fit 64 bits,
    // hence the wider type.
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(mOpened.info.frames) * unsigned(outputRate) + unsigned(fileRate) - 1;
    const unsigned __int128 length = scaled / unsigned(fileRate);
    if (length > 0xFFFFFFFFu) {
        mError = "too long";
        close();
        return Status::Unsupported;
    }
    mFrames = static_cast<uint64_t>(length);
    mOutputRate = outputRate;
    return Status::Ok;
}

bool Decoder::read(float* left, float* right, uint64_t frames, uint64_t* delivered) {
    if (delivered != nullptr)
        *delivered = 0;
    if (mOpened.file == nullptr || left == nullptr || right == nullptr)
        return false;
    if (sf_seek(mOpened.file, 0, SEEK_SET) != 0) {
        mError = "cannot go back to the start";
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return false;
    }
    const int channels = mOpened.info.channels;
    const bool convert = mOpened.info.samplerate != mOutputRate;
    const double ratio = double(mOutputRate) / mOpened.info.samplerate;

    std::vector<float> input(size_t(kBlockFrames) * size_t(channels));
    std::vector<float> stereo(size_t(kBlockFrames) * 2);
    std::vector<float> converted;
    SRC_STATE* converter = nullptr;
    if (convert) {
        int err = 0;
        converter = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &err);
        if (converter == nullptr) {
            mError = src_strerror(err);
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
            return false;
        }
        // Room for what a full block becomes, plus 16 frames of slack, two samples each: from
        // 44100 to 48000 Hz that is 4474 frames, or 8948 floats.
        converted.resize(size_t(double(kBlockFrames) * ratio + 16) * 2);
    }

    Sink sink{left, right, frames};
    bool ok = true;
    // Pushes one stereo block through the converter, passing on each round's output before the
    // buffer is reused. The converter keeps its filter state between calls, so blocks must arrive
    // in file order.
    auto feed = [&](const float* data, long count, bool last) {
        SRC_DATA d{};
        d.data_in = data;
        d.input_frames = count;
        d.data_out = converted.data();
        d.output_frames = long(converted.size() / 2);
        d.src_ratio = ratio;
        d.end_of_input = last ? 1 : 0;
        // Guard against a converter that stops making progress.
        for (int rounds = 0; rounds < 1 << 16; ++rounds) {
            const int err = src_process(converter, &d);
            if (err != 0) {
                mError = src_strerror(err);
                ok = false;
                return;
            }
            sink.put(converted.data(), d.output_frames_gen);
            // Frames used are counted per channel pair, so the pointer moves two floats for each.
            d.data_in += d.input_frames_used * 2;
            d.input_frames -= d.input_frames_used;
            // An ordinary block is finished once its input is used up. After the last one the
            // filter still holds a tail, so rounds go on until one yields nothing.
            if (d.input_frames == 0 && (!last || d.output_frames_gen == 0))
                return;
            if (sink.position >= frames)
                return;
        }
    };

    int64_t sourceLeft = mOpened.info.frames;
    while (sourceLeft > 0 && ok && sink.position < frames) {
        const long want = long(std::min<int64_t>(kBlockFrames, sourceLeft));
        const sf_count_t got = sf_readf_float(mOpened.file, input.data(), want);
        if (got <= 0) {
            mError = "the file ends early";
            ok = false;
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = &input[size_t(i) * size_t(channels)];
            stereo[2 * size_t(i)] = frame[0];
            // Mono repeats its only channel; channels after the second are ignored.
            stereo[2 * size_t(i) + 1] = channels > 1 ? frame[1] : frame[0];
        }
        sourceLeft -= got;
        if (convert)
            feed(stereo.data(), long(got), false);
        else
            sink.put(stereo.data(), long(got));
        // The frames that did arrive have already been passed on; only the result turns false.
        if (got < want) {
            mError = "the file ends early";
            ok = false;
        }
    }
    if (convert) {
        // Flushes the converter's tail with zero input frames, so the contents of stereo do not
        // matter here. After a failure the tail is left out, but the converter is still deleted.
        if (ok && sink.position < frames)
            feed(stereo.data(), 0, true);
        src_delete(converter);
    }
    if (delivered != nullptr)
        *delivered = sink.position;
    std::fill(left + sink.position, left + frames, 0.0f);
    std::fill(right + sink.position, right + frames, 0.0f);
    return ok;
}

}  // namespace platform::audiofile
