/*
 * Answers the host's scan with one effect that has a mono and a stereo component.
 * GetEffectDescriptions is the entry point: it asks the collection for a descriptor, has
 * GetPlugInDescription fill it and then registers it. Each component gets its ports and the
 * process function instantiated for its channel count, while the effect as a whole carries the
 * functions that create the parameters object and its view.
 */
#include "AAXWrapper/TQAAXWrapperDescription.h"

#include "AAXWrapper/TQAAXWrapperParameters.h"
#include "Platform/aax/AAX_CHostServices.h"

namespace {

constexpr uint32_t kCategory = 0x2000;
constexpr AAX_EProperty kPropertyCanBypass = AAX_EProperty(60);
constexpr AAX_EProperty kPropertyOptionalFlags = AAX_EProperty(151);

// The field numbers are a contract with the parameters object, which registers packets for field 0
// (master bypass) and field 6 (its own address), the two data ports added here. Port 6 holds 8
// bytes, the size of a pointer in a 64-bit build. A number changed on one side only would break
// the delivery.
void describeComponent(AAX_IComponentDescriptor& c, AAX_IPropertyMap* properties, AAX_CProcessProc proc,
                       AAX_EStemFormat format, AAX_CTypeID pluginID) {
    c.AddAudioIn(1);
    c.AddAudioOut(2);
    c.AddAudioBufferLength(3);
    c.AddDataInPort(0, 4, AAX_eDataInPortType_Buffered);
    c.AddDataInPort(6, 8, AAX_eDataInPortType_Buffered);
    c.AddMIDINode(4, AAX_eMIDINodeType_LocalInput, "Morvelin", 1);
    // Without a property map the process function is still registered, with null properties.
    if (properties) {
        properties->AddProperty(kPropertyCanBypass, 1);
        properties->AddProperty(AAX_eProperty_InputStemFormat, format);
        properties->AddProperty(AAX_eProperty_OutputStemFormat, format);
        properties->AddProperty(AAX_eProperty_PlugInID_Native, AAX_CPropertyValue(pluginID));
    }
    c.AddProcessProc_Native(proc, properties, nullptr, nullptr, nullptr);
}

}  // namespace

void DescribeAlgComponent(AAX_EStemFormat format, AAX_IComponentDescriptor& component) {
    if (format == AAX_eStemFormat_Mono)
        describeComponent(component, component.NewPropertyMap(), &TQAAXWrapper_ProcessFunction<1, 1>, format,
                          AAX_FourCC("HMRF"));
    else if (format == AAX_eStemFormat_Stereo)
        describeComponent(component, component.NewPropertyMap(), &TQAAXWrapper_ProcessFunction<2, 2>, format,
                          AAX_FourCC("HSRF"));
}

AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& descriptor) {
    for (AAX_EStemFormat format : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo}) {
        AAX_IComponentDescriptor* c = descriptor.NewComponentDescriptor();
        if (!c) {
            AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, "component descriptor");
            // A component that could not be made is reported and skipped, so the other stem format
            // can still be offered.
            continue;
        }
        DescribeAlgComponent(format, *c);
        if (descriptor.AddComponent(c) != AAX_SUCCESS)
            AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, "err == 0");
    }
    AAX_IPropertyMap* properties = descriptor.NewPropertyMap();
    if (properties) {
        properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_CPropertyValue(AAX_FourCC("TeQu")));
        properties->AddProperty(AAX_eProperty_ProductID, AAX_CPropertyValue(AAX_FourCC("TQPE")));
        properties->AddProperty(kPropertyCanBypass, 1);
        properties->AddProperty(kPropertyOptionalFlags, 0);
    }
    // The host gets functions, not objects; a view made later finds its parameters object through
    // GetEffectParameters.
    descriptor.AddProcPtr(&TQAAXWrapperParameters::Create, AAX_eProcPtrID_Create_EffectParameters);
    descriptor.AddProcPtr(&TQAAXWrapperParameters::TQAAXWrapperCustomView::Create, AAX_eProcPtrID_Create_EffectGUI);
    descriptor.AddCategory(kCategory);
    descriptor.AddName("Morvelin");
    if (properties)
        descriptor.SetProperties(properties);
    return AAX_SUCCESS;
}

extern "C" AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    if (!collection)
        return AAX_ERROR_NULL_ARGUMENT;
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (!descriptor)
        return AAX_ERROR_NULL_OBJECT;
    GetPlugInDescription(*descriptor);
    collection->AddEffect("com.tealquarry.aax.Morvelin", descriptor);
    collection->SetManufacturerName("Teal Quarry");
    collection->AddPackageName("Morvelin");
    return AAX_SUCCESS;
}
