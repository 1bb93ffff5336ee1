/*
 * Checks that alerts and notices go to the installed backend, or to stderr when none is set. A
 * test installs a local Recorder, makes its calls, then resets the backend before reading what was
 * recorded. The backend is shared by the whole process, so the reset must come before the Recorder
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "Platform/notify/Notify.h"
#include "support/TestEnv.h"

using namespace platform::notify;

TEST(Notify, RecorderKeepsEveryCallAndAnswersFromItsScript) {
    Recorder rec;
    setBackend(&rec);
    rec.queueAnswer(1);
    EXPECT_EQ(alert("Morvelin", "Overwrite?", {"Yes", "No"}), 1);
    EXPECT_EQ(alert("Morvelin", "Again?", {"OK", "Cancel"}), 0);  // empty script: default button
    EXPECT_EQ(notice("Morvelin", "done"), 0);
    setBackend(nullptr);

    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::alert);
    EXPECT_EQ(calls[0].title, "Morvelin");
    EXPECT_EQ(calls[0].text, "Overwrite?");
    EXPECT_EQ(calls[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(calls[1].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(calls[2].kind, Kind::notice);
    EXPECT_EQ(calls[2].buttons, std::vector<std::string>{"OK"});
}

TEST(Notify, TextsReachTheBackendAsValidUtf8) {
    // The final e of the German word is written as \x65 because a hex escape takes every hex digit
    // that follows, so a plain e would be read as part of \x9f.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"Gr\xc3\xbc\xc3\x9f\x65", "Gr\xc3\xbc\xc3\x9f\x65"},
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},
        {"cut \xc3", "cut \xef\xbf\xbd"},
        {"", ""},
    };
    Recorder rec;
    setBackend(&rec);
    for (const auto& c : cases) {
        EXPECT_EQ(toValidUtf8(c.in), c.out);
        notice(c.in, c.in);
    }
    setBackend(nullptr);
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].title, cases[i].out);
        EXPECT_EQ(calls[i].text, cases[i].out);
    }
}

TEST(Notify, DefaultBackendPrintsToStderrAndAnswersTheDefaultButton) {
    const auto file = tqtest::makeTempDir() / "stderr.txt";
    // Text already buffered for stderr is flushed before the descriptor is switched, or it would
    // land in the file.
    fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), 2);
    const int answer = alert("Morvelin", "Really?", {"Yes", "No"});
    notice("", "Saved.");
    // This flush must come before descriptor 2 is restored, so that buffered output still reaches
    // the file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(tqtest::readFile(file), "Morvelin: Really? [Yes/No]\nSaved. [OK]\n");  // no title, no prefix
}

TEST(Notify, RecorderIsSafeAcrossThreads) {
    Recorder rec;
    setBackend(&rec);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                notice("T", "x");
        });
    for (auto& t : threads)
        t.join();
    // The backend is reset only after all threads are joined, so that each of the 4 * 50 = 200
    // notices reaches the Recorder.
    setBackend(nullptr);
    EXPECT_EQ(rec.calls().size(), 200u);
}
