#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tqtest {
void initTestEnvironment();
void cleanupTestEnvironment();
}  // namespace tqtest

int main(int argc, char** argv) {
    tqtest::initTestEnvironment();
    ::testing::InitGoogleMock(&argc, argv);
    int rc = RUN_ALL_TESTS();
    tqtest::cleanupTestEnvironment();
    return rc;
}
