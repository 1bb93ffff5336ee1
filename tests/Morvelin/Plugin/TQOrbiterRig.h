#pragma once
// An engine for orbiter, flight and moon tests: a scripted transport, a record of the host's
// automation calls (opcodes 0, 43 and 44), silence rendering in control blocks and the editor's
// mouse gestures on the harvester field and on the flight page.
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "support/EngineHost.h"

namespace orbitertest {

struct HostCall {
    int opcode;
    int index;
    float value;
};

struct Host {
    VstTimeInfo info{};
    std::vector<HostCall> calls;
};

inline Host& host() {
    static Host h;
    return h;
}

inline VstIntPtr callback(AEffect*, int opcode, int index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterGetTime)
        return (VstIntPtr)&host().info;
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        host().calls.push_back({opcode, index, opt});
    return 0;
}

struct Rig {
    explicit Rig(double tempo = 120.0) {
        TQUniClient::seedOverride = 4242u;
        host().info = VstTimeInfo{};
        host().info.tempo = tempo;
        host().info.flags = 0x400 | 0x200;
        engine = tqtest::newEngine(callback);
        engine->setSampleRate(44100.0f);
        left.assign(32, 0.0f);
        right.assign(32, 0.0f);
        blocks(1);
    }
    ~Rig() { writer.reset(); }

    TQUniClient& e() { return *engine; }

    // Renders n control blocks of silence on an audio thread of its own (the editor's commands
    // come from this thread); a playing transport moves on with them.
    // Between blocks the test's thread is the engine's writer, as a loader holding the engine
    // is: its commands and the stages it calls act at once.
    void blocks(int n) {
        writer.reset();
        std::thread audio([this, n] { run(n); });
        audio.join();
        writer.emplace(*engine);
    }
    void run(int n) {
        for (int k = 0; k < n; ++k) {
            float* io[2] = {left.data(), right.data()};
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            engine->processReplacing(io, io, 32);
            VstTimeInfo& t = host().info;
            if (t.flags & 2)
                t.ppqPos += 32.0 * t.tempo / (60.0 * 44100.0);
        }
    }
    void play() { host().info.flags |= 2; }
    void stop() { host().info.flags &= ~2; }

    // The harvester field: a mouse event at field pixel (mx, my), as the editor sends it.
    void field(float button, float mx, float my) {
        engine->orbiter.mouseButton = button;
        engine->orbiter.mouseRelY = 1.0f - my / 1054.0f;
        engine->setParameter(kCmdHarvesterMouse, mx / 1550.0f);
    }
    // The flight page: a mouse event at (mx, my) with the left and right buttons.
    void flight(float leftButton, float rightButton, float mx, float my) {
        engine->flightPath.leftButton = leftButton;
        engine->flightPath.rightButton = rightButton;
        engine->flightPath.relY = 1.0f - my / 1054.0f;
        engine->setParameter(kCmdFlightMouse, mx / 1550.0f);
    }
    // A left click on the flight page: press, one block, release, one block.
    void click(float mx, float my) {
        flight(1.0f, 0.0f, mx, my);
        blocks(2);
        flight(0.0f, 0.0f, mx, my);
        blocks(2);
    }

    float& harvX() { return engine->state.orbit.rx.data[0]; }
    float& harvY() { return engine->state.orbit.ry.data[0]; }
    float& count() { return engine->state.flight.path.data[0]; }

    std::unique_ptr<TQUniClient> engine;
    std::optional<TQUniClient::WriterScope> writer;
    std::vector<float> left, right;
};

}  // namespace orbitertest
