// A session restore through the stand-in host: the plug-in tells a refusal on the main thread, and
// the host's loop turns after the restore, so its reason reaches the user beside the host's own.
#if defined(MORVELIN_PRODUCT_BUNDLE)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

TEST(MorvelinSessionRestore, ARefusedSessionTellsThePluginsReason) {
    const fs::path dir = tqtest::makeTempDir("session");
    const std::string host = tqtest::shellQuote(MORVELIN_HOST_PROGRAM) + " session ";
    const std::string bundle = " --bundle " + tqtest::shellQuote(MORVELIN_PRODUCT_BUNDLE);
    const fs::path good = dir / "good.chunk", cut = dir / "cut.chunk";
    const tqtest::CommandResult saved =
        tqtest::runCommand(host + "save " + tqtest::shellQuote(good.string()) + bundle + " 2>&1");
    ASSERT_EQ(saved.exitCode, 0) << saved.out;

    // The session is cut in half: shorter than its header says.
    std::string bytes = tqtest::readFile(good);
    ASSERT_GT(bytes.size(), 400u);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    const tqtest::CommandResult r =
        tqtest::runCommand(host + "restore " + tqtest::shellQuote(cut.string()) + bundle + " 2>&1");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("refused chunk 'TQPE'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Morvelin: \t This is no valid Morvelin format!"), std::string::npos) << r.out;

    const tqtest::CommandResult whole =
        tqtest::runCommand(host + "restore " + tqtest::shellQuote(good.string()) + bundle + " 2>&1");
    EXPECT_EQ(whole.exitCode, 0) << whole.out;
    EXPECT_EQ(whole.out.find("no valid"), std::string::npos) << whole.out;
}

#endif
