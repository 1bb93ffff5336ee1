/*
 * Hosts one component of a plug-in: it owns the parameters object, the optional view and the
 * buffers that the process function reaches through a table of pointers. For a block, MIDI is set
 * first, prepareBlock checks it and brings in posted packets, the process function runs, and
 * finishBlock advances the transport. Value requests from the plug-in are queued under a mutex and
 * carried out later by applyPluginRequests, which runs after parameter changes, chunk restores,
 * blocks and view timers. Posted packets have a mutex of their own and wait for the next block.
 */
#include "Platform/aaxhost/PluginInstance.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace platform::aaxhost {

namespace {
constexpr int32_t kTextSize = 256;
constexpr uint32_t kMaxChunkBytes = 256u << 20;

std::string resultText(AAX_Result r) {
    static const struct {
        AAX_Result code;
        const char* name;
    } names[] = {
        {AAX_ERROR_INVALID_PARAMETER_ID, "unknown parameter"},  {AAX_ERROR_INVALID_ARGUMENT, "invalid argument"},
        {AAX_ERROR_NULL_ARGUMENT, "missing argument"},          {AAX_ERROR_NULL_OBJECT, "missing object"},
        {AAX_ERROR_INVALID_CHUNK_INDEX, "unknown chunk index"}, {AAX_ERROR_INVALID_CHUNK_ID, "unknown chunk"},
        {AAX_ERROR_INCORRECT_CHUNK_SIZE, "wrong chunk size"},   {AAX_ERROR_INVALID_CHUNK_DATA, "invalid chunk data"},
        {AAX_ERROR_UNIMPLEMENTED, "not implemented"},
    };
    // A code that is not in the table still gives its number, so the error text is never empty.
    std::string text = "result " + std::to_string(r);
    for (auto& n : names)
        if (n.code == r)
            text += ": " + std::string(n.name);
    return text;
}
}  // namespace

// ---- controller -------------------------------------------------------------------------

AAX_Result PluginInstance::Controller::GetSampleRate(AAX_CSampleRate* rate) const {
    if (!rate)
        return AAX_ERROR_NULL_ARGUMENT;
    *rate = mOwner.mSettings.sampleRate;
    return AAX_SUCCESS;
}

AAX_Result PluginInstance::Controller::GetMaxBufferLength(int32_t* frames) const {
    if (!frames)
        return AAX_ERROR_NULL_ARGUMENT;
    *frames = mOwner.mSettings.maxBlock;
    return AAX_SUCCESS;
}

// Stores the packet in the port's posted buffer, not in the storage the process function reads;
// prepareBlock copies it across. A second packet before the next block replaces the first.
AAX_Result PluginInstance::Controller::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) {
    std::lock_guard<std::mutex> lock(mOwner.mPortMutex);
    for (auto& port : mOwner.mPorts) {
        if (port.field != field)
            continue;
        // A packet may be shorter than its port but not longer. Null data is accepted only with
        // size 0, which posts a packet of zeros.
        if (size > port.size || (size > 0 && !data))
            return AAX_ERROR_INVALID_ARGUMENT;
        auto* bytes = reinterpret_cast<unsigned char*>(port.posted.data());
        // Clears the whole buffer first, so a short packet does not keep the tail of an earlier
        // one.
        std::memset(bytes, 0, port.posted.size() * sizeof(uint64_t));
        if (size > 0)
            std::memcpy(bytes, data, size);
        port.hasPosted = true;
        return AAX_SUCCESS;
    }
    return AAX_ERROR_INVALID_FIELD_INDEX;
}

// Only queues the value. The plug-in may call this from inside one of its own calls, and setting
// the parameter here would enter it again.
AAX_Result PluginInstance::Controller::PostSetValueRequest(AAX_CParamID id, double value) {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    std::lock_guard<std::mutex> lock(mOwner.mRequestMutex);
    // strnlen stops at 256 characters, so an id without a terminator is not read beyond that.
    mOwner.mRequests.emplace_back(std::string(id, strnlen(id, kTextSize)), value);
    if (mOwner.mEditLogOn) {
        std::ostringstream line;
        line << "set " << mOwner.mRequests.back().first << " " << value;
        mOwner.mEditLog.push_back(line.str());
    }
    return AAX_SUCCESS;
}

