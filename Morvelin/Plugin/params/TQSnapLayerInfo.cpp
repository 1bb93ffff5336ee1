/*
 * Builds a preset layer's settings keys and directory strings by plain concatenation from the
 * fields set at construction, reading neither the settings nor the disk.
 */
#include "Plugin/params/TQSnapLayerInfo.h"

// The fallback reads the member folder, which is already built because the class declares it
// before label; members initialise in declaration order.
TQSnapLayerInfo::TQSnapLayerInfo(const char* folder_, unsigned id_, bool customKey_, const char* key_, bool createKey_,
                                 bool userSubfolder_, const char* label_, bool loadAdvancesPreset_, bool)
    : key(key_ ? key_ : ""), folder(folder_ ? folder_ : ""), label(label_ ? label_ : folder), id(id_),
      customKey(customKey_), createKey(createKey_), userSubfolder(userSubfolder_),
      loadAdvancesPreset(loadAdvancesPreset_) {}

TQSnapLayerInfo TQSnapLayerInfo::presetLayer() {
    return TQSnapLayerInfo("Presets", 0, false, nullptr, false, true, "Preset File", false, false);
}

std::string TQSnapLayerInfo::pathKey() const {
    if (customKey)
        return key;
    return "presetpath" + std::to_string(id);
}

std::string TQSnapLayerInfo::savePathKey() const {
    if (customKey)
        return key + "save";
    return "presetsavepath" + std::to_string(id);
}

std::string TQSnapLayerInfo::folderPath(const std::string& contentPath) const { return contentPath + folder + "/"; }

// For the preset layer, "/c/" gives "/c/Presets/User/", while "/c" would give "/cPresets/User/",
// since no separator is added in front.
std::string TQSnapLayerInfo::savePath(const std::string& contentPath) const {
    std::string path = folderPath(contentPath);
    if (userSubfolder)
        path += "User/";
    return path;
}
