/*
 * Holds one pointer to the host's services for the whole bundle, set at ACFStartup and cleared at
 * ACFShutdown, and routes assertion reports through it.
 */
#include "Platform/aax/AAX_CHostServices.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<AAX_IHostServices*> g_hostServices{nullptr};
}

void AAX_CHostServices::Set(AAX_IHostServices* services) { g_hostServices.store(services); }

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note) {
    // One load serves both the test and the call, so a concurrent Set(nullptr) can't null the
    // pointer in between.
    if (AAX_IHostServices* s = g_hostServices.load())
        return s->HandleAssertFailure(file ? file : "", line, note ? note : "");
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", note ? note : "", file ? file : "", int(line));
    return AAX_SUCCESS;
}

extern "C" AAX_Result ACFStartup(AAX_IHostServices* services) {
    AAX_CHostServices::Set(services);
    return AAX_SUCCESS;
}

extern "C" AAX_Result ACFShutdown() {
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
}
