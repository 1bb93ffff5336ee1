/*
 * Loads a whole audio file into two sample arrays and plays it either one sample at a time or as
 * crossfaded grains. In synced mode, loading also derives the grain advance from the frame count.
 * Both ways of playing keep their place in grainStart, and both free the arrays and clear the
 * playing flag once the end is reached.
 */
#include "samples/TQPreview.h"

#include <cmath>
#include <new>

#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"

namespace {

constexpr float kSpan = 88200.0f;  // 4 beats at 120 BPM and 44.1 kHz

}  // namespace

TQPreview::TQPreview() : file(44100) {
    int value = 0;
    TQRegistry(TQLIB::getApplicationName()).getkeyvalue(kSyncedSetting, &value);
    synced = value == 1;
}

TQPreview::~TQPreview() {
    release();
    TQRegistry(TQLIB::getApplicationName()).setkeyvalue(kSyncedSetting, synced ? "1" : "0");
    file.close();
}

// The processing methods take null arrays or zero frames to mean that nothing is loaded, so all
// three are reset together.
void TQPreview::release() {
    delete[] left;
    delete[] right;
    left = right = nullptr;
    frames = 0;
}

// Rounds frames / divisor to a count of spans, then adds spans until v is at most 1. With 264600
// frames and divisor 1.5, b is 2.499, so two spans give v = 0.375 + 0.5 = 0.875.
float TQPreview::syncValue(float divisor, float& b) const {
    const int whole = (int)((float)frames / divisor);
    b = (float)whole * (1.0f / kSpan) + 0.499f;
    // The start value 0.5 truncates to 0 spans and is skipped below, so the first count tried is
    // then 1.
    float bars = b >= 1.0f ? std::trunc(b) : 0.5f;
    for (;;) {
        const int spans = (int)bars;
        if (spans > 0) {
            const float v = (float)frames * 0.25f / ((float)spans * kSpan) + 0.5f;
            if (!(v > 1.0f))
                return v;
        }
        bars += 1.0f;
    }
}

int TQPreview::play(const char* path) {
    playing = false;
    if (!path || file.openafread(path) != 1)
        return 0;
    const int count = file.getnumsamples();
    release();
    if (count <= 0) {
        file.close();
        return 0;
    }
    left = new (std::nothrow) float[(std::size_t)count];
    right = new (std::nothrow) float[(std::size_t)count];
    if (!left || !right || file.readfloat(left, right) != 1) {
        release();
        file.close();
        return 0;
    }
    // Set only once both arrays are filled, and before syncValue, which reads it.
    frames = count;
    advance = 1.0f;
    if (synced) {
        float b = 0.0f;
        const float v = syncValue(1.5f, b);
        speed = v;
        advance = 2.0f * v + 0.0002f;
    }
    grainStart = 0.0;
    playing = true;
    return 1;
}

void TQPreview::stop() {
    release();
    playing = false;
}

void TQPreview::setspeed(float s) {
    speed = s;
    advance = 2.0f * s + 0.0002f;
}

int TQPreview::calcspeed() {
    if (frames <= 0 || !left)
        return 0;
    const float divisor = speed < 0.5f ? 2.0f - 4.0f * speed : 2.0f * speed;
    // Stops only a speed that is not a number; every other speed gives a divisor above 0.
    if (!(divisor > 0.0f))
        return 0;
    float b = 0.0f;
    const float v = syncValue(divisor, b);
    speed = v;
    advance = 2.0f * v + 0.0002f;
    return (int)b;
}

void TQPreview::process(float* outLeft, float* outRight, int n) {
    if (!left || !right || frames <= 0 || !outLeft || !outRight)
        return;
    if (synced) {
        processgrain(outLeft, outRight, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int k = (int)grainStart;
        outLeft[i] = left[k];
        outRight[i] = right[k];
        grainStart += 1.0;
        // Testing after the step keeps the index valid for the next sample. At the end of the file
        // the rest of the buffer stays as it was.
        if (grainStart >= (double)frames) {
            release();
            playing = false;
            return;
        }
    }
}

void TQPreview::processgrain(float* outLeft, float* outRight, int n) {
    if (!left || !right || frames <= 0 || !outLeft || !outRight)
        return;
    const double total = (double)frames;
    for (int i = 0; i < n; ++i) {
        const double position = (double)scale * phase + grainStart;
        if (position >= total) {
            release();
            playing = false;
            return;
        }
        const long k = (long)position;
        float sL = left[k], sR = right[k];
        // The phase left in this grain. With the default lengths the crossfade starts once fewer
        // than 2000 of the 2662 steps remain; at r = 1000 both grains weigh 0.5.
        const double r = (double)phaseStep * (double)grainLength - phase;
        if (r < (double)crossfadeLength) {
            // Where the next grain begins, brought into the file however far it lies outside.
            double j = std::trunc(((double)grainLength * (double)advance - r) * (double)scale + grainStart);
            j = std::fmod(j, total);
            if (j < 0.0)
                j += total;
            const long jj = (long)j;
            const float w = (float)(((double)crossfadeLength - r) / (double)crossfadeLength);
            sL = crossfadeGain * (w * left[jj] + (1.0f - w) * sL);
            sR = crossfadeGain * (w * right[jj] + (1.0f - w) * sR);
        }
        outLeft[i] += sL;
        outRight[i] += sR;
        phase += (double)phaseStep;
        countdown -= 1.0f;
        if (countdown <= 0.0f) {
            countdown = grainLength;
            // The same distance that j reaches at r = 0, so the reading that was fading in carries
            // on as the new grain.
            grainStart += (double)grainLength * (double)advance * (double)scale;
            phase = 0.0;
        }
    }
}
