/*
 * Captures a slice of the input on a trigger, then plays it back in fading repeats over the dry
 * signal. internalprepare fixes the slice length, the number of repeats and the dry level;
 * blockprocess first fills the buffers and afterwards loops them, with recording telling the two
 * phases apart. active stays set after the last repeat, so the input remains scaled until
 * unprepare. Tempo and sample rate changes resize the buffers, and updateState decides whether
 * triggers and blocks have any effect.
 */
#include "effects/TQRepeater.h"

#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

TQRepeater::TQRepeater(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQLooperBase(effectId, 5, info, sync, 1e-7f) {
    setName("TQRepeater");
    defineParameter(0, "Size", 0.6f);
    defineParameter(1, "Repeats", 1.0f);
    defineParameter(2, "Feedback", 0.2f);
    defineParameter(3, "Dry", 0.5f);
    defineParameter(4, "Gate", 0.5f);

    barSize = tqloop::barLength(info);
    for (TQArray<float>& b : buffer)
        tqloop::setupArray(b, info.memoryManager);
    if (barSize > 0)
        tqloop::allocArrays({&buffer[0], &buffer[1]}, (unsigned long)barSize);
    updateState();
    registerWithTempoManager();
    onSRATEChange();
    reset();
    for (unsigned index : {0u, 1u, 2u})
        setParameter(index, defaults[index]);
}

void TQRepeater::updateState() {
    if (barSize <= 0) {
        state = 3;
        return;
    }
    const unsigned long long n = (unsigned long long)barSize;
    // A slice can be as long as the bar, so both buffers must hold barSize samples before state
    // may become 0.
    state = buffer[0].data && buffer[1].data && buffer[0].capacity >= n && buffer[1].capacity >= n ? 0 : 1;
}

void TQRepeater::onBPMChange() {
    // The buffers only grow, so a slice recorded before stays readable.
    barSize = tqloop::barLength(*sysInfo);
    if (barSize > 0) {
        buffer[0].resize((unsigned long)barSize);
        buffer[1].resize((unsigned long)barSize);
    }
    updateState();
}

void TQRepeater::onSRATEChange() {
    onBPMChange();
    tqloop::zeroArrays({&buffer[0], &buffer[1]});
}

// Touches only the buffers: active, recording and the positions stay, so a cycle under way goes on
// from where it was.
void TQRepeater::reset() { tqloop::zeroArrays({&buffer[0], &buffer[1]}); }

void TQRepeater::clock() {}

void TQRepeater::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = tqloop::clampParameter(value);
    values[index] = value;
    if (index == 3)
        dryValue = value;
    else if (index == 4)
        applyGate(value);
}

void TQRepeater::setAttribute(int, int) {}

int TQRepeater::internalprepare() {
    if (state != 0)
        return 0;
    if (!active) {
        // A slice of at least one sample and at most the bar (the bar's entry, computed from the
        // exact beat length, can come out one sample longer).
        const double samples = getSyncSamples(values[0]);
        const unsigned n = (unsigned)barSize;
        repeatLength = samples >= (double)n ? n : (samples >= 1.0 ? (unsigned)samples : 1u);
        recordPosition = 0;
        recording = 1;
        playPosition = 0;
        // Adding 0.5 rounds to the nearest whole number: Repeats 0.5 gives 7.5 + 0.5 = 8, so 9
        // passes.
        repeatsLeft = 1 + (unsigned)(15.0f * values[1] + 0.5f);
        dryLevel = dryValue;
    }
    active = 1;
    repeatGain = 1.0f;
    return 1;
}

int TQRepeater::prepare() { return internalprepare(); }

void TQRepeater::unprepare() { active = 0; }

void TQRepeater::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0 || !active)
        return;
    float* io[2] = {left, right};
    if (recording) {
        int k = 0;
        // The copy must come before the dry scaling below, which works in place; otherwise the
        // slice would hold the scaled input. recordPosition carries over, so a slice can span many
        // blocks.
        for (; k < frames && recordPosition < repeatLength; ++k, ++recordPosition) {
            buffer[0].data[recordPosition] = left[k];
            buffer[1].data[recordPosition] = right[k];
        }
        if (recordPosition >= repeatLength)
            recording = 0;
        for (float* x : io)
            for (int i = 0; i < frames; ++i)
                x[i] *= dryLevel;
        return;
    }
    for (float* x : io)
        for (int i = 0; i < frames; ++i)
            x[i] *= dryLevel;
    const float* slice[2] = {buffer[0].data, buffer[1].data};
    for (int k = 0; k < frames && repeatsLeft > 0; ++k) {
        left[k] += slice[0][playPosition] * repeatGain;
        right[k] += slice[1][playPosition] * repeatGain;
        if (++playPosition >= repeatLength) {
            // Feedback is read at the end of each pass, so a change is heard from the next pass
            // on. With 0.2 the gains run 1, 0.2, 0.04.
            repeatGain *= values[2];
            playPosition = 0;
            --repeatsLeft;
        }
    }
}

void TQRepeater::getParameterValueString(unsigned, float, char*, std::size_t) {}

bool TQRepeater::getBipolarDisplay(unsigned index) { return index == 1; }

void TQRepeater::fillParamMenu(unsigned, std::vector<std::string>&) const {}

float TQRepeater::getNumSteps(unsigned, int) const { return 0.0f; }
