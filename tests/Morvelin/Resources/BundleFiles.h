#pragma once
// Where the build put the bundle's resources, and small helpers over the image list.
#include <filesystem>
#include <string>

#include "Resources/TQBitmapList.h"

namespace bundlefiles {

inline std::filesystem::path bundle() { return MORVELIN_BUNDLE_DIR; }
inline std::filesystem::path resources() { return bundle() / "Contents" / "Resources"; }

inline const TQBitmapFile& file(const char* name) {
    const int row = tqbitmaps::rowOf(name);
    if (row < 0)
        throw std::invalid_argument(std::string("not in the image list: ") + name);
    return kTQBitmapFiles[row];
}

inline bool isBmp(const std::string& name) {
    const std::string ext = name.substr(name.size() - 4);
    return ext == ".bmp" || ext == ".BMP";
}

}  // namespace bundlefiles
