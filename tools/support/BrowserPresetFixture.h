#pragma once
// The preset browser's demo folder: 40 presets in three bank folders with descriptions (names with
// and without capitals, four authors, tags shared and disjoint, ratings 0 to 4). The presets are
// written as plain presets and given their descriptions by the database's own updatePreset; the
// database then reads them back from the files. Expects the settings store of the running process
// to be a scratch one: "presetpath0" is set to the folder.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQPresetStorage.h"
#include "foundation/TQRegistry.h"

namespace toolpresets {

struct FixturePreset {
    const char* folder;
    const char* name;  // the file name without its extension
    const char* author;
    const char* tags[4];
    int rating;
};

// In the order the database holds them after loadBrowserFixture.
inline const std::vector<FixturePreset>& browserFixture() {
    // clang-format off
    static const std::vector<FixturePreset> presets = {
        {"Ambient", "Airy Pad", "Mira", {"PAD", "airy", "Warm", "PAD"}, 3},
        {"Ambient", "Drone One", "Mira", {"DRONE", "dark", "PAD", "DRONE"}, 4},
        {"Ambient", "drone two", "anton", {"DRONE", "dark", "airy", "DRONE"}, 2},
        {"Ambient", "Glass", "Zoe", {"PAD", "airy", "FX", "PAD"}, 1},
        {"Ambient", "Hollow", "Kai", {"PAD", "dark", "DRONE", "PAD"}, 0},
        {"Ambient", "Mist", "Mira", {"PAD", "Warm", "airy", "PAD"}, 2},
        {"Ambient", "nebula", "anton", {"FX", "dark", "DRONE", "FX"}, 3},
        {"Ambient", "Ocean Floor", "Zoe", {"DRONE", "Warm", "DRONE", "DRONE"}, 4},
        {"Ambient", "Slow Rise", "Kai", {"PAD", "Warm", "FX", "PAD"}, 1},
        {"Ambient", "Tundra", "Mira", {"DRONE", "airy", "dark", "DRONE"}, 0},
        {"Ambient", "Vapour", "Zoe", {"PAD", "airy", "Zap", "PAD"}, 2},
        {"Ambient", "Zed", "anton", {"FX", "Zap", "dark", "FX"}, 3},
        {"Ambient", "Zenith", "Kai", {"PAD", "airy", "Warm", "PAD"}, 4},
        {"Ambient", "aurora", "Mira", {"PAD", "Warm", "airy", "PAD"}, 1},
        {"Bass", "Bass", "Kai", {"BASS", "dark", "PLUCK", "BASS"}, 2},
        {"Bass", "Bass 2", "Kai", {"BASS", "Warm", "PLUCK", "BASS"}, 3},
        {"Bass", "bass", "anton", {"BASS", "dark", "Zap", "BASS"}, 1},
        {"Bass", "Deep Sub", "Mira", {"BASS", "dark", "BASS", "BASS"}, 4},
        {"Bass", "Fat Saw", "Zoe", {"BASS", "LEAD", "Zap", "BASS"}, 0},
        {"Bass", "Growl", "anton", {"BASS", "dark", "FX", "BASS"}, 3},
        {"Bass", "Pluck Bass", "Kai", {"PLUCK", "BASS", "Warm", "PLUCK"}, 2},
        {"Bass", "Rubber", "Zoe", {"BASS", "PLUCK", "Zap", "BASS"}, 1},
        {"Bass", "Sub Drop", "Mira", {"BASS", "FX", "dark", "BASS"}, 4},
        {"Bass", "Wobble", "anton", {"BASS", "LEAD", "FX", "BASS"}, 2},
        {"Bass", "acid line", "Zoe", {"BASS", "LEAD", "Zap", "BASS"}, 3},
        {"Bass", "Round", "Mira", {"BASS", "Warm", "BASS", "BASS"}, 1},
        {"Keys", "Bell Keys", "Zoe", {"KEYS", "PLUCK", "airy", "KEYS"}, 3},
        {"Keys", "Clav", "Kai", {"KEYS", "PLUCK", "Warm", "KEYS"}, 2},
        {"Keys", "E Piano", "Mira", {"KEYS", "Warm", "LEAD", "KEYS"}, 4},
        {"Keys", "Harpsi", "anton", {"KEYS", "PLUCK", "airy", "KEYS"}, 1},
        {"Keys", "Lead Keys", "Zoe", {"KEYS", "LEAD", "Zap", "KEYS"}, 0},
        {"Keys", "Organ", "Kai", {"KEYS", "Warm", "KEYS", "KEYS"}, 2},
        {"Keys", "Pluck Stack", "Mira", {"PLUCK", "KEYS", "LEAD", "PLUCK"}, 3},
        {"Keys", "Soft Keys", "Zoe", {"KEYS", "Warm", "airy", "KEYS"}, 4},
        {"Keys", "Stab", "anton", {"KEYS", "LEAD", "Zap", "KEYS"}, 1},
        {"Keys", "Toy Piano", "Kai", {"KEYS", "PLUCK", "airy", "KEYS"}, 2},
        {"Keys", "Vibes", "Mira", {"KEYS", "airy", "Warm", "KEYS"}, 0},
        {"Keys", "wurli", "anton", {"KEYS", "Warm", "dark", "KEYS"}, 3},
        {"Keys", "Marimba", "Zoe", {"PLUCK", "KEYS", "airy", "PLUCK"}, 4},
        {"Keys", "Celesta", "Kai", {"KEYS", "airy", "PLUCK", "KEYS"}, 1},
    };
    // clang-format on
    return presets;
}

// A plain preset: the header and a short body.
inline bool writePlainPreset(const std::filesystem::path& path, int body) {
    TQStreamChunk file;
    if (!file.WriteToFile(path.c_str(), false))
        return false;
    file.addInt(body);
    file.addFloat(0.5f);
    return file.close();
}

// Writes the presets below root (one folder per bank) and points "presetpath0" at root.
inline bool writeBrowserFixture(const std::filesystem::path& root, std::string& error) {
    std::error_code ec;
    if (!setkeyvalue("presetpath0", root.c_str())) {
        error = "cannot set presetpath0";
        return false;
    }
    TQPresetStorage writer;
    int body = 0;
    for (const FixturePreset& p : browserFixture()) {
        std::filesystem::create_directories(root / p.folder, ec);
        const std::filesystem::path path = root / p.folder / (std::string(p.name) + ".tqpe");
        TQPresetDescription d;
        d.folder = p.folder;
        d.fileName = p.name;
        d.name = p.name;
        d.author = p.author;
        d.tag1 = p.tags[0], d.tag2 = p.tags[1], d.tag3 = p.tags[2], d.tag4 = p.tags[3];
        d.rating = p.rating;
        if (!writePlainPreset(path, ++body) || !writer.updatePreset(&d)) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

// Reads the folder written by writeBrowserFixture into storage, keeping the case of names, authors
// and tags. The files are read with readDirect (which lists them in the file system's order); the
// records are then taken in the fixture's order, so that their indices do not depend on it.
inline bool loadBrowserFixture(TQPresetStorage& storage, std::string& error) {
    TQPresetStorage scan;
    scan.keepCase = true;
    scan.readDirect();
    storage.keepCase = true;
    for (const FixturePreset& p : browserFixture()) {
        auto it = std::find_if(scan.descriptions.begin(), scan.descriptions.end(), [&](const TQPresetDescription& d) {
            return d.folder == p.folder && d.fileName == p.name;
        });
        if (it == scan.descriptions.end()) {
            error = std::string("the database did not read ") + p.folder + "/" + p.name;
            return false;
        }
        TQPresetDescription d = *it;
        storage.addPreset(&d);
    }
    storage.buildTagLists();
    storage.result.clear();
    for (uint32_t i = 0; i < storage.descriptionCount(); ++i)
        storage.result.push_back(i);
    std::stable_sort(storage.result.begin(), storage.result.end(), TQPresetNameOrder(storage));
    return true;
}

}  // namespace toolpresets