AAX_Result PluginInstance::Controller::PostTouchRequest(AAX_CParamID id) {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    std::lock_guard<std::mutex> lock(mOwner.mRequestMutex);
    // Gestures are kept whether or not the edit log is on, and wait for takeGestures. They do not
    // change a parameter.
    mOwner.mGestures.push_back("touch " + std::string(id, strnlen(id, kTextSize)));
    if (mOwner.mEditLogOn)
        mOwner.mEditLog.push_back(mOwner.mGestures.back());
    return AAX_SUCCESS;
}

AAX_Result PluginInstance::Controller::PostReleaseRequest(AAX_CParamID id) {
    if (!id)
        return AAX_ERROR_NULL_ARGUMENT;
    std::lock_guard<std::mutex> lock(mOwner.mRequestMutex);
    mOwner.mGestures.push_back("release " + std::string(id, strnlen(id, kTextSize)));
    if (mOwner.mEditLogOn)
        mOwner.mEditLog.push_back(mOwner.mGestures.back());
    return AAX_SUCCESS;
}

// ---- life cycle -------------------------------------------------------------------------

std::unique_ptr<PluginInstance> PluginInstance::create(std::shared_ptr<Bundle> bundle, size_t effect, size_t component,
                                                       const InstanceSettings& settings, std::string& error) {
    if (!bundle) {
        error = "no bundle";
        return nullptr;
    }
    const auto& effects = bundle->description().effects;
    if (effect >= effects.size() || component >= effects[effect].components.size()) {
        error = "the bundle has no such effect or component";
        return nullptr;
    }
    // Written as a negated range so that NaN is refused too.
    if (!(settings.sampleRate >= 8000.0 && settings.sampleRate <= 768000.0)) {
        error = "sample rate out of range (8000 to 768000 Hz)";
        return nullptr;
    }
    if (settings.maxBlock < 1 || settings.maxBlock > 65536) {
        error = "block size out of range (1 to 65536 frames)";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> inst(new PluginInstance());
    inst->mBundle = bundle;
    inst->mEffect = effect;
    inst->mComponent = component;
    inst->mSettings = settings;

    const ComponentDescription& c = inst->component();
    size_t frames = size_t(settings.maxBlock);
    // Even a component without inputs gets one silent channel, so the pointer table is not empty.
    // The same goes for the outputs.
    inst->mInputs.assign(size_t(std::max(c.inputChannels(), 1)), std::vector<float>(frames, 0.0f));
    inst->mOutputs.assign(size_t(std::max(c.outputChannels(), 1)), std::vector<float>(frames, 0.0f));
    // These pointers, and those put into the context below, stay good only while the vectors keep
    // their storage, so the buffers must not be resized after this point.
    for (auto& ch : inst->mInputs)
        inst->mInputPtrs.push_back(ch.data());
    for (auto& ch : inst->mOutputs)
        inst->mOutputPtrs.push_back(ch.data());
    // The MIDI stream points straight into this vector, so its capacity is fixed here and
    // setBlockMidi drops what does not fit.
    inst->mMidi.assign(settings.midiCapacity, AAX_CMidiPacket{0, 0, {0, 0, 0, 0}});
    inst->mMidiNode.stream.mBuffer = inst->mMidi.data();

    // One slot for each field, indexed by field number; slots that nothing below fills stay null.
    // The calls to front() need a component with at least one audio input field, one output field
    // and one length field.
    inst->mContext.assign(c.fieldCount(), nullptr);
    inst->mContext[c.audioIn.front()] = inst->mInputPtrs.data();
    inst->mContext[c.audioOut.front()] = inst->mOutputPtrs.data();
    inst->mContext[c.bufferLength.front()] = &inst->mLength;
    inst->mPorts.reserve(c.dataPorts.size());
    for (auto& p : c.dataPorts) {
        // Rounds up to whole 64-bit words, which also aligns the packet for 8-byte values: 12
        // bytes take 2 words.
        const size_t words = (p.size + 7) / 8;
        inst->mPorts.push_back(Port{p.field, p.size, std::vector<uint64_t>(words, 0), std::vector<uint64_t>(words, 0)});
        inst->mContext[p.field] = inst->mPorts.back().storage.data();
    }
    for (auto& m : c.midiNodes)
        inst->mContext[m.field] = static_cast<AAX_IMIDINode*>(&inst->mMidiNode);

    inst->mParameters = effects[effect].createParameters();
    if (!inst->mParameters) {
        error = "the plug-in's factory made no instance";
        return nullptr;
    }
    // The controller reads mSettings and mPorts, so both must be filled in before the plug-in is
    // first called with it.
    AAX_Result r = inst->mParameters->Initialize(&inst->mController);
    if (r != AAX_SUCCESS) {
        error = "the plug-in failed to initialise (" + resultText(r) + ")";
        return nullptr;  // the destructor uninitialises and deletes it
    }
    // Runs before the first block, so packets that the plug-in posts here are ready for it.
    // Requests queued during Initialize are then applied.
    inst->mParameters->GenerateCoefficients();
    inst->applyPluginRequests();
    return inst;
}

PluginInstance::~PluginInstance() {
    // The view was given mParameters when it was initialised, so it has to go before they are
    // deleted. mParameters is still null when create failed early or the factory made nothing.
    closeView();
    if (mParameters) {
        mParameters->Uninitialize();
        delete mParameters;
        mParameters = nullptr;
    }
}

const EffectDescription& PluginInstance::effect() const { return mBundle->description().effects[mEffect]; }

const ComponentDescription& PluginInstance::component() const { return effect().components[mComponent]; }

// ---- parameters -------------------------------------------------------------------------

std::vector<ParameterInfo> PluginInstance::parameterList() const {
    std::vector<ParameterInfo> list;
    int32_t count = 0;
    if (mParameters->GetNumberOfParameters(&count) != AAX_SUCCESS)
        return list;
    for (int32_t i = 0; i < count; ++i) {
        char text[kTextSize];
        // An index whose id cannot be read is left out, so a position in the list need not equal
        // the plug-in's index. If a later query fails, the parameter is still listed.
        if (mParameters->GetParameterIDFromIndex(i, text, kTextSize) != AAX_SUCCESS)
            continue;
        ParameterInfo p;
        p.id = text;
        // The id must point into p.id and not into text, because the next calls overwrite text.
        const char* id = p.id.c_str();
        if (mParameters->GetParameterName(id, text, kTextSize) == AAX_SUCCESS)
            p.name = text;
        if (mParameters->GetParameterValueString(id, text, kTextSize) == AAX_SUCCESS)
            p.display = text;
        mParameters->GetParameterNormalizedValue(id, &p.value);
        mParameters->GetParameterDefaultNormalizedValue(id, &p.defaultValue);
        mParameters->GetParameterNumberOfSteps(id, &p.steps);
        mParameters->GetParameterType(id, &p.type);
        mParameters->GetParameterValueType(id, &p.valueType);
        mParameters->GetParameterIsAutomatable(id, &p.automatable);
        list.push_back(std::move(p));
    }
    return list;
}

std::string PluginInstance::bypassID() const {
    char text[kTextSize] = {};
    // Failure gives an empty id, which stands for no bypass parameter.
    if (mParameters->GetMasterBypassParameter(text, kTextSize) != AAX_SUCCESS)
        return {};
    return text;
}

bool PluginInstance::setParameter(const std::string& id, double normalized, std::string& error) {
    // Accepts 0 and 1 themselves; NaN is refused because it fails both comparisons.
    if (!(normalized >= 0.0 && normalized <= 1.0)) {
        error = "value for parameter '" + id + "' must be between 0 and 1";
        return false;
    }
    AAX_Result r = mParameters->UpdateParameterNormalizedValue(id.c_str(), normalized, AAX_eUpdateSource_Parameter);
    if (r != AAX_SUCCESS) {
        error = r == AAX_ERROR_INVALID_PARAMETER_ID
                    ? "the plug-in has no parameter '" + id + "'"
                    : "the plug-in refused the value of parameter '" + id + "' (" + resultText(r) + ")";
        return false;
    }
    // Lets the plug-in work out and post packets for the new value, then carries out any requests
    // the change caused, so both are done before the caller goes on.
    mParameters->GenerateCoefficients();
    applyPluginRequests();
    return true;
}

void PluginInstance::applyPluginRequests() {
    // A request may lead to further requests; a bounded number of rounds ends any echo loop.
    for (int round = 0; round < 8; ++round) {
        std::vector<std::pair<std::string, double>> requests;
        {
            std::lock_guard<std::mutex> lock(mRequestMutex);
            // Takes the whole queue and lets go of the lock before calling the plug-in. An update
            // may post another request, and locking the same mutex again on this thread would
            // deadlock.
            requests.swap(mRequests);
        }
        if (requests.empty())
            return;
        for (auto& [id, value] : requests)
            mParameters->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Parameter);
        // Once a round, after all its values are set. Requests made during the eighth round stay
        // queued for the next call.
        mParameters->GenerateCoefficients();
    }
}

