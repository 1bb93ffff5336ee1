/*
 * Plays the host's side of the description calls and turns what the plug-in registers into plain
 * description structs. The collection hands out effect descriptors and property maps, and effect
 * descriptors hand out component descriptors; these objects stay owned on the host's side. Data
 * moves upward by copying: a property map into a component or effect, a component into its effect,
 * an effect into the collection. Each add call checks its argument, and many refusals also leave a
 * note explaining why. A descriptor that is never added therefore has no influence on the result.
 */
#include "Platform/aaxhost/HostCollection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace platform::aaxhost {

namespace {

constexpr size_t kMaxText = 256;
constexpr AAX_CFieldIndex kMaxField = 64;
constexpr uint32_t kMaxPortSize = 4096;

// Null becomes an empty string, and text without a terminator in its first 256 characters is cut
// there.
std::string boundedText(const char* text) {
    if (!text)
        return {};
    return std::string(text, strnlen(text, kMaxText));
}

}  // namespace

int32_t ComponentDescription::property(int32_t id, int32_t fallback) const {
    // properties() takes the front of procs, which is undefined on an empty list. Only the first
    // procedure's properties are consulted.
    if (procs.empty())
        return fallback;
    auto it = properties().find(id);
    return it == properties().end() ? fallback : it->second;
}

int ComponentDescription::inputChannels() const {
    return AAX_STEM_FORMAT_CHANNEL_COUNT(property(AAX_eProperty_InputStemFormat));
}

int ComponentDescription::outputChannels() const {
    return AAX_STEM_FORMAT_CHANNEL_COUNT(property(AAX_eProperty_OutputStemFormat));
}

AAX_CTypeID ComponentDescription::pluginID() const { return AAX_CTypeID(property(AAX_eProperty_PlugInID_Native)); }

// Gaps count as well: fields 0, 1 and 5 give 6. Without any field the result is 0.
uint32_t ComponentDescription::fieldCount() const {
    uint32_t n = 0;
    auto see = [&](AAX_CFieldIndex f) { n = std::max(n, f + 1); };
    for (auto f : audioIn)
        see(f);
    for (auto f : audioOut)
        see(f);
    for (auto f : bufferLength)
        see(f);
    for (auto& p : dataPorts)
        see(p.field);
    for (auto& m : midiNodes)
        see(m.field);
    return n;
}

std::string fourCCText(uint32_t id) {
    char c[4] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
    // A byte of 0x80 or more fails whether char is signed or not: it is either negative, and so
    // below 0x20, or above 0x7e.
    bool printable = std::all_of(c, c + 4, [](char ch) { return ch >= 0x20 && ch < 0x7f; });
    char buffer[16];
    if (printable)
        std::snprintf(buffer, sizeof buffer, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else
        std::snprintf(buffer, sizeof buffer, "0x%08x", id);
    return buffer;
}

// Property storage behind the interface the plug-in sees. Adding a property again overwrites its
// earlier value.
class HostPropertyMap : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override {
        values[int32_t(property)] = value;
        return AAX_SUCCESS;
    }
    bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override {
        auto it = values.find(int32_t(property));
        // When the property is absent, the caller's value is left untouched.
        if (it == values.end() || !value)
            return false;
        *value = it->second;
        return true;
    }
    PropertyList values;
};

// Collects one component's context fields and process procedures. Its fields share one index
// space, whatever their kind, and the component as a whole is judged by problem() only when the
// effect adds it.
class HostComponentDescriptor : public AAX_IComponentDescriptor {
public:
    explicit HostComponentDescriptor(HostCollection& owner) : mOwner(owner) {}

    AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return addField(data.audioIn, field); }
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return addField(data.audioOut, field); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return addField(data.bufferLength, field); }
    AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, AAX_EDataInPortType type) override {
        // Checked before the field index is claimed, so a port refused for its size leaves the
        // index free for another try.
        if (size == 0 || size > kMaxPortSize)
            return refuse("data port size out of range");
        AAX_Result r = checkField(field);
        if (r != AAX_SUCCESS)
            return r;
        data.dataPorts.push_back({field, size, int32_t(type)});
        return AAX_SUCCESS;
    }
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) override {
        AAX_Result r = checkField(field);
        if (r != AAX_SUCCESS)
            return r;
        data.midiNodes.push_back({field, int32_t(type), boundedText(name), mask});
        return AAX_SUCCESS;
    }
    AAX_IPropertyMap* NewPropertyMap() override { return mOwner.newMap(); }
    // The instance-init and background procedures are accepted but ignored.
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc,
                                     AAX_CBackgroundProc, AAX_CSelector* outID) override {
        if (!proc)
            return refuse("process procedure is null");
        // Looked up by address among the collection's own maps, so a foreign implementation of the
        // interface is refused rather than cast.
        HostPropertyMap* map = mOwner.findMap(properties);
        if (!map)
            return refuse("process procedure without a property map of this host");
        // Stores a copy of the values; changing the map afterwards does not affect this procedure.
        data.procs.push_back({proc, map->values});
        // The selector is the procedure's position in procs, starting at 0.
        if (outID)
            *outID = AAX_CSelector(data.procs.size() - 1);
        return AAX_SUCCESS;
    }

    // Why the component cannot be run, or "" when it can.
    std::string problem() const {
        if (data.procs.empty())
            return "component has no process procedure";
        // Exactly one of each is required; data ports and MIDI nodes are optional.
        if (data.audioIn.size() != 1 || data.audioOut.size() != 1 || data.bufferLength.size() != 1)
            return "component needs one audio input, one audio output and one buffer length field";
        // Checks every procedure, not just the first one that property() reads. Both stem formats
        // must be present and be mono or stereo.
        for (auto& p : data.procs) {
            for (int32_t id : {int32_t(AAX_eProperty_InputStemFormat), int32_t(AAX_eProperty_OutputStemFormat)}) {
                auto it = p.properties.find(id);
                if (it == p.properties.end())
                    return "component has no stem format";
                if (it->second != AAX_eStemFormat_Mono && it->second != AAX_eStemFormat_Stereo)
                    return "component has a stem format this host does not run";
            }
        }
        return {};
    }

    ComponentDescription data;

private:
    AAX_Result addField(std::vector<AAX_CFieldIndex>& list, AAX_CFieldIndex field) {
        AAX_Result r = checkField(field);
        if (r == AAX_SUCCESS)
            list.push_back(field);
        return r;
    }
    // Claims the index on success, so it must be called once per field and just before the field
    // is stored. Valid indices are 0 to 63.
    AAX_Result checkField(AAX_CFieldIndex field) {
        if (field >= kMaxField)
            return refuse("context field index out of range");
        if (used.count(field))
            return refuse("context field used twice");
        used.insert(field);
        return AAX_SUCCESS;
    }
    // Returns the error code so that callers can note the reason and leave in one statement.
    AAX_Result refuse(const char* why) {
        mOwner.note(std::string("refused: ") + why);
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    HostCollection& mOwner;
    std::set<AAX_CFieldIndex> used;
};

// Gathers one effect's names, categories, factories and components. It owns the component
// descriptors it makes and accepts only those back in AddComponent.
class HostEffectDescriptor : public AAX_IEffectDescriptor {
public:
    explicit HostEffectDescriptor(HostCollection& owner) : mOwner(owner) {}

