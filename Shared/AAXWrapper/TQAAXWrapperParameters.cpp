/*
 * Adapts an engine with a VST 2 style plug-in record to the AAX host interface. The constructor
 * makes the engine, EffectInit builds the parameter table and passes on the sample rate, and
 * Uninitialize or the destructor frees the engine. Host calls go down through dispatch or the
 * record's function pointers; engine requests come back through UniClientCallback, which finds the
 * adapter in the record's user field. Audio arrives in TQAAXWrapper_ProcessFunction, which takes
 * the adapter's address from the context and calls processBlock. The parameter table and the
 * session chunk each have their own mutex; processBlock itself locks neither.
 */
#include "AAXWrapper/TQAAXWrapperParameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AAXWrapper/TQAAXWrapperEngine.h"
#include "foundation/TQLIB.h"
#include "plugin/audioeffect.h"

namespace {

// Live adapters and their records. The host callback finds its adapter through the record's
// user field; the list is bookkeeping, changed and read under its mutex.
std::mutex& listMutex() {
    // A function-local static is built on first use, so it is ready even for an adapter made
    // during static initialisation of another source file.
    static std::mutex m;
    return m;
}
std::vector<std::pair<TQAAXWrapperParameters*, AEffect*>>& liveList() {
    static std::vector<std::pair<TQAAXWrapperParameters*, AEffect*>> list;
    return list;
}

// A parameter identifier that is a parameter index: decimal digits only, below count.
bool parseIndex(AAX_CParamID id, int count, int* index) {
    if (!id || !*id)
        return false;
    long long v = 0;
    for (const char* c = id; *c; ++c) {
        // At most nine digits get through, so v stays below 1000000000 and fits an int. With count
        // 20, "12" gives 12, while "20", "-1" and "1a" are refused.
        if (*c < '0' || *c > '9' || c - id >= 9)
            return false;
        v = v * 10 + (*c - '0');
    }
    if (v >= count)
        return false;
    *index = int(v);
    return true;
}

// Writes the identifier that parseIndex reads back: index 12 becomes "12". The longest int, 11
// characters with its sign, fits the 16.
void formatID(char (&text)[16], int index) { std::snprintf(text, sizeof text, "%d", index); }

constexpr double kTicksPerQuarter = 960000.0;

}  // namespace

AAX_IEffectParameters* TQAAXWrapperParameters::Create() { return new TQAAXWrapperParameters(); }

TQAAXWrapperParameters::TQAAXWrapperParameters() {
    // Sized once: the event list below keeps pointers into this vector, so resizing it later would
    // leave them dangling.
    mMidiEvents.assign(kMidiCapacity, VstMidiEvent{});
    // The record, then one pointer per event past its two declared ones.
    size_t cells = sizeof(VstEvents) / sizeof(VstIntPtr) + kMidiCapacity;
    // Allocated as VstIntPtr cells to be aligned for pointers, and zeroed by the trailing
    // parentheses.
    mEventsStorage.reset(new VstIntPtr[cells]());
    mEvents = reinterpret_cast<VstEvents*>(mEventsStorage.get());
    VstEvent** list = mEvents->events;
    for (int i = 0; i < kMidiCapacity; ++i) {
        VstMidiEvent& e = mMidiEvents[size_t(i)];
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof(VstMidiEvent));
        e.flags = kVstMidiEventIsRealtime;
        list[i] = reinterpret_cast<VstEvent*>(&e);
    }
    mScratch.assign(size_t(mLargestBlock), 0.0f);

    TQAppData app{"1.0.0.000", 9, "Morvelin"};
    TQLIB::init(app, 1, true);

    mEngine = createEffectInstance(&TQAAXWrapperParameters::UniClientCallback);
    if (!mEngine)
        return;
    mEffect = mEngine->getAeffect();
    // Set before the first dispatch, so a callback the engine makes from inside it already finds
    // this adapter.
    mEffect->user = this;
    {
        std::lock_guard<std::mutex> lock(listMutex());
        liveList().emplace_back(this, mEffect);
    }
    dispatch(effSetBlockSize, 0, mLargestBlock);
    dispatch(effMainsChanged, 0, 1);
}

TQAAXWrapperParameters::~TQAAXWrapperParameters() {
    // A host that deletes without uninitialising still gets its engine freed.
    releaseEngine();
}

