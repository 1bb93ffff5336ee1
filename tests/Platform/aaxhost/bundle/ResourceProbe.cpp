// ResourceProbe: a module that looks up its resources the way the plug-in's editor does, for the
// tests of bundle-relative lookup. The fonts through the font library's map (which takes the
// fonts.conf of the bundle around this module), the images through the bitmaps' bundle
// reference set from the bundle around this module.
#include <cstring>
#include <string>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/FontLibrary.h"
#include "vstgui/CBitmap.h"

namespace {

int anchor;

const char* keep(std::string text) {
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* probeFontConfiguration() {
    return platform::graphics::FontLibrary::configurationFile().c_str();
}

__attribute__((visibility("default"))) const char* probeFontError() {
    return platform::graphics::FontLibrary::configurationError().c_str();
}

__attribute__((visibility("default"))) const char* probeResolvedFamily(const char* name) {
    return keep(platform::graphics::FontLibrary::resolvedFamily(name));
}

// Loads the named image as the editor's bitmap set does; the path it came from (empty when it
// was not found) and its size.
__attribute__((visibility("default"))) const char* probeBitmap(const char* name, long* width, long* height) {
    static platform::graphics::Bundle bundle;
    if (!platform::graphics::Bundle::forModuleContaining(&anchor, bundle))
        return "";
    VSTGUI::gBundleRef = &bundle;
    VSTGUI::CBitmap bitmap{VSTGUI::CResourceDescription(name), 0};
    *width = bitmap.getWidth();
    *height = bitmap.getHeight();
    std::string path;
    const bool found = bitmap.isLoaded() && bundle.findResource(name, path);
    VSTGUI::gBundleRef = nullptr;
    return keep(found ? path : std::string());
}

}  // extern "C"
