// The effect container: ownership, selection, what it forwards to the selection and what it
// keeps, and a container of two delays run through the harness.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/TQDelay.h"
#include "effects/TQEffectContainer.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQChunk.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

namespace {

// info points at the two managers beside it, so a Context must not be copied or moved carelessly,
// and tests declare it before the container so that it outlives every effect built on it.
struct Context {
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info{1, &memory, &tempo, nullptr};
};

// Records every slot that reaches it; answers with its tag where a slot answers.
struct Probe : TQEffect {
    // The log belongs to the test and is shared by several probes, so the order of calls across
    // effects can be read from one string. It must outlive the probe. The defaults 0.125 and 0.375
    // differ from the container's own, which shows whose table answered.
    Probe(TQSystemInfo& info, const char* display, bool clock, std::string* log, bool* destroyed = nullptr)
        : TQEffect(0, 2, info, nullptr), clocked(clock), log(log), destroyed(destroyed) {
        setName(display);
        defineParameter(0, "first", 0.125f);
        defineParameter(1, "second", 0.375f);
    }
    // Lets a test see that the container deleted the effect; probes built without a flag skip
    // this.
    ~Probe() override {
        if (destroyed)
            *destroyed = true;
    }
    // Each entry ends in a space, the last one too, so expected strings need the trailing space.
    // It is const so that const slots such as needsClock can log; only the string behind the
    // pointer changes.
    void note(const std::string& what) const { *log += std::string(name) + "." + what + " "; }
    void onBPMChange() override { note("bpm"); }
    void onSRATEChange() override { note("rate"); }
    void process(float*, float*) override { note("process"); }
    void blockprocess(float*, float*, int) override { note("block"); }
    // The frame count goes into the log, and the 9 written to the first sample proves that the
    // caller's own buffer arrived here, not a copy.
    void blockprocessWet(float* l, float*, int n) override {
        note("wet" + std::to_string(n));
        l[0] = 9.0f;
    }
    // The base stores the value first, so tests can check both that the call arrived and what it
    // left in values.
    void setParameter(unsigned i, float v) override {
        TQEffect::setParameter(i, v);
        note("param" + std::to_string(i));
    }
    void setAttribute(int id, int) override { note("attr" + std::to_string(id)); }
    int getAttribute(int) const override { return 42; }
    void getAttributeOptions(int, std::vector<std::string>& out) override { out.push_back(name); }
    void reset() override { note("reset"); }
    void clock() override { note("clock"); }
    // 7 here and 8 below differ from each other and from the 1 a container returns with nothing
    // selected, so a result tells which call produced it.
    int prepare() override {
        note("prepare");
        return 7;
    }
    int prepareWithTotalRunTime(double, bool) override {
        note("prepareRun");
        return 8;
    }
    void unprepare() override { note("unprepare"); }
    bool needsClock() const override {
        note("needsClock");
        return clocked;
    }
    void setNote(unsigned, unsigned) override { note("note"); }
    void setGate(unsigned) override { note("gate"); }
    void setMemReset(TQMemoryManager* m) override {
        TQEffect::setMemReset(m);
        note("memReset");
    }
    using TQEffect::getParameterValueString;
    // Name, index and value all go into the text, so one comparison shows which effect was asked
    // and with what arguments.
    void getParameterValueString(unsigned i, float v, char* out, std::size_t capacity) override {
        std::snprintf(out, capacity, "%s:%u=%.3f", name, i, (double)v);
    }
    bool getBipolarDisplay(unsigned) override { return true; }
    // Returns 0 where the container's own read returns 1, so a forwarded call would show in the
    // result as well as in the log.
    int read(TQChunk&, bool) override {
        note("read");
        return 0;
    }
    void setSyncMode(TQSyncFilter) override { note("sync"); }
    float getNumSteps(unsigned, int) const override { return 5.0f; }
    bool clocked;
    std::string* log;
    bool* destroyed;
};

}  // namespace

