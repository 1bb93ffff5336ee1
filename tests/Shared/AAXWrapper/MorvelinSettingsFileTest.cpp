// A named pipe where the product's settings file goes: a plain open of it waits for a writer for
// ever. Everything that reads or writes the settings returns within a bound (a command under
// `timeout`, an instance built in a child process under an alarm), with the defaults.
#if defined(MORVELIN_PRODUCT_BUNDLE) && defined(TQ_SETTINGS_TOOL)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/aaxhost/Bundle.h"
#include "Platform/aaxhost/PluginInstance.h"
#include "support/ChildProcess.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace platform::aaxhost;

namespace {

constexpr int kBoundSeconds = 120;  // far beyond what any of them takes; only a hang reaches it

std::string q(const std::string& s) { return tqtest::shellQuote(s); }

}  // namespace

TEST(MorvelinSettingsFile, ANamedPipeThereHoldsNothingUp) {
    const fs::path file = fs::path(std::getenv("MORVELIN_PREFS_DIR")) / "com.tealquarry.Morvelin.conf";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const fs::path dir = tqtest::makeTempDir("pipe");
    const std::string host = q(MORVELIN_HOST_PROGRAM), bundle = q(MORVELIN_PRODUCT_BUNDLE);
    const struct {
        std::string command;
        int status;
        bool reads;  // reads the settings, so tells that the file is not one
    } cases[] = {
        {q(TQ_SETTINGS_TOOL) + " get presetpath0", 1, true},
        {q(TQ_SETTINGS_TOOL) + " set presetpath0 /x/", 1, true},
        {q(TQ_SETTINGS_TOOL) + " rm presetpath0", 1, true},
        {host + " describe " + bundle, 0, false},
        {host + " render --bundle " + bundle + " --seconds 0.2 --seed 1 --out " + q((dir / "out.wav").string()), 0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const fs::path err = dir / "stderr";
        const tqtest::CommandResult r =
            tqtest::runCommand("timeout -k 10 " + std::to_string(kBoundSeconds) + " " + c.command + " >/dev/null 2>" +
                               q(err.string()) + " </dev/null");
        EXPECT_NE(r.exitCode, 124) << "it did not return within " << kBoundSeconds << " s";
        EXPECT_EQ(r.exitCode, c.status) << tqtest::readFile(err);
        if (c.reads) {
            EXPECT_NE(tqtest::readFile(err).find(file.string() + " is not a regular file"), std::string::npos)
                << tqtest::readFile(err);
        }
    }
    EXPECT_TRUE(fs::exists(dir / "out.wav"));

    // An instance built by a host in this process (here a child that an alarm ends).
    const tqtest::ChildEnd end = tqtest::runInChild(kBoundSeconds, [] {
        std::string error;
        auto bundle = Bundle::open(MORVELIN_PRODUCT_BUNDLE, error);
        if (!bundle)
            return 2;
        auto instance = PluginInstance::create(bundle, 0, 1, InstanceSettings{44100, 512, 1024}, error);
        return instance ? 0 : 3;
    });
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << " (" << SIGALRM << ": the bound ran out)";
    EXPECT_EQ(end.code, 0) << "2: the bundle did not open, 3: no instance";

    struct stat st{};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays as it was";
}

#endif
