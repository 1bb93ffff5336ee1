/*
 * Checks that a dialog request yields no result when no backend is installed, and that a scripted
 * backend hands out queued answers in order while recording what it was asked. The installed
 * backend is state shared between tests.
 */
#include <gtest/gtest.h>

#include "Platform/dialogs/Dialogs.h"

using namespace platform::dialogs;

TEST(Dialogs, DefaultBackendCancels) {
    for (Style s : {Style::open, Style::save, Style::chooseFolder}) {
        Request r;
        r.style = s;
        EXPECT_FALSE(run(r));
    }
}

TEST(Dialogs, ResponderRecordsRequestsAndAnswersInOrder) {
    Responder resp;
    setBackend(&resp);
    resp.queuePath("/presets/a.tqpe");
    resp.queueCancel();
    resp.queueAnswer(std::vector<std::string>{"/x/1.wav", "/x/2.wav"});

    Request open{Style::open, "Choose a file to load", "/presets", "", {{"Preset file", "tqpe"}}, false};
    Request save{Style::save, "Save", "/out", "untitled.tqpe", {}, false};
    Request many{Style::open, "Samples", "", "", {{"Audio file", "wav"}, {"All Files", ""}}, true};
    EXPECT_EQ(run(open), std::vector<std::string>{"/presets/a.tqpe"});
    EXPECT_FALSE(run(save));
    // The outer parentheses keep the comma between the two paths from splitting the macro's
    // arguments.
    EXPECT_EQ(run(many), (std::vector<std::string>{"/x/1.wav", "/x/2.wav"}));
    Request folder{Style::chooseFolder, "Folder", "/", "", {}, false};
    EXPECT_FALSE(run(folder));  // script exhausted: cancel
    // The backend was installed by pointer to a local, so it is taken out before that object dies.
    setBackend(nullptr);

    const auto reqs = resp.requests();
    // Three answers were queued but four requests ran: cancelled and unscripted ones are recorded
    // too. Asserting stops the test before a bad index.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].style, Style::open);
    EXPECT_EQ(reqs[0].title, "Choose a file to load");
    EXPECT_EQ(reqs[0].initialFolder, "/presets");
    ASSERT_EQ(reqs[0].fileTypes.size(), 1u);
    EXPECT_EQ(reqs[0].fileTypes[0].description, "Preset file");
    EXPECT_EQ(reqs[0].fileTypes[0].extension, "tqpe");
    EXPECT_EQ(reqs[1].style, Style::save);
    EXPECT_EQ(reqs[1].defaultName, "untitled.tqpe");
    EXPECT_TRUE(reqs[2].allowMultiple);
    EXPECT_EQ(reqs[2].fileTypes.size(), 2u);
    EXPECT_EQ(reqs[3].style, Style::chooseFolder);
}