// Called by Uninitialize and again by the destructor; the second run finds mEngine null and does
// no engine work. The adapter is unlisted and detached from the record before the engine closes,
// so a late callback gets 0 instead of entering an adapter that is being torn down.
void TQAAXWrapperParameters::releaseEngine() {
    {
        std::lock_guard<std::mutex> lock(listMutex());
        auto& list = liveList();
        auto it = std::find_if(list.begin(), list.end(), [this](auto& e) { return e.first == this; });
        if (it != list.end())
            list.erase(it);
    }
    if (mEngine) {
        // Unlisted: whatever the engine asks from here on is answered 0. The program-change
        // worker may be asking right now (it stops in close()): one atomic store.
        std::atomic_ref<void*>(mEffect->user).store(nullptr, std::memory_order_release);
        mEngine->close();  // not through the record, whose close request deletes the object
        destroyEffectInstance(mEngine);
        mEngine = nullptr;
        mEffect = nullptr;
    }
    mView = nullptr;
}

std::vector<std::pair<TQAAXWrapperParameters*, AEffect*>> TQAAXWrapperParameters::instanceList() {
    std::lock_guard<std::mutex> lock(listMutex());
    // Returns a copy, so the caller can walk it without the mutex. The copy does not keep the
    // adapters in it alive.
    return liveList();
}

VstIntPtr TQAAXWrapperParameters::dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    // Answers 0 when there is no engine, so callers can send requests without a check of their
    // own.
    if (!mEngine || !mEffect || !mEffect->dispatcher)
        return 0;
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

// ---- life cycle -------------------------------------------------------------------------

AAX_Result TQAAXWrapperParameters::EffectInit() {
    if (!mEngine)
        return AAX_ERROR_NULL_OBJECT;
    mPacketDispatcher.RegisterPacket("effc", 6, this, &TQAAXWrapperParameters::SetWrapperPointer);

    auto* bypass =
        new AAX_CParameter<bool>(cDefaultMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // Kept so that updateParameters can tell the bypass apart: it belongs to the adapter and is
    // not rebuilt with the engine's parameters. It is null when the table refused it.
    mBypass = mParameterManager.AddParameter(bypass) ? bypass : nullptr;
    mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, 0, &mPacketDispatcher,
                                     &AAX_CPacketDispatcher::GenerateSingleValuePacket);

    updateParameters();

    AAX_CSampleRate rate = 0.0;
    // A host that cannot tell its rate or tempo gets 44100 Hz and 120 beats per minute.
    if (!Controller() || Controller()->GetSampleRate(&rate) != AAX_SUCCESS)
        rate = 44100.0;
    mTimeInfo.sampleRate = rate;
    double tempo = 0.0;
    if (!Transport() || Transport()->GetCurrentTempo(&tempo) != AAX_SUCCESS)
        tempo = 120.0;
    mTimeInfo.tempo = tempo;
    mTimeInfo.barStartPos = 0.0;

    // The engine is made ready for the host's largest block here, off the audio thread.
    int32_t maxFrames = 0;
    if (Controller() && Controller()->GetMaxBufferLength(&maxFrames) == AAX_SUCCESS)
        prepareBlockSize(maxFrames);

    // While this is set, updateParameters returns before it clears mUpdateRequest. A display
    // update the engine asks for during the rate change therefore stays pending for a later timer
    // call, and the table just built is left alone.
    mInitialising = true;
    dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
    mInitialising = false;
    return AAX_SUCCESS;
}

// Only ever grows the prepared size. With 1024 prepared, a request for 512 changes nothing, while
// 2048, if within kMaxPreparedBlock, enlarges the scratch buffer and tells the engine. Larger host
// blocks are split by processBlock.
void TQAAXWrapperParameters::prepareBlockSize(int32_t frames) {
    frames = std::min(frames, kMaxPreparedBlock);
    if (frames <= mLargestBlock)
        return;
    // The scratch buffer must grow together with mLargestBlock, since processBlock lets the engine
    // write up to that many samples into it.
    mLargestBlock = frames;
    mScratch.assign(size_t(frames), 0.0f);
    dispatch(effSetBlockSize, 0, frames);
    dispatch(effMainsChanged, 0, 1);
}

AAX_Result TQAAXWrapperParameters::Uninitialize() {
    // The engine goes before the library, the reverse of the constructor, which starts TQLIB
    // before it makes the engine.
    releaseEngine();
    TQLIB::deinit();
    mBypass = nullptr;
    return AAX_CEffectParameters::Uninitialize();
}

