#pragma once
// An ordered list of key zones that the GUI thread edits while an audio thread reads it. There is
// no mutex: the audio side holds the audio lock while it uses the zones (see Reader), the handler
// raises its editing flag while it changes the list and hands the audio side an empty list
// meanwhile. A zone that cannot go at once (in use, or the lock held for a second) is flagged
// removed, parked on the remove list and deleted later by tryCleanUp. The handler saves and loads
// its zones as a chunkable object, copies and pastes them through one module-wide clipboard and
// makes random layouts.
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "foundation/TQInitInterface.h"
#include "models/TQZone.h"

class TQChunk;
class TQSystemInfo;

// Tag of the zone list in the handler's chunk, and the handler's format version.
inline constexpr int32_t kTQZoneListTag = 520860;
inline constexpr int32_t kTQZoneHandlerVersion = 1;

// What the zone view edits through.
class TQZoneHandlerInterface {
public:
    virtual ~TQZoneHandlerInterface() = default;

    virtual TQChunkableClass* getChunkInterface() = 0;
    // Sorted insertion under the lock check; a refused zone stays the caller's.
    virtual bool addZone(TQZone* zone) = 0;
    // Removal request: the zone goes at once or is parked on the remove list.
    virtual void remZone(TQZone* zone) = 0;
    virtual void clearZones(bool deferred) = 0;
    virtual void deleteZone(TQZone* zone) = 0;
    virtual int read(TQChunk& chunk, bool skip) = 0;
    virtual void write(TQChunk& chunk) = 0;
    virtual TQZone* createZone(int type) = 0;
    virtual const char* getTypeString(int type) = 0;
    // The first zone not flagged removed that holds key, or null.
    virtual TQZone* keyToZone(int key) = 0;
    // The zones; an always-empty list while an edit is under way.
    virtual std::vector<TQZone*>* getZones() = 0;
    // Whether a new zone may begin at key; hiOut: how far it may reach.
    virtual bool getPossibleRange(int key, int& hiOut) = 0;
    virtual bool tryCleanUp() = 0;
    virtual bool checkAudioLock() const = 0;
    virtual bool isAudioLocked() const = 0;
    // Every entry of the list, removed-flagged ones included.
    virtual unsigned long getNumZones() const = 0;
    virtual void setAudioLock(bool locked) = 0;
    virtual void setClickedKey(int key) = 0;
    virtual int getViewOffset(int zoneIndex) const = 0;
    virtual int getStateOffset() const = 0;
    virtual void setStateOffset(int offset) = 0;
    // Counting only zones not flagged removed.
    virtual TQZone* IndexToZone(unsigned long index) const = 0;
    virtual long zoneToIndex(TQZone* zone) const = 0;
    virtual unsigned long getZoneIdxForKey(unsigned long key) const = 0;
    // The zone view redraws when the value changes.
    virtual unsigned long getChangeCounter() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void randomize(unsigned long keys) = 0;
    // The two commands of the zone view's extra buttons; nothing in the handlers here.
    virtual void zoneCommand1(int, int) {}
    virtual void zoneCommand2(int, int) {}

    // Asks the zone view to redraw; the view clears it.
    std::atomic<bool> redrawRequest{false};
};

class TQZoneHandler : public TQChunkableClass, public TQZoneHandlerInterface, public TQInitInterface {
public:
    // info may be null. Joins the module-wide handler list and, unless notRegistered, the
    // context's module list.
    TQZoneHandler(TQSystemInfo* info, unsigned long initLayer, bool notRegistered);
    ~TQZoneHandler() override;
    TQZoneHandler(const TQZoneHandler&) = delete;
    TQZoneHandler& operator=(const TQZoneHandler&) = delete;

    // 1, or 3 for a chunk without the zone-list tag or with a bad zone record or count; a refused
    // chunk leaves the zones as they were. Without skip the chunk's zones are added to those
    // present (an owner that loads a whole state clears first, or reads through
    // getChunkInterface).
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    void doFullInit() override { clearZones(false); }