TEST(TQEffectContainer, OwnsListsAndSelectsItsEffects) {
    Context c;
    std::string log;
    // The flags are declared outside the inner scope because the probes' destructors write to them
    // when the container goes away.
    bool firstGone = false, secondGone = false;
    {
        TQEffectContainer box(3, 2, c.info, nullptr);
        EXPECT_STREQ(box.name, "Effect Container");
        EXPECT_EQ(box.getFX(-1), nullptr);
        EXPECT_FALSE(box.needsClock());  // an empty list

        // Ownership passes to the container with addFX; the raw pointer is kept only for
        // comparing.
        auto* first = new Probe(c.info, "Flat", false, &log, &firstGone);
        box.addFX(first);
        EXPECT_EQ(box.getFX(0), first);
        EXPECT_EQ(box.getFX(1), nullptr);
        EXPECT_EQ(box.getFX(-1), nullptr);  // adding selects nothing
        box.addFX(nullptr);                 // ignored
        auto* second = new Probe(c.info, "Tick", true, &log, &secondGone);
        box.addFX(second);
        box.addFX(new Probe(c.info, "Flat", false, &log));
        // A plain effect answers getFX(0) with itself, so callers can treat it like a container of
        // one.
        EXPECT_EQ(box.getFX(2)->getFX(0), box.getFX(2));
        EXPECT_EQ(box.getFX(3), nullptr);
        EXPECT_EQ(box.getFX(-2), nullptr);

        // Any listed effect that needs a clock counts, selected or not; the asking stops there.
        log.clear();
        EXPECT_TRUE(box.needsClock());
        // The third effect is missing from the log: the search ended at Tick, the first to say
        // yes.
        EXPECT_EQ(log, "Flat.needsClock Tick.needsClock ");

        box.setCurrentFX(1);
        EXPECT_EQ(box.getFX(-1), second);
        for (int outside : {5, 3, -1})
            box.setCurrentFX(outside);
        // 5, 3 and -1 were all refused, 3 being the first index past the end of a list of three,
        // and a refused index leaves the old selection standing.
        EXPECT_EQ(box.getFX(-1), second);
        box.setCurrentFX(0);
        EXPECT_EQ(box.getFX(-1), first);

        // The entry already present must survive, since names are appended. The two effects called
        // Flat are both listed: duplicates are not merged.
        std::vector<std::string> names = {"kept"};
        box.getFXNames(names);
        EXPECT_EQ(names, (std::vector<std::string>{"kept", "Flat", "Tick", "Flat"}));
    }
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
}