AAX_Result TQAAXWrapperParameters::SetWrapperPointer(AAX_CPacket& packet) {
    *packet.GetPtr<TQAAXWrapperParameters*>() = this;
    // The packet carries the adapter's address, not a copy of the adapter. The process function
    // reads it back through ctx->wrapper.
    packet.SetSize(sizeof(TQAAXWrapperParameters*));
    return AAX_SUCCESS;
}

// ---- parameters -------------------------------------------------------------------------

void TQAAXWrapperParameters::updateParameters() {
    if (mInitialising)
        return;
    // The mutex is recursive because it is held across calls into the engine. Should the engine
    // answer one with audioMasterAutomate, SetParameterNormalizedValue locks it again on this same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
    // Cleared before the rebuild, so a request that comes in while it runs sets the flag again and
    // leads to another one.
    mUpdateRequest = false;
    // Collected first and removed afterwards, because removing inside the index loop could shift
    // entries still to be visited.
    std::vector<AAX_IParameter*> old;
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
        AAX_IParameter* p = mParameterManager.GetParameter(i);
        if (p && p != mBypass)
            old.push_back(p);
    }
    for (AAX_IParameter* p : old)
        mParameterManager.RemoveParameter(p);

    // Without an engine, or with a negative count, nothing is added and only the bypass remains.
    int count = mEngine ? std::max(mEffect->numParams, 0) : 0;
    for (int i = 0; i < count; ++i) {
        VstParameterProperties props{};
        // An engine that answers 0 to the properties request gets a continuous parameter, whatever
        // the flags hold.
        bool isSwitch =
            dispatch(effGetParameterProperties, i, 0, &props) != 0 && (props.flags & kVstParameterIsSwitch) != 0;
        char name[256] = {};
        dispatch(effGetParamName, i, 0, name);
        // Cuts the name to 127 characters; the buffer is larger so that an engine writing a longer
        // one has room.
        name[127] = '\0';
        // The current value also becomes the default below, so after a rebuild the default is
        // whatever the engine held at that moment.
        float value = mEffect->getParameter ? mEffect->getParameter(mEffect, i) : 0.0f;
        char id[16];
        formatID(id, i);
        AAX_IParameter* p;
        if (isSwitch) {
            p = new AAX_CParameter<bool>(id, name, false, AAX_CBinaryTaperDelegate<bool>(),
                                         AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
            p->SetNumberOfSteps(2);
            // A switch has only two positions, so 0.7 is stored as 1.0 and 0.3 as 0.0.
            p->SetNormalizedDefaultValue(value >= 0.5f ? 1.0 : 0.0);
            p->UpdateNormalizedValue(value >= 0.5f ? 1.0 : 0.0);
        } else {
            p = new AAX_CParameter<float>(
                id, name, 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
            // The largest int32 as the step count makes the control practically continuous.
            p->SetNumberOfSteps(2147483647u);
            p->SetNormalizedDefaultValue(value);
            p->UpdateNormalizedValue(value);
        }
        mParameterManager.AddParameter(p);
    }
}

// The getters from here to GetParameterIsAutomatable leave the answer to the base class and only
// wrap it in lockedRead, because updateParameters empties and refills the table they read. A new
// getter on that table needs the same wrapping.
AAX_Result TQAAXWrapperParameters::GetNumberOfParameters(int32_t* count) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetNumberOfParameters(count); });
}

AAX_Result TQAAXWrapperParameters::GetMasterBypassParameter(char* id, int32_t maxLength) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetMasterBypassParameter(id, maxLength); });
}

AAX_Result TQAAXWrapperParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterIDFromIndex(index, id, maxLength); });
}

AAX_Result TQAAXWrapperParameters::GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterName(id, name, maxLength); });
}

AAX_Result TQAAXWrapperParameters::GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterValueString(id, text, maxLength); });
}

AAX_Result TQAAXWrapperParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterNormalizedValue(id, value); });
}

AAX_Result TQAAXWrapperParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterDefaultNormalizedValue(id, value); });
}

AAX_Result TQAAXWrapperParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterNumberOfSteps(id, steps); });
}

AAX_Result TQAAXWrapperParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterType(id, type); });
}

AAX_Result TQAAXWrapperParameters::GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterValueType(id, type); });
}

