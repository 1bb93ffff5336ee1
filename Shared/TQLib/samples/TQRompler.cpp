/*
 * Keeps a list of sample zones and edits, maps, stores and reloads them. Records are first read
 * into a separate list, and only a complete one reaches the zones, so a refused record changes
 * nothing. Chunk and file saving share one zone writer. The editing methods walk the list in order
 * and change zones in place, which matters for the key mapping, where a zone sees the results of
 * those before it.
 */
#include "samples/TQRompler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "foundation/TQChunk.h"
#include "foundation/TQFileio.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQStringHelpers.h"

const charToAdd TQRompler::adds[8] = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'h', 11}, {'#', 1}};
const charToAdd TQRompler::addsoct[10] = {{'0', 12}, {'1', 24}, {'2', 36}, {'3', 48},  {'4', 60},
                                          {'5', 72}, {'6', 84}, {'7', 96}, {'8', 108}, {'9', 120}};

namespace {

// a + n, held within the int32 range.
int32_t moved(int32_t a, int n) {
    // Added in 64 bits, because a signed 32-bit overflow is undefined; 2147483647 moved by 1 stays
    // 2147483647.
    const int64_t v = int64_t(a) + n;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The smallest and largest record a zone can have: seven cells and an older sample record of five.
constexpr std::size_t kSmallestZoneCells = 7 + 5;

}  // namespace

int TQRompler::getValFor(char c, const charToAdd* table, unsigned n) {
    if (table == nullptr)
        return 0;
    for (unsigned i = 0; i < n; ++i)
        if (table[i].c == c)
            return table[i].val;
    return 0;
}

int TQRompler::keyForFileName(std::string_view fileName) {
    // The last character gives the octave and the two before it the note: d#3 is 48 + 1 + 2 = 51.
    // With a minus before the last character the octave adds 0, so d-1 is 2.
    const std::string_view stem = fileName.substr(0, fileName.find('.'));
    const int n = int(stem.size());
    // Characters before the start of the name count as absent.
    auto at = [&](int i) { return i >= 0 && i < n ? stem[size_t(i)] : '\0'; };
    int note, octave;
    if (at(n - 2) == '-') {
        note = n - 3;
        octave = 0;
    } else {
        note = n - 2;
        octave = getValFor(at(n - 1), addsoct, 10);
    }
    return octave + getValFor(at(note), adds, 8) + getValFor(at(note - 1), adds, 8);
}

// ---- record ----

int TQRompler::readZones(TQChunk& chunk, bool skip, ZoneList& out) {
    // An error the chunk already carried does not count against this record; only one raised while
    // reading here refuses it.
    const bool errorBefore = chunk.readError();
    if (chunk.remainingCells() < 1)
        return kReadRefused;
    const int count = chunk.getInt();
    // A count of zero or below reads no zones and still succeeds.
    for (int i = 0; i < count; ++i) {
        // A count beyond the cells that remain ends at the first zone that does not fit.
        if (chunk.remainingCells() < kSmallestZoneCells)
            return kReadRefused;
        std::unique_ptr<TQSampleZone> zone(new TQSampleZone);
        const int result = zone->read(chunk, skip);
        if (result == TQSampleData::kReadTruncated || (!errorBefore && chunk.readError()))
            return kReadRefused;
        if (result != TQSampleData::kReadOk)
            TQMSGBOX("TODO CHUNK ERROR");
        if (!skip)
            out.push_back(std::move(zone));
    }
    return kReadOk;
}

int TQRompler::loadTQRom(TQChunk& chunk, bool skip) {
    ZoneList read;
    if (readZones(chunk, skip, read) != kReadOk)
        return kReadRefused;
    // Reached only after the whole record was read. The flag is taken over even when skip drops
    // the zones.
    fileFlag = chunk.tempo == 1.0f;
    for (auto& zone : read)
        zones.push_back(std::move(zone));
    return kReadOk;
}

int TQRompler::read(TQChunk& chunk, bool skip) {
    ZoneList read;
    if (readZones(chunk, skip, read) != kReadOk)
        return kReadRefused;
    fileFlag = chunk.tempo == 1.0f;
    if (!skip)
        zones.swap(read);
    return kReadOk;
}

void TQRompler::saveTQRom(TQChunk& chunk) {
    chunk.addInt(int(zones.size()));
    for (auto& zone : zones)
        zone->write(chunk);
}

void TQRompler::setZonesToChunkSave(bool on) {
    for (auto& zone : zones)
        zone->sample.storeAudio = on;
}

// ---- file ----

bool TQRompler::loadTQRom(const char* path) {
    const char* shown = path != nullptr ? path : "";
    TQStreamChunk file;
    ZoneList read;
    // The tests run in this order, so the path is not null once loading starts, and zones, flag
    // and name change only after all have passed.
    if (path == nullptr || !file.LoadFromFile(path) || readZones(file, false, read) != kReadOk) {
        TQMSGBOX("loading ROM file from %s failed", shown);
        return false;
    }
    fileFlag = file.tempo == 1.0f;
    zones.swap(read);
    name = getFileNameWithoutExtension(path);
    file.close();
    return true;
}

bool TQRompler::saveTQRom(const char* path, platform::files::NotRegularTarget others) {
    // Needed before both passes below, since the file and the counter must receive the same
    // records, audio included.
    setZonesToChunkSave(true);
    bool ok = false;
    {
        TQStreamChunk file;
        file.tempo = fileFlag ? 1.0f : 0.0f;
        file.sampleRate = 44100.0f;
        errno = 0;
        if (path != nullptr && file.WriteToFile(path, false, others)) {
            saveTQRom(static_cast<TQChunk&>(file));
            // The same content counted: header, count and zone records; the file must hold as many cells.
            TQChunk counter;
            counter.writeHeader(kTQChunkMagicPlain);
            saveTQRom(counter);
            const long bytes = file.stream.getSize();
            // A cell takes 4 bytes, so content counted as 100 cells must have left 400 bytes. A
            // file of any other size is discarded.
            if (!file.readError() && bytes == long(counter.getCursor()) * 4) {
                ok = file.close();
            } else {
                file.stream.discard();  // errno still tells why the write failed
            }
        }
    }
    // Runs after success and failure alike and does not bring back earlier flags; a caller that
    // wants audio in later chunk records must set them again.
    setZonesToChunkSave(false);
    return ok;
}

// ---- zones ----

TQSampleZone* TQRompler::addZone(int low, int high, const char* path) {
    std::unique_ptr<TQSampleZone> zone(new TQSampleZone);
    zone->lowKey = low;
    zone->highKey = high;
    zone->rootKey = low;
    if (path != nullptr)
        zone->sample.load(path, nullptr, nullptr);
    zones.push_back(std::move(zone));
    // The list holds pointers to the zones, so this address stays valid while others are added,
    // until the zone is deleted or the list is replaced.
    return zones.back().get();
}

void TQRompler::delZone(TQSampleZone* zone) {
    const auto it = std::find_if(zones.begin(), zones.end(), [&](const auto& z) { return z.get() == zone; });
    if (it != zones.end())
        zones.erase(it);
}

void TQRompler::createMap(TQSampleZone* map[128][128]) const {
    if (map == nullptr)
        return;
    // Later zones overwrite earlier ones, the reverse of getZoneByKey. With zones on keys 36 to 60
    // and 48 to 72 over all velocities, key 50 maps to the second, while the lookup returns the
    // first.
    for (const auto& zone : zones) {
        const int k0 = std::max(zone->lowKey, 0), k1 = std::min(zone->highKey, 127);
        const int v0 = std::max(zone->lowVelocity, 0), v1 = std::min(zone->highVelocity, 127);
        for (int k = k0; k <= k1; ++k)
            for (int v = v0; v <= v1; ++v)
                map[k][v] = zone.get();
    }
}

TQSampleZone* TQRompler::getZoneByKey(int key, int velocity) const {
    if (key < 0 || key > 127 || velocity < 0 || velocity > 127)
        return nullptr;
    for (const auto& zone : zones)
        if (zone->holds(key, velocity))
            return zone.get();
    return nullptr;
}

TQSampleZone* TQRompler::getZoneByKey(int key) const {
    if (key < 0 || key > 127)
        return nullptr;
    for (const auto& zone : zones)
        if (zone->holdsKey(key))
            return zone.get();
    return nullptr;
}

void TQRompler::importByRootkeyName(const char* folder) {
    if (folder == nullptr)
        return;
    std::vector<std::string> names;
    TQ_ScanFolder(folder, names, kTQFilesOnly);
    for (const std::string& entry : names) {
        const std::string path = std::string(folder) + entry;
        if (path.size() < 3)
            continue;
        // Two characters are enough to match wav, Wav and WAV.
        const std::string end = path.substr(path.size() - 2);
        if (end != "av" && end != "AV")
            continue;
        const std::string_view view(path);
        const size_t separator = view.find_last_of("/\\");
        // The folder part is cut off so that only the file's own name decides the key. Files
        // naming the same key each get a zone.
        const int key = keyForFileName(separator == std::string_view::npos ? view : view.substr(separator + 1));
        addZone(key, key, path.c_str());
    }
}

// ---- mapping ----

void TQRompler::raiseHighKeys() {
    // One-key zones on 36, 40 and 48 become 36 to 39, 40 to 47 and 48 to 127.
    for (auto& zone : zones) {
        const int h = zone->highKey;
        if (h >= 127)
            continue;
        // The first key above h that any zone holds.
        int64_t first = INT64_MAX;
        // A zone never blocks itself, since its own high key is h. If another zone already holds h
        // + 1, the high key stays.
        for (const auto& other : zones)
            if (other->lowKey <= other->highKey && other->highKey >= h + 1)
                first = std::min<int64_t>(first, std::max(other->lowKey, h + 1));
        zone->highKey = first <= 127 ? int(first - 1) : 127;
    }
}

void TQRompler::lowerLowKeys(bool half) {
    // Followed by raiseHighKeys, this makes one-key zones on 36, 40 and 48 cover 0 to 36, 37 to 40
    // and 41 to 127, or with half set 0 to 38, 39 to 44 and 45 to 127.
    for (auto& zone : zones) {
        const int l = zone->lowKey;
        if (l < 0)
            continue;
        // The highest key below l that any zone holds.
        int64_t covered = -1;
        for (const auto& other : zones)
            if (other->lowKey <= other->highKey && other->lowKey <= l - 1)
                covered = std::max<int64_t>(covered, std::min(other->highKey, l - 1));
        if (covered < 0) {
            zone->lowKey = 0;
            continue;
        }
        const int k = int(covered + 1);
        // The division drops the remainder: with l = 48 and k = 41 the zone takes 3 of the 7 free
        // keys and starts at 45.
        zone->lowKey = half ? l - (l - k) / 2 : k;
    }
}

void TQRompler::mapUp() { raiseHighKeys(); }

void TQRompler::mapDown() {
    // Low keys go first. Raising first would give each gap to the zone below it and leave only the
    // keys under the lowest zone.
    lowerLowKeys(false);
    raiseHighKeys();
}

void TQRompler::mapEqual() {
    lowerLowKeys(true);
    raiseHighKeys();
}

void TQRompler::moveZones(int n) {
    for (auto& zone : zones) {
        zone->lowKey = moved(zone->lowKey, n);
        zone->highKey = moved(zone->highKey, n);
        zone->rootKey = moved(zone->rootKey, n);
    }
}

void TQRompler::moveRootNotes(int n) {
    for (auto& zone : zones)
        zone->rootKey = moved(zone->rootKey, n);
}

void TQRompler::addZoneRange(int direction) {
    for (auto& zone : zones) {
        if (direction == -1)
            zone->lowKey = moved(zone->lowKey, -1);
        else
            zone->highKey = moved(zone->highKey, 1);
    }
}

void TQRompler::selectByText(const char* text) {
    // Null counts as empty text. The search is case-sensitive, and an earlier selection is lost
    // because the flag is set either way.
    const std::string wanted = text != nullptr ? text : "";
    for (auto& zone : zones)
        zone->selected = zone->sample.name.find(wanted) != std::string::npos;
}

// ---- level, loop and tune ----

void TQRompler::normalize() {
    for (auto& zone : zones)
        zone->sample.normalize(1.0f);
}

void TQRompler::multiNormalize() {
    int peak = 0;
    for (const auto& zone : zones)
        peak = std::max(peak, int(zone->sample.getMax()));
    if (peak == 0)
        return;
    // Peaks of 16000 and 8000 give a factor of about 2.027 and become about 32439 and 16220. The
    // test above keeps a silent set from dividing by zero.
    const float factor = 32439.33f / float(peak);
    for (auto& zone : zones)
        zone->sample.mult(factor);
}

void TQRompler::setLoopAll(TQSampleZone* source) {
    if (source == nullptr)
        return;
    const int start = source->sample.loopStart, end = source->sample.loopEnd;
    for (auto& zone : zones)
        if (zone.get() != source)
            zone->sample.setLoop(start, end);
}

void TQRompler::setLoop(bool on) {
    for (auto& zone : zones)
        zone->sample.loopOn = on;
}

void TQRompler::setTuneAll(float tune) {
    for (auto& zone : zones)
        zone->tune = tune;
}

void TQRompler::crop() {
    for (auto& zone : zones) {
        TQSampleData& s = zone->sample;
        // With 1000 frames and a loop end of 800, the last 200 frames go.
        if (s.loopEnd > 0 && s.loopEnd < s.frames)
            s.cutEnd(s.frames - s.loopEnd);
    }
}

void TQRompler::cutStart(int n) {
    if (n == 0)
        return;
    for (auto& zone : zones)
        if (zone->sample.left != nullptr)
            zone->sample.cutStart(n);
}

void TQRompler::cutEnd(int n) {
    if (n == 0)
        return;
    for (auto& zone : zones)
        zone->sample.cutEnd(n);
}

void TQRompler::xfade(int size) {
    for (auto& zone : zones)
        zone->sample.xfade(size);
}

// ---- files of the samples ----

int TQRompler::extractFiles(const char* folder, platform::files::NotRegularTarget others,
                            std::vector<std::string>* failures) {
    int written = 0;
    for (auto& zone : zones) {
        // Fresh for each zone, so that one failure's reason is not reported again for the next. A
        // failure does not stop the remaining zones.
        std::string why;
        if (zone->sample.save(folder, others, &why))
            ++written;
        else if (failures != nullptr && !why.empty())
            failures->push_back(why);
    }
    return written;
}

void TQRompler::reaload(const char* folder, std::string& missing) {
    if (folder == nullptr)
        return;
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    for (auto& zone : zones) {
        // Lives outside the inner loop because the last path tried is what gets reported.
        std::string tried;
        bool loaded = false;
        for (const char* ext : {".wav", ".Wav", ".WAV"}) {
            tried = base + zone->sample.name + ext;
            if (zone->sample.load(tried.c_str(), nullptr, nullptr)) {
                loaded = true;
                break;
            }
        }
        if (!loaded)
            missing += tried + "\n";
    }
}
