// MIDI-learnable parameters: the controller lists under the writer flag, the reader and learn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZoneFixture.h"
#include "models/TQMidiRemotableParameter.h"

using MidiLearn = zonetest::ZoneTest;
using List = std::vector<TQMidiRemotableParameter*>;

namespace {

// The lists that hold p, as "cc:count".
std::vector<std::string> listsHolding(const TQMidiRemoteManager& m, const TQMidiRemotableParameter* p) {
    std::vector<std::string> out;
    for (int cc = 0; cc < TQMidiRemoteManager::kControllers; ++cc) {
        // Counting entries, and not just testing for one, makes a parameter entered twice in a
        // list show up as "7:2". Only addresses are compared, so a caller may also ask about a
        // parameter that is already destroyed.
        const auto n = std::count(m.lists[cc].begin(), m.lists[cc].end(), p);
        if (n != 0)
            out.push_back(std::to_string(cc) + ":" + std::to_string(n));
    }
    return out;
}

}  // namespace

TEST_F(MidiLearn, AssignmentsMoveParametersBetweenTheControllerLists) {
    // Declared before p and q so that it outlives them; p is still in list 7 when the test ends.
    TQMidiRemoteManager m;
    TQMidiRemotableParameter p(&m), q(&m);
    ASSERT_TRUE(q.setRemoteCC(7));
    struct Step {
        const char* what;
        std::function<bool()> op;
        bool result;
        List list7;
        int cc;
    };
    // The steps build on each other, starting from list 7 with q alone, and cc is p's number even
    // where q is the one changed. clearWithNoPropagation() resets the number but leaves the entry,
    // so the last step still finds p in list 7 with its remoteCC at -1.
    for (const Step& s : {
             Step{"setRemoteCC(7)", [&] { return p.setRemoteCC(7); }, true, {&q, &p}, 7},
             Step{"again 7: taken out and appended", [&] { return q.setRemoteCC(7); }, true, {&p, &q}, 7},
             Step{"setRemoteCC(-1)", [&] { return p.setRemoteCC(-1); }, true, {&q}, -1},
             Step{"clear() at -1", [&] { return p.clear(); }, true, {&q}, -1},
             Step{"a controller beyond 127", [&] { return p.setRemoteCC(128); }, false, {&q}, -1},
             Step{"setRemoteCC(7) once more", [&] { return p.setRemoteCC(7); }, true, {&q, &p}, 7},
             Step{"clearWithNoPropagation()", [&] { return p.clearWithNoPropagation(), true; }, true, {&q, &p}, -1},
             Step{"clear() of the other", [&] { return q.clear(); }, true, {&p}, -1},
         }) {
        EXPECT_EQ(s.op(), s.result) << s.what;
        EXPECT_EQ(m.lists[7], s.list7) << s.what;
        EXPECT_EQ(p.remoteCC, s.cc) << s.what;
    }
    EXPECT_EQ(listsHolding(m, &q), std::vector<std::string>{});
    EXPECT_EQ(sleeper.calls(), 0);
}

TEST_F(MidiLearn, WithoutAManagerOnlyTheNumberIsStoredAndAMoveEntersIt) {
    TQMidiRemotableParameter p(nullptr);
    EXPECT_TRUE(p.setRemoteCC(12));
    EXPECT_FALSE(p.setRemoteCC(-2));
    p.setLearn();
    EXPECT_EQ(p.remoteCC, 12);
    // Both managers are declared after p and are therefore destroyed before it, so they have to
    // detach p on their way out.
    TQMidiRemoteManager a, b;
    p.setTQMidiManager(&a);
    EXPECT_EQ(listsHolding(a, &p), std::vector<std::string>{"12:1"});
    p.setTQMidiManager(&b);
    EXPECT_EQ(listsHolding(a, &p), std::vector<std::string>{});
    EXPECT_EQ(listsHolding(b, &p), std::vector<std::string>{"12:1"});
    EXPECT_EQ(p.remoteCC, 12);
}

TEST_F(MidiLearn, ADestroyedParameterIsInNoListAndNotLearning) {
    TQMidiRemoteManager m;
    TQMidiRemotableParameter keep(&m);
    auto gone = std::make_unique<TQMidiRemotableParameter>(&m);
    ASSERT_TRUE(gone->setRemoteCC(3));
    // p's number is 3, so an entry in list 9 can only be found by searching beyond the list that
    // remoteCC names.
    m.lists[9].push_back(gone.get());  // entered by hand as well
    ASSERT_TRUE(keep.setRemoteCC(3));
    gone->setLearn();
    const TQMidiRemotableParameter* address = gone.get();
    gone.reset();
    EXPECT_EQ(listsHolding(m, address), std::vector<std::string>{});
    EXPECT_EQ(m.lists[3], List{&keep});
    EXPECT_EQ(m.learnParameter.load(), nullptr);

    // A manager that goes first leaves its parameters without one.
    auto early = std::make_unique<TQMidiRemoteManager>();
    // This parameter outlives its manager. The null pointer keeps its own destructor from reaching
    // into the freed manager.
    TQMidiRemotableParameter orphan(early.get());
    early.reset();
    EXPECT_EQ(orphan.manager, nullptr);
}