AAX_Result TQAAXWrapperParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const {
    return lockedRead([&] { return AAX_CEffectParameters::GetParameterIsAutomatable(id, automatable); });
}

// Applies a value in two steps: to the host-side table under the lock, then to the engine after
// the lock is released. An unknown identifier ends the call before either step, and the status
// returned is that of the table update.
AAX_Result TQAAXWrapperParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                  AAX_EUpdateSource source) {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    AAX_Result result;
    {
        std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
        if (!mParameterManager.GetParameterByID(id))
            return AAX_ERROR_INVALID_PARAMETER_ID;
        // A value that is not a number changes nothing; any other is held inside 0..1.
        if (std::isnan(value))
            return AAX_ERROR_INVALID_ARGUMENT;
        value = std::clamp(value, 0.0, 1.0);
        result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    }
    // The engine is called outside the lock: its hand-over to the audio thread may wait for a
    // block while its queue is full, and other host threads must not wait with it.
    int index = 0;
    // The bypass is not one of the engine's indexed parameters, so it goes out as a request of its
    // own. Any value above 0 counts as on.
    if (std::strcmp(id, cDefaultMasterBypassID) == 0) {
        dispatch(effSetBypass, 0, value > 0.0 ? 1 : 0);
    } else if (mEngine && parseIndex(id, mEffect->numParams, &index) && mEffect->setParameter) {
        // The index was checked against the record's present count, not against the table, which
        // may date from before the engine changed that count.
        mEffect->setParameter(mEffect, index, float(value));
    }
    return result;
}

AAX_Result TQAAXWrapperParameters::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) {
    // Only the flag changes here; the engine learns of it when it asks for the process level. The
    // base class still gets every notification.
    if (type == AAX_eNotificationEvent_EnteringOfflineMode)
        mOffline = true;
    else if (type == AAX_eNotificationEvent_ExitingOfflineMode)
        mOffline = false;
    return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

AAX_Result TQAAXWrapperParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
    std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
    // The engine's own edits arrive here through audioMasterAutomate, so a value that is not a
    // number is refused before it can reach the table.
    if (std::isnan(value))
        return AAX_ERROR_INVALID_ARGUMENT;
    return AAX_CEffectParameters::SetParameterNormalizedValue(id, value);
}

AAX_Result TQAAXWrapperParameters::TouchParameter(AAX_CParamID id) {
    std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
    return AAX_CEffectParameters::TouchParameter(id);
}

AAX_Result TQAAXWrapperParameters::ReleaseParameter(AAX_CParamID id) {
    std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
    return AAX_CEffectParameters::ReleaseParameter(id);
}

AAX_Result TQAAXWrapperParameters::GenerateCoefficients() {
    std::lock_guard<std::recursive_mutex> lock(mParameterMutex);
    return AAX_CEffectParameters::GenerateCoefficients();
}

// ---- session chunk ----------------------------------------------------------------------

AAX_Result TQAAXWrapperParameters::GetNumberOfChunks(int32_t* count) {
    if (!count)
        return AAX_ERROR_NULL_ARGUMENT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result TQAAXWrapperParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* id) {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    *id = kChunkID;
    return AAX_SUCCESS;
}

// First half of a save: asks the engine for its state and stores the bytes under the calling
// thread's id. GetChunk must follow on the same thread, as it only hands out what is stored there.
// Two threads saving at once thus keep separate copies.
AAX_Result TQAAXWrapperParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
    if (id != kChunkID)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!size)
        return AAX_ERROR_NULL_ARGUMENT;
    *size = 0;
    if (!mEngine)
        return AAX_ERROR_NULL_OBJECT;
    // The engine's chunk is one buffer of its own: produce and copy it under the same lock.
    std::lock_guard<std::mutex> lock(mChunkMutex);
    std::vector<uint8_t>& bytes = mChunkCache[std::this_thread::get_id()];
    // Emptied first, so that after a failure below GetChunk reports kNoChunkPrepared instead of
    // handing out an older state.
    bytes.clear();
    void* data = nullptr;
    VstIntPtr n = dispatch(effGetChunk, 0, 0, &data);
    // GetChunk later stores the size as an int32_t, and 0x7fffffff is the most that can hold.
    if (n <= 0 || n > 0x7fffffff || !data)
        return AAX_ERROR_NOT_AVAILABLE;
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.assign(begin, begin + n);
    *size = uint32_t(n);
    return AAX_SUCCESS;
}

