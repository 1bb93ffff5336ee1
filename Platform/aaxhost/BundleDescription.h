#pragma once
// What a bundle told the host about itself, copied out of the description calls.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/aax/AAX.h"

namespace platform::aaxhost {

using PropertyList = std::map<int32_t, int32_t>;

struct DataPortDescription {
    AAX_CFieldIndex field = 0;
    uint32_t size = 0;
    int32_t type = 0;
};

struct MidiNodeDescription {
    AAX_CFieldIndex field = 0;
    int32_t type = 0;
    std::string name;
    uint32_t channelMask = 0;
};

struct ProcessProcDescription {
    AAX_CProcessProc proc = nullptr;
    PropertyList properties;
};

struct ComponentDescription {
    std::vector<AAX_CFieldIndex> audioIn, audioOut, bufferLength;
    std::vector<DataPortDescription> dataPorts;
    std::vector<MidiNodeDescription> midiNodes;
    std::vector<ProcessProcDescription> procs;

    const PropertyList& properties() const { return procs.front().properties; }
    int32_t property(int32_t id, int32_t fallback = 0) const;
    int inputChannels() const;
    int outputChannels() const;
    AAX_CTypeID pluginID() const;
    // Number of context fields the host lays out (highest field index + 1).
    uint32_t fieldCount() const;
};

struct EffectDescription {
    std::string id;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    PropertyList properties;
    AAX_CCreateEffectParametersProc createParameters = nullptr;
    AAX_CCreateEffectGUIProc createGUI = nullptr;
    std::vector<ComponentDescription> components;

    std::string name() const { return names.empty() ? id : names.front(); }
};

struct BundleDescription {
    std::string manufacturer;
    std::vector<std::string> packageNames;
    std::vector<EffectDescription> effects;
    std::vector<std::string> notes;  // assertion reports and refused description calls
};

// 'TeQu' when all four characters print, else 0x54655175.
std::string fourCCText(uint32_t id);

}  // namespace platform::aaxhost
