/*
 * Plays a script of changes into one effect while cutting the audio into steps. The setters only
 * queue events; prepare() sorts the queue, applies what belongs to position 0 and leaves nextEvent
 * at the first later change, from where process() carries on at each step start. The queue is not
 * emptied, so another prepare() replays the script from the beginning. Events queued after
 * prepare() stay unsorted until the next one.
 */
#include "FxDriver.h"

#include <algorithm>
#include <cstdint>

#include "FxRegistry.h"
#include "effects/TQEffect.h"
#include "foundation/TQDenormalsOff.h"

namespace tqfx {

// The rate, samplesPerMs and the beat lengths must already be set in the context, because the
// derived fields are computed from them. With 200 frames at 44100 Hz, controlPeriod becomes about
// 0.00454 s. Intervals below 1 are raised to 1, which keeps the division valid.
void setControlInterval(TQSystemInfo& c, int frames) {
    if (frames < 1)
        frames = 1;
    c.controlLength = (float)frames;
    c.controlLengthInt = frames;
    c.controlLengthInv = 1.0f / (float)frames;
    c.controlPeriod = c.controlLength / c.sampleRate;
    c.controlStepsPerMs = c.samplesPerMs * c.controlLengthInv;
    c.samplesPerControlExact = c.samplesPerBeatExact / (double)c.controlLength;
    c.samplesPerControl = c.controlLengthInv * c.samplesPerBeat;
}

FxDriver::FxDriver(float sampleRate, double tempo, int controlInterval)
    : info(1, &memoryManager, &tempoChangeManager, nullptr) {
    info.applyTempo(tempo);
    info.applySampleRate(sampleRate);
    setControlInterval(info, controlInterval);
    step = (std::size_t)info.controlLengthInt;
}

// The effect goes first, while the context and the managers it was built on still exist.
FxDriver::~FxDriver() { destroyEffect(); }

void FxDriver::destroyEffect() { fx.reset(); }

bool FxDriver::create(std::string_view className, std::string& error) {
    const FxClass* c = findFxClass(className);
    if (!c) {
        error = "unknown effect class '" + std::string(className) + "'";
        return false;
    }
    // The old effect is destroyed before the new one is built on the same context. An unknown name
    // has returned by now and leaves the held effect in place.
    fx.reset();
    fx = c->make(info);
    wetOnly = c->wetOnly;
    chooseStep();
    return true;
}

// The pointer must not be null, since the result is a reference to the effect. Unlike create(),
// this leaves wetOnly as it was.
TQEffect& FxDriver::adopt(std::unique_ptr<TQEffect> effect) {
    fx = std::move(effect);
    chooseStep();
    return *fx;
}

// An effect with a clock gets the control interval whatever the block size; without one, a block
// size of 64 gives steps of 64. The position in the step restarts too, as an old offset could lie
// beyond a shorter step.
void FxDriver::chooseStep() {
    clocked = fx && fx->needsClock();
    step = clocked || blockSize < 1 ? (std::size_t)info.controlLengthInt : (std::size_t)blockSize;
    positionInStep = 0;
}

void FxDriver::setParameter(unsigned index, float value, std::size_t at) {
    events.push_back({at, kParameter, (int)index, value});
}

void FxDriver::setAttribute(int id, int value, std::size_t at) {
    events.push_back({at, kAttribute, id, (double)value});
}

void FxDriver::setDryWet(float amount, std::size_t at) { events.push_back({at, kDryWet, 0, amount}); }

void FxDriver::setTempo(double bpm, std::size_t at) { events.push_back({at, kTempo, 0, bpm}); }

void FxDriver::setSampleRate(float rate, std::size_t at) { events.push_back({at, kRate, 0, rate}); }

void FxDriver::apply(const Event& e) {
    switch (e.kind) {
    case kRate:
        // The context is updated before the clients are told, so a client that reads it during the
        // call finds the new values. Tempo changes follow the same order.
        info.applySampleRate((float)e.value);
        tempoChangeManager.informClientsSRate();
        break;
    case kTempo:
        info.applyTempo(e.value);
        tempoChangeManager.informClientsBPM();
        break;
    case kAttribute: fx->setAttribute(e.index, (int)e.value); break;
    case kParameter: fx->setParameter((unsigned)e.index, (float)e.value); break;
    case kDryWet: fx->setdrywet((float)e.value); break;
    }
}

bool FxDriver::prepare() {
    if (!fx)
        return false;
    chooseStep();
    streamPosition = 0;
    // By the boundary each change waits for, then by kind.
    const std::size_t length = step;
    // Rounds up to a step number: with steps of 200, position 0 gives 0, 1 to 200 give 1 and 201
    // gives 2. A parameter at 150 and a tempo at 200 therefore share a boundary, and the tempo
    // goes first by kind.
    auto boundary = [length](const Event& e) { return (e.at + length - 1) / length; };
    // The sort must be stable: changes of one kind at one boundary keep the order they were queued
    // in, so the last one wins.
    std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
        const std::size_t ba = boundary(a), bb = boundary(b);
        return ba != bb ? ba < bb : a.kind < b.kind;
    });

    // Position 0: context, attributes, then every parameter, then dry/wet.
    std::size_t end = 0;
    // Only position 0 rounds to boundary 0, so these events form the front of the sorted queue.
    while (end < events.size() && events[end].at == 0)
        ++end;
    const int count = fx->paramCount;
    // Collecting the values first means each parameter in range is sent once, with its last
    // scripted value or else its default.
    std::vector<float> start(count);
    for (int i = 0; i < count; ++i)
        start[i] = fx->getDefaultValue(i);
    for (std::size_t k = 0; k < end; ++k) {
        const Event& e = events[k];
        if (e.kind == kParameter) {
            if (e.index >= 0 && e.index < count)
                start[e.index] = (float)e.value;
            else
                apply(e);  // the effect answers an index it does not know
        } else if (e.kind != kDryWet) {
            apply(e);
        }
    }
    for (int i = 0; i < count; ++i)
        fx->setParameter((unsigned)i, start[i]);
    for (std::size_t k = 0; k < end; ++k)
        if (events[k].kind == kDryWet)
            apply(events[k]);
    nextEvent = end;
    return fx->prepare() == 1;
}

void FxDriver::process(float* left, float* right, std::size_t frames) {
    if (!fx)
        return;
    const TQDenormalsOff denormalsOff(flushDenormals);
    while (frames > 0) {
        if (positionInStep == 0) {
            // Within one boundary the events are ordered by kind, not position, but none lies
            // beyond the boundary itself, so an event with a later position cannot hold up those
            // behind it.
            while (nextEvent < events.size() && events[nextEvent].at <= streamPosition)
                apply(events[nextEvent++]);
            if (clocked)
                fx->clock();
        }
        // A call may end inside a step. With steps of 200, a call of 300 frames runs 200 and then
        // 100; the next call first finishes the remaining 100 without another clock or new events.
        const std::size_t n = std::min(step - positionInStep, frames);
        if (wetOnly)
            fx->blockprocessWet(left, right, (int)n);
        else
            fx->blockprocess(left, right, (int)n);
        left += n;
        right += n;
        frames -= n;
        streamPosition += n;
        positionInStep += n;
        if (positionInStep == step)
            positionInStep = 0;
    }
}

bool FxDriver::render(Stereo& audio) {
    const bool ready = prepare();
    // The signal is processed even when prepare() did not answer 1; with no effect held, it stays
    // unchanged.
    process(audio.left.data(), audio.right.data(), audio.frames());
    return ready;
}

}  // namespace tqfx
