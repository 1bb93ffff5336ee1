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
};

// A fresh root with home at root/Users/u.
Tree makeTree();

}  // namespace uninstall_test
