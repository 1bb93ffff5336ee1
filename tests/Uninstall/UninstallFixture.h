#pragma once
// A prepared install tree under a temporary root: every item the uninstaller knows, plus
// neighbours that must survive.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace uninstall_test {

// Keys of the items; "~" in a location stands for the home folder.
const std::map<std::string, std::string>& locations();

struct Tree {
    std::filesystem::path root;
    std::filesystem::path home;

    std::filesystem::path real(const std::string& key) const;
    // Creates the items of the keys: bundles and folders with a file inside; ".xml", hidden names
    // and keys ending in "File" as files.
    void install(const std::vector<std::string>& keys) const;
    bool has(const std::string& key) const;
    // The product's settings file in the home folder's store, as the plug-in would leave it.
    std::filesystem::path settingsFile() const;
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& values) const;
};

// Settings of the product in the store the environment of the test names (the running user's),
// which no trial on a tree may touch. Returns the files written.
std::vector<std::filesystem::path> writeEnvironmentSettings(const std::string& instrumentsPath);

// A fresh root with home at root/Users/u.
Tree makeTree();

}  // namespace uninstall_test
