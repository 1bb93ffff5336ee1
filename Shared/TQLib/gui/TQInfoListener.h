#pragma once

class TQInfoListener;

// Keeps listeners that want to hear of information.
class TQInformManager {
public:
    virtual ~TQInformManager() = default;
    virtual void addInfoListener(TQInfoListener* listener, long arg) = 0;
    virtual void removeInfoListener(TQInfoListener* listener) = 0;
};

// A listener that registers with its manager for its whole life.
class TQInfoListener {
public:
    TQInfoListener(TQInformManager* manager, long arg);
    virtual ~TQInfoListener();
    TQInfoListener(const TQInfoListener&) = delete;
    TQInfoListener& operator=(const TQInfoListener&) = delete;

    virtual void onInformation(long message) = 0;

    TQInformManager* getManager() const { return manager; }

private:
    TQInformManager* manager;
};