// Switching the log off also throws away lines not yet taken; switching it on keeps what is there.
void PluginInstance::setEditLog(bool on) {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mEditLogOn = on;
    if (!on)
        mEditLog.clear();
}

std::vector<std::string> PluginInstance::takeEditLog() {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    std::vector<std::string> out;
    // The swap empties the log, so each line is handed out once.
    out.swap(mEditLog);
    return out;
}

std::vector<std::string> PluginInstance::takeGestures() {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    std::vector<std::string> out;
    out.swap(mGestures);
    return out;
}

// ---- chunks -----------------------------------------------------------------------------

bool PluginInstance::chunkIDs(std::vector<AAX_CTypeID>& ids, std::string& error) const {
    ids.clear();
    int32_t count = 0;
    AAX_Result r = mParameters->GetNumberOfChunks(&count);
    // The limit of 1024 stops a nonsense count from driving the loop below.
    if (r != AAX_SUCCESS || count < 0 || count > 1024) {
        error = "the plug-in cannot tell its chunks (" + resultText(r) + ")";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        r = mParameters->GetChunkIDFromIndex(i, &id);
        if (r != AAX_SUCCESS) {
            error = "the plug-in cannot tell chunk " + std::to_string(i) + " (" + resultText(r) + ")";
            // On this path ids still holds the chunks found before the failure, so callers should
            // use it only after true.
            return false;
        }
        ids.push_back(id);
    }
    return true;
}

