#pragma once
// Device nodes for tests of device handling. A test never writes to the machine's own devices: it
// makes a node with the same numbers in its temporary folder and writes there, so a regression
// that replaces the target by a regular file replaces only the test's own node.
#include <filesystem>
#include <string>

namespace tqtest {

// Makes the character device `name` (numbers major, minor) in `dir` and checks that it can be
// opened for writing. Empty when this process may not make or use device nodes (not root, no
// right to make nodes, a file system mounted without devices); *why then says so, for the skip.
std::filesystem::path makeCharacterDevice(const std::filesystem::path& dir, const std::string& name, unsigned major,
                                          unsigned minor, std::string* why);

// The null device's numbers (1, 3).
std::filesystem::path makeNullDevice(const std::filesystem::path& dir, std::string* why);

// True when `path` itself (not a link's target) is a character device with these numbers.
bool isCharacterDevice(const std::filesystem::path& path, unsigned major, unsigned minor);

}  // namespace tqtest
