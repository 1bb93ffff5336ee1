// Every tool answers --help and -h on stdout with status 0 and a bad option with usage on stderr
// and status 2; morvelin-host names the product's version.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ToolList.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Outcome run(const std::string& program, const std::string& args) {
    const std::string out = ::testing::TempDir() + "tool_cli_out", err = ::testing::TempDir() + "tool_cli_err";
    const std::string command = "'" + program + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp(out);
    o.err = slurp(err);
    return o;
}

TEST(ToolCli, EveryToolFollowsTheConvention) {
    ASSERT_GE(std::size(kToolPrograms), 10u);
    for (const auto& tool : kToolPrograms) {
        SCOPED_TRACE(tool.name);
        for (const char* help : {"--help", "-h"}) {
            const Outcome o = run(tool.path, help);
            EXPECT_EQ(o.status, 0) << help << ": " << o.err;
            EXPECT_NE(o.out.find("usage"), std::string::npos) << help << " printed: " << o.out;
            EXPECT_TRUE(o.err.empty()) << help << " wrote on stderr: " << o.err;
        }
        const Outcome bad = run(tool.path, "--no-such-option-here");
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_TRUE(bad.out.empty()) << bad.out;
        EXPECT_FALSE(bad.err.empty());
    }
}

TEST(ToolCli, HostPrintsTheProductVersion) {
    for (const auto& tool : kToolPrograms) {
        if (std::string(tool.name) != "morvelin-host") continue;
        const Outcome o = run(tool.path, "--version");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Morvelin 1.0.6\n");
        return;
    }
    FAIL() << "morvelin-host is not among the tools";
}

}  // namespace
