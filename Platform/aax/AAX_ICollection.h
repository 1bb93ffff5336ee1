/*
 * Describes a bundle's effects to the host as a tree. The collection gives out effect descriptors,
 * and these give out component descriptors and property maps. Once filled in, each is handed back:
 * a component's map with AddProcessProc_Native, the component with AddComponent, the effect's map
 * with SetProperties and the whole effect with AddEffect under its identifier.
 */
#pragma once
// Description interfaces: what a bundle's GetEffectDescriptions fills in. The host owns every
// descriptor and property map it hands out; the plug-in never deletes them.
#include <type_traits>

#include "Platform/aax/AAX.h"

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};

class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    // The field index is also the address of the port at run time: PostPacket names the port by
    // it.
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                                     AAX_EDataInPortType type = AAX_eDataInPortType_Buffered) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                   uint32_t channelMask) = 0;
    // For this component's process procedures; the map for the effect as a whole comes from the
    // effect descriptor.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                             AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background,
                                             AAX_CSelector* outID) = 0;
};

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    // The typed overload below ends here with the procedure's type erased, so only the ID still
    // tells what the procedure returns.
    virtual AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) = 0;

    // Factory registration: proc ID 0 takes a procedure returning AAX_IEffectParameters*,
    // proc ID 1 one returning AAX_IEffectGUI*.
    template <class R>
    AAX_Result AddProcPtr(R* (*proc)(), AAX_CProcPtrID id) {
        // The match is exact: a factory declared to return a pointer to a derived class doesn't
        // compile. The check doesn't tie the return type to the ID, so the caller must pair them
        // correctly.
        static_assert(std::is_same_v<R, AAX_IEffectParameters> || std::is_same_v<R, AAX_IEffectGUI>,
                      "a factory returns AAX_IEffectParameters* or AAX_IEffectGUI*");
        // The cast to void* selects the virtual overload, since the template accepts only function
        // pointers.
        return AddProcPtr(reinterpret_cast<void*>(proc), id);
    }
};

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
};

// The bundle's entry point, looked up by name by the host.
extern "C" AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
