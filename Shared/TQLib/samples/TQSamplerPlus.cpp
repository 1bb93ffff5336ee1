/*
 * Plays a sample as overlapping short grains, one object per voice. Each voice owns a fixed run of
 * readers and one countdown in the shared data; countDown() starts grains as time passes, and each
 * active reader adds its windowed, interpolated output to the mix. With readersPerVoice at 0 a
 * voice puts out the single frame at position instead. init() ties a voice to its data and sizes
 * the scratch buffers, and the data's inUse flag is held during processing so that a load can wait
 * for it.
 */
#include "samples/TQSamplerPlus.h"

#include <algorithm>
#include <cstring>

#include "foundation/TQSystemInfo.h"
#include "samples/TQSamplerPlusData.h"

static_assert(sizeof(TQGrainReadKN) == 88, "a grain reader is an 88-byte record");

// ---- grain reader ----

void TQGrainReadKN::sampleAt(float& l, float& r) const {
    // Linear interpolation between neighbours: a place of 10.25 takes left[10] plus a quarter of
    // the step to left[11], so one sample past the place must be readable.
    const double p = offset + position;
    const int64_t k = int64_t(p);
    const double f = p - double(k);
    const float dl = left[k + 1] - left[k];
    const float dr = right[k + 1] - right[k];
    l = float(double(left[k]) + double(dl) * f);
    r = float(double(right[k]) + double(dr) * f);
    // The window is interpolated as well: halfway through the range w is 127.5, midway between
    // table entries 127 and 128.
    const double w = (position - double(rangeStart)) * invLength * 255.0;
    const int j = int(w);
    const double g = w - double(j);
    const float window = float(double(table[j]) + double(table[j + 1] - table[j]) * g);
    l *= window;
    r *= window;
}