AAX_Result TQAAXWrapperParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
    if (id != kChunkID)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!chunk)
        return AAX_ERROR_NULL_ARGUMENT;
    std::lock_guard<std::mutex> lock(mChunkMutex);
    auto it = mChunkCache.find(std::this_thread::get_id());
    if (it == mChunkCache.end() || it->second.empty())
        return kNoChunkPrepared;
    chunk->fSize = int32_t(it->second.size());
    // The host must have allocated the header plus the size that GetChunkSize reported, since the
    // bytes are written right behind the header.
    std::memcpy(reinterpret_cast<char*>(chunk) + AAX_CHUNK_HEADER_SIZE, it->second.data(), it->second.size());
    // Each prepared copy is handed out once; another GetChunk needs a new GetChunkSize first.
    // Erasing also keeps the map from holding the state of threads that are gone.
    mChunkCache.erase(it);
    return AAX_SUCCESS;
}

AAX_Result TQAAXWrapperParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    if (id != kChunkID)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    if (!chunk)
        return AAX_ERROR_NULL_ARGUMENT;
    // fSize alone says how many bytes follow the header, so the host must really supply that many.
    if (chunk->fSize <= 0)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    if (!mEngine)
        return AAX_ERROR_NULL_OBJECT;
    // The engine gets a copy of its own: the host's bytes are read-only.
    const auto* data = reinterpret_cast<const uint8_t*>(chunk) + AAX_CHUNK_HEADER_SIZE;
    std::vector<uint8_t> bytes(data, data + chunk->fSize);
    // The same lock as in GetChunkSize, so the engine is not given a new state while its own chunk
    // buffer is being copied.
    std::lock_guard<std::mutex> lock(mChunkMutex);
    if (dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data()) == 0)
        return AAX_ERROR_INVALID_CHUNK_DATA;
    return AAX_SUCCESS;
}

// ---- host callback ----------------------------------------------------------------------

VstIntPtr TQAAXWrapperParameters::UniClientCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                                    float opt) {
    // The acquire load pairs with the release store in releaseEngine. An adapter already detached,
    // or one whose record is a different one, is not entered and the engine gets 0.
    auto* self =
        effect
            ? static_cast<TQAAXWrapperParameters*>(std::atomic_ref<void*>(effect->user).load(std::memory_order_acquire))
            : nullptr;
    if (!self || self->mEffect != effect)
        return 0;
    return self->hostCallback(opcode, index, value, ptr, opt);
}

// Answers the engine's requests. Those about a parameter turn its index into the decimal
// identifier used in the table, so index 3 acts on parameter "3".
VstIntPtr TQAAXWrapperParameters::hostCallback(int opcode, int index, VstIntPtr, void* ptr, float opt) {
    char id[16];
    switch (opcode) {
    case audioMasterAutomate:
        formatID(id, index);
        SetParameterNormalizedValue(id, opt);
        return 0;
    case audioMasterVersion: return 2;
    case audioMasterGetCurrentProcessLevel: return mOffline.load() ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    // The engine gets the address of a member: it must not free it, and the next request
    // overwrites the contents.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(getTimeInfo());
    case audioMasterProcessEvents: {
        // No MIDI output: nothing is forwarded; the answer tells whether MIDI was offered.
        auto* events = static_cast<VstEvents*>(ptr);
        if (!events)
            return 0;
        for (int i = 0; i < events->numEvents; ++i) {
            const VstEvent* e = vstEventAt(events, i);
            if (e && e->type == kVstMidiType)
                return 1;
        }
        return 0;
    }
    // With no view open, the resize is refused with 0.
    case audioMasterSizeWindow: return mView && mView->resizeHostWindow() ? 1 : 0;
    case audioMasterGetSampleRate: {
        AAX_CSampleRate rate = 0.0;
        if (!Controller() || Controller()->GetSampleRate(&rate) != AAX_SUCCESS)
            return 0;
        // The answer is an integer, so any fraction of the rate is cut off.
        return VstIntPtr(rate);
    }
    case audioMasterGetVendorString:
        if (!ptr)
            return 0;
        vstCopyText(static_cast<char*>(ptr), kVstMaxVendorStrLen, "Avid");
        return 1;
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        vstCopyText(static_cast<char*>(ptr), kVstMaxProductStrLen, "Pro Tools");
        return 1;
    case audioMasterCanDo: {
        if (!ptr)
            return 0;
        const char* text = static_cast<const char*>(ptr);
        // Looks at no more than 64 characters, so a text without a terminator is not followed
        // further.
        std::string_view t(text, strnlen(text, 64));
        return t == "sendVstMidiEvent" || t == "receiveVstMidiEvent" || t == "sizeWindow" ? 1 : 0;
    }
    // Only leaves a note: the table is rebuilt later from the view's TimerWakeup, not inside the
    // engine's call.
    case audioMasterUpdateDisplay: mUpdateRequest = true; return 0;
    case audioMasterBeginEdit:
        formatID(id, index);
        TouchParameter(id);
        return 0;
    case audioMasterEndEdit:
        formatID(id, index);
        ReleaseParameter(id);
        return 0;
    default: return 0;
    }
}

