#pragma once
// Runs a stage at twice the sample rate: resampleNto2N doubles a block (each input stands at an odd
// position, the sample before it is a first-order allpass interpolation with coefficient 0.5), and
// resample2NtoN halves a doubled block again, either for one channel through four fixed
// second-order sections (the caller keeps their 16 states) or for a stereo pair through an 11-tap
// half-band FIR (the object keeps its history; two samples of delay at the lower rate, DC gain
// 0.981616). It also owns two work buffers of twice the block size for its owner.
//
// Not an effect: an owner calls checkBufferSize off the audio thread, init at a start and the
// resamplers per block; they allocate nothing.
#include <cstddef>

class TQOverSampler {
public:
    struct alignas(16) Pair {
        float left;
        float right;
    };

    TQOverSampler() = default;
    ~TQOverSampler();
    TQOverSampler(const TQOverSampler&) = delete;
    TQOverSampler& operator=(const TQOverSampler&) = delete;

    // Grows both work buffers to 2 x frames floats when they hold fewer than that; the contents
    // are undefined. When the allocation fails the object is left without buffers (capacity 0).
    void checkBufferSize(unsigned frames);
    // Clears every filter state; allocates nothing.
    void init(unsigned frames);
    // Frees both buffers.
    void deinit();

    // 2 x frames samples out of frames in; state: {last input, last interpolated sample}.
    void resampleNto2N(const float* in, float* out, unsigned frames, float* state);
    // frames samples out of 2 x frames in, one channel; state: 16 floats (per section x-1, x-2,
    // y-1, y-2).
    void resample2NtoN(const float* in, float* out, unsigned frames, float* state);
    // The stereo pair: in[0], in[1] hold 2 x frames samples, out[0], out[1] receive frames.
    void resample2NtoN(float** in, float** out, unsigned frames);

    float* buffer0 = nullptr;
    float* buffer1 = nullptr;
    unsigned capacity = 0;
    float states[32] = {};  // one-channel decimation states for owners
    Pair history[10] = {};  // the last ten stereo inputs, oldest first

private:
    void clearStates();
};
