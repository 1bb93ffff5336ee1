#pragma once
// A host callback for engine tests: answers the product and vendor strings it is given and
// records every opcode it receives.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"
#include "support/EngineHost.h"

namespace enginetest {

struct HostCall {
    int opcode;
    int index;
    VstIntPtr value;
    std::vector<unsigned char> record;  // the bytes of the opcode-35 record
};

struct Host {
    std::string product;
    std::string vendor;
    std::vector<HostCall> calls;
};

inline Host& host() {
    static Host h;
    return h;
}

inline VstIntPtr callback(AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float) {
    HostCall call{opcode, index, value, {}};
    if (opcode == audioMasterGetProductString && ptr && !host().product.empty()) {
        std::strcpy(static_cast<char*>(ptr), host().product.c_str());
        return 1;
    }
    if (opcode == audioMasterGetVendorString && ptr && !host().vendor.empty()) {
        std::strcpy(static_cast<char*>(ptr), host().vendor.c_str());
        return 1;
    }
    if (opcode == audioMasterVendorSpecific && ptr) {
        auto* bytes = static_cast<unsigned char*>(ptr);
        call.record.assign(bytes, bytes + 24);
    }
    host().calls.push_back(call);
    return 0;
}

inline std::unique_ptr<TQUniClient> makeEngine() { return tqtest::newEngine(callback); }

}  // namespace enginetest
