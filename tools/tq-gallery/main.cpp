// tq-gallery VIEW --png FILE [options]: one of the library's views headless on a demo model,
// driven by a script and written as a PNG.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Platform/cli/ToolCli.h"
#include "tools/tq-gallery/Gallery.h"

int main(int argc, char** argv) {
    const std::string usage = gallery::usage();
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(usage.c_str());
    gallery::Request request;
    std::string why;
    if (!gallery::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), request, why))
        return toolcli::usageError("tq-gallery", why.c_str(), usage.c_str());
    const int result = gallery::run(request, std::cout, why);
    std::cout.flush();
    if (result == gallery::kRunUsageError)
        return toolcli::usageError("tq-gallery", why.c_str(), usage.c_str());
    if (result != gallery::kRunOk)
        std::fprintf(stderr, "tq-gallery: %s\n", why.c_str());
    return result;
}
