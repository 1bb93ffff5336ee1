#pragma once
// A host callback for tests. It records every call. For a plug-in record that has not been
// registered (as during an engine's construction, before the adapter knows the instance) it
// answers 0 and writes nothing; for a registered record it answers as the AAX adapter does.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin/aeffect.h"

namespace tqtest {

struct HostCall {
    AEffect* effect = nullptr;
    int opcode = 0;
    int index = 0;
    VstIntPtr value = 0;
    void* ptr = nullptr;
    float opt = 0.0f;
    std::string text;  // the asked text of a can-do request
    bool registered = false;
    VstIntPtr answer = 0;
};

class TestHost {
public:
    // The newest host of the process receives every callback.
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    static VstIntPtr callback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

    void registerEffect(AEffect* effect) { registered.insert(effect); }
    void unregisterEffect(AEffect* effect) { registered.erase(effect); }

    // Calls with the given opcode, in order.
    std::vector<HostCall> callsWith(int opcode) const;

    std::string vendor = "Avid";
    std::string product = "Pro Tools";
    double sampleRate = 44100.0;
    VstTimeInfo timeInfo{};
    // A registered record gets this answer for the opcode instead of the adapter's.
    std::map<int, VstIntPtr> scripted;

    std::vector<HostCall> calls;

private:
    VstIntPtr answer(HostCall& call);

    std::set<AEffect*> registered;
    TestHost* previous;
};

}  // namespace tqtest
