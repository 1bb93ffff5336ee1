// The adapter's session chunk, host callback, transport, view and instance list, as a host and
// the engine use them.
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "AdapterFixture.h"
#include "Platform/aax/AAX_CEffectParameters.h"
#include "Platform/view/HostView.h"

using namespace adaptertest;

namespace {

constexpr AAX_CTypeID kTQPE = 0x54515045;
// A four-byte mark, 89 values of four bytes each and four bytes more: 4 + 356 + 4 = 364.
constexpr size_t kChunkBytes = 4 + 4 * 89 + 4;

std::vector<uint8_t> save(PluginInstance& p) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(p.saveChunk(kTQPE, bytes, error)) << error;
    return bytes;
}

// A chunk record with room for size data bytes.
struct ChunkBuffer {
    // The size is rounded up to whole 8-byte words, with one word to spare: 17 bytes in all take
    // (17 + 7) / 8 + 1 = 4 words. Words are used instead of bytes so that the record is aligned.
    explicit ChunkBuffer(size_t size) : storage((AAX_CHUNK_HEADER_SIZE + size + 7) / 8 + 1, 0) {}
    AAX_SPlugInChunk* get() { return reinterpret_cast<AAX_SPlugInChunk*>(storage.data()); }
    // The data follows directly behind the header, in the same storage.
    uint8_t* data() { return reinterpret_cast<uint8_t*>(storage.data()) + AAX_CHUNK_HEADER_SIZE; }
    std::vector<uint64_t> storage;
};

}  // namespace

TEST(AAXAdapterChunk, SessionSavedRestoredAndSavedAgainIsByteIdentical) {
    auto a = instance(kStereo);
    ASSERT_TRUE(a);
    std::vector<AAX_CTypeID> ids;
    std::string error;
    ASSERT_TRUE(a->chunkIDs(ids, error)) << error;
    EXPECT_EQ(ids, std::vector<AAX_CTypeID>{kTQPE});
    set(*a, "7", 0.33);
    set(*a, cDefaultMasterBypassID, 1.0);
    auto first = save(*a);
    ASSERT_EQ(first.size(), kChunkBytes);
    EXPECT_EQ(std::memcmp(first.data(), "TEC1", 4), 0);

    // The second instance is mono on purpose: a session saved by the stereo component must load
    // there as well.
    auto b = instance(kMono);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->restoreChunk(kTQPE, first, error)) << error;
    // Comparing whole chunks covers every saved value, while the two checks below show that the
    // values also reached the engine.
    EXPECT_EQ(save(*b), first);
    EXPECT_FLOAT_EQ(engineValue(*b, 7), 0.33f);
    EXPECT_EQ(probe(*b).bypass, 1);
}

