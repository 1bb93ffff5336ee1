/*
 * Gives the adapter tests a shared bundle, fresh plug-in instances and a way into the test engine
 * inside the loaded module. The bundle is opened once, and the probe functions are looked up in
 * that same loaded copy, so what a test reads is the state its own instances changed. The probe
 * functions find an instance's engine by its parameter object. Tests create an instance, check it
 * for null and only then use the other helpers.
 */
#pragma once
// Opens the adapter's test bundle through the stand-in host and reaches the test engine's probe.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "bundle/TestEngineProbe.h"

namespace adaptertest {

using platform::aaxhost::Bundle;
using platform::aaxhost::InstanceSettings;
using platform::aaxhost::PluginInstance;

// Indexes into the effect's component list, in the order in which the adapter describes them.
constexpr size_t kMono = 0, kStereo = 1;

struct Probes {
    TestEngineProbeProc probe = nullptr;
    TestEngineCallHostProc callHost = nullptr;
    TestEngineValueProc value = nullptr;
    TestAdapterListProc list = nullptr;
    TestEngineRecordProc record = nullptr;
    TestAdapterCallbackProc callback = nullptr;
};

// The result of the first call is kept for the whole process, even a failed one, so later calls
// return the same null without trying again.
inline std::shared_ptr<Bundle> bundle() {
    static std::shared_ptr<Bundle> b = [] {
        std::string error;
        auto opened = Bundle::open(TQ_ADAPTER_BUNDLE, error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }();
    return b;
}

inline const Probes& probes() {
    static Probes p = [] {
        Probes q;
        auto b = bundle();
        if (!b)
            return q;
        // RTLD_NOLOAD gives a handle only if the module is already loaded. A second copy would
        // have its own globals, and the probes would then look at engines no test uses.
        void* handle = dlopen(b->modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_TRUE(handle);
        if (!handle)
            return q;
        q.probe = reinterpret_cast<TestEngineProbeProc>(dlsym(handle, "testEngineProbe"));
        q.callHost = reinterpret_cast<TestEngineCallHostProc>(dlsym(handle, "testEngineCallHost"));
        q.value = reinterpret_cast<TestEngineValueProc>(dlsym(handle, "testEngineValue"));
        q.list = reinterpret_cast<TestAdapterListProc>(dlsym(handle, "testAdapterList"));
        q.record = reinterpret_cast<TestEngineRecordProc>(dlsym(handle, "testEngineRecord"));
        q.callback = reinterpret_cast<TestAdapterCallbackProc>(dlsym(handle, "testAdapterCallback"));
        EXPECT_TRUE(q.probe && q.callHost && q.value && q.list && q.record && q.callback);
        dlclose(handle);  // the bundle keeps its own reference
        return q;
    }();
    return p;
}

// Returns null after recording a failure, so the caller has to stop by itself.
inline std::unique_ptr<PluginInstance> instance(size_t component, double rate = 48000.0, int maxBlock = 4096) {
    std::string error;
    InstanceSettings s{rate, maxBlock, 1024};
    auto inst = PluginInstance::create(bundle(), 0, component, s, error);
    EXPECT_TRUE(inst) << error;
    return inst;
}

inline TestEngineProbe& probe(PluginInstance& p) {
    TestEngineProbe* pr = probes().probe(p.parameters());
    EXPECT_TRUE(pr);
    return *pr;
}

inline VstIntPtr callHost(PluginInstance& p, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f) {
    return probes().callHost(p.parameters(), opcode, index, value, ptr, opt);
}

inline float engineValue(PluginInstance& p, int index) { return probes().value(p.parameters(), index); }

// The same seed gives the same samples, so a failure can be repeated.
inline std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

// Finite and not subnormal.
inline bool clean(float x) { return std::isfinite(x) && (x == 0.0f || std::fpclassify(x) == FP_NORMAL); }

// A failed assertion here leaves only this helper; the calling test goes on.
inline void set(PluginInstance& p, const std::string& id, double v) {
    std::string error;
    ASSERT_TRUE(p.setParameter(id, v, error)) << error;
}

}  // namespace adaptertest
