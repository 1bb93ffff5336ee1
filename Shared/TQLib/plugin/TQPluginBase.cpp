/*
 * At construction, asks the host for its vendor string and turns it into a numeric code kept for
 * later queries. Host-facing calls then work through small pieces of shared state: an atomic
 * counter marks display updates in progress, an atomic flag holds the bypass state, and a float
 * gate decides whether events are forwarded. Separately, prepareRegistry stores a product's
 * install and content paths, using the helpers that find the home folder and end paths with a
 * slash.
 */
#include "plugin/TQPluginBase.h"

#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

struct VendorText {
    // Must be lower case, because it is searched for in the lower-cased host string.
    const char* text;
    int32_t code;
};

// Searched in this order; the first text found decides.
// clang-format off
constexpr VendorText kVendors[] = {
    {"teal quarry", kTQHostTealQuarry},       {"native instruments", kTQHostNativeInstruments},
    {"native-instruments", kTQHostNativeInstruments}, {"fxpansion", kTQHostFXpansion},
    {"atomix", kTQHostAtomix},                {"steinberg", kTQHostSteinberg},
    {"presonus", kTQHostPreSonus},            {"ableton", kTQHostAbleton},
    {"avid", kTQHostAvid},
};
// clang-format on

std::string withTrailingSlash(std::string path) {
    // The empty test comes first because back() is undefined on an empty string; "" becomes "/".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The home folder: HOME, else the password database; empty when neither knows it.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0)
        return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // A lookup without a match can return 0 with found still null, so both are tested. pw_dir
    // points into buf, and the returned string copies it before buf is freed.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return std::string();
}

}  // namespace

TQPluginBase::TQPluginBase(audioMasterCallback audioMaster, int numPrograms, int numParams, bool flag)
    : AudioEffectX(audioMaster, numPrograms, numParams), constructionFlag(flag) {
    evaluateVendor();
    midiOutGate = 0.0f;
}

TQPluginBase::~TQPluginBase() = default;

void TQPluginBase::evaluateVendor() {
    hostVendorCode = kTQHostOther;
    // Starts empty: a host that answers nothing (or nobody, during construction) gives code 0.
    char vendor[72] = {};
    getHostVendorString(vendor);
    vendor[sizeof vendor - 1] = 0;
    for (const VendorText& v : kVendors) {
        const char* lower = tq_tolower(vendor);
        // Matches anywhere in the string; one holding both the first and the last table text gets
        // code 1.
        if (lower != nullptr && std::strstr(lower, v.text) != nullptr) {
            hostVendorCode = v.code;
            return;
        }
    }
}

bool TQPluginBase::setBypass(bool onOff) {
    // Relaxed order is enough because the flag publishes no other data.
    bypass.store(onOff, std::memory_order_relaxed);
    return onOff;
}

bool TQPluginBase::updateDisplay() {
    // A counter, not a flag: when one of two overlapping calls ends, it drops from 2 to 1 and
    // isUpdatingDisplay stays true.
    displayUpdates.fetch_add(1);
    const bool answered = AudioEffectX::updateDisplay();
    displayUpdates.fetch_sub(1);
    return answered;
}

bool TQPluginBase::setDrawingFlag(int32_t value) {
    int32_t seen = drawingFlag.load();
    // The strong form never fails spuriously, so false means the value really differed from seen.
    return drawingFlag.compare_exchange_strong(seen, value);
}

void TQPluginBase::updateParameterNames() {
    audioMasterCallback host = getHostCallback();
    if (constructionFlag && host != nullptr)
        host(getAeffect(), kTQAudioMasterParameterNamesChanged, 0, 0, nullptr, 0.0f);
}

void TQPluginBase::prepareRegistry(const char* name, bool, bool) {
    if (name == nullptr)
        return;
    TQRegistry registry(name);
    const std::string install = withTrailingSlash(std::string("/Applications/Teal Quarry/") + name);
    registry.setkeyvalue("installpath", install.c_str());
    const std::string home = homeFolder();
    // Without a home folder "contentpath" is not written, while the other two keys still are.
    if (!home.empty()) {
        const std::string content = withTrailingSlash(home + "/Documents/Teal Quarry/" + name);
        registry.setkeyvalue("contentpath", content.c_str());
    }
    registry.setkeyvalue("updatePathes", 0);
}

void TQPluginBase::TQ_sendVstEventsToHost(VstEvents* events) {
    if (midiOutGate == 0.0f)
        sendVstEventsToHost(events);
}
