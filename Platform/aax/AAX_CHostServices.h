#pragma once
// Host services as seen from inside a bundle. The host hands them over through the bundle's
// ACFStartup entry point; without them an assertion report goes to stderr.
#include "Platform/aax/AAX_IController.h"

class AAX_CHostServices {
public:
    static void Set(AAX_IHostServices* services);
    static AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note);
};

extern "C" {
AAX_Result ACFStartup(AAX_IHostServices* services);
AAX_Result ACFShutdown();
}
