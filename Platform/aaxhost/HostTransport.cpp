/*
 * Keeps a musical position as a fractional tick count and answers tempo, meter, position and loop
 * queries from it. The setters take quarter notes and store ticks, and advance moves the count on
 * by the length of a block. Each query checks mFailing before its pointers, and an error leaves
 * the outputs untouched.
 */
#include "Platform/aaxhost/HostTransport.h"

#include <cmath>

namespace platform::aaxhost {

AAX_Result HostTransport::GetCurrentTempo(double* bpm) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!bpm)
        return AAX_ERROR_NULL_ARGUMENT;
    *bpm = mTempo;
    return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* playing) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!playing)
        return AAX_ERROR_NULL_ARGUMENT;
    *playing = mPlaying;
    return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!numerator || !denominator)
        return AAX_ERROR_NULL_ARGUMENT;
    *numerator = mNum;
    *denominator = mDen;
    return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(int64_t* ticks) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!ticks)
        return AAX_ERROR_NULL_ARGUMENT;
    *ticks = int64_t(mTicks);
    return AAX_SUCCESS;
}

AAX_Result HostTransport::GetTicksPerQuarter(uint32_t* ticks) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!ticks)
        return AAX_ERROR_NULL_ARGUMENT;
    *ticks = uint32_t(kTicksPerQuarter);
    return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const {
    if (mFailing)
        return AAX_ERROR_NOT_AVAILABLE;
    if (!looping || !startTick || !endTick)
        return AAX_ERROR_NULL_ARGUMENT;
    *looping = mLooping;
    *startTick = mLoopStart;
    *endTick = mLoopEnd;
    return AAX_SUCCESS;
}

namespace {
// NaN fails both comparisons, so it is refused together with negative and too large values.
bool validQuarters(double q) { return q >= 0.0 && q <= HostTransport::kMaxQuarters; }
}  // namespace

bool HostTransport::setPosition(double quarters) {
    if (!validQuarters(quarters))
        return false;
    // Rounds to the nearest whole tick: 1.5 quarters gives 1440000.
    mTicks = std::floor(quarters * double(kTicksPerQuarter) + 0.5);
    return true;
}

bool HostTransport::setLoop(double startQuarters, double endQuarters) {
    if (!validQuarters(startQuarters) || !validQuarters(endQuarters))
        return false;
    mLoopStart = int64_t(std::llround(startQuarters * double(kTicksPerQuarter)));
    mLoopEnd = int64_t(std::llround(endQuarters * double(kTicksPerQuarter)));
    // Compares the rounded ticks, so two ends that fall on the same tick leave the loop off.
    mLooping = mLoopEnd > mLoopStart;
    return true;
}

void HostTransport::advance(int64_t frames, double sampleRate) {
    if (!mPlaying || frames <= 0 || !(sampleRate > 0.0))
        return;
    // The fraction of a tick stays in mTicks, so it is not lost from block to block. At 120 bpm,
    // 480 frames at 48000 Hz are 0.02 quarters, or 19200 ticks.
    mTicks += double(frames) * mTempo / 60.0 / sampleRate * double(kTicksPerQuarter);
    if (mLooping && mTicks >= double(mLoopEnd)) {
        double length = double(mLoopEnd - mLoopStart);
        // Carries the overshoot into the loop, even when it is longer than the loop: with a loop
        // of 0 to 960000, tick 970000 becomes 10000. setLoop turns looping on only for a positive
        // length, so the divisor is not zero.
        mTicks = double(mLoopStart) + std::fmod(mTicks - double(mLoopEnd), length);
    }
}

}  // namespace platform::aaxhost
