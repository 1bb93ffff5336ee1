/*
 * Gives command-line tools shared help and usage output, argument checks and the choice of a
 * report stream that keeps text out of a file written to standard output.
 */
#include "Platform/cli/ToolCli.h"

#include "Platform/files/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace toolcli {

bool asksForHelp(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int printHelp(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

int usageError(const char* usage) {
    std::fputs(usage, stderr);
    return kUsageError;
}

int usageError(const char* program, const char* what, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, what, usage);
    return kUsageError;
}

bool isOption(const char* word) {
    // The cast matters because isdigit() is undefined for negative char values. A lone "-" is no
    // option.
    return word && word[0] == '-' && word[1] != 0 && !std::isdigit(static_cast<unsigned char>(word[1])) &&
           word[1] != '.';
}

bool parseLong(const char* text, long lo, long hi, long& out) {
    if (!text || !*text)
        return false;
    // strtol() reports overflow through errno and does not clear it on success. For "12x" end
    // stops at the x, so the text is refused.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::FILE* reportStream(const std::string& written) {
    return platform::files::isStandardOutput(written) ? stderr : stdout;
}

std::ostream& reportStream(const std::vector<std::string>& written, std::ostream& out, std::ostream& err) {
    // One match is enough to move the whole report to err.
    for (const std::string& file : written)
        if (platform::files::isStandardOutput(file))
            return err;
    return out;
}

}  // namespace toolcli