TEST_F(MidiLearn, TheWriterWaitsForTheReaderUnlessBypassedAndGivesUpAfterASecond) {
    TQMidiRemoteManager m;
    TQMidiRemotableParameter p(&m);
    m.reader = true;
    m.bypass = true;
    EXPECT_TRUE(p.setRemoteCC(5));
    EXPECT_EQ(sleeper.calls(), 0) << "bypassed";
    m.bypass = false;
    EXPECT_FALSE(p.setRemoteCC(6));
    EXPECT_EQ(sleeper.calls(), 1000);
    EXPECT_EQ(p.remoteCC, 5);
    EXPECT_EQ(m.lists[5], List{&p});
    EXPECT_FALSE(p.clear());
    EXPECT_EQ(p.remoteCC, 5);
    // The writer flag must be dropped after giving up as well: while it is set, onController()
    // skips its pass over the lists.
    EXPECT_FALSE(m.writer);

    int sleeps = 0;
    // The callback runs on each sleep and frees the reader on the fourth. Exactly four calls show
    // that the flag is polled after every sleep and that the wait ends as soon as it clears.
    platform::runloop::ManualSleeper releasing(nullptr, [&](int64_t) {
        if (++sleeps == 4)
            m.reader = false;
    });
    platform::runloop::setSleeper(&releasing);
    EXPECT_TRUE(p.setRemoteCC(6));
    EXPECT_EQ(releasing.calls(), 4);
    EXPECT_EQ(m.lists[6], List{&p});
    EXPECT_TRUE(m.lists[5].empty());
    // The fixture's sleeper goes back in because releasing is a local object, and the busy move
    // below has to sleep too.
    platform::runloop::setSleeper(&sleeper);

    // A move to a manager whose reader is busy says so; the CC is kept and entered later.
    TQMidiRemoteManager busy;
    TQMidiRemotableParameter moved(nullptr);
    ASSERT_TRUE(moved.setRemoteCC(9));
    busy.reader = true;
    EXPECT_FALSE(moved.setTQMidiManager(&busy));
    EXPECT_EQ(moved.manager, &busy);
    EXPECT_EQ(moved.remoteCC, 9);
    EXPECT_TRUE(busy.lists[9].empty());
    busy.reader = false;
    // Setting the number it already has is not a shortcut: it repeats the entry into the list,
    // which makes it the retry after a failed move.
    EXPECT_TRUE(moved.setRemoteCC(moved.remoteCC));
    EXPECT_EQ(busy.lists[9], List{&moved});
}

TEST_F(MidiLearn, ControllersReachTheirListAndTheLearningParameter) {
    TQMidiRemoteManager m;
    TQMidiRemotableParameter a(&m), b(&m), other(&m);
    ASSERT_TRUE(a.setRemoteCC(1));
    ASSERT_TRUE(b.setRemoteCC(1));
    ASSERT_TRUE(other.setRemoteCC(2));
    EXPECT_TRUE(m.onController(1, 0.25f));
    EXPECT_EQ(a.getValue(), 0.25f);
    EXPECT_EQ(b.getValue(), 0.25f);
    EXPECT_EQ(other.getValue(), 0.0f);
    EXPECT_FALSE(m.onController(128, 1.0f));
    EXPECT_FALSE(m.onController(-1, 1.0f));
    m.writer = true;
    EXPECT_FALSE(m.onController(1, 0.75f)) << "skipped while the lists change";
    EXPECT_FALSE(m.reader);
    m.writer = false;
    EXPECT_EQ(a.getValue(), 0.25f);

    using Learn = TQMidiLearnResult;
    EXPECT_EQ(m.applyLearn(), Learn::kNothingLearnt) << "nobody learns";
    // Controller 20 arrives while nobody learns, so it must not be remembered for the setLearn()
    // that follows.
    m.onController(20, 0.5f);
    other.setLearn();
    EXPECT_EQ(m.applyLearn(), Learn::kNothingLearnt) << "nothing arrived since";
    m.onController(21, 0.5f);
    m.onController(22, 0.5f);
    // A reader that holds the lists past the writer's second: the learnt controller is reported
    // as not assigned and kept, and the next try assigns it.
    m.reader = true;
    // The failed attempt keeps both halves of the learning state, the parameter and controller 21.
    // Controller 23 below therefore does not displace it, and the next applyLearn() assigns 21.
    EXPECT_EQ(m.applyLearn(), Learn::kReaderBusy);
    EXPECT_EQ(sleeper.calls(), 1000);
    EXPECT_EQ(other.remoteCC, 2);
    EXPECT_EQ(m.lists[2], List{&other});
    EXPECT_EQ(m.learnParameter.load(), &other);
    m.reader = false;
    m.onController(23, 0.5f);
    EXPECT_EQ(m.applyLearn(), Learn::kAssigned);
    EXPECT_EQ(other.remoteCC, 21) << "the first controller after setLearn";
    EXPECT_EQ(m.lists[21], List{&other});
    EXPECT_TRUE(m.lists[2].empty());
    EXPECT_EQ(m.learnParameter.load(), nullptr);
    EXPECT_EQ(m.applyLearn(), Learn::kNothingLearnt);
}
