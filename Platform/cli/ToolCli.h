#pragma once
// The command-line convention every tool follows: "--help" or "-h" as the first argument prints
// the usage on stdout and exits 0; a usage error prints the usage on stderr and exits 2; a failure
// prints "<program>: <reason>" on stderr and exits 1.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace toolcli {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

bool asksForHelp(int argc, char** argv);

int printHelp(const char* usage);

int usageError(const char* usage);

// A usage error with its reason: "<program>: <what>" and the usage on stderr.
int usageError(const char* program, const char* what, const char* usage);

// A word that names an option: a dash and more, not a number such as -5 or -.5 (those are values).
bool isOption(const char* word);

// A whole decimal number from lo to hi, nothing else in the text; out is left alone otherwise.
bool parseLong(const char* text, long lo, long hi, long& out);

// Where the report of a file written to written goes: stderr when that is the standard output, so
// that the file is all that goes there; else stdout.
std::FILE* reportStream(const std::string& written);

// The same for a command that writes several files and has streams of its own: err when any of them
// is the standard output, else out.
std::ostream& reportStream(const std::vector<std::string>& written, std::ostream& out, std::ostream& err);

}  // namespace toolcli
