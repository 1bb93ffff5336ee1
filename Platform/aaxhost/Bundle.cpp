#include "Platform/aaxhost/Bundle.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>

#include "Platform/aaxhost/HostCollection.h"

namespace platform::aaxhost {

namespace fs = std::filesystem;

namespace {
typedef AAX_Result (*DescribeProc)(AAX_ICollection*);
typedef AAX_Result (*StartupProc)(AAX_IHostServices*);
typedef AAX_Result (*ShutdownProc)();

std::string machineName() {
    struct utsname u;
    if (uname(&u) != 0)
        return "unknown";
    return u.machine;
}
}  // namespace

AAX_Result Bundle::Services::HandleAssertFailure(const char* file, int32_t line, const char* note) {
    std::string text = "plug-in assertion: ";
    text.append(note ? std::string(note, strnlen(note, 256)) : std::string());
    text.append(" (").append(file ? std::string(file, strnlen(file, 256)) : std::string());
    text.append(":").append(std::to_string(line)).append(")");
    std::lock_guard<std::mutex> lock(mutex);
    if (notes.size() < 1000)
        notes.push_back(text);
    return AAX_SUCCESS;
}

std::string Bundle::moduleFor(const std::string& bundlePath) {
    fs::path p(bundlePath);
    if (!p.has_filename())
        p = p.parent_path();  // trailing slash
    std::string stem = p.stem().string();
    return (p / "Contents" / (machineName() + "-linux") / (stem + ".so")).string();
}

std::shared_ptr<Bundle> Bundle::open(const std::string& bundlePath, std::string& error) {
    std::error_code ec;
    if (bundlePath.empty() || !fs::is_directory(bundlePath, ec)) {
        error = "no plug-in bundle at '" + bundlePath + "' (expected a folder X.aaxplugin)";
        return nullptr;
    }
    std::shared_ptr<Bundle> b(new Bundle());
    b->mPath = bundlePath;
    b->mModulePath = moduleFor(bundlePath);
    if (!fs::is_regular_file(b->mModulePath, ec)) {
        error = "the bundle has no module for this machine: '" + b->mModulePath + "' is missing";
        return nullptr;
    }
    std::string modulePath = fs::absolute(b->mModulePath, ec).string();
    b->mHandle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!b->mHandle) {
        const char* why = dlerror();
        error = "cannot load '" + b->mModulePath + "': " + (why ? why : "unknown error");
        return nullptr;
    }
    auto describe = reinterpret_cast<DescribeProc>(dlsym(b->mHandle, "GetEffectDescriptions"));
    if (!describe) {
        error = "'" + b->mModulePath + "' has no entry point GetEffectDescriptions";
        return nullptr;
    }
    if (auto startup = reinterpret_cast<StartupProc>(dlsym(b->mHandle, "ACFStartup")))
        startup(&b->mServices);

    HostCollection collection;
    AAX_Result r = describe(&collection);
    b->mDescription = collection.description();
    for (auto& n : b->takeNotes())
        b->mDescription.notes.push_back(n);
    if (r != AAX_SUCCESS) {
        error = "the bundle's description failed (result " + std::to_string(r) + ")";
        return nullptr;
    }
    if (b->mDescription.effects.empty()) {
        error = "the bundle describes no effect that this host can run";
        for (auto& n : b->mDescription.notes)
            error += "\n  " + n;
        return nullptr;
    }
    return b;
}

std::vector<std::string> Bundle::takeNotes() {
    std::lock_guard<std::mutex> lock(mServices.mutex);
    std::vector<std::string> out;
    out.swap(mServices.notes);
    return out;
}

Bundle::~Bundle() {
    if (!mHandle)
        return;
    if (auto shutdown = reinterpret_cast<ShutdownProc>(dlsym(mHandle, "ACFShutdown")))
        shutdown();
    dlclose(mHandle);
}

}  // namespace platform::aaxhost
