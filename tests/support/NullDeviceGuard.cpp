/*
 * Checks /dev/null before the first test, after each test and once more at teardown, each time
 * through check(), which keeps the first sighting in g_brokenAfter. The listener only prints to
 * stderr. The failure that turns the run's result is raised in the environment's TearDown, which
 * reads the same string.
 */
#include "support/NullDeviceGuard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

namespace tqtest {

namespace {

const char* const kNullDevice = "/dev/null";

// Where the null device was first found broken: before the first test, or after a named test.
std::string g_brokenAfter;

void check(const std::string& when) {
    // Only the first sighting counts: if test A replaces the node, the checks after B and C return
    // here and the report still names A.
    if (!g_brokenAfter.empty())
        return;
    const std::string problem = nullDeviceProblem(kNullDevice);
    if (problem.empty())
        return;
    g_brokenAfter = when;
    std::fprintf(stderr, "\n*** %s is %s %s ***\n\n", kNullDevice, problem.c_str(), when.c_str());
}

class Listener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { check("before this test program's first test"); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        check(std::string("after test ") + test.test_suite_name() + "." + test.name());
    }
};

class Verdict : public ::testing::Environment {
    void TearDown() override {
        check("after the last test");
        if (!g_brokenAfter.empty())
            ADD_FAILURE() << kNullDevice << " is no longer the null device: first seen " << g_brokenAfter
                          << ". Recreate it (as root: rm -f /dev/null && mknod -m 666 /dev/null c 1 3).";
    }
};

}  // namespace

std::string nullDeviceProblem(const std::filesystem::path& path) {
    struct stat st{};
    // lstat does not follow links, so a symbolic link to the real device is reported as a link
    // instead of passing for the device.
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISCHR(st.st_mode))
        return "not a character device";
    if (::major(st.st_rdev) != 1 || ::minor(st.st_rdev) != 3)
        return "a character device with other numbers than 1, 3";
    return "";
}

void installNullDeviceGuard() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    ::testing::AddGlobalTestEnvironment(new Verdict);
}

}  // namespace tqtest
