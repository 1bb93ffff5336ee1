#pragma once
// Runs one effect the way an engine does. The driver owns a context (TQSystemInfo) with its memory
// and tempo managers. Scripted changes are applied at step boundaries, in this order: sample rate
// and tempo (told to the effect through the tempo manager), attributes, parameters, dry/wet. A
// step is one control interval for an effect that needs a clock (clock(), then one block call of
// exactly that interval) and the block size otherwise.
//
// prepare() applies the changes scripted for position 0, sends every parameter (its scripted
// value at 0, or its default: effects keep 0 until told) and calls the effect's prepare().
// process() then continues the stream; it allocates nothing. Like the engine's block, it runs
// with flush-to-zero and denormals-are-zero set and gives the caller's mode back after.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FxSignals.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"

class TQEffect;

namespace tqfx {

// Sets the context's control interval and the fields derived from it.
void setControlInterval(TQSystemInfo& context, int frames);

class FxDriver {
public:
    // The rate must lie in the context's range (11050 to 196000 Hz), the interval be at least 1.
    explicit FxDriver(float sampleRate = 44100.0f, double tempo = 120.0, int controlInterval = 200);
    ~FxDriver();
    FxDriver(const FxDriver&) = delete;
    FxDriver& operator=(const FxDriver&) = delete;

    // Builds a registered class on this driver's context (replacing any effect held), driven with
    // the block call the class takes.
    bool create(std::string_view className, std::string& error);
    // Takes an effect built on context().
    TQEffect& adopt(std::unique_ptr<TQEffect> effect);
    TQEffect* effect() const { return fx.get(); }
    void destroyEffect();

    TQSystemInfo& context() { return info; }
    TQMemoryManager& memory() { return memoryManager; }
    TQBPMChangeManager& tempoManager() { return tempoChangeManager; }

    // Changes at a position in frames from the start of the stream; they take effect at the first
    // step boundary at or after it.
    void setParameter(unsigned index, float value, std::size_t at = 0);
    void setAttribute(int id, int value, std::size_t at = 0);
    void setDryWet(float amount, std::size_t at = 0);
    void setTempo(double bpm, std::size_t at);
    void setSampleRate(float rate, std::size_t at);
    // Frames per block call for effects without a clock (0: the control interval).
    void setBlockSize(int frames) {
        blockSize = frames;
        chooseStep();
    }
    // blockprocessWet instead of blockprocess.
    void setWetOnly(bool wet) { wetOnly = wet; }
    // False: process() leaves the floating-point mode as the caller has it (subnormal numbers
    // pass), to see what the effects themselves do against them.
    void setFlushDenormals(bool flush) { flushDenormals = flush; }

    // True when the effect answers prepare() with 1.
    bool prepare();
    void process(float* left, float* right, std::size_t frames);
    // prepare() and the whole signal in place; the result of prepare().
    bool render(Stereo& audio);

    std::size_t position() const { return streamPosition; }
    std::size_t stepLength() const { return step; }

private:
    enum Kind { kRate, kTempo, kAttribute, kParameter, kDryWet };
    struct Event {
        std::size_t at;
        Kind kind;
        int index;
        double value;
    };
    void apply(const Event& e);
    void chooseStep();

    TQMemoryManager memoryManager;
    TQBPMChangeManager tempoChangeManager;
    TQSystemInfo info;
    std::unique_ptr<TQEffect> fx;
    std::vector<Event> events;
    std::size_t nextEvent = 0;
    std::size_t streamPosition = 0;
    std::size_t positionInStep = 0;
    std::size_t step = 200;
    int blockSize = 0;
    bool wetOnly = false;
    bool clocked = false;
    bool flushDenormals = true;
};

}  // namespace tqfx