void TQGrainReadKN::blockProcess(float* outLeft, float* outRight, int n) {
    if (n <= 0)
        return;
    // The increment is constant, so if the place after the block is still inside the grain, so is
    // every place before it, and the loop can do without an end test.
    const double end = position + double(n) * increment;
    if (end >= 0.0 && end < double(length)) {
        for (int i = 0; i < n; ++i) {
            sampleAt(outLeft[i], outRight[i]);
            position += increment;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        sampleAt(outLeft[i], outRight[i]);
        position += increment;
        // The sample whose step leaves the grain is silenced too. With length 100, position 98 and
        // increment 1 only the first sample sounds, and the fill starts at the second.
        if (position >= double(length) || position < 0.0) {
            active = false;
            std::fill(outLeft + i, outLeft + n, 0.0f);
            std::fill(outRight + i, outRight + n, 0.0f);
            return;
        }
    }
}

// ---- voice ----

void TQSamplerPlus::init(int voice, TQSystemInfo* sys, TQSamplerPlusData* source) {
    voiceIndex = uint64_t(std::max(voice, 0));
    // The stride is the maximum number of readers, not the number in use, so the runs of two
    // voices never overlap when readersPerVoice changes.
    firstReader = currentReader = kReadersPerVoice * voiceIndex;
    system = sys;
    data = source;
    const unsigned long size =
        sys != nullptr && sys->controlLengthInt > 0 ? static_cast<unsigned long>(sys->controlLengthInt) : 0;
    for (TQArray<float>* scratch : {&leftScratch, &rightScratch}) {
        scratch->memoryManager = sys != nullptr ? sys->memoryManager : nullptr;
        scratch->registerForReset = scratch->memoryManager != nullptr;
        scratch->aligned = true;
        scratch->alloc(size);
    }
}

void TQSamplerPlus::setPitch(double p) {
    // Written so that NaN also becomes 0.1. The limit applies before the rate correction, whose
    // result may be lower.
    pitch = p >= 0.1 ? p : 0.1;
    if (data == nullptr || system == nullptr || data->fileRate == 0)
        return;
    // For a file at 22050 Hz, a system at 44100 Hz and a samplePeriod of 1/44100, a pitch of 1
    // becomes 0.5.
    if (uint64_t(data->fileRate) != uint64_t(int64_t(system->sampleRate)))
        pitch = double(float(pitch) * (float(data->fileRate) * system->samplePeriod));
}

// Guards the indexing of countdowns and readers below; it has to hold before countDown() or a
// reader is touched.
bool TQSamplerPlus::bound() const {
    return data != nullptr && voiceIndex < uint64_t(data->voiceCount) && voiceIndex < data->countdowns.size() &&
           firstReader + kReadersPerVoice <= data->readers.size();
}

uint64_t TQSamplerPlus::readerCount() const { return std::min(readersPerVoice, kReadersPerVoice); }

// Needs at least one frame and one reader; the callers have dealt with both cases.
void TQSamplerPlus::startGrain() {
    TQSamplerPlusData& d = *data;
    const uint64_t frames = d.frames;
    const uint64_t p = std::min(position, frames - 1);
    const uint64_t a = d.cycleMap != nullptr ? d.cycleMap[p] : p;
    TQGrainReadKN& r = d.readers[currentReader];
    // A grain longer than the sample never starts.
    if (grainLength <= frames) {
        // Moves a late start back so that the grain fits: with 1000 frames, a grain of 300 and a
        // wanted start of 900 it begins at 700.
        const uint64_t start = std::min(a, frames - grainLength);
        // A reader still sounding is not cut off; the new grain is dropped instead.
        if (!r.active && float(start + grainLength) < float(r.sampleLength + r.secondSampleLength)) {
            r.setSize(uint32_t(grainLength));
            r.length = uint32_t(grainLength);
            r.increment = double(float(pitch));
            r.offset = double(start);
            r.position = 0.0;
            r.active = true;
        }
    }
    const uint64_t count = readerCount();
    // Moves on even when no grain was started, and wraps within the voice's run: with a first
    // reader of 8 and four in use the order is 8, 9, 10, 11, 8.
    currentReader = currentReader + 1 > firstReader + count - 1 ? firstReader : currentReader + 1;
}

void TQSamplerPlus::countDown(int n) {
    int32_t& countdown = data->countdowns[voiceIndex];
    // The step between grain starts is at least one sample.
    const float step = grainSpacing + 1.0f >= 1.0f ? grainSpacing + 1.0f : 1.0f;
    int64_t c = int64_t(countdown) - n;
    // With a step of 100, a countdown of 30 and 64 samples, c is -34, one grain starts and c
    // becomes 66. Short steps may start several grains in one call, and the minimum step of 1
    // makes the loop end.
    while (c <= 0) {
        startGrain();
        c = int64_t(step + float(c));
    }
    countdown = int32_t(std::min<int64_t>(c, INT32_MAX));
}

void TQSamplerPlus::processPiece(float* outLeft, float* outRight, int n) {
    TQSamplerPlusData& d = *data;
    if (readersPerVoice == 0) {
        if (position < d.frames)
            for (int i = 0; i < n; ++i) {
                outLeft[i] = d.left[position];
                outRight[i] = d.right[position];
            }
        return;
    }
    // The number of readers may have been lowered since the last call, leaving the index outside
    // the run.
    if (currentReader < firstReader || currentReader >= firstReader + readerCount())
        currentReader = firstReader;
    countDown(n);
    bool any = false;
    for (uint64_t k = firstReader; k < firstReader + readerCount(); ++k) {
        TQGrainReadKN& r = d.readers[k];
        if (!r.active)
            continue;
        // The first active reader writes straight to the output and replaces what was there; the
        // others go through the scratch buffers, so n must not exceed their size.
        if (!any) {
            r.blockProcess(outLeft, outRight, n);
            any = true;
            continue;
        }
        r.blockProcess(leftScratch.data, rightScratch.data, n);
        for (int i = 0; i < n; ++i) {
            outLeft[i] += leftScratch.data[i];
            outRight[i] += rightScratch.data[i];
        }
    }
    if (!any) {
        std::fill(outLeft, outLeft + n, 0.0f);
        std::fill(outRight, outRight + n, 0.0f);
    }
}

void TQSamplerPlus::process(float* outLeft, float* outRight, int n) {
    if (data == nullptr || outLeft == nullptr || outRight == nullptr || n <= 0)
        return;
    // In use first, then the ready test: a load that cleared ready waits for this flag.
    data->inUse.store(1);
    if (data->ready.load() == 0) {
        data->inUse.store(0);
        return;
    }
    if (!bound() || data->frames == 0) {
        std::fill(outLeft, outLeft + n, 0.0f);
        std::fill(outRight, outRight + n, 0.0f);
    } else {
        // Pieces are bounded by the scratch buffers: 150 samples with buffers of 64 run as 64, 64
        // and 22. The single-frame case uses no scratch and takes the block whole.
        const int piece = int(std::min<unsigned long long>(leftScratch.size, rightScratch.size));
        if (readersPerVoice == 0 || piece <= 0) {
            if (readersPerVoice == 0)
                processPiece(outLeft, outRight, n);
            else {
                std::fill(outLeft, outLeft + n, 0.0f);
                std::fill(outRight, outRight + n, 0.0f);
            }
        } else {
            for (int done = 0; done < n; done += piece)
                processPiece(outLeft + done, outRight + done, std::min(piece, n - done));
        }
    }
    data->inUse.store(0);
}

// One-sample form of process(). It sets inUse but does not test ready, so the caller has to know
// that the data is in place.
void TQSamplerPlus::processSampleNoReadyCheck(float* outLeft, float* outRight) {
    if (data == nullptr || outLeft == nullptr || outRight == nullptr)
        return;
    TQSamplerPlusData& d = *data;
    d.inUse.store(1);
    if (!bound() || d.frames == 0 || d.left == nullptr) {
        *outLeft = *outRight = 0.0f;
        d.inUse.store(0);
        return;
    }
    if (readersPerVoice == 0) {
        if (position < d.frames) {
            *outLeft = d.left[position];
            *outRight = d.right[position];
        }
        d.inUse.store(0);
        return;
    }
    if (currentReader < firstReader || currentReader >= firstReader + readerCount())
        currentReader = firstReader;
    countDown(1);
    bool any = false;
    for (uint64_t k = firstReader; k < firstReader + readerCount(); ++k) {
        TQGrainReadKN& r = d.readers[k];
        if (!r.active)
            continue;
        float l = 0.0f, rr = 0.0f;
        const double next = r.position + r.increment;
        // Tested before reading, so the last sample of a grain is silent just as in
        // blockProcess(). sampleAt() uses r.position, which is why the step is stored only
        // afterwards.
        if (next >= double(r.length) || next < 0.0) {
            r.active = false;
        } else {
            r.sampleAt(l, rr);
        }
        r.position = next;
        if (!any) {
            *outLeft = l;
            *outRight = rr;
            any = true;
        } else {
            *outLeft += l;
            *outRight += rr;
        }
    }
    if (!any)
        *outLeft = *outRight = 0.0f;
    d.inUse.store(0);
}
