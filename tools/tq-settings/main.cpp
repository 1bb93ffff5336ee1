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

int usageError(const std::string& why) { return toolcli::usageError("tq-settings", why.c_str(), kUsage); }

int fail(const char* what, const char* key) {
    std::fprintf(stderr, "tq-settings: %s: %s\n", what, key);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (toolcli::asksForHelp(argc, argv))
        return toolcli::printHelp(kUsage);
    if (argc < 2)
        return usageError("no command given");
    const std::string cmd = argv[1];
    const bool withValue = cmd == "set" || cmd == "setint";
    if (!withValue && cmd != "get" && cmd != "getint" && cmd != "rm")
        return usageError("unknown command '" + cmd + "'");
    if (argc < 3)
        return usageError(cmd + " needs KEY");
    if (argv[2][0] == '\0')
        return usageError("KEY is empty");
    if (withValue && argc < 4)
        return usageError(cmd + (cmd == "set" ? " needs VALUE" : " needs N"));
    if (argc > (withValue ? 4 : 3))
        return usageError(std::string("unexpected argument '") + argv[withValue ? 4 : 3] + "'");
    const char* key = argv[2];
    TQRegistry registry(kApplication);
    const std::string& domain = registry.getDomain();

    if (cmd == "set") {
        if (!registry.setkeyvalue(key, argv[3]))
            return fail("cannot store", key);
        return 0;
    }
    if (cmd == "setint") {
        int value = 0;
        const char* text = argv[3];
        const char* end = text + std::strlen(text);
        auto [ptr, ec] = std::from_chars(text, end, value);
        if (ec != std::errc() || ptr != end || ptr == text)
            return usageError(std::string("not an integer: ") + text);
        if (!registry.setkeyvalue(key, value))
            return fail("cannot store", key);
        return 0;
    }
    if (cmd == "get") {
        // The tool prints values of any length, not only those that fit the library's buffers.
        const auto value = platform::prefs::getString(domain, key);
        if (!value)
            return fail("no such key", key);
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (cmd == "getint") {
        int value = 0;
        if (!registry.getkeyvalue(key, &value))
            return fail("no integer under", key);
        std::printf("%d\n", value);
        return 0;
    }
    if (!platform::prefs::removeKey(domain, key))  // rm
        return fail("cannot remove", key);
    return 0;
}
