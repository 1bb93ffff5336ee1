#pragma once
// Float parameters that follow a MIDI continuous controller. A TQMidiRemoteManager keeps one list
// of parameters per controller number and the parameter waiting to learn the next controller. The
// GUI thread changes assignments (the writer) while the MIDI side applies incoming controllers
// (the reader, onController); they meet through the manager's writer and reader flags, never a
// mutex: the writer raises its flag and waits (1 ms steps, on the run loop's sleeper) while the
// reader walks; the reader raises its flag and skips the message while the writer's is up.
#include <atomic>
#include <cstdint>
#include <vector>

class TQMidiRemoteManager;

class TQParameter {
public:
    virtual ~TQParameter() = default;
    // The value may be set on the MIDI side while the GUI reads it.
    virtual void setValue(float v);
    virtual float getValue();
    virtual float* getValuePtr() { return &value; }

    float value = 0.0f;
};

class TQMidiRemotableParameter : public TQParameter {
public:
    // Registers with the manager when there is one.
    explicit TQMidiRemotableParameter(TQMidiRemoteManager* manager);
    // Unregisters: the parameter leaves every list of the manager and its learn slot.
    ~TQMidiRemotableParameter() override;
    TQMidiRemotableParameter(const TQMidiRemotableParameter&) = delete;
    TQMidiRemotableParameter& operator=(const TQMidiRemotableParameter&) = delete;

    // Moves the registration to another manager; a set remote CC is entered in its list. False
    // when that entry could not be made because the new manager's reader did not let go in a
    // second: the parameter keeps its CC, and setRemoteCC(remoteCC) enters it later.
    bool setTQMidiManager(TQMidiRemoteManager* manager);
    // Follows controller cc (0 to 127; -1 none). Without a manager only the number is stored. False,
    // with nothing changed, for another cc or when the manager's reader did not let go in a second.
    bool setRemoteCC(int cc);
    // Makes this the parameter that learns the next controller.
    void setLearn();
    // Leaves its controller's list and follows none. False, with nothing changed, when the reader
    // did not let go in a second.
    bool clear();
    // Follows none; the manager's lists are left as they are.
    void clearWithNoPropagation() { remoteCC = -1; }

    TQMidiRemoteManager* manager;  // not owned; may be null
    float low = 0.0f;              // kept for owners; nothing here reads them
    float high = 1.0f;
    int32_t remoteCC = -1;
};

// What applyLearn did.
enum class TQMidiLearnResult {
    kNothingLearnt,  // no parameter waits, or no controller arrived since setLearn
    kAssigned,       // the parameter follows the learnt controller and left the learn slot
    kReaderBusy,     // the reader did not let go in a second: nothing changed, the parameter
                     // still waits with its learnt controller and a later applyLearn assigns it
};

class TQMidiRemoteManager {
public:
    static constexpr int kControllers = 128;

    TQMidiRemoteManager() = default;
    // Parameters still registered lose their manager.
    virtual ~TQMidiRemoteManager();
    TQMidiRemoteManager(const TQMidiRemoteManager&) = delete;
    TQMidiRemoteManager& operator=(const TQMidiRemoteManager&) = delete;

    virtual void registerParameter(TQMidiRemotableParameter* parameter);
    // Takes the parameter out of every list (waiting for the reader as long as it takes) and out
    // of the learn slot.
    virtual void unregisterParameter(TQMidiRemotableParameter* parameter);

    // Under the writer flag: the first entry of the parameter leaves list oldCC, then it is
    // appended to list newCC (-1: none; numbers outside 0 to 127 are left alone). False, with
    // nothing changed, when the reader did not let go within a second.
    bool midiParameterAssignmentChanged(TQMidiRemotableParameter* parameter, int oldCC, int newCC);

    // The reader (MIDI side): every parameter of list cc takes value; skipped while a writer is
    // at work. With a learn parameter waiting, the first controller number is kept for applyLearn.
    // Never allocates or waits. False when the lists were not walked.
    bool onController(int cc, float value);
    // GUI side: gives a learnt controller to the learn parameter (setRemoteCC), which then leaves
    // the learn slot.
    TQMidiLearnResult applyLearn();

    // Writer hand-over: raises the writer flag and waits while the reader's is up (unless the
    // bypass flag is set); with limited set it gives up after a second and lowers the flag again.
    bool beginWrite(bool limited);
    void endWrite() { writer.store(false); }

    std::vector<TQMidiRemotableParameter*> lists[kControllers];  // not owned
    std::atomic<TQMidiRemotableParameter*> learnParameter{nullptr};
    std::atomic<int32_t> learnedCC{-1};
    std::atomic<bool> writer{false};
    std::atomic<bool> reader{false};
    // Set by an owner whose reader is stopped with its flag up: writers then go ahead at once.
    std::atomic<bool> bypass{false};

private:
    std::vector<TQMidiRemotableParameter*> registered;
};