    // The zone list as one chunkable whole, for undo steps and whole-state loads: it writes as the
    // handler does, and its read replaces the zones by the chunk's (a refused chunk changes
    // nothing).
    TQChunkableClass* getChunkInterface() override { return &wholeList; }
    bool addZone(TQZone* zone) override;
    void remZone(TQZone* zone) override;
    void clearZones(bool deferred) override;
    void deleteZone(TQZone* zone) override { delete zone; }
    // Every zone with lo below lo gets lo; every zone reaching hiLimit or beyond ends at hiLimit - 1.
    virtual void consolidate(int lo, int hiLimit);
    TQZone* createZone(int type) override;
    const char* getTypeString(int) override { return "empty"; }
    TQZone* keyToZone(int key) override;
    std::vector<TQZone*>* getZones() override;
    bool getPossibleRange(int key, int& hiOut) override;
    bool tryCleanUp() override;
    // True when the audio lock is clear or clears within a second (1 ms steps); else a notice and false.
    bool checkAudioLock() const override;
    bool isAudioLocked() const override { return audioLock.load(); }
    unsigned long getNumZones() const override { return zones.size(); }
    void setAudioLock(bool locked) override { audioLock.store(locked); }
    void setClickedKey(int) override {}
    int getViewOffset(int) const override { return 0; }
    int getStateOffset() const override { return 0; }
    void setStateOffset(int) override {}
    TQZone* IndexToZone(unsigned long index) const override;
    long zoneToIndex(TQZone* zone) const override;
    unsigned long getZoneIdxForKey(unsigned long) const override { return static_cast<unsigned long>(-1); }
    unsigned long getChangeCounter() override { return 0; }
    // Clears the zones of every handler of this init layer in this handler's instance.
    virtual void instanceInit(unsigned long layer);
    void copy() override;
    void paste() override;
    void randomize(unsigned long keys) override;

    // Replaces the zones by copies of the other handler's zones that are not flagged removed.
    void copyFrom(TQZoneHandler* other);
    // Appends the zone to the remove list unless it is there.
    void insertIntoRemove(TQZone* zone);

    // The audio side: holds the audio lock from construction to destruction. It is refused (no
    // zones) while the handler edits its list; else the list stays as it is until the reader
    // ends. Zones it hands out are marked in use until then. No allocation, no waiting.
    class Reader {
    public:
        explicit Reader(TQZoneHandler& handler);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        explicit operator bool() const { return list != &handler.emptyZones; }
        // Every entry, removed-flagged zones included (empty when refused).
        const std::vector<TQZone*>& zones() const { return *list; }
        // The first zone not flagged removed that holds key, marked in use; null for none.
        TQZone* zoneForKey(int key);

    private:
        TQZoneHandler& handler;
        const std::vector<TQZone*>* list;
    };

    TQSystemInfo* info;
    // When clear, reading a chunk without zones adds the zone [0, 3].
    bool suppressDefaultZone = true;
    std::vector<TQZone*> zones;       // owned, by lo ascending (equal los in insertion order)
    std::vector<TQZone*> removeList;  // parked zones, each also in zones, flagged removed
    std::vector<TQZone*> emptyZones;  // stays empty
    std::atomic<bool> audioLock{false};
    std::atomic<bool> editing{false};

private:
    class WholeList : public TQChunkableClass {
    public:
        explicit WholeList(TQZoneHandler& handler) : handler(handler) {}
        int read(TQChunk& chunk, bool skip) override { return handler.readZones(chunk, skip, true); }
        void write(TQChunk& chunk) override { handler.write(chunk); }

    private:
        TQZoneHandler& handler;
    };

    // read, clearing the list first when replace is set and the chunk is taken.
    int readZones(TQChunk& chunk, bool skip, bool replace);
    bool contains(const TQZone* zone) const;
    void eraseFromRemoveList(const TQZone* zone);
    // Erases and deletes a zone of the list (the editing flag held by the caller).
    void dropZone(TQZone* zone);

    WholeList wholeList{*this};
};
