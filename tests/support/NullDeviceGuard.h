#pragma once
// Watches the machine's /dev/null across a test process: after each test it must still be the
// null character device. A test that replaced it (a device write gone wrong, run as root) is
// named on stderr at once, and the process fails when its tests end.
#include <filesystem>
#include <string>

namespace tqtest {

// Adds the watch to GoogleTest (an event listener and a global environment).
void installNullDeviceGuard();

// The watched path's state as the guard sees it: empty when it is the null device, else what it
// is instead ("a regular file", "missing", ...).
std::string nullDeviceProblem(const std::filesystem::path& path);

}  // namespace tqtest
