// tq-settings: reads and writes the product's settings from the command line.
//
//   tq-settings set KEY VALUE     store a string
//   tq-settings get KEY           print a string
//   tq-settings setint KEY N      store an integer
//   tq-settings getint KEY        print an integer
//   tq-settings rm KEY            remove a key
//
// Exit status: 0 done, 1 missing key or failed write, 2 wrong usage.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/prefs/Prefs.h"
#include "foundation/TQRegistry.h"
#include "Platform/cli/ToolCli.h"

namespace {

const char* kApplication = "Morvelin";

const char* const kUsage = "usage: tq-settings set KEY VALUE | get KEY | setint KEY N | getint KEY | rm KEY\n";

int usage() { return toolcli::usageError(kUsage); }

int fail(const char* what, const char* key) {
    std::fprintf(stderr, "tq-settings: %s: %s\n", what, key);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    TQRegistry registry(kApplication);
    const std::string& domain = registry.getDomain();

    if (argc < 3 || argv[2][0] == '\0')
        return usage();
    const char* key = argv[2];

    if (cmd == "set" && argc == 4) {
        if (!registry.setkeyvalue(key, argv[3]))
            return fail("cannot store", key);
        return 0;
    }
    if (cmd == "setint" && argc == 4) {
        int value = 0;
        const char* text = argv[3];
        const char* end = text + std::strlen(text);
        auto [ptr, ec] = std::from_chars(text, end, value);
        if (ec != std::errc() || ptr != end || ptr == text) {
            const std::string why = std::string("not an integer: ") + text;
            return toolcli::usageError("tq-settings", why.c_str(), kUsage);
        }
        if (!registry.setkeyvalue(key, value))
            return fail("cannot store", key);
        return 0;
    }
    if (cmd == "get" && argc == 3) {
        // The tool prints values of any length, not only those that fit the library's buffers.
        const auto value = platform::prefs::getString(domain, key);
        if (!value)
            return fail("no such key", key);
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (cmd == "getint" && argc == 3) {
        int value = 0;
        if (!registry.getkeyvalue(key, &value))
            return fail("no integer under", key);
        std::printf("%d\n", value);
        return 0;
    }
    if (cmd == "rm" && argc == 3) {
        if (!platform::prefs::removeKey(domain, key))
            return fail("cannot remove", key);
        return 0;
    }
    return usage();
}
