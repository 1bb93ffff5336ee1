/*
 * Turns a module's path, or an address inside a loaded module, into the bundle's Resources folder
 * and looks up files there. An empty folder string marks an invalid bundle, in which every lookup
 * fails. The lookups by type and by number only build a file name: the lookup by full name checks
 * it and asks the file system.
 */
#include "Platform/graphics/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::graphics {

Bundle::Bundle(std::string resourcesFolder) : resources(std::move(resourcesFolder)) {
    // A lone "/" is kept, so the root folder does not become the empty string that means invalid.
    while (resources.size() > 1 && resources.back() == '/')
        resources.pop_back();
}

Bundle Bundle::forModulePath(const std::string& modulePath) {
    // .../Contents/<arch>-linux/<module>.so  ->  .../Contents/Resources
    std::string::size_type fileSlash = modulePath.rfind('/');
    // With the slash at 0, fileSlash - 1 below would wrap to npos and search the whole path again.
    if (fileSlash == std::string::npos || fileSlash == 0)
        return Bundle();
    std::string::size_type archSlash = modulePath.rfind('/', fileSlash - 1);
    if (archSlash == std::string::npos)
        return Bundle();
    return Bundle(modulePath.substr(0, archSlash) + "/Resources");
}

bool Bundle::forModuleContaining(const void* address, Bundle& out) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return false;
    // The loader reports the main program by the name it was started with, which may be relative
    // to a working folder that has changed since.
    const char* name = info.dli_fname;
    if (name[0] != '/' && std::strcmp(name, program_invocation_name) == 0)
        name = "/proc/self/exe";
    // Links are resolved too, so a linked module leads to the bundle that holds the real file. The
    // result is malloc'd and freed below.
    char* absolute = realpath(name, nullptr);
    if (!absolute)
        return false;
    Bundle bundle = forModulePath(absolute);
    free(absolute);
    if (!bundle.isValid())
        return false;
    // out changes only on success.
    out = bundle;
    return true;
}

bool Bundle::findResource(const std::string& fileName, std::string& path) const {
    // A NUL inside the name would end the string early for stat, which would then test another
    // file than the path returned.
    if (!isValid() || fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos)
        return false;
    std::string candidate = resources + "/" + fileName;
    struct stat st{};
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    path = candidate;
    return true;
}

bool Bundle::findResource(const std::string& name, const std::string& type, std::string& path) const {
    if (type.empty())
        return findResource(name, path);
    return findResource(name + "." + type, path);
}

bool Bundle::findNumberedResource(int number, std::string& path) const {
    char name[32];
    // Number 128 gives "bmp00128".
    std::snprintf(name, sizeof name, "bmp%05d", number);
    for (const char* type : {"png", "bmp", "jpg", "pict"}) {
        std::string found;
        if (findResource(name, type, found)) {
            if (std::string(type) == "pict")
                return false;
            path = found;
            return true;
        }
    }
    return false;
}

}  // namespace platform::graphics