    AAX_IComponentDescriptor* NewComponentDescriptor() override {
        // Held through unique_ptr, so the pointer given to the plug-in stays valid when the vector
        // grows.
        mComponents.push_back(std::make_unique<HostComponentDescriptor>(mOwner));
        return mComponents.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override {
        HostComponentDescriptor* c = nullptr;
        // Comparing addresses finds the concrete type without a cast and also rejects null, since
        // no owned pointer is null.
        for (auto& own : mComponents)
            if (own.get() == component)
                c = own.get();
        if (!c) {
            mOwner.note("refused: component descriptor not made by this effect");
            return AAX_ERROR_UNKNOWN_OBJECT;
        }
        std::string why = c->problem();
        if (!why.empty()) {
            mOwner.note("refused: " + why);
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        // A snapshot: fields or procedures added to the descriptor after this call are not seen,
        // and adding it twice yields two components.
        data.components.push_back(c->data);
        return AAX_SUCCESS;
    }
    AAX_IPropertyMap* NewPropertyMap() override { return mOwner.newMap(); }
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override {
        HostPropertyMap* map = mOwner.findMap(properties);
        if (!map) {
            mOwner.note("refused: effect properties not made by this host");
            return AAX_ERROR_UNKNOWN_OBJECT;
        }
        // Replaces the properties of an earlier call instead of merging with them.
        data.properties = map->values;
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t category) override {
        data.categories.push_back(category);
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char* name) override {
        std::string n = boundedText(name);
        // Null ends up here as well, because boundedText turns it into an empty string.
        if (n.empty())
            return AAX_ERROR_INVALID_ARGUMENT;
        data.names.push_back(n);
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override {
        if (!proc)
            return AAX_ERROR_NULL_ARGUMENT;
        // The id decides which factory type the untyped pointer is cast to, so the two must match.
        // A second call with the same id replaces the first pointer.
        if (id == AAX_eProcPtrID_Create_EffectParameters)
            data.createParameters = reinterpret_cast<AAX_CCreateEffectParametersProc>(proc);
        else if (id == AAX_eProcPtrID_Create_EffectGUI)
            data.createGUI = reinterpret_cast<AAX_CCreateEffectGUIProc>(proc);
        else
            return AAX_ERROR_INVALID_ARGUMENT;
        return AAX_SUCCESS;
    }

    EffectDescription data;

private:
    HostCollection& mOwner;
    std::vector<std::unique_ptr<HostComponentDescriptor>> mComponents;
};

HostCollection::HostCollection() = default;
// Defined here, where the descriptor and map classes are complete, because destroying the owned
// objects needs their full types.
HostCollection::~HostCollection() = default;

AAX_IEffectDescriptor* HostCollection::NewDescriptor() {
    mDescriptors.push_back(std::make_unique<HostEffectDescriptor>(*this));
    return mDescriptors.back().get();
}

// Takes over a finished effect after checking, in order, that the descriptor is its own, that the
// identifier is usable and unique, and that the effect can be created and run.
AAX_Result HostCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) {
    HostEffectDescriptor* d = nullptr;
    for (auto& own : mDescriptors)
        if (own.get() == descriptor)
            d = own.get();
    if (!d) {
        note("refused: effect descriptor not made by this host");
        return AAX_ERROR_UNKNOWN_OBJECT;
    }
    std::string id = boundedText(effectID);
    if (id.empty()) {
        note("refused: effect without an identifier");
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    // Compares identifiers after the cut to 256 characters, so two that differ only beyond that
    // count as duplicates.
    for (auto& e : mDescription.effects) {
        if (e.id == id) {
            note("refused: effect identifier used twice: " + id);
            return AAX_ERROR_DUPLICATE_ID;
        }
    }
    // A view factory is not required; an effect without one is accepted.
    if (!d->data.createParameters || d->data.components.empty()) {
        note("refused: effect " + id + " has no parameter factory or no component");
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    // The copy leaves the descriptor unchanged, so the plug-in can add it again under another
    // identifier.
    EffectDescription e = d->data;
    e.id = id;
    mDescription.effects.push_back(std::move(e));
    return AAX_SUCCESS;
}

AAX_Result HostCollection::SetManufacturerName(const char* name) {
    // The last call wins, and null clears the name.
    mDescription.manufacturer = boundedText(name);
    return AAX_SUCCESS;
}

AAX_Result HostCollection::AddPackageName(const char* name) {
    mDescription.packageNames.push_back(boundedText(name));
    return AAX_SUCCESS;
}

// Returns null for a null or foreign map; callers rely on this to refuse it.
HostPropertyMap* HostCollection::findMap(AAX_IPropertyMap* map) const {
    for (auto& own : mMaps)
        if (own.get() == map)
            return own.get();
    return nullptr;
}

HostPropertyMap* HostCollection::newMap() {
    // Maps made through effects and components land here too, so they live as long as the
    // collection, whichever descriptor asked for them.
    mMaps.push_back(std::make_unique<HostPropertyMap>());
    return mMaps.back().get();
}

}  // namespace platform::aaxhost
