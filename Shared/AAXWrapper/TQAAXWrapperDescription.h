#pragma once
// What the host learns when it scans the bundle: one effect with a mono and a stereo component.
#include "Platform/aax/AAX_ICollection.h"

AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& descriptor);
// One component for one stem format (mono or stereo); other formats are ignored.
void DescribeAlgComponent(AAX_EStemFormat format, AAX_IComponentDescriptor& component);
