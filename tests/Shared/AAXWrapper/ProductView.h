// Runs `morvelin-host view` on the product's bundle and reads the window's dump: what the
// end-to-end editor tests share.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TestEnv.h"

namespace productview {

struct ViewRun {
    int status = -1;
    std::string out, err, dump;
};

// The host's view with the options and a dump of the window at the end, in dir; name keeps the
// dump of one run apart from another's.
inline ViewRun runView(const std::filesystem::path& dir, const std::string& options, const std::string& name = "view") {
    const std::filesystem::path dump = dir / (name + ".dump");
    std::filesystem::remove(dump);
    ViewRun r;
    const std::string cmd = tqtest::shellQuote(MORVELIN_HOST_PROGRAM) + " view " +
                            tqtest::shellQuote(MORVELIN_PRODUCT_BUNDLE) + " " + options + " --dump " +
                            tqtest::shellQuote(dump.string()) + " >" + tqtest::shellQuote((dir / "out").string()) +
                            " 2>" + tqtest::shellQuote((dir / "err").string());
    r.status = std::system(cmd.c_str());
    r.out = tqtest::readFile(dir / "out");
    r.err = tqtest::readFile(dir / "err");
    if (std::filesystem::exists(dump))
        r.dump = tqtest::readFile(dump);
    return r;
}

// The first dump line holding key, or "".
inline std::string lineWith(const std::string& dump, const std::string& key) {
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line))
        if (line.find(key) != std::string::npos)
            return line;
    return {};
}

inline std::string containerLine(const std::string& dump, int n) {
    return lineWith(dump, " container=" + std::to_string(n) + " ");
}

// The top of a dump line's frame rectangle ("rect=L,T,R,B").
inline long topOf(const std::string& line) {
    const auto at = line.find(" rect=");
    if (at == std::string::npos)
        return -100000;
    return std::strtol(line.c_str() + line.find(',', at) + 1, nullptr, 10);
}

}  // namespace productview
