#pragma once
// The command-line convention every tool follows: "--help" or "-h" as the first argument prints
// the usage on stdout and exits 0; a usage error prints the usage on stderr and exits 2; a failure
// prints "<program>: <reason>" on stderr and exits 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace toolcli {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

inline bool asksForHelp(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

inline int printHelp(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

inline int usageError(const char* usage) {
    std::fputs(usage, stderr);
    return kUsageError;
}

// A usage error with its reason: "<program>: <what>" and the usage on stderr.
inline int usageError(const char* program, const char* what, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, what, usage);
    return kUsageError;
}

// A whole decimal number from lo to hi, nothing else in the text; out is left alone otherwise.
inline bool parseLong(const char* text, long lo, long hi, long& out) {
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

}  // namespace toolcli