VstTimeInfo* TQAAXWrapperParameters::getTimeInfo() {
    AAX_ITransport* t = Transport();
    // Without a transport the struct keeps what it last held, at first the rate and tempo set by
    // EffectInit.
    if (!t)
        return &mTimeInfo;
    double tempo = 120.0;
    bool playing = false, looping = false;
    int32_t num = 4, den = 4;
    int64_t ticks = 0, loopStart = 0, loopEnd = 0;
    uint32_t perQuarter = 0;
    // Host answers go into temporaries and are taken over only on success, so a failed query
    // leaves the default: 120 beats per minute, 4/4, stopped, position 0.
    double v;
    if (t->GetCurrentTempo(&v) == AAX_SUCCESS)
        tempo = v;
    bool b;
    if (t->IsTransportPlaying(&b) == AAX_SUCCESS)
        playing = b;
    int32_t n, d;
    if (t->GetCurrentMeter(&n, &d) == AAX_SUCCESS) {
        num = n;
        den = d;
    }
    int64_t k;
    if (t->GetCurrentTickPosition(&k) == AAX_SUCCESS)
        ticks = k;
    uint32_t q;
    if (t->GetTicksPerQuarter(&q) == AAX_SUCCESS)
        perQuarter = q;
    int64_t s, e;
    if (t->GetCurrentLoopPosition(&b, &s, &e) == AAX_SUCCESS) {
        looping = b;
        loopStart = s;
        loopEnd = e;
    }

    // Loop ends are converted from ticks to quarter notes: 1920000 ticks become 2.0.
    mTimeInfo.cycleStartPos = double(loopStart) * (1.0 / kTicksPerQuarter);
    mTimeInfo.cycleEndPos = double(loopEnd) * (1.0 / kTicksPerQuarter);
    // mTimeInfo lives on between calls, so a flag must be cleared as well as set, or a loop once
    // switched on would stay reported.
    if (looping)
        mTimeInfo.flags |= kVstTransportCycleActive;
    else
        mTimeInfo.flags &= ~kVstTransportCycleActive;
    mTimeInfo.flags |= kVstCyclePosValid;
    if (playing)
        mTimeInfo.flags |= kVstTransportPlaying;
    else
        mTimeInfo.flags &= ~kVstTransportPlaying;
    mTimeInfo.tempo = tempo;
    mTimeInfo.timeSigNumerator = num;
    mTimeInfo.timeSigDenominator = den;
    // 480000 ticks at 960000 per quarter give 0.5. A position at or before zero gives 0.0, and so
    // does an unknown resolution, which would otherwise mean dividing by zero.
    mTimeInfo.ppqPos = ticks > 0 && perQuarter > 0 ? double(ticks) / double(perQuarter) : 0.0;
    return &mTimeInfo;
}

// ---- audio ------------------------------------------------------------------------------

