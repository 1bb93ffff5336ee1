#pragma once
// A rompler: a list of sample zones in order of addition, with the editing operations of a mapping
// editor (zones from files or from a folder whose file names end in a note name, the 128 x 128
// key-velocity map, stretching zones over free keys, moves, selection by name, level, loop and tune
// edits over all zones, export and re-import of the samples) and its record and file.
//
// Record (32-bit cells): zone count, then the zone records. A rompler file (".tqr") is a chunk file
// whose header carries the file flag in the tempo cell (1.0 set, 0.0 clear) and 44100.0 as its rate,
// followed by the record with every zone's audio.
//
// Keys of zones are not limited by moves and range changes; everything that indexes by key (the map,
// the key lookups) takes only 0 ... 127.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TQChunkableClass.h"
#include "samples/TQSampleZone.h"

// One entry of the note-name tables of the folder import.
struct charToAdd {
    char c;
    int val;
};

class TQRompler : public TQChunkableClass {
public:
    static constexpr int32_t kKind = 3;
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 3;  // a zone does not fit the cells that remain: nothing taken

    // Semitones of the note letters (lower case, h = B) and of the sharp sign; octave digit d gives
    // 12 x (d + 1).
    static const charToAdd adds[8];
    static const charToAdd addsoct[10];

    TQRompler() { kind = kKind; }
    ~TQRompler() override = default;
    TQRompler(const TQRompler&) = delete;
    TQRompler& operator=(const TQRompler&) = delete;

    // The record; the file flag becomes whether the chunk's header tempo is 1.0. With skip false the
    // zones are replaced, with skip true they are read and dropped. 1, or kReadRefused (nothing
    // changed) when a zone's record does not fit the cells that remain. A zone whose sample file is
    // missing shows "TODO CHUNK ERROR" and stays, with an empty sample.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override { saveTQRom(chunk); }
    void setPresetName(const char* text) override { name = text != nullptr ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }

    // The record reader without replacing: with skip false the zones read are appended.
    int loadTQRom(TQChunk& chunk, bool skip);
    void saveTQRom(TQChunk& chunk);
    // The next records carry every zone's audio (true) or only the sample paths (false).
    void setZonesToChunkSave(bool on);

    // The rompler file at path: the zones are replaced and the name becomes the file name without
    // extension. A file that cannot be read, is no rompler file or is damaged shows
    // "loading ROM file from %s failed" and changes nothing; false then.
    bool loadTQRom(const char* path);
    // Writes the rompler file (under a temporary name, renamed into place when complete). False
    // when it cannot be written (errno tells why); an existing file is then kept. The store-audio
    // flags end cleared. A device or pipe at path is refused unless others says to write it in place.
    bool saveTQRom(const char* path,
                   platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);

    // A zone on low ... high (root = low, velocities 0 ... 127) whose sample is loaded from path
    // when one is given (a failed load leaves it empty); appended and returned.
    TQSampleZone* addZone(int low, int high, const char* path);
    // Deletes the zone when it belongs to the rompler.
    void delZone(TQSampleZone* zone);
    void clear() { zones.clear(); }

    // map[key][velocity] = the last zone in list order that holds the pair; ranges are clipped to
    // 0 ... 127 and entries no zone holds are left as they are.
    void createMap(TQSampleZone* map[128][128]) const;
    // The first zone holding the key (and velocity); null outside 0 ... 127.
    TQSampleZone* getZoneByKey(int key, int velocity) const;
    TQSampleZone* getZoneByKey(int key) const;

    // A one-key zone for every file of the folder whose name ends in "av" or "AV", on the key named
    // at the end of its name before the first '.': "c3" = 48, "c#3" = 49, "a2" = 45, "c-1" = 0. The
    // folder is given with its closing "/" (names are appended to it as they stand).
    void importByRootkeyName(const char* folder);
    // Each zone in list order takes the free keys above it (mapUp), below and above it (mapDown),
    // or above it and half of those below it (mapEqual); each sees the zones changed before it.
    void mapUp();
    void mapDown();
    void mapEqual();
    // Keys move by n (low, high and root; or the root only); addZoneRange(-1) lowers every low key
    // by one, any other direction raises every high key by one. No bounds are applied.
    void moveZones(int n);
    void moveRootNotes(int n);
    void addZoneRange(int direction);
    // Selects exactly the zones whose sample name holds text; an empty text selects all.
    void selectByText(const char* text);

    // Each zone to its own peak.
    void normalize();
    // One factor for all zones: the loudest reaches 0.99 of full scale, the ratios stay.
    void multiNormalize();
    // Every other zone takes the source's loop points (each on its own next rising zero crossing).
    void setLoopAll(TQSampleZone* source);
    void setLoop(bool on);
    void setTuneAll(float tune);
    // Every sample ends at its loop end (when that lies inside the sample).
    void crop();
    void cutStart(int n);
    void cutEnd(int n);
    void xfade(int size);

    // Every zone's sample as "<folder>/<name>.wav"; the number of files written. A device or pipe
    // of such a name is refused unless others says to write it in place. A sample that has audio
    // and could not be written adds a line naming its file and the reason to *failures.
    int extractFiles(const char* folder,
                     platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse,
                     std::vector<std::string>* failures = nullptr);
    // Loads every zone's sample again from "<folder>/<name>" + ".wav", ".Wav" or ".WAV"; a sample
    // found under none of them adds the last path tried and a line feed to missing.
    void reaload(const char* folder, std::string& missing);
    void readWaveLabLoopMarker() {}

    // The value of the first of n records whose character is c; 0 when none.
    static int getValFor(char c, const charToAdd* table, unsigned n);
    // The key an import gives the file name (without folder): see importByRootkeyName. Only the
    // name's own characters are read.
    static int keyForFileName(std::string_view fileName);

    int getZoneCount() const { return int(zones.size()); }
    TQSampleZone* getZone(int index) const {
        return index >= 0 && index < int(zones.size()) ? zones[size_t(index)].get() : nullptr;
    }

    bool fileFlag = false;
    std::vector<std::unique_ptr<TQSampleZone>> zones;
    std::string name = "Default";

private:
    using ZoneList = std::vector<std::unique_ptr<TQSampleZone>>;
    // Reads a record into out; kReadRefused when a zone does not fit.
    int readZones(TQChunk& chunk, bool skip, ZoneList& out);
    // The high keys of mapUp, and the low keys of mapDown (half) and mapEqual (half = true).
    void raiseHighKeys();
    void lowerLowKeys(bool half);
};
