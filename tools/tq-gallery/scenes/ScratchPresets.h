#pragma once
// The demo preset folder for a gallery run, with a settings store of its own.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <string>

#include "tools/support/BrowserPresetFixture.h"

namespace gallery {

inline constexpr const char* kPrefsVariable = "MORVELIN_PREFS_DIR";

// A scratch folder holding the demo presets and a settings store of its own for the run, so that
// the gallery never writes the user's settings. Gone, and the settings location restored, at the end.
class ScratchPresets {
public:
    ~ScratchPresets() {
        if (hadPrefs)
            setenv(kPrefsVariable, oldPrefs.c_str(), 1);
        else if (!root.empty())
            unsetenv(kPrefsVariable);
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    bool make(std::string& error) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq-gallery-presets-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a scratch folder";
            return false;
        }
        root = pattern;
        if (const char* old = std::getenv(kPrefsVariable)) {
            hadPrefs = true;
            oldPrefs = old;
        }
        setenv(kPrefsVariable, (root / "prefs").c_str(), 1);
        return toolpresets::writeBrowserFixture(root / "presets", error);
    }

private:
    std::filesystem::path root;
    std::string oldPrefs;
    bool hadPrefs = false;
};

// Selects the demo tags named in the comma list; false with a message for a name without a tag.
inline bool selectDemoTags(TQPresetStorage& storage, const std::string& list, std::string& error) {
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty())
            continue;
        auto it =
            std::find_if(storage.tags.begin(), storage.tags.end(), [&](const TQTagEntry& e) { return e.name == name; });
        if (it == storage.tags.end()) {
            error = "no tag '" + name + "' in the demo presets";
            return false;
        }
        it->selected = true;
    }
    return true;
}

}  // namespace gallery
