// tq-settings: reads and writes the product's settings from the command line.
//
//   tq-settings set KEY VALUE     store a string
//   tq-settings get KEY           print a string
//   tq-settings setint KEY N      store an integer
//   tq-settings getint KEY        print an integer
//   tq-settings rm KEY            remove a key
//
// Exit status: 0 done, 1 missing key, a store that cannot be read or a failed write (each with
// its reason), 2 wrong usage.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include <glib.h>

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

// A write that failed: why, as the store tells it, or else the error the write met.
int failedWrite(const char* what, const char* key, const std::string& domain, int error) {
    std::string why = platform::prefs::storeProblem(domain, true);
    if (why.empty())
        why = "the settings file " + platform::prefs::domainFile(domain).string() + " could not be written" +
              (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
    std::fprintf(stderr, "tq-settings: %s: %s: %s\n", what, key, why.c_str());
    return 1;
}

// A value that was not found: when the store itself cannot be read, that is told instead.
int failedRead(const char* what, const char* key, const std::string& domain) {
    const std::string why = platform::prefs::storeProblem(domain, false);
    if (why.empty())
        return fail(what, key);
    std::fprintf(stderr, "tq-settings: cannot read: %s: %s\n", key, why.c_str());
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

    // The settings file holds UTF-8 text.
    if (cmd == "set" && !g_utf8_validate(argv[3], -1, nullptr))
        return usageError("VALUE is not UTF-8 text");
    errno = 0;
    if (cmd == "set") {
        if (!registry.setkeyvalue(key, argv[3]))
            return failedWrite("cannot store", key, domain, errno);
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
            return failedWrite("cannot store", key, domain, errno);
        return 0;
    }
    if (cmd == "get") {
        // The tool prints values of any length, not only those that fit the library's buffers.
        const auto value = platform::prefs::getString(domain, key);
        if (!value)
            return failedRead("no such key", key, domain);
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (cmd == "getint") {
        int value = 0;
        if (!registry.getkeyvalue(key, &value))
            return failedRead("no integer under", key, domain);
        std::printf("%d\n", value);
        return 0;
    }
    if (!platform::prefs::removeKey(domain, key))  // rm
        return failedWrite("cannot remove", key, domain, errno);
    return 0;
}
