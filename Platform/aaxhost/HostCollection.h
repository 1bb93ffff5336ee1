#pragma once
// The host's side of the description interfaces. Every object handed to the plug-in is owned
// here, and pointers the plug-in hands back are checked against what was handed out.
#include <memory>
#include <vector>

#include "Platform/aax/AAX_ICollection.h"
#include "Platform/aaxhost/BundleDescription.h"

namespace platform::aaxhost {

class HostPropertyMap;
class HostComponentDescriptor;
class HostEffectDescriptor;

class HostCollection : public AAX_ICollection {
public:
    HostCollection();
    ~HostCollection() override;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;

    BundleDescription& description() { return mDescription; }
    void note(const std::string& text) { mDescription.notes.push_back(text); }

    // Objects handed out by this collection (for pointer checks).
    HostPropertyMap* findMap(AAX_IPropertyMap* map) const;
    HostPropertyMap* newMap();

private:
    BundleDescription mDescription;
    std::vector<std::unique_ptr<HostEffectDescriptor>> mDescriptors;
    std::vector<std::unique_ptr<HostPropertyMap>> mMaps;
};

}  // namespace platform::aaxhost
