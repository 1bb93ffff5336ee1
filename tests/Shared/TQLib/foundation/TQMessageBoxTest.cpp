/*
 * Exercises the message box functions without a screen. The fixture installs a recorder as the
 * notification backend, a test calls a box, and the recorded calls are then compared by kind,
 * title, text and buttons. Answers to questions come from a queue in the recorder, which a test
 * fills before it asks. The backend and the application name are shared by the whole process, so
 * set-up assigns both before a test runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/notify/Notify.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"

using platform::notify::Call;
using platform::notify::Kind;

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        platform::notify::setBackend(&rec);
    }
    // The backend points at a member of this fixture, so it has to be cleared before the fixture
    // and its recorder are destroyed.
    void TearDown() override { platform::notify::setBackend(nullptr); }
    platform::notify::Recorder rec;
};

}  // namespace

TEST_F(MessageBoxes, NoticeCarriesTitleTextAndOneOkButton) {
    TQMSGBOX("saving preset to %s failed", "/presets/a.tqpe");
    MBREAKT("plain");
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Kind::notice);
    EXPECT_EQ(calls[0].title, "Morvelin");
    EXPECT_EQ(calls[0].text, "saving preset to /presets/a.tqpe failed");
    EXPECT_EQ(calls[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(calls[1].text, "plain");
}

TEST_F(MessageBoxes, WithoutAnApplicationNameTheBoxesHaveNoTitle) {
    // The first two names both count as no name and give an empty title; the last one shows that a
    // real name takes effect again afterwards.
    for (const char* name : {TQLIB::kNoApplicationName, "undefined", "Morvelin"}) {
        rec.clear();
        TQLIB::setApplicationName(name);
        TQMSGBOX("saving to %s failed", "/a");
        MBREAKABORT("go on?");
        TQMSGBOXYESNO("really?");
        const std::string want = std::string(name) == "Morvelin" ? "Morvelin" : "";
        const auto calls = rec.calls();
        ASSERT_EQ(calls.size(), 3u);
        for (const Call& c : calls)
            EXPECT_EQ(c.title, want) << name << ": " << c.text;
    }
}

TEST_F(MessageBoxes, QuestionsOfferTheirButtonsAndAnswerTheDefaultOne) {
    const struct {
        // The questions share one printf-like signature, so a single table can drive them. The
        // pressed value is an index into the buttons, where 0 is the confirming one.
        bool (*ask)(const char*, ...);
        std::vector<std::string> buttons;
        int pressed;
        bool want;
    } cases[] = {
        {TQMSGBOXYESNO, {"Yes", "No"}, 0, true},     {TQMSGBOXYESNO, {"Yes", "No"}, 1, false},
        {TQMSGBOXOKAY, {"OK", "Cancel"}, 0, true},   {TQMSGBOXOKAY, {"OK", "Cancel"}, 1, false},
        {TQMSGBOXOKAY, {"OK", "Cancel"}, -1, false},  // could not be shown
    };
    for (const auto& c : cases) {
        rec.clear();
        rec.queueAnswer(c.pressed);
        EXPECT_EQ(c.ask("overwrite %d presets?", 3), c.want);
        const auto calls = rec.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, Kind::alert);
        EXPECT_EQ(calls[0].title, "Morvelin");
        EXPECT_EQ(calls[0].text, "overwrite 3 presets?");
        EXPECT_EQ(calls[0].buttons, c.buttons);
    }
    rec.clear();
    rec.queueAnswer(1);
    EXPECT_FALSE(MBREAKTYESNO("no"));
    rec.queueAnswer(1);
    EXPECT_FALSE(MBREAKABORT("cancel"));
    // The queue is empty by now and the answer is still true: without a queued answer the recorder
    // acts as if the first button was pressed.
    EXPECT_TRUE(MBREAKABORT("ok"));
}

TEST_F(MessageBoxes, LongTextsAreCutTo8191Bytes) {
    const std::string longText(10000, 'x');
    TQMSGBOX("%s", longText.c_str());
    // A cut through a two-byte character drops the whole character.
    const std::string umlautAtCut = std::string(8190, 'a') + "\xc3\xbc" + "tail";
    TQMSGBOXYESNO("%s", umlautAtCut.c_str());
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, std::string(8191, 'x'));
    // 8190 letters and a two-byte character make 8192 bytes. Cutting at 8191 would leave half the
    // character, so the text ends at 8190.
    EXPECT_EQ(calls[1].text, std::string(8190, 'a'));
}

TEST_F(MessageBoxes, InvalidUtf8IsShownLossilyAndStillAsked) {
    rec.queueAnswer(1);
    EXPECT_FALSE(MBREAKTYESNO("file \xff\xfe missing"));
    EXPECT_TRUE(TQMSGBOXOKAY("file %s missing", "\xc3"));
    TQMSGBOX("bad \x80");
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 3u);
    // Bytes are replaced one by one: ff and fe give two U+FFFD characters, not one for the pair.
    EXPECT_EQ(calls[0].text, "file \xef\xbf\xbd\xef\xbf\xbd missing");
    EXPECT_EQ(calls[1].text, "file \xef\xbf\xbd missing");
    EXPECT_EQ(calls[2].text, "bad \xef\xbf\xbd");
}

TEST_F(MessageBoxes, NullTextsShowNothingAndQuestionsAnswerFalse) {
    MBREAKT(nullptr);
    // No answer is queued, which would normally yield true, so the false here comes from the null
    // text itself.
    EXPECT_FALSE(MBREAKTYESNO(nullptr));
    EXPECT_FALSE(MBREAKABORT(nullptr));
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(MessageBoxes, ANestedNoticeOfTheSameThreadIsDroppedOthersAreShown) {
    int depth = 0;
    rec.onShow = [&](const Call& call) {
        // The text is tested first, so the box from the other thread leaves before it reaches
        // depth and the counter stays with one thread.
        if (call.text != "first" || depth++ > 0)
            return;
        TQMSGBOX("nested %d", 1);                              // same thread, while showing: dropped
        EXPECT_TRUE(TQMSGBOXYESNO("question while showing"));  // questions have no guard
        std::thread other([] { TQMSGBOX("from another thread"); });
        // Joining while "first" is still showing proves that the guard is per thread and that no
        // lock blocks other threads meanwhile.
        other.join();
    };
    TQMSGBOX("first");
    TQMSGBOX("after");  // the first has returned: shown
    std::vector<std::string> texts;
    for (const auto& c : rec.calls())
        texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "question while showing", "from another thread", "after"}));
}
