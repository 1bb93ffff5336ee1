// The plug-in record as a host sees it: its bytes after construction, its entry points, the
// editor it owns and closing through it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TestEffects.h"
#include "TestHost.h"

using namespace tqtest;

namespace {

// The value is copied out with memcpy, so the offset needs no alignment for T and the byte buffer
// is never read through a pointer of another type. T must be trivially copyable, and offset +
// sizeof(T) must stay inside the buffer.
template <typename T>
T readAt(const unsigned char* bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof(T));
    return v;
}

// Widens the bytes in [offset, offset + n) to int, so they compare with a plain braced list and a
// failure prints numbers instead of characters.
std::vector<int> bytesAt(const unsigned char* bytes, std::size_t offset, std::size_t n) {
    return std::vector<int>(bytes + offset, bytes + offset + n);
}

}  // namespace

// The offsets are written as literals on purpose: a field that is moved, resized or inserted in
// AEffect fails here, while code built against the same header would still agree with itself. The
// numbers hold for 8-byte pointers and little-endian integers.
TEST(Record, DumpAfterConstruction) {
    TestHost host;
    PlainEffect effect(TestHost::callback, 128, 89);
    unsigned char dump[280];
    std::memcpy(dump, effect.getAeffect(), sizeof(dump));

    EXPECT_EQ(sizeof(AEffect), 280u);
    // The 32-bit value 0x56737450 is stored low byte first, which is why the dump begins with
    // 0x50.
    EXPECT_EQ(bytesAt(dump, 0, 4), (std::vector<int>{0x50, 0x74, 0x73, 0x56}));    // magic
    EXPECT_EQ(bytesAt(dump, 112, 4), (std::vector<int>{0x66, 0x45, 0x6f, 0x4e}));  // unique id
    // 0x10 is 1 << 4, the bit that canProcessReplacing switches, so the constructor has already
    // turned it on.
    EXPECT_EQ(bytesAt(dump, 56, 4), (std::vector<int>{0x10, 0, 0, 0}));            // flags: replacing
    // 1.0f has the bit pattern 0x3f800000, seen here from its lowest byte up.
    EXPECT_EQ(bytesAt(dump, 92, 4), (std::vector<int>{0, 0, 0x80, 0x3f}));         // I/O ratio 1.0

    struct IntField {
        std::size_t offset;
        int32_t value;
    };
    // 128 and 89 are the constructor arguments, while the other values are what the record starts
    // with. Only the first element has to spell out its type; the list's element type is deduced
    // from it and the remaining pairs convert.
    for (const IntField& f : {IntField{40, 128}, {44, 89}, {48, 1}, {52, 2}, {80, 0}, {84, 0}, {88, 0}, {116, 1}})
        EXPECT_EQ(readAt<int32_t>(dump, f.offset), f.value) << "offset " << f.offset;
    // The static entry points receive nothing but the record, so this pointer is their way back to
    // the C++ object.
    EXPECT_EQ(readAt<void*>(dump, 96), static_cast<void*>(&effect));

    struct Entry {
        std::size_t offset;
        void* function;
    };
    // Pairs each slot with the static function whose address must sit there. The slots from 192 on
    // are eight bytes apart: seven are filled here and four more are expected to be null, and 192
    // + 11 * 8 gives the full 280 bytes.
    const Entry entries[] = {
        {8, reinterpret_cast<void*>(&AudioEffect::dispatchEffectClass)},
        {16, reinterpret_cast<void*>(&AudioEffect::__processClassDeprecated)},
        {24, reinterpret_cast<void*>(&AudioEffect::setParameterClass)},
        {32, reinterpret_cast<void*>(&AudioEffect::getParameterClass)},
        {120, reinterpret_cast<void*>(&AudioEffect::processClassReplacing)},
        {128, reinterpret_cast<void*>(&AudioEffect::processClassDoubleReplacing)},
        {192, reinterpret_cast<void*>(&AudioEffect::hostUndoClass)},
        {200, reinterpret_cast<void*>(&AudioEffect::hostRedoClass)},
        {208, reinterpret_cast<void*>(&AudioEffect::openClassAbout)},
        {216, reinterpret_cast<void*>(&AudioEffect::openClassHelp)},
        {224, reinterpret_cast<void*>(&AudioEffect::checkForUpdatesClass)},
        {232, reinterpret_cast<void*>(&AudioEffect::grabsAllKeysClass)},
        {240, reinterpret_cast<void*>(&AudioEffect::getVisibleKeyMaskBitClass)},
    };
    for (const Entry& entry : entries) {
        // Without this check a null expectation would match an empty slot and the comparison below
        // would prove nothing.
        EXPECT_NE(entry.function, nullptr);
        EXPECT_EQ(readAt<void*>(dump, entry.offset), entry.function) << "offset " << entry.offset;
    }
    // These four slots stay null although AudioEffect has static functions for the sub-preset and
    // custom variable calls. A host must therefore test a slot before calling through it.
    for (std::size_t offset : {248u, 256u, 264u, 272u})
        EXPECT_EQ(readAt<void*>(dump, offset), nullptr) << "offset " << offset;

    // Padding, reserved words, the user pointer and the reserved tail are zero.
    for (auto [offset, n] : {std::pair<std::size_t, std::size_t>{4, 4}, {60, 4}, {64, 16}, {104, 8}, {136, 56}})
        EXPECT_EQ(bytesAt(dump, offset, n), std::vector<int>(n, 0)) << "offset " << offset;

    EXPECT_TRUE(host.calls.empty());  // the base asks the host nothing while it is built
    EXPECT_EQ(effect.getHostCallback(), &TestHost::callback);
    // Rate and block size have usable values before a host has announced its own.
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    EXPECT_EQ(effect.getProgram(), 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
}

// Calls go through the function pointers of the record, as a host would make them, and the log
// shows which virtual method was reached with which arguments. Comparing the whole log at the end
// also catches a call that is made twice, lost or out of order.
TEST(Record, EntryPointsForwardToTheObject) {
    std::vector<std::string> log;
    RecordingEffect effect(nullptr, log);
    // Both results differ from the defaults of false and 0, so a forwarder that drops the object's
    // answer is noticed.
    effect.boolResult = true;
    effect.intResult = -3;
    AEffect* e = effect.getAeffect();
    // The buffers serve as recognisable addresses: the log writes them as P and V, which keeps the
    // expected text the same from run to run.
    float** in = reinterpret_cast<float**>(gPtrTarget);
    float** out = reinterpret_cast<float**>(gValueTarget);
    double** din = reinterpret_cast<double**>(gPtrTarget);
    double** dout = reinterpret_cast<double**>(gValueTarget);
    std::vector<std::string> names;

    e->setParameter(e, 5, 0.5f);
    // 0.25 is the answer of RecordingEffect; PlainEffect gives 0 for the same call in the next
    // test.
    EXPECT_EQ(e->getParameter(e, 6), 0.25f);
    e->processReplacing(e, in, out, 64);
    e->processDoubleReplacing(e, din, dout, 32);
    e->processDeprecated(e, in, out, 16);
    e->hostUndo(e);
    e->hostRedo(e);
    e->openAbout(e);
    e->openHelp(e);
    e->checkForUpdates(e);
    EXPECT_TRUE(e->grabsAllKeys(e));
    EXPECT_TRUE(e->getVisibleKeyMaskBit(e, 70));
    // The four entries a host never finds in the record still forward when called directly.
    EXPECT_EQ(AudioEffect::getSubPresetNames(e, 2, names), -3);
    EXPECT_EQ(AudioEffect::setSubPreset(e, 2, 5), -3);
    EXPECT_EQ(AudioEffect::setCustomVariableInt(e, 1, -9), -3);
    EXPECT_EQ(AudioEffect::setCustomVariableFloat(e, 1, 0.75f), -3);

    // The names are those of the virtual methods, not of the record's fields: the
    // processDeprecated field, for example, ends in __processDeprecated.
    const std::vector<std::string> expected = {
        "setParameter(5,0.5)",
        "getParameter(6)",
        "processReplacing(P,V,64)",
        "processDoubleReplacing(P,V,32)",
        "__processDeprecated(P,V,16)",
        "hostUndo()",
        "hostRedo()",
        "openAbout()",
        "openHelp()",
        "checkForUpdates()",
        "grabsAllKeys()",
        "getVisibleKeyMaskBit(70)",
        "getSubPresetNames(2)",
        "setSubPreset(2,5)",
        "setCustomVariableInt(1,-9)",
        "setCustomVariableFloat(1,0.75)",
    };
    EXPECT_EQ(log, expected);
}

// First the answers of an effect that overrides none of the extra operations, then those of a
// record that leads to no object.
TEST(Record, ExtraOperationDefaultsAndRecordWithoutObject) {
    PlainEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    // Starts with one entry so that a default which clears or extends the list would show.
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(e->grabsAllKeys(e));
    EXPECT_FALSE(e->getVisibleKeyMaskBit(e, 0));
    EXPECT_EQ(AudioEffect::getSubPresetNames(e, 0, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(AudioEffect::setSubPreset(e, 0, 0), 0);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);

    // A record that lost its object (or none at all) is answered with 0 instead of a crash.
    AEffect orphan = *e;
    // The copy keeps the function pointers, so the calls below still reach the static functions
    // and only the way to the object is cut. The original record and its effect are not touched.
    orphan.object = nullptr;
    EXPECT_EQ(orphan.dispatcher(&orphan, effGetVstVersion, 0, 0, nullptr, 0), 0);
    // effClose is the operation that deletes the object, so the null check has to come before it
    // is acted on.
    EXPECT_EQ(AudioEffect::dispatchEffectClass(nullptr, effClose, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(orphan.getParameter(&orphan, 0), 0.0f);
    orphan.setParameter(&orphan, 0, 1.0f);
}

// Runs each setter from both extremes: from all bits clear a stray set bit shows, from all bits
// set a stray cleared one does.
TEST(Record, FlagSettersChangeOnlyTheirBit) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer type, which lets setters of
        // different names share one table.
        void (*set)(PlainEffect&, bool);
        int32_t bit;
    };
    const Case cases[] = {
        {"canProcessReplacing", [](PlainEffect& p, bool s) { p.canProcessReplacing(s); }, 1 << 4},
        {"canDoubleReplacing", [](PlainEffect& p, bool s) { p.canDoubleReplacing(s); }, 1 << 12},
        {"programsAreChunks", [](PlainEffect& p, bool s) { p.programsAreChunks(s); }, 1 << 5},
        {"isSynth", [](PlainEffect& p, bool s) { p.isSynth(s); }, 1 << 8},
        {"noTail", [](PlainEffect& p, bool s) { p.noTail(s); }, 1 << 9},
        {"hasVu", [](PlainEffect& p, bool s) { p.__hasVuDeprecated(s); }, 1 << 2},
        {"hasClip", [](PlainEffect& p, bool s) { p.__hasClipDeprecated(s); }, 1 << 1},
        {"canMono", [](PlainEffect& p, bool s) { p.__canMonoDeprecated(s); }, 1 << 3},
        {"asyncOperation", [](PlainEffect& p, bool s) { p.__wantAsyncOperationDeprecated(s); }, 1 << 10},
        {"externalBuffer", [](PlainEffect& p, bool s) { p.__hasExternalBufferDeprecated(s); }, 1 << 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t start : {0, ~0}) {
            PlainEffect effect(nullptr);
            // Overwrites the flags left by construction, because bit 4 is already on there and
            // would blur the comparison.
            effect.getAeffect()->flags = start;
            // For start 0 this passes true, and 0 ^ 0x10 gives 0x10 in the first case. For start
            // ~0 it passes false, and the same XOR gives 0xffffffef. The second call passes the
            // opposite value and must lead back to start.
            c.set(effect, !start);
            EXPECT_EQ(effect.getAeffect()->flags, start ^ c.bit);
            c.set(effect, !!start);
            EXPECT_EQ(effect.getAeffect()->flags, start);
        }
    }

    PlainEffect effect(nullptr);
    effect.setUniqueID(0x54515045);  // 'TQPE'
    // The numbers differ from one another, so a setter that writes into its neighbour's field is
    // caught.
    effect.setNumInputs(2);
    effect.setNumOutputs(6);
    effect.setInitialDelay(64);
    effect.__setRealtimeQualitiesDeprecated(3);
    effect.__setOfflineQualitiesDeprecated(4);
    const AEffect& r = *effect.getAeffect();
    EXPECT_EQ(r.uniqueID, 0x54515045);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 6);
    EXPECT_EQ(r.initialDelay, 64);
    EXPECT_EQ(r.realQualities, 3);
    EXPECT_EQ(r.offQualities, 4);
}

// Destroying the effect also destroys the editor handed to setEditor, and closes it first only if
// it is open.
TEST(Record, EditorIsOwnedClosedAndDeleted) {
    struct Case {
        bool openFirst;
        std::vector<std::string> expected;
    };
    // "~effect" comes first because a derived destructor body runs before that of its base, and
    // the editor is dealt with after it. An override in the derived class is therefore out of
    // reach by the time the editor closes.
    const Case cases[] = {
        {true, {"~effect", "editor.close()", "editor.~"}},
        {false, {"~effect", "editor.~"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        {
            RecordingEffect effect(nullptr, log);
            // Created with new and not deleted here: after setEditor the effect deletes it, so an
            // editor on the stack or in a smart pointer would be destroyed twice.
            auto* editor = new RecordingEditor(&effect, log);
            effect.setEditor(editor);
            EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
            EXPECT_EQ(effect.getEditor(), editor);
            if (c.openFirst)
                editor->open(gPtrTarget, nullptr);
            // Drops what opening and attaching have logged, leaving just the entries of the
            // teardown.
            log.clear();
        }
        EXPECT_EQ(log, c.expected);
    }
}

// Replacing the editor by null only detaches it: it is neither closed nor deleted, and the caller
// is responsible for it again.
TEST(Record, SetEditorNullClearsTheFlagAndLeavesTheFormerEditor) {
    std::vector<std::string> log;
    RecordingEffect effect(nullptr, log);
    // The unique_ptr is what frees the editor in this test. That is correct only because the
    // effect has let go of it before both go out of scope.
    auto former = std::make_unique<RecordingEditor>(&effect, log);
    former->open(gPtrTarget, nullptr);
    effect.setEditor(former.get());
    log.clear();
    effect.setEditor(nullptr);
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(former->isOpen());
}

// The object must come from new, since effClose ends in deleting it; after the dispatcher returns,
// neither effect, editor nor e may be used.
TEST(Record, CloseThroughTheRecordDeletesTheObject) {
    std::vector<std::string> log;
    auto* effect = new RecordingEffect(nullptr, log);
    auto* editor = new RecordingEditor(effect, log);
    effect->setEditor(editor);
    editor->open(gPtrTarget, nullptr);
    log.clear();
    // The counter is shared by all RecordingEditor objects, including those of other tests, so
    // only its increase is meaningful.
    const int editorsBefore = RecordingEditor::destroyed;

    AEffect* e = effect->getAeffect();
    const VstIntPtr result = e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    // The object and its record are gone: only the log is looked at from here on.
    EXPECT_EQ(result, 1);
    // close() is logged while the object is still whole; the rest follows the order of an ordinary
    // destruction with an open editor.
    EXPECT_EQ(log, (std::vector<std::string>{"close()", "~effect", "editor.close()", "editor.~"}));
    EXPECT_EQ(RecordingEditor::destroyed, editorsBefore + 1);
}

TEST(Record, EditorInterfaceDefaults) {
    AEffEditor editor(nullptr);
    // Starts as a non-null pointer, so finding null afterwards proves that getRect writes the
    // result even when it returns false.
    ERect* rect = reinterpret_cast<ERect*>(gPtrTarget);
    VstKeyCode key{65, 0, 0};
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(editor.getRect(&rect));
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(editor.mouse(1, 2), 0);
    EXPECT_EQ(editor.key(65), 0);
    EXPECT_FALSE(editor.onKeyDown(key));
    EXPECT_FALSE(editor.onKeyUp(key));
    // The base returns false yet counts as open from here on, so the return value can't be used to
    // tell whether an editor is open; isOpen() is the one to ask.
    EXPECT_FALSE(editor.open(gPtrTarget, gValueTarget));
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.getEffect(), nullptr);
    editor.close();
    EXPECT_FALSE(editor.isOpen());
}
