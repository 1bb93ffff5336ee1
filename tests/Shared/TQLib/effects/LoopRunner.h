#pragma once
// Runs a loop effect over a stereo signal the way an engine does, with actions (triggers, tempo
// changes, resets) at chosen frames. The effect is built on the runner's context, whose managers
// it registers with; destroy it before the runner.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effects/TQEffect.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQSystemInfo.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

namespace looptest {

struct Action {
    std::size_t at;  // frame from the start of the signal
    std::function<void()> run;
};

class LoopRunner {
public:
    explicit LoopRunner(float rate = 44100.0f, double tempo = 120.0, int control = 200) : host(rate, tempo, control) {}

    TQSystemInfo& context() { return host.context(); }
    tqfx::FxDriver& driver() { return host; }

    // A tempo notice as the engine gives it.
    void setTempo(double bpm) {
        host.context().applyTempo(bpm);
        host.tempoManager().informClientsBPM();
    }

    // Effects with a clock get blocks of one control interval, each after its actions and one
    // clock(); an action waits for the first interval that starts at or after its frame. Effects
    // without a clock get their blocks split at every action frame. `process` replaces the block
    // call (for owners that also feed a recording step).
    void run(TQEffect& fx, tqfx::Stereo& audio, std::vector<Action> actions,
             const std::function<void(float*, float*, int)>& process = nullptr) {
        std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.at < b.at; });
        const std::size_t frames = audio.frames();
        const std::size_t interval = (std::size_t)host.context().controlLengthInt;
        const bool clocked = fx.needsClock();
        std::size_t next = 0;
        std::size_t pos = 0;
        while (pos < frames) {
            while (next < actions.size() && actions[next].at <= pos)
                actions[next++].run();
            std::size_t n = std::min(interval, frames - pos);
            if (clocked)
                fx.clock();
            else if (next < actions.size())
                n = std::min(n, actions[next].at - pos);
            float* l = audio.left.data() + pos;
            float* r = audio.right.data() + pos;
            if (process)
                process(l, r, (int)n);
            else
                fx.blockprocess(l, r, (int)n);
            pos += n;
        }
    }

private:
    tqfx::FxDriver host;
};

// The rates the stress runs cover.
inline constexpr float stressRates[] = {44100.0f, 96000.0f, 192000.0f};

// Counts the heap allocations of one run, from its first frame to its end, leaving out what the
// actions wrapped by uncounted() make (tempo notices may reallocate).
class CountedRun {
public:
    CountedRun() { allocations.pause(); }

    std::function<void()> uncounted(std::function<void()> f) {
        return [this, f = std::move(f)] {
            allocations.pause();
            f();
            allocations.resume();
        };
    }

    // LoopRunner::run with the counter on; returns the allocations counted.
    long run(LoopRunner& r, TQEffect& fx, tqfx::Stereo& audio, std::vector<Action> actions,
             const std::function<void(float*, float*, int)>& process = nullptr) {
        // Resumed by the first action, so the runner's own sorting is not counted.
        actions.insert(actions.begin(), Action{0, [this] { allocations.resume(); }});
        r.run(fx, audio, std::move(actions), process);
        allocations.pause();
        return allocations.count();
    }

private:
    tqtest::AllocationCounter allocations;
};

// What a stress run must end with: nothing allocated, both channels finite and, where `tail` is
// not 0, the last `tail` frames of the left channel still sounding (above -40 dB).
inline void expectSteady(long allocations, const tqfx::Stereo& audio, std::size_t tail, const std::string& tag) {
    EXPECT_EQ(allocations, 0) << tag;
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << tag;
    EXPECT_TRUE(tqfx::checkFinite(audio.right).ok()) << tag;
    if (tail != 0) {
        EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).last(tail)), -40.0) << tag;
    }
}

}  // namespace looptest