TEST(TQEffectContainer, ForwardsToTheSelectionAndKeepsTheRest) {
    Context c;
    std::string log;
    TQEffectContainer box(3, 2, c.info, nullptr);
    auto* other = new Probe(c.info, "Other", false, &log);
    auto* chosen = new Probe(c.info, "Chosen", false, &log);
    box.addFX(other);
    box.addFX(chosen);
    // The second effect is selected so that a container which always forwarded to its first entry
    // would be caught by Other appearing in the log.
    box.setCurrentFX(1);
    // Drops anything logged while the probes were built and added, so the log holds only what the
    // calls below cause.
    log.clear();

    float l[4] = {1, 2, 3, 4}, r[4] = {5, 6, 7, 8};
    box.blockprocessWet(l, r, 4);
    box.setParameter(1, 0.75f);
    box.setAttribute(2, 1);
    box.reset();
    box.clock();
    EXPECT_EQ(box.prepare(), 7);
    EXPECT_EQ(box.prepareWithTotalRunTime(2.0, true), 8);
    box.unprepare();
    box.setNote(60, 100);
    box.setGate(1);
    EXPECT_EQ(log,
              "Chosen.wet4 Chosen.param1 Chosen.attr2 Chosen.reset Chosen.clock Chosen.prepare "
              "Chosen.prepareRun Chosen.unprepare Chosen.note Chosen.gate ");
    EXPECT_EQ(l[0], 9.0f);
    EXPECT_EQ(chosen->values[1], 0.75f);
    EXPECT_EQ(box.values[1], 0.0f);  // the container's own values stay

    EXPECT_EQ(box.getAttribute(0), 42);
    std::vector<std::string> options;
    box.getAttributeOptions(0, options);
    EXPECT_EQ(options, std::vector<std::string>{"Chosen"});
    char text[32];
    box.getParameterName(0, text, sizeof text);
    EXPECT_STREQ(text, "first");
    EXPECT_STREQ(box.getParameterName(1), "second");
    EXPECT_EQ(box.getDefaultValue(1), 0.375f);
    box.getParameterValueString(1, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "Chosen:1=0.500");
    // Probe has no version of its own for the call with a mode; the text shows that it still ends
    // in the selection's plain getter, with index and value unchanged.
    box.getParameterValueStringWithMode(0, 3, 0.25f, text, sizeof text);
    EXPECT_STREQ(text, "Chosen:0=0.250");
    // No value is passed, so the 0.75 comes from the selection, where setParameter stored it
    // above. The container's own value is still 0 and would have printed 0.000.
    box.getParameterValueString(1, text, sizeof text);  // the selection's stored value
    EXPECT_STREQ(text, "Chosen:1=0.750");
    EXPECT_TRUE(box.getBipolarDisplay(0));
    box.setdrywet(0.25f);
    EXPECT_EQ(chosen->dryWet, 0.25f);
    EXPECT_EQ(box.getDryWet(), 0.25f);
    // The amount went to the selection only; the container's own field keeps its 0.5, and
    // getDryWet reads the selection's.
    EXPECT_EQ(box.dryWet, 0.5f);

    // setMemReset reaches every listed effect; the container keeps its own manager.
    log.clear();
    TQMemoryManager elsewhere;
    box.setMemReset(&elsewhere);
    // Unlike the calls above, this one ignores the selection and runs through the list in the
    // order of adding.
    EXPECT_EQ(log, "Other.memReset Chosen.memReset ");
    EXPECT_EQ(other->memoryManager, &elsewhere);
    EXPECT_EQ(box.memoryManager, &c.memory);

    // Not forwarded: the base answers for the container itself.
    log.clear();
    TQChunk chunk;
    box.setName("Slot");
    box.onBPMChange();
    box.onSRATEChange();
    box.process(l, r);
    box.blockprocess(l, r, 4);
    EXPECT_EQ(box.read(chunk, false), 1);
    EXPECT_EQ(box.getNumSteps(0, 0), 0.0f);
    EXPECT_EQ(box.getSilenceValue(0), -1.0f);
    // One empty log covers all the calls since the clear: any of them reaching a probe that
    // records it would have left an entry.
    EXPECT_EQ(log, "");
    EXPECT_STREQ(box.name, "Slot");

    // A sync mode stays with the container; the selection keeps its values (it hears them again).
    box.setSyncMode(kSyncFilterStraight);
    EXPECT_EQ(box.syncMode, kSyncFilterStraight);
    EXPECT_EQ(chosen->syncMode, kSyncFilterFull);
    // There is no sync entry, only the two parameters being set again. The values sent must be the
    // selection's own: the container's stored 0 would have overwritten the 0.75 checked next.
    EXPECT_EQ(log, "Chosen.param0 Chosen.param1 ");
    EXPECT_EQ(chosen->values[1], 0.75f);
}

