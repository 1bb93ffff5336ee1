// Every tool answers --help and -h on stdout with status 0 and a bad option with usage on stderr
// and status 2; morvelin-host names the product's version.
#include <gtest/gtest.h>

#include <string>

#include "ToolList.h"
#include "support/TestEnv.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome run(const std::string& program, const std::string& args) {
    const auto err = tqtest::makeTempDir("cli") / "stderr";
    const auto r = tqtest::runCommand(tqtest::shellQuote(program) + " " + args + " 2>" +
                                      tqtest::shellQuote(err.string()) + " </dev/null");
    return {r.exitCode, r.out, tqtest::readFile(err)};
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
        if (std::string(tool.name) != "morvelin-host")
            continue;
        const Outcome o = run(tool.path, "--version");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Morvelin 1.0.6\n");
        return;
    }
    FAIL() << "morvelin-host is not among the tools";
}

}  // namespace
