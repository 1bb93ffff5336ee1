/*
 * Registers small clients with the tempo change manager and reads a shared log to check who is
 * told of a change, in which order and how often, also after removals.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/TQBPMChangeManager.h"

namespace {
// Each notice appends the client's letter and one for its kind, so the log shows both order and
// source. The string is not owned and must outlive the client.
struct Recorder : TQBPMChangeClient {
    Recorder(std::string* log, char name) : log(log), name(name) {}
    void onBPMChange() override { *log += std::string(1, name) + "b"; }
    void onSRATEChange() override { *log += std::string(1, name) + "s"; }
    void onBlockSizeChange() override { *log += std::string(1, name) + "k"; }
    std::string* log;
    char name;
};

struct Silent : TQBPMChangeClient {
    void onBPMChange() override {}
    void onSRATEChange() override {}
    void onBlockSizeChange() override {}
};
}  // namespace

TEST(TQBPMChangeManager, InformsClientsInRegistrationOrder) {
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    TQBPMChangeManager manager;
    manager.informClientsBPM();  // empty: nothing
    EXPECT_EQ(log, "");
    manager.addClient(&a);
    manager.addClient(&b);
    manager.addClient(&a);
    manager.informClientsBPM();
    manager.informClientsSRate();
    manager.informClientsBlockSize();
    // A client added twice is told twice: ab bb ab, then as bs as, then ak bk ak.
    EXPECT_EQ(log, "abbbabasbsasakbkak");
}

TEST(TQBPMChangeManager, RemoveFirstEqualEntry) {
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    Silent plain;
    TQBPMChangeManager manager;
    manager.addClient(&a);
    manager.addClient(&b);
    manager.addClient(&a);
    manager.addClient(&plain);
    // Takes out one entry per call: a b a plain becomes b a plain, then b plain.
    manager.removeClient(&a);
    EXPECT_TRUE(manager.isInside(&a));
    manager.removeClient(&a);
    EXPECT_FALSE(manager.isInside(&a));
    manager.removeClient(&a);  // absent: nothing
    EXPECT_TRUE(manager.isInside(&b));
    manager.informClientsBPM();  // the silent client adds nothing
    EXPECT_EQ(log, "bb");
}