TEST(TQEffectContainer, WithoutASelectionForwardsNothing) {
    Context c;
    std::string log;
    TQEffectContainer box(3, 2, c.info, nullptr);
    // Listed but never selected. It does ask for a clock, so needsClock can still be true below
    // while everything else stays silent.
    box.addFX(new Probe(c.info, "Idle", true, &log));
    log.clear();

    float l[2] = {1, 2}, r[2] = {3, 4};
    box.blockprocessWet(l, r, 2);
    box.setParameter(0, 0.5f);
    box.setAttribute(0, 1);
    box.reset();
    box.clock();
    box.unprepare();
    box.setNote(1, 1);
    box.setGate(1);
    box.setdrywet(1.0f);
    // With no selection the container answers 1 itself, not the probe's 7 or 8.
    EXPECT_EQ(box.prepare(), 1);
    EXPECT_EQ(box.prepareWithTotalRunTime(1.0, false), 1);
    EXPECT_EQ(log, "");
    EXPECT_EQ(l[0], 1.0f);
    EXPECT_EQ(r[1], 4.0f);
    EXPECT_EQ(box.values[0], 0.0f);

    EXPECT_EQ(box.getFX(-1), nullptr);
    EXPECT_TRUE(box.needsClock());
    EXPECT_EQ(box.getAttribute(0), 0);
    std::vector<std::string> options;
    box.getAttributeOptions(0, options);
    EXPECT_TRUE(options.empty());
    // The old text makes a difference visible: each getter must write an empty string, not merely
    // leave the buffer alone. It is filled again before each later call because the one before has
    // emptied it.
    char text[16] = "stale";
    box.getParameterName(0, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(box.getParameterName(0), "");
    std::strcpy(text, "stale");
    box.getParameterValueString(0, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    box.getParameterValueStringWithMode(0, 1, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    box.getParameterValueString(0, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(box.getBipolarDisplay(0));
    // The idle probe's default is 0.125, so 0.5 can only be the container's. Index 2 lies past its
    // two parameters and gives 0.
    EXPECT_EQ(box.getDefaultValue(0), 0.5f);  // the container's own table
    EXPECT_EQ(box.getDefaultValue(2), 0.0f);
    EXPECT_EQ(box.getDryWet(), 0.5f);
}

TEST(TQEffectContainer, TwoDelaysPlayTheSelectedOneAndLeaveTheManagersClean) {
    // A bar of 88200 samples at 120 BPM and 44.1 kHz; Delay 0.25 echoes at 22049.
    tqfx::FxDriver driver;
    // Counted before anything is built, so that the check at the end compares with the driver's
    // own starting state and needs no fixed number.
    const auto entries = driver.memory().entries.size();
    auto box = std::make_unique<TQEffectContainer>(0, 4, driver.context(), nullptr);
    // Neither delay is deleted by the test. The raw pointers stay usable after the container moves
    // into the driver, because it still owns both, but not past destroyEffect.
    auto* idle = new TQDelay(1, driver.context());
    auto* played = new TQDelay(2, driver.context());
    EXPECT_FALSE(box->needsClock());
    box->addFX(idle);
    EXPECT_EQ(box->getFX(0), idle);
    EXPECT_EQ(box->getFX(1), nullptr);
    EXPECT_EQ(box->getFX(-1), nullptr);
    box->addFX(played);
    box->setCurrentFX(1);
    box->setCurrentFX(5);
    EXPECT_EQ(box->getFX(-1), played);
    std::vector<std::string> names;
    box->getFXNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Delay", "Delay"}));
    EXPECT_TRUE(box->needsClock());
    EXPECT_EQ(driver.tempoManager().clients.size(), 2u);  // the delays, not the container

    driver.adopt(std::move(box));
    driver.setWetOnly(true);
    for (unsigned i = 0; i < 4; ++i)
        driver.setParameter(i, i == 0 ? 0.25f : 0.0f);
    tqfx::Stereo audio = tqfx::Stereo::both(tqfx::impulse(30000));
    ASSERT_TRUE(driver.render(audio));
    // Exactly one arrival is allowed, so a second echo, or the impulse itself leaking through at
    // sample 0, would fail here.
    EXPECT_EQ(tqfx::arrivals(audio.left, 0.1f), std::vector<std::size_t>{22049});
    EXPECT_EQ(tqfx::arrivals(audio.right, 0.1f), std::vector<std::size_t>{22049});
    EXPECT_NEAR(audio.left[22049], 1.0f, 1e-6f);
    EXPECT_EQ(played->values[0], 0.25f);
    EXPECT_EQ(idle->values[0], 0.0f);  // never sent: only the selection hears parameters

    // A rate notice reaches both delays from the tempo manager directly.
    driver.context().applySampleRate(48000.0f);
    driver.tempoManager().informClientsSRate();
    // The buffer holds one bar: four beats at 120 BPM last 2 seconds, which is 96000 samples at 48
    // kHz. The idle delay resizes too, although it is not selected.
    EXPECT_EQ(idle->bufferSize, 96000u);
    EXPECT_EQ(played->bufferSize, 96000u);

    // Destroying the container takes both delays with it; the checks below show that they gave
    // back their memory entries and left the tempo manager's client list.
    driver.destroyEffect();
    EXPECT_EQ(driver.memory().entries.size(), entries);
    EXPECT_TRUE(driver.tempoManager().clients.empty());
}
