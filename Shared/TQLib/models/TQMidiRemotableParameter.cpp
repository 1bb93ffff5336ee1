/*
 * Binds parameters to controller numbers and passes incoming controller values to them. Assignment
 * changes go through the manager, which edits its lists between beginWrite and endWrite;
 * onController walks a list only while its own flag is up and the writer's is down. Learning is
 * split in two: onController records a number, and applyLearn later makes the assignment through
 * setRemoteCC.
 */
#include "models/TQMidiRemotableParameter.h"

#include <algorithm>
#include <atomic>

#include "Platform/runloop/Sleeper.h"

namespace {

constexpr int kWriterTries = 1000;  // 1 ms each

// Guards the index into lists; -1, meaning no controller, fails it too.
bool isController(int cc) { return cc >= 0 && cc < TQMidiRemoteManager::kControllers; }

}  // namespace

// Relaxed order keeps the float itself from being torn but orders no other data around it.
void TQParameter::setValue(float v) { std::atomic_ref<float>(value).store(v, std::memory_order_relaxed); }

float TQParameter::getValue() { return std::atomic_ref<float>(value).load(std::memory_order_relaxed); }

// ---- the parameter -------------------------------------------------------------------------------

TQMidiRemotableParameter::TQMidiRemotableParameter(TQMidiRemoteManager* m) : manager(m) {
    if (manager != nullptr)
        manager->registerParameter(this);
}

TQMidiRemotableParameter::~TQMidiRemotableParameter() {
    if (manager != nullptr)
        manager->unregisterParameter(this);
}

bool TQMidiRemotableParameter::setTQMidiManager(TQMidiRemoteManager* m) {
    if (m == manager)
        return true;
    if (manager != nullptr)
        manager->unregisterParameter(this);
    manager = m;
    if (manager == nullptr)
        return true;
    manager->registerParameter(this);
    // Passing the same number as old and new removes an existing entry before appending, so the
    // parameter is not listed twice.
    return remoteCC == -1 || manager->midiParameterAssignmentChanged(this, remoteCC, remoteCC);
}

bool TQMidiRemotableParameter::setRemoteCC(int cc) {
    if (cc != -1 && !isController(cc))
        return false;
    // The lists change first, so that after a failure remoteCC still names the old controller.
    if (manager != nullptr && !manager->midiParameterAssignmentChanged(this, remoteCC, cc))
        return false;
    remoteCC = cc;
    return true;
}

void TQMidiRemotableParameter::setLearn() {
    if (manager == nullptr)
        return;
    // Cleared before the slot is filled, so a number left from an earlier learn is not given to
    // this parameter.
    manager->learnedCC.store(-1);
    manager->learnParameter.store(this);
}

bool TQMidiRemotableParameter::clear() {
    if (manager != nullptr && remoteCC != -1 && !manager->midiParameterAssignmentChanged(this, remoteCC, -1))
        return false;
    remoteCC = -1;
    return true;
}

// ---- the manager ---------------------------------------------------------------------------------

TQMidiRemoteManager::~TQMidiRemoteManager() {
    // Keeps the destructors of parameters that outlive the manager from calling into it.
    for (TQMidiRemotableParameter* parameter : registered)
        parameter->manager = nullptr;
}

void TQMidiRemoteManager::registerParameter(TQMidiRemotableParameter* parameter) {
    if (std::find(registered.begin(), registered.end(), parameter) == registered.end())
        registered.push_back(parameter);
}

void TQMidiRemoteManager::unregisterParameter(TQMidiRemotableParameter* parameter) {
    // Waits without a limit, because the parameter may be in its destructor and the reader must
    // not still hold its pointer.
    beginWrite(false);
    for (std::vector<TQMidiRemotableParameter*>& list : lists)
        std::erase(list, parameter);
    TQMidiRemotableParameter* expected = parameter;
    // Empties the learn slot only if this parameter occupies it; another waiting parameter stays.
    learnParameter.compare_exchange_strong(expected, nullptr);
    endWrite();
    std::erase(registered, parameter);
}

// After true the caller must call endWrite, or onController goes on skipping messages; after false
// the flag is already down.
bool TQMidiRemoteManager::beginWrite(bool limited) {
    // Each side raises its own flag before testing the other's. With the default sequentially
    // consistent order, at least one of them then sees the other.
    writer.store(true);
    for (int tries = 0; reader.load() && !bypass.load(); ++tries) {
        if (limited && tries == kWriterTries) {
            writer.store(false);
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    return true;
}

bool TQMidiRemoteManager::midiParameterAssignmentChanged(TQMidiRemotableParameter* parameter, int oldCC, int newCC) {
    if (!beginWrite(true))
        return false;
    // For a move from 7 to 10, the entry leaves list 7 and goes to the end of list 10.
    if (isController(oldCC)) {
        std::vector<TQMidiRemotableParameter*>& list = lists[oldCC];
        auto it = std::find(list.begin(), list.end(), parameter);
        if (it != list.end())
            list.erase(it);
    }
    if (isController(newCC))
        lists[newCC].push_back(parameter);
    endWrite();
    return true;
}

bool TQMidiRemoteManager::onController(int cc, float value) {
    if (!isController(cc))
        return false;
    // Done before the flags are tested, so a number is learnt even when a writer causes the
    // message to be skipped. The exchange succeeds only from -1, so later controllers do not
    // replace the first.
    if (learnParameter.load() != nullptr) {
        int32_t none = -1;
        learnedCC.compare_exchange_strong(none, cc);
    }
    reader.store(true);
    if (writer.load()) {
        reader.store(false);
        return false;
    }
    for (TQMidiRemotableParameter* parameter : lists[cc])
        parameter->setValue(value);
    reader.store(false);
    return true;
}

TQMidiLearnResult TQMidiRemoteManager::applyLearn() {
    TQMidiRemotableParameter* parameter = learnParameter.load();
    const int32_t cc = learnedCC.load();
    if (parameter == nullptr || !isController(cc))
        return TQMidiLearnResult::kNothingLearnt;
    // The slot is left only once the assignment is made: a busy reader loses nothing.
    if (!parameter->setRemoteCC(cc))
        return TQMidiLearnResult::kReaderBusy;
    // The slot is emptied first; were learnedCC reset while it was still filled, the next
    // controller would be recorded again.
    learnParameter.store(nullptr);
    learnedCC.store(-1);
    return TQMidiLearnResult::kAssigned;
}