TEST(AAXAdapterChunk, RefusedBytesAreReportedAndChangeNothing) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    set(*p, "7", 0.33);
    // The full state before the attempts; each refused chunk must leave the adapter saving exactly
    // these bytes.
    auto before = save(*p);
    std::vector<uint8_t> foreign = before;
    std::memcpy(foreign.data(), "XXXX", 4);
    // The mark at the start is intact but only 100 of the 364 bytes are there, so checking the
    // mark alone would let it pass.
    std::vector<uint8_t> cut(before.begin(), before.begin() + 100);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        AAX_Result result;
    };
    const Case cases[] = {{"foreign", foreign, AAX_ERROR_INVALID_CHUNK_DATA},
                          {"cut short", cut, AAX_ERROR_INVALID_CHUNK_DATA},
                          {"empty", {}, AAX_ERROR_INCORRECT_CHUNK_SIZE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkBuffer chunk(c.bytes.size());
        chunk.get()->fChunkID = kTQPE;
        // The record states its own size, and the empty case is refused by that size before its
        // content matters.
        chunk.get()->fSize = int32_t(c.bytes.size());
        if (!c.bytes.empty())
            std::memcpy(chunk.data(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p->parameters()->SetChunk(kTQPE, chunk.get()), c.result);
        std::string error;
        // The same bytes go through the host's restore as well, which must turn the result code
        // into a message naming the chunk.
        EXPECT_FALSE(p->restoreChunk(kTQPE, c.bytes, error));
        EXPECT_NE(error.find("refused chunk 'TQPE'"), std::string::npos) << error;
        EXPECT_EQ(save(*p), before);
    }
    ChunkBuffer negative(8);
    // The size field is signed. Taken as unsigned, -4 would become a huge length, so it has to be
    // refused before anything is read.
    negative.get()->fSize = -4;
    EXPECT_EQ(p->parameters()->SetChunk(kTQPE, negative.get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(p->parameters()->SetChunk(kTQPE, nullptr), AAX_ERROR_NULL_ARGUMENT);
    // An identifier that the adapter does not own is refused; the exact code is left open.
    EXPECT_NE(p->parameters()->SetChunk(0x41424344, negative.get()), AAX_SUCCESS);
}

TEST(AAXAdapterChunk, EachThreadCollectsTheChunkItPrepared) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    AAX_IEffectParameters* params = p->parameters();
    uint32_t size = 0;
    // Asking for the size also prepares the chunk, and the next GetChunk on this thread hands it
    // over. The two calls therefore belong together, in this order.
    ASSERT_EQ(params->GetChunkSize(kTQPE, &size), AAX_SUCCESS);
    ASSERT_EQ(size, kChunkBytes);
    ChunkBuffer chunk(size);
    EXPECT_EQ(params->GetChunk(kTQPE, chunk.get()), AAX_SUCCESS);
    EXPECT_EQ(chunk.get()->fSize, int32_t(size));
    // The first GetChunk used up the prepared chunk, so without a new size request there is
    // nothing to collect.
    EXPECT_EQ(params->GetChunk(kTQPE, chunk.get()), 20700) << "collected once only";

    auto expected = save(*p);
    std::atomic<int> wrong{0};
    // Two threads save at the same time, 200 times each. With one prepared chunk for both, one
    // thread could take the other's and leave it with an error. Failures are counted in an atomic
    // and checked after the joins.
    auto saver = [&] {
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (!p->saveChunk(kTQPE, bytes, error) || bytes != expected)
                ++wrong;
        }
    };
    std::thread t1(saver), t2(saver);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong, 0);
}

