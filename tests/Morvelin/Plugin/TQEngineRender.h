#pragma once
// A render harness for engine tests: a host callback that answers the time-info request with a
// scripted transport, block-wise rendering of stereo buffers through processReplacing, a log of
// the samples at which control blocks ran, and a float WAV writer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "support/EngineHost.h"
#include "support/Levels.h"

namespace rendertest {

struct Transport {
    VstTimeInfo info{};
    bool present = true;
    int64_t requests = 0;
    int lastFilter = 0;
};

inline Transport& transport() {
    static Transport t;
    return t;
}

inline VstIntPtr callback(AEffect*, int opcode, int, VstIntPtr value, void*, float) {
    if (opcode == audioMasterGetTime) {
        ++transport().requests;
        transport().lastFilter = (int)value;
        return transport().present ? (VstIntPtr)&transport().info : 0;
    }
    return 0;
}

struct Render {
    explicit Render(float rate = 44100.0f, uint32_t seed = 12345) {
        TQUniClient::seedOverride = seed;
        engine = tqtest::newEngine(callback);
        engine->setSampleRate(rate);
        engine->proc.controlObserver = [](void* user, int32_t sample) {
            static_cast<Render*>(user)->controlSamples.push_back(sample);
        };
        engine->proc.observerUser = this;
        controlSamples.reserve(1 << 16);
        stop(120.0);
    }

    // Recording and dense grains, wet only, no observer of control samples: the busiest plain
    // patch, for tests of what every block does.
    void busyPatch() {
        TQUniClient& e = *engine;
        e.proc.controlObserver = nullptr;
        e.setParameter(kParamDryWet, 1.0f);
        e.setParameter(kParamFxLevelEnv, 0.0f);
        e.setParameter(kParamBufferSize, 0.4f);
        e.setParameter(kParamRecTriggerMode, 0.0f);
        e.setParameter(kParamDensity, 1.0f);
        e.setParameter(kParamDMode, 1.0f);
    }

    void stop(double tempo) {
        auto& t = transport().info;
        t = VstTimeInfo{};
        t.tempo = tempo;
        t.flags = 0x400 | 0x200;
    }
    void play(double ppq, double tempo) {
        auto& t = transport().info;
        t.ppqPos = ppq;
        t.tempo = tempo;
        t.flags |= 2 | 0x200 | 0x400;
    }
    void cycle(double start, double end) {
        auto& t = transport().info;
        t.cycleStartPos = start;
        t.cycleEndPos = end;
        t.flags |= 4 | 0x1000;
    }

    // Renders in[0..n) into out (resized), in blocks of blockSize; a playing transport moves on
    // by each block's length at the scripted tempo. Logged control samples are offsets into the
    // whole render.
    void render(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                std::vector<float>& outR, int blockSize) {
        const size_t n = inL.size();
        outL.assign(n, 0.0f);
        outR.assign(n, 0.0f);
        std::vector<float> bl(blockSize), br(blockSize);
        for (size_t at = 0; at < n; at += (size_t)blockSize) {
            const int frames = (int)std::min<size_t>((size_t)blockSize, n - at);
            std::memcpy(bl.data(), inL.data() + at, sizeof(float) * (size_t)frames);
            std::memcpy(br.data(), inR.data() + at, sizeof(float) * (size_t)frames);
            float* io[2] = {bl.data(), br.data()};
            const size_t before = controlSamples.size();
            engine->processReplacing(io, io, frames);
            for (size_t k = before; k < controlSamples.size(); ++k)
                controlSamples[k] += (int32_t)at;
            std::memcpy(outL.data() + at, bl.data(), sizeof(float) * (size_t)frames);
            std::memcpy(outR.data() + at, br.data(), sizeof(float) * (size_t)frames);
            auto& t = transport().info;
            if (t.flags & 2)
                t.ppqPos += (double)frames * t.tempo / (60.0 * engine->sysInfo.sampleRate);
        }
    }

    // Renders n samples of silence.
    void run(size_t n, int blockSize = 32) {
        std::vector<float> z(n, 0.0f), oL, oR;
        render(z, z, oL, oR, blockSize);
    }

    std::unique_ptr<TQUniClient> engine;
    std::vector<int32_t> controlSamples;
};

// Writes a 32-bit float stereo WAV; false when the file cannot be written.
inline bool writeWav(const std::string& path, const std::vector<float>& l, const std::vector<float>& r, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t frames = (uint32_t)l.size();
    const uint32_t dataBytes = frames * 8;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);
    u16(2);
    u32((uint32_t)rate);
    u32((uint32_t)rate * 8);
    u16(8);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        std::fwrite(&l[i], 4, 1, f);
        std::fwrite(&r[i], 4, 1, f);
    }
    return std::fclose(f) == 0;
}

inline std::vector<float> sine(size_t n, float freq, float rate, float amp) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amp * (float)std::sin(2.0 * M_PI * freq * (double)i / rate);
    return v;
}

// The output DC blocker, y = x - x1 + 0.998 y1, over x from a state at rest.
inline std::vector<float> dcBlocked(const std::vector<float>& x) {
    std::vector<float> y(x.size());
    float x1 = 0.0f, y1 = 0.0f;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = x[i] - x1 + 0.998f * y1;
        x1 = x[i];
        y1 = y[i];
    }
    return y;
}

// What a new Render plays of one input channel x while the transport stands: the dry signal, its
// gain rising from 0 to 1 over the first control block, through the DC blocker.
inline std::vector<float> dryOutput(std::vector<float> x) {
    for (size_t i = 0; i < 32 && i < x.size(); ++i)
        x[i] *= (float)(i + 1) / 32.0f;
    return dcBlocked(x);
}

using tqtest::rms;

}  // namespace rendertest