// Asks for the size, gives the plug-in a zeroed buffer with a filled-in header, and copies out the
// data without the header. The caller's bytes change only on success.
bool PluginInstance::saveChunk(AAX_CTypeID id, std::vector<uint8_t>& bytes, std::string& error) const {
    uint32_t size = 0;
    AAX_Result r = mParameters->GetChunkSize(id, &size);
    if (r != AAX_SUCCESS) {
        error = "the plug-in cannot tell the size of chunk " + fourCCText(id) + " (" + resultText(r) + ")";
        return false;
    }
    // The limit of 256 MiB also keeps the size within the signed 32-bit fSize.
    if (size > kMaxChunkBytes) {
        error = "chunk " + fourCCText(id) + " is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    // Whole 64-bit words keep the header aligned, and adding 7 before dividing rounds up so the
    // last bytes fit.
    std::vector<uint64_t> storage((AAX_CHUNK_HEADER_SIZE + size_t(size) + 7) / 8, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    chunk->fVersion = 1;
    chunk->fManufacturerID = AAX_CTypeID(effect().properties.count(AAX_eProperty_ManufacturerID)
                                             ? effect().properties.at(AAX_eProperty_ManufacturerID)
                                             : 0);
    chunk->fProductID = AAX_CTypeID(
        effect().properties.count(AAX_eProperty_ProductID) ? effect().properties.at(AAX_eProperty_ProductID) : 0);
    chunk->fPlugInID = component().pluginID();
    chunk->fChunkID = id;
    chunk->fSize = int32_t(size);
    r = mParameters->GetChunk(id, chunk);
    if (r != AAX_SUCCESS) {
        error = "the plug-in did not hand over chunk " + fourCCText(id) + " (" + resultText(r) + ")";
        return false;
    }
    // The plug-in may write less than it announced, and then only that much is kept. A larger or
    // negative size would make the copy below run outside the buffer.
    if (chunk->fSize < 0 || uint32_t(chunk->fSize) > size) {
        error = "the plug-in reported a wrong size for chunk " + fourCCText(id);
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(storage.data()) + AAX_CHUNK_HEADER_SIZE;
    bytes.assign(data, data + chunk->fSize);
    return true;
}

bool PluginInstance::restoreChunk(AAX_CTypeID id, const std::vector<uint8_t>& bytes, std::string& error) {
    if (bytes.size() > kMaxChunkBytes) {
        error = "chunk data too large (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // The extra word leaves at least eight zero bytes after the data, so text at the end of a
    // chunk is followed by a terminator.
    std::vector<uint64_t> storage((AAX_CHUNK_HEADER_SIZE + bytes.size() + 7) / 8 + 1, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    chunk->fVersion = 1;
    chunk->fPlugInID = component().pluginID();
    chunk->fChunkID = id;
    chunk->fSize = int32_t(bytes.size());
    if (!bytes.empty())
        std::memcpy(reinterpret_cast<uint8_t*>(storage.data()) + AAX_CHUNK_HEADER_SIZE, bytes.data(), bytes.size());
    AAX_Result r = mParameters->SetChunk(id, chunk);
    if (r != AAX_SUCCESS) {
        error = "the plug-in refused chunk " + fourCCText(id) + " (" + resultText(r) + ")";
        return false;
    }
    // A restored chunk can change many values at once, so it gets the same follow-up as
    // setParameter.
    mParameters->GenerateCoefficients();
    applyPluginRequests();
    return true;
}

// ---- audio ------------------------------------------------------------------------------

size_t PluginInstance::setBlockMidi(const std::vector<AAX_CMidiPacket>& packets) {
    // Packets beyond the capacity are dropped from the end: 300 packets with room for 256 keep the
    // first 256. The result tells the caller how many were taken. A second call before the block
    // replaces the first set.
    mMidiCount = std::min(packets.size(), mMidi.size());
    std::copy(packets.begin(), packets.begin() + std::ptrdiff_t(mMidiCount), mMidi.begin());
    return mMidiCount;
}

void PluginInstance::clearPort(AAX_CFieldIndex field) {
    std::lock_guard<std::mutex> lock(mPortMutex);
    for (auto& p : mPorts)
        if (p.field == field) {
            // Clears the live storage in place, since the context holds its address, and also
            // forgets a packet still waiting, which would otherwise arrive with the next block.
            std::fill(p.storage.begin(), p.storage.end(), 0);
            p.hasPosted = false;
        }
}

bool PluginInstance::prepareBlock(int32_t frames, std::string& error) {
    if (frames < 1 || frames > mSettings.maxBlock) {
        error = "block of " + std::to_string(frames) + " frames outside 1.." + std::to_string(mSettings.maxBlock);
        return false;
    }
    for (size_t i = 0; i < mMidiCount; ++i) {
        // Timestamps are offsets into this block: with 64 frames, 0 to 63 are accepted. A packet
        // holds at most 4 bytes.
        if (mMidi[i].mTimestamp >= uint32_t(frames) || mMidi[i].mLength > 4) {
            error = "MIDI packet outside the block";
            return false;
        }
    }
    mLength = frames;
    mMidiNode.stream.mBufferSize = uint32_t(mMidiCount);
    // The packets posted since the last block arrive with this one.
    std::lock_guard<std::mutex> lock(mPortMutex);
    for (auto& p : mPorts)
        if (p.hasPosted) {
            // Copies instead of swapping because the context points at the buffer of storage;
            // after a swap the process function would read the other one.
            p.storage = p.posted;
            p.hasPosted = false;
        }
    return true;
}

void PluginInstance::finishBlock(int32_t frames) {
    // The MIDI belongs to one block only, and without this reset it would play again in the next.
    mMidiCount = 0;
    mMidiNode.stream.mBufferSize = 0;
    // Moves on only after processing, so during a block the plug-in sees the position of the
    // block's start.
    mTransport.advance(frames, mSettings.sampleRate);
    applyPluginRequests();
}

bool PluginInstance::process(int32_t frames, std::string& error) { return processTogether({this}, frames, error); }

// Runs several instances through one call of their shared process function. An empty list counts
// as success.
bool PluginInstance::processTogether(const std::vector<PluginInstance*>& instances, int32_t frames,
                                     std::string& error) {
    if (instances.empty())
        return true;
    AAX_CProcessProc proc = instances.front()->component().procs.front().proc;
    std::vector<void*> contexts;
    for (PluginInstance* inst : instances) {
        // One function receives all the contexts, so each instance must use that same function.
        if (!inst || inst->component().procs.front().proc != proc) {
            error = "instances of different components cannot share a process call";
            return false;
        }
        // All instances must pass before the process function runs, so one bad block stops the
        // whole call and no transport moves.
        if (!inst->prepareBlock(frames, error))
            return false;
        contexts.push_back(inst->mContext.data());
    }
    // The function takes the contexts as a range whose end is one past the last entry.
    proc(contexts.data(), contexts.data() + contexts.size());
    for (PluginInstance* inst : instances)
        inst->finishBlock(frames);
    return true;
}

// ---- view -------------------------------------------------------------------------------

bool PluginInstance::openView(platform::view::View* parent, std::string& error) {
    // A view that is already open stays with its first parent; the new one is ignored.
    if (mGUI)
        return true;
    if (!effect().createGUI) {
        error = "the plug-in has no view";
        return false;
    }
    mGUI = effect().createGUI();
    if (!mGUI) {
        error = "the plug-in's view factory made no view";
        return false;
    }
    AAX_Result r = mGUI->Initialize(mParameters);
    if (r != AAX_SUCCESS) {
        error = "the plug-in's view failed to initialise (" + resultText(r) + ")";
        delete mGUI;
        mGUI = nullptr;
        return false;
    }
    // Set before the container is handed over, so that the view finds its parent when it asks for
    // it.
    mContainer.native = parent;
    mGUI->SetViewContainer(&mContainer);
    return true;
}

bool PluginInstance::viewSize(AAX_Point& size, std::string& error) const {
    if (!mGUI) {
        error = "the view is not open";
        return false;
    }
    AAX_Result r = mGUI->GetViewSize(&size);
    if (r != AAX_SUCCESS) {
        error = "the view cannot tell its size (" + resultText(r) + ")";
        return false;
    }
    return true;
}

bool PluginInstance::timer(std::string& error) {
    if (!mGUI) {
        error = "the view is not open";
        return false;
    }
    AAX_Result r = mGUI->TimerWakeup();
    // Applied before the result is checked, so edits queued by the view take effect even when its
    // timer reports an error.
    applyPluginRequests();
    if (r != AAX_SUCCESS) {
        error = "the view's timer failed (" + resultText(r) + ")";
        return false;
    }
    return true;
}

// Does nothing without a view, so it can be called repeatedly. The view is detached from its
// container, then uninitialised, then deleted, and the parent is forgotten last. openView can make
// a new view afterwards.
void PluginInstance::closeView() {
    if (!mGUI)
        return;
    mGUI->SetViewContainer(nullptr);
    mGUI->Uninitialize();
    delete mGUI;
    mGUI = nullptr;
    mContainer.native = nullptr;
}

}  // namespace platform::aaxhost
