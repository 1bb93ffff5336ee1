#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/NullDeviceGuard.h"

namespace tqtest {
void initTestEnvironment();
void startTest();
void cleanupTestEnvironment();
}  // namespace tqtest

namespace {

// Every test starts from its own folders, the process's first environment and the state the
// registered resets put back (support/TestEnv.h).
class FreshStartForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tqtest::startTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    tqtest::initTestEnvironment();
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStartForEachTest);
    tqtest::installNullDeviceGuard();
    int rc = RUN_ALL_TESTS();
    tqtest::cleanupTestEnvironment();
    return rc;
}
