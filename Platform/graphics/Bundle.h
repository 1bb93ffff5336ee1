#pragma once
// A plug-in bundle's resources: the folder Contents/Resources of a bundle laid out as
// <name>.aaxplugin/Contents/<arch>-linux/<module>.so. Resources are looked up by file name in
// that one folder; names that would lead out of it (a separator, "." or "..") are never found.
#include <string>

namespace platform::graphics {

class Bundle {
public:
    Bundle() = default;
    explicit Bundle(std::string resourcesFolder);

    // The bundle around the module file that holds address (found through the dynamic loader).
    static bool forModuleContaining(const void* address, Bundle& out);
    // The bundle around a module file path.
    static Bundle forModulePath(const std::string& modulePath);

    bool isValid() const { return !resources.empty(); }
    const std::string& resourcesFolder() const { return resources; }

    // A resource by its full file name; true with the path of an existing regular file.
    bool findResource(const std::string& fileName, std::string& path) const;
    // A resource by name and type ("png" gives name.png).
    bool findResource(const std::string& name, const std::string& type, std::string& path) const;
    // A numbered resource "bmp%05d", trying the types png, bmp, jpg and pict in this order.
    // PICT cannot be decoded here, so a PICT resource counts as not found.
    bool findNumberedResource(int number, std::string& path) const;

private:
    std::string resources;
};

}  // namespace platform::graphics