TEST(AAXAdapterCallback, AnswersTheEnginesRequests) {
    auto p = instance(kStereo, 96000);
    ASSERT_TRUE(p);
    EXPECT_EQ(callHost(*p, audioMasterVersion), 2);
    EXPECT_EQ(callHost(*p, audioMasterGetSampleRate), 96000);
    EXPECT_EQ(callHost(*p, 45), 0);
    EXPECT_EQ(callHost(*p, audioMasterCurrentId), 0);
    struct Text {
        int opcode;
        const char* text;
    };
    for (Text t : {Text{audioMasterGetVendorString, "Avid"}, Text{audioMasterGetProductString, "Pro Tools"}}) {
        char buffer[80];
        // The buffer is longer than the 64 bytes allowed for the text and filled with a marker, so
        // a write past the limit shows at index 64.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(callHost(*p, t.opcode, 0, 0, buffer), 1);
        EXPECT_STREQ(buffer, t.text);
        EXPECT_EQ(buffer[64], '#') << "nothing written past the host text's size";
        EXPECT_EQ(callHost(*p, t.opcode, 0, 0, nullptr), 0);
    }
    struct CanDo {
        const char* text;
        VstIntPtr answer;
    };
    // The question is matched as a whole: sizeWindowX gets 0 although it begins with a known word.
    for (CanDo c : {CanDo{"sendVstMidiEvent", 1}, CanDo{"receiveVstMidiEvent", 1}, CanDo{"sizeWindow", 1},
                    CanDo{"offline", 0}, CanDo{"sizeWindowX", 0}, CanDo{"", 0}}) {
        EXPECT_EQ(callHost(*p, audioMasterCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    }
    EXPECT_EQ(callHost(*p, audioMasterCanDo, 0, 0, nullptr), 0);

    // MIDI from the engine: nothing is forwarded; the answer says whether MIDI was offered.
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    VstEvent other{};
    other.type = kVstSysExType;
    VstEvents events{};
    events.numEvents = 1;
    // The list starts with an event that is not MIDI and gets 0. Once a MIDI event follows it the
    // answer is 1, so the whole list is searched and not just its first entry.
    events.events[0] = &other;
    EXPECT_EQ(callHost(*p, audioMasterProcessEvents, 0, 0, &events), 0);
    events.numEvents = 2;
    // The cast is the usual way to fill a VST event list: the event structures begin with the same
    // fields, and the type tells them apart.
    events.events[1] = reinterpret_cast<VstEvent*>(&midi);
    EXPECT_EQ(callHost(*p, audioMasterProcessEvents, 0, 0, &events), 1);

    // A record that belongs to no adapter gets 0 for everything.
    AEffect stranger{};
    audioMasterCallback callback = probes().callback();
    // The callback finds its adapter by the engine record, so an unknown or null record must be
    // answered without touching any instance.
    EXPECT_EQ(callback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST(AAXAdapterTransport, TheHostTransportBecomesTheTimeInfo) {
    auto p = instance(kStereo, 48000, 1024);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    auto& t = p->transport();
    std::string error;

    t.setTempo(90.0);
    t.setMeter(7, 8);
    t.setPlaying(true);
    t.setPosition(2.5);
    t.setLoop(1.0, 4.0);  // 960000 to 3840000 ticks
    // One frame is enough, as the engine asks for the time during each process call.
    ASSERT_TRUE(p->process(1, error)) << error;
    ASSERT_TRUE(pr.timeValid);
    // Ticks become quarter notes at 960000 each, so 960000 gives 1.0 and 3840000 gives 4.0.
    EXPECT_EQ(pr.time.cycleStartPos, 1.0);
    EXPECT_EQ(pr.time.cycleEndPos, 4.0);
    // The mask picks the bits for playing, for an active loop and for valid cycle positions; other
    // flags are not checked.
    EXPECT_EQ(pr.time.flags & 0x1006, 0x1006);
    EXPECT_EQ(pr.time.tempo, 90.0);
    EXPECT_EQ(pr.time.timeSigNumerator, 7);
    EXPECT_EQ(pr.time.timeSigDenominator, 8);
    EXPECT_EQ(pr.time.ppqPos, 2.5);
    EXPECT_EQ(pr.time.sampleRate, 48000.0);

    t.clearLoop();
    t.setPlaying(false);
    t.setPosition(0.0);
    ASSERT_TRUE(p->process(1, error)) << error;
    EXPECT_EQ(pr.time.flags & 0x1006, 0x1000) << "stopped, no loop, cycle positions still valid";
    EXPECT_EQ(pr.time.ppqPos, 0.0);

    // From here on the transport's queries fail. The time info must then fall back to 120 in 4/4,
    // stopped and without a loop, and not repeat the 90 in 7/8 set earlier.
    t.setFailing(true);
    ASSERT_TRUE(p->process(1, error)) << error;
    EXPECT_EQ(pr.time.tempo, 120.0);
    EXPECT_EQ(pr.time.timeSigNumerator, 4);
    EXPECT_EQ(pr.time.timeSigDenominator, 4);
    EXPECT_EQ(pr.time.flags & 0x1006, 0x1000);
    EXPECT_EQ(pr.time.cycleStartPos, 0.0);
}

TEST(AAXAdapterView, OpensTheEditorReportsItsSizeAndRebuildsParametersOnRequest) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    // Resizing without a view answers 0.
    EXPECT_EQ(callHost(*p, audioMasterSizeWindow, 10, 10), 0);

    // A session load with no view open: the rebuild waits for the first timer of a view.
    std::string error;
    auto first = instance(kStereo);
    set(*first, "30", 0.6);
    ASSERT_TRUE(p->restoreChunk(kTQPE, save(*first), error)) << error;
    // Index 31 is parameter 30. The engine already has 0.6, but the host's parameter keeps its
    // starting value until the rebuild.
    EXPECT_NEAR(p->parameterList()[31].value, 0.0, 1e-6);

    platform::view::HostView native(1001, 681);
    ASSERT_TRUE(p->openView(&native, error)) << error;
    EXPECT_EQ(pr.editorOpens, 1);
    EXPECT_EQ(pr.editorParent, &native);
    EXPECT_EQ(pr.editorSecond, nullptr);
    AAX_Point size;
    ASSERT_TRUE(p->viewSize(size, error)) << error;
    EXPECT_EQ(size.horz, 1001.0f);
    EXPECT_EQ(size.vert, 681.0f);
    // The requested 10 by 10 is not passed on: the host is asked for the editor's own size, 1001
    // by 681.
    EXPECT_EQ(callHost(*p, audioMasterSizeWindow, 10, 10), 1);
    EXPECT_EQ(p->requestedViewSize().horz, 1001.0f);
    EXPECT_EQ(p->requestedViewSize().vert, 681.0f);

    // The timer does two jobs: it gives the editor its idle call and carries out a waiting
    // rebuild.
    ASSERT_TRUE(p->timer(error)) << error;
    EXPECT_EQ(pr.editorIdles, 1);
    EXPECT_NEAR(p->parameterList()[31].value, 0.6, 1e-6);

    // A session load while the view is open: the next timer refreshes and rebuilds once.
    auto other = instance(kStereo);
    set(*other, "20", 0.9);
    ASSERT_TRUE(p->restoreChunk(kTQPE, save(*other), error)) << error;
    EXPECT_NEAR(p->parameterList()[21].value, 0.0, 1e-6) << "not rebuilt before the timer";
    ASSERT_TRUE(p->timer(error)) << error;
    EXPECT_EQ(pr.editorIdles, 2);
    EXPECT_NEAR(p->parameterList()[21].value, 0.9, 1e-6);
    // The rebuild replaces the parameters and does not add to them, so the count stays at 90.
    EXPECT_EQ(p->parameterList().size(), 90u);

    p->closeView();
    EXPECT_EQ(pr.editorCloses, 1);
    EXPECT_EQ(callHost(*p, audioMasterSizeWindow, 10, 10), 0) << "the adapter forgot the view";
}

// The host reads parameters on its own threads while the view's timer rebuilds them: a read waits for
// the rebuild instead of meeting a set half torn down, and a display update that the engine asks
// for while the rebuild reads it is carried out by the next timer.
TEST(AAXAdapterView, HostReadsDuringARebuildFindEveryParameterAndALaterRequestIsKept) {
    auto p = instance(kStereo);
    ASSERT_TRUE(p);
    TestEngineProbe& pr = probe(*p);
    std::string error;
    platform::view::HostView native(1001, 681);
    ASSERT_TRUE(p->openView(&native, error)) << error;
    auto other = instance(kStereo);
    set(*other, "20", 0.9);
    const std::vector<uint8_t> session = save(*other);

    // The rebuild stops inside the engine at parameter 40: 0 to 39 are made, the rest not yet.
    pr.nameGate = 40;
    // Requests the rebuild; it runs in the timer call on the thread below.
    callHost(*p, audioMasterUpdateDisplay);
    std::thread timer([&] {
        std::string e;
        EXPECT_TRUE(p->timer(e)) << e;
    });
    // Waits until the rebuild is really held at the gate, or the steps below could run before it
    // had begun.
    while (!pr.gateEntered.load())
        std::this_thread::yield();
    // Meanwhile a session restore changes parameter 20, which the rebuild has already read.
    std::thread restore([&] {
        std::string e;
        EXPECT_TRUE(p->restoreChunk(kTQPE, session, e)) << e;
    });
    // Waits until the engine has loaded the session, not until restoreChunk returns, because that
    // call may itself have to wait for the rebuild.
    while (pr.chunkLoads.load() == 0)
        std::this_thread::yield();

    // The reader thread only collects result codes and values here; the main thread checks them
    // once everything has finished.
    struct Reads {
        AAX_Result count, id, name, value, text, bypass;
        int32_t parameters = 0;
        char idText[16] = {}, nameText[32] = {}, valueText[32] = {}, bypassText[32] = {};
        double normalized = -1.0;
    };
    AAX_IEffectParameters* host = p->parameters();
    auto reader = std::async(std::launch::async, [host] {
        Reads r;
        r.count = host->GetNumberOfParameters(&r.parameters);
        // Index 61 is parameter 60, which lies beyond the gate and is not made yet at this moment.
        // A read that did not wait would miss it.
        r.id = host->GetParameterIDFromIndex(61, r.idText, sizeof r.idText);
        r.name = host->GetParameterName("60", r.nameText, sizeof r.nameText);
        r.value = host->GetParameterNormalizedValue("60", &r.normalized);
        r.text = host->GetParameterValueString("60", r.valueText, sizeof r.valueText);
        r.bypass = host->GetMasterBypassParameter(r.bypassText, sizeof r.bypassText);
        return r;
    });
    // The reads may wait for the rebuild; give them time to go wrong if they do not.
    reader.wait_for(std::chrono::milliseconds(200));
    // The gate has to open before the joins: the timer thread is held at it, and joining first
    // would wait for ever.
    pr.gateOpen = true;
    timer.join();
    restore.join();
    const Reads r = reader.get();
    EXPECT_EQ(r.count, AAX_SUCCESS);
    EXPECT_EQ(r.parameters, 90);
    EXPECT_EQ(r.id, AAX_SUCCESS);
    EXPECT_STREQ(r.idText, "60");
    EXPECT_EQ(r.name, AAX_SUCCESS);
    EXPECT_STREQ(r.nameText, "Param 60");
    EXPECT_EQ(r.value, AAX_SUCCESS);
    // Parameter 60 starts at 0.0 because its last digit is 0, and the restored session does not
    // change it.
    EXPECT_EQ(r.normalized, 0.0);
    EXPECT_EQ(r.text, AAX_SUCCESS);
    EXPECT_STREQ(r.valueText, "0.00%");
    EXPECT_EQ(r.bypass, AAX_SUCCESS);
    EXPECT_STREQ(r.bypassText, "MasterBypassID");

    // The restore's request came while the rebuild read the engine: the next timer rebuilds again.
    pr.nameGate = -1;
    EXPECT_NEAR(p->parameterList()[21].value, 0.0, 1e-6) << "read before the restore";
    // If finishing the first rebuild had also cleared the later request, this timer would do
    // nothing and parameter 20 would stay at 0.0.
    ASSERT_TRUE(p->timer(error)) << error;
    EXPECT_NEAR(p->parameterList()[21].value, 0.9, 1e-6);
    p->closeView();
}

TEST(AAXAdapterInstances, TheListKeepsLiveAdaptersInOrder) {
    auto a = instance(kStereo), b = instance(kMono);
    ASSERT_TRUE(a && b);
    AAX_IEffectParameters* adapters[4];
    void* records[4];
    // The count covers the whole module, so it is 2 only if no instance from elsewhere is still
    // alive.
    ASSERT_EQ(probes().list(adapters, records, 4), 2);
    EXPECT_EQ(adapters[0], a->parameters());
    EXPECT_EQ(adapters[1], b->parameters());
    EXPECT_EQ(records[1], probes().record(b->parameters()));
    a.reset();
    // Removing the first adapter closes the gap: the second moves to index 0 together with its
    // engine record, so the two arrays stay in step.
    ASSERT_EQ(probes().list(adapters, records, 4), 1);
    EXPECT_EQ(adapters[0], b->parameters());
    EXPECT_EQ(records[0], probes().record(b->parameters()));
    b.reset();
    EXPECT_EQ(probes().list(adapters, records, 4), 0);
}
