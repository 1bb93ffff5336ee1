#pragma once
// The command line of morvelin-host: describe, render, session save|restore, view, --help.
#include <ostream>

namespace platform::aaxhost {

// Runs one command; returns the process exit code (0 on success).
int hostMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace platform::aaxhost
