#pragma once
// One kind of preset the engine saves and loads: its folder, settings keys, file-type label and
// flags. The engine registers one layer, 0 ("Presets").
#include <string>

class TQSnapLayerInfo {
public:
    // A null key leaves key empty; a null label takes the folder name. The last flag is unused.
    TQSnapLayerInfo(const char* folder, unsigned id, bool customKey, const char* key, bool createKey,
                    bool userSubfolder, const char* label, bool loadAdvancesPreset, bool unused = false);

    // The engine's single layer 0: "Presets", label "Preset File", saved into "User".
    static TQSnapLayerInfo presetLayer();

    // Settings keys of the layer's folder and save folder: "presetpath%d" / "presetsavepath%d"
    // with the id, or key and key + "save" for a layer with a key of its own.
    std::string pathKey() const;
    std::string savePathKey() const;
    // The folder path below contentPath ("<content><folder>/") and the save path, which adds
    // "User/" for a layer with userSubfolder. contentPath is taken as ending in a separator.
    std::string folderPath(const std::string& contentPath) const;
    std::string savePath(const std::string& contentPath) const;

    std::string key;
    std::string folder;
    std::string label;
    unsigned id = 0;
    bool customKey = false;
    bool createKey = false;
    bool userSubfolder = false;
    bool loadAdvancesPreset = false;
};