void TQAAXWrapperParameters::processBlock(int channels, const TQAAXWrapper_Alg_Context& ctx) {
    const int32_t length = ctx.bufferLength ? *ctx.bufferLength : 0;
    if (length <= 0 || !ctx.outputs)
        return;
    float* const* hostIn = ctx.inputs;
    float* const* hostOut = ctx.outputs;
    // The engine reads and writes two channels; one that wants more cannot be served here.
    if (!mEngine || !mEffect->processReplacing || mEffect->numInputs > 2 || mEffect->numOutputs > 2 || !hostIn) {
        // Writes silence, because the host's output buffers may still hold old samples. Channels
        // without a buffer are skipped.
        for (int c = 0; c < channels; ++c)
            if (hostOut[c])
                std::memset(hostOut[c], 0, sizeof(float) * size_t(length));
        return;
    }

    AAX_CMidiStream* stream = ctx.midiInput ? ctx.midiInput->GetNodeBuffer() : nullptr;
    // At most kMidiCapacity packets are taken, the number of events prepared in the constructor,
    // so the index into mMidiEvents stays in range. Packets beyond that are dropped.
    uint32_t packets = 0;
    if (stream && stream->mBuffer && stream->mBufferSize > 0)
        packets = std::min<uint32_t>(stream->mBufferSize, kMidiCapacity);

    // Normally one piece; a host block beyond the prepared size runs in pieces of that size.
    const int32_t capacity = mLargestBlock;
    // With 1024 prepared and 2500 samples to do, the pieces are 1024, 1024 and 452 long, at
    // offsets 0, 1024 and 2048. mLargestBlock must be above zero, or the offset would never
    // advance.
    for (int32_t offset = 0; offset < length; offset += capacity) {
        const int32_t frames = std::min(capacity, length - offset);
        const bool last = offset + frames >= length;

        int count = 0;
        for (uint32_t p = 0; p < packets; ++p) {
            const AAX_CMidiPacket& packet = stream->mBuffer[p];
            // A packet goes to the piece it falls in, with its time counted from that piece's
            // start: in the example above, stamp 1500 lands in the piece at 1024 with deltaFrames
            // 476. The last piece has no upper limit, so a packet stamped past the block is still
            // delivered.
            if (packet.mTimestamp < uint32_t(offset))
                continue;
            if (!last && packet.mTimestamp >= uint32_t(offset + frames))
                continue;
            VstMidiEvent& e = mMidiEvents[size_t(count++)];
            e.deltaFrames = int32_t(packet.mTimestamp - uint32_t(offset));
            e.midiData[0] = char(packet.mData[0]);
            e.midiData[1] = char(packet.mData[1]);
            e.midiData[2] = char(packet.mData[2]);
        }
        mEvents->numEvents = count;
        // Events are sent before the audio of the same piece, so the engine has them when
        // processReplacing runs.
        if (count > 0)
            dispatch(effProcessEvents, 0, 0, mEvents);

        float* in[2];
        float* out[2];
        if (channels == 1) {
            // Mono feeds the one channel to both engine inputs and keeps the first output; the
            // second goes to the scratch buffer and is dropped. A piece is never longer than
            // mLargestBlock, so the scratch is long enough.
            in[0] = in[1] = hostIn[0] + offset;
            out[0] = hostOut[0] + offset;
            out[1] = mScratch.data();
        } else {
            in[0] = hostIn[0] + offset;
            in[1] = hostIn[1] + offset;
            out[0] = hostOut[0] + offset;
            out[1] = hostOut[1] + offset;
        }
        mEffect->processReplacing(mEffect, in, out, frames);
    }
}

// The host passes an array of context pointers that ends at instancesEnd, one per plug-in
// instance. Inputs and Outputs must be equal, so processBlock needs only one channel count.
template <int Inputs, int Outputs>
void TQAAXWrapper_ProcessFunction(void* const instancesBegin[], const void* instancesEnd) {
    static_assert(Inputs == Outputs && (Inputs == 1 || Inputs == 2));
    for (void* const* it = instancesBegin; it != instancesEnd; ++it) {
        auto* ctx = static_cast<const TQAAXWrapper_Alg_Context*>(*it);
        if (!ctx)
            continue;
        // ctx->wrapper points to the delivered packet data, which in turn holds the adapter's
        // address, hence the two steps and the two null cases.
        TQAAXWrapperParameters* self = ctx->wrapper ? *ctx->wrapper : nullptr;
        if (!self) {
            // The host has not delivered the adapter's address yet: silence for this instance.
            const int32_t length = ctx->bufferLength ? *ctx->bufferLength : 0;
            if (ctx->outputs && length > 0)
                for (int c = 0; c < Outputs; ++c)
                    if (ctx->outputs[c])
                        std::memset(ctx->outputs[c], 0, sizeof(float) * size_t(length));
            continue;
        }
        self->processBlock(Outputs, *ctx);
    }
}

// The template's body is in this source file, so the two versions whose addresses the component
// descriptions take must be instantiated here, or linking would fail.
template void TQAAXWrapper_ProcessFunction<1, 1>(void* const[], const void*);
template void TQAAXWrapper_ProcessFunction<2, 2>(void* const[], const void*);
