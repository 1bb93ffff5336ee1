#pragma once
// Benchmark engines keep their settings in a temporary folder of the benchmark process, never in
// the user's: made on first use, removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/TQLIB.h"

namespace benchsupport {

inline void useBenchHome() {
    static char home[] = "/tmp/morvelin-bench-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(home))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
        return true;
    }();
    (void)made;
    const std::string folder = home;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("MORVELIN_PREFS_DIR", (folder + "/prefs").c_str(), 1);
    TQLIB::setApplicationName("Morvelin");
}

}  // namespace benchsupport
