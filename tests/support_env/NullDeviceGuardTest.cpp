// The device nodes device tests write to, and the guard's judgement of what /dev/null has become.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DeviceNodes.h"
#include "support/NullDeviceGuard.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

// Pairs each path with the exact words nullDeviceProblem() must return, the empty string meaning a
// sound null device. The "missing" path is deliberately never created.
TEST(NullDeviceGuard, NamesWhatTheWatchedPathHasBecome) {
    const fs::path dir = tqtest::makeTempDir("guard");
    tqtest::writeFile(dir / "file", "");
    fs::create_directory(dir / "folder");
    // The link leads to the real device, so this case would come out as sound if the guard
    // followed links.
    fs::create_symlink("/dev/null", dir / "link");
    std::string why;
    const fs::path null = tqtest::makeNullDevice(dir, &why);
    // Numbers 1, 5 share the major number with the null device, so only the comparison of the
    // minor number tells the two apart.
    const fs::path zero = tqtest::makeCharacterDevice(dir, "zero", 1, 5, &why);
    struct Case {
        fs::path path;
        std::string problem;
    };
    std::vector<Case> cases = {
        {dir / "file", "a regular file"},
        {dir / "missing", "missing"},
        {dir / "folder", "not a character device"},
        {dir / "link", "a symbolic link"},
        {"/dev/null", ""},
    };
    // Making device nodes usually takes root's rights. Without them these two cases are dropped
    // and the other five still run.
    if (!null.empty() && !zero.empty()) {
        cases.push_back({null, ""});
        cases.push_back({zero, "a character device with other numbers than 1, 3"});
    }
    for (const Case& c : cases)
        EXPECT_EQ(tqtest::nullDeviceProblem(c.path), c.problem) << c.path;
}

TEST(NullDeviceGuard, ADeviceNodeIsTheTestsOwnOrNone) {
    const fs::path dir = tqtest::makeTempDir("nodes");
    std::string why;
    const fs::path null = tqtest::makeNullDevice(dir, &why);
    if (null.empty()) {
        EXPECT_NE(why.find((dir / "null").string()), std::string::npos) << why;
        // symlink_status looks at the name itself, so even a dangling link left there would count
        // as left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "null"))) << "a refused node is not left behind";
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(null, dir / "null");
    EXPECT_TRUE(tqtest::isCharacterDevice(null, 1, 3));
    EXPECT_FALSE(tqtest::isCharacterDevice(null, 1, 5));
    // writeFile() opens the existing node and truncates it instead of replacing it, so the node
    // must still be 1, 3 afterwards and the written bytes must be gone when it is read.
    tqtest::writeFile(null, "dropped");
    EXPECT_TRUE(tqtest::isCharacterDevice(null, 1, 3));
    EXPECT_EQ(tqtest::readFile(null), "");

    // No folder to hold it: refused with the reason, never made anywhere else.
    EXPECT_TRUE(tqtest::makeNullDevice(dir / "absent", &why).empty());
    EXPECT_NE(why.find("absent/null"), std::string::npos) << why;
}
