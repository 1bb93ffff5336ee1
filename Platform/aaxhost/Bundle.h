#pragma once
// A loaded plug-in bundle: X.aaxplugin/Contents/<arch>-linux/X.so, opened with dlopen and
// described through its entry point GetEffectDescriptions.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/aax/AAX_IController.h"
#include "Platform/aaxhost/BundleDescription.h"

namespace platform::aaxhost {

class Bundle {
public:
    // Loads and describes the bundle; null with a message in error when that fails.
    static std::shared_ptr<Bundle> open(const std::string& bundlePath, std::string& error);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const BundleDescription& description() const { return mDescription; }
    const std::string& path() const { return mPath; }
    const std::string& modulePath() const { return mModulePath; }

    // Assertion reports the plug-in made after its description.
    std::vector<std::string> takeNotes();

    // The module file of a bundle folder on this machine.
    static std::string moduleFor(const std::string& bundlePath);

private:
    class Services : public AAX_IHostServices {
    public:
        AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note) override;
        std::mutex mutex;
        std::vector<std::string> notes;
    };

    Bundle() = default;
    std::string mPath, mModulePath;
    void* mHandle = nullptr;
    Services mServices;
    BundleDescription mDescription;
};

}  // namespace platform::aaxhost
