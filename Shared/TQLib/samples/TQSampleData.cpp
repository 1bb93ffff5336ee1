/*
 * Moves 16-bit sample data between audio files, caller buffers, chunk records and WAV files, and
 * edits it in place. The loads and read() build their new arrays first; only then does
 * beginReplace() keep the audio side out while the pointers change, and endReplace() lets it in
 * again. That pair does not nest, because loading is a single flag, so a method here calls another
 * replacing method only outside its own pair. Where arrays are freed or scaled, right may be the
 * same array as left and is then handled once.
 */
#include "samples/TQSampleData.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQStringHelpers.h"
#include "samples/TQAudioFiles.h"
#include "samples/TQAudiofile.h"

namespace {

using Samples = std::unique_ptr<int16_t[]>;

// A zeroed array of n samples, or null when it cannot be had.
Samples newSamples(int64_t n) {
    // The division keeps n * sizeof(int16_t) from wrapping where size_t is narrow.
    if (n < 1 || uint64_t(n) > SIZE_MAX / sizeof(int16_t))
        return nullptr;
    return Samples(new (std::nothrow) int16_t[size_t(n)]());
}

// Truncated toward zero and limited to the 16-bit range; NaN gives 0.
int16_t limit16(float x) {
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(x))
        return 0;
    if (x >= 32767.0f)
        return 32767;
    if (x <= -32768.0f)
        return -32768;
    return int16_t(x);
}

// The four samples after the last frame: the loop's first samples, or the sample's first.
void fillGuard(int16_t* a, int frames, bool loopOn, int loopStart) {
    // loopStart must already lie in 0..frames, and the array needs frames + 4 samples. With one
    // frame and no loop, a[1] takes a[0], a[2] takes the new a[1], and so on, so short samples
    // simply repeat.
    const int from = loopOn ? loopStart : 0;
    for (int k = 0; k < 4; ++k)
        a[frames + k] = a[from + k];
}

// Ceil(frames / 2) cells hold a channel of a record.
int64_t cellsFor(int64_t frames) { return (frames + 1) / 2; }

// A record as read, before it is applied.
struct Record {
    // Stays 0 for a record without the magic, which is how the missing rate cell is recognised.
    int version = 0;
    int frames = 0;
    bool audio = false;
    int loopStart = 0;
    int loopEnd = 0;
    bool loopOn = false;
    bool hasRate = false;
    float rate = 0.0f;
    int channels = 0;
    Samples left, right;
    std::string text;  // name (with audio) or path (without)
};

// Reads a record; false when it announces more than the chunk holds or a negative frame count.
bool parseRecord(TQChunk& chunk, Record& r) {
    // Works only on the chunk and r, so read() can refuse a record before the object is touched.
    // The arrays in r free themselves on every early return.
    if (chunk.remainingCells() < 1)
        return false;
    const int first = chunk.getInt();
    // The magic has its top bit set and is negative as an int, so no valid frame count of an older
    // record can be taken for it.
    if (uint32_t(first) == TQSampleData::kMagic) {
        if (chunk.remainingCells() < 2)
            return false;
        r.version = chunk.getInt();
        r.frames = chunk.getInt();
    } else {
        r.frames = first;
    }
    // The four cells are the audio flag, loop start, loop end and loop flag.
    if (r.frames < 0 || chunk.remainingCells() < 4)
        return false;
    r.audio = chunk.getInt() != 0;
    r.loopStart = chunk.getInt();
    r.loopEnd = chunk.getInt();
    r.loopOn = chunk.getInt() != 0;
    if (r.frames == 0)
        return true;
    if (!r.audio)
        return chunk.getString(r.text);
    if (r.version > 0) {
        if (chunk.remainingCells() < 1)
            return false;
        r.hasRate = true;
        r.rate = chunk.getFloat();
    }
    if (chunk.remainingCells() < 1)
        return false;
    r.channels = chunk.getInt();
    if (r.channels >= 1) {
        const int64_t cells = cellsFor(r.frames);
        const int64_t runs = r.channels >= 2 ? 2 : 1;
        // Both sums are done in 64 bits. 2147483647 frames need 1073741824 cells, or 4294967296
        // bytes, one more than the unsigned byte count below can hold, so such a record is refused
        // before anything is allocated.
        if (uint64_t(cells * runs) > chunk.remainingCells() || cells * 4 > int64_t(UINT_MAX))
            return false;
        // Four guard samples and one spare. For an odd count the read below fills one sample past
        // the last frame, which this room also covers.
        r.left = newSamples(int64_t(r.frames) + 5);
        if (!r.left)
            return false;
        chunk.readNextBytes(reinterpret_cast<char*>(r.left.get()), unsigned(cells * 4));
        if (runs == 2) {
            r.right = newSamples(int64_t(r.frames) + 5);
            if (!r.right)
                return false;
            chunk.readNextBytes(reinterpret_cast<char*>(r.right.get()), unsigned(cells * 4));
        }
    }
    return chunk.getString(r.text);
}

// The name as one file name: no separators, no leading dots.
std::string fileNameOf(const std::string& name) {
    // Dots are dropped as long as nothing has been kept, even after a separator: "../a.b" gives
    // "a.b". A name of nothing but dots and separators gives an empty string, which save()
    // reports.
    std::string out;
    for (char c : name)
        if (c != '/' && c != '\\' && c != 0 && !(out.empty() && c == '.'))
            out += c;
    return out;
}

}  // namespace

// Unlike beginReplace() this wait has no limit, and loading is never cleared again, so a later
// ReadGuard cannot get hold of arrays about to be freed.
TQSampleData::~TQSampleData() {
    // The audio side must let go before the arrays go, however long it takes.
    loading.store(true);
    while (inUse.load())
        platform::runloop::sleepMs(1);
    delete[] left;
    if (right != left)
        delete[] right;
}

// The order matters: this side sets inUse and then tests loading, while beginReplace() sets
// loading and then tests inUse. With sequentially consistent atomics at least one of them sees the
// other, so both never go ahead together.
TQSampleData::ReadGuard::ReadGuard(TQSampleData& sample) : data(sample) {
    data.inUse.store(true);
    if (data.loading.load())
        data.inUse.store(false);
    else
        held = true;
}

TQSampleData::ReadGuard::~ReadGuard() {
    // A guard that was turned away has already cleared inUse in its constructor.
    if (held)
        data.inUse.store(false);
}

// A thread that calls this while holding a ReadGuard on the same sample waits out all the polls
// and gets false. After true, each path must reach endReplace(), or readers stay locked out.
bool TQSampleData::beginReplace() {
    loading.store(true);
    for (int polls = 0; inUse.load(); ++polls) {
        if (polls >= kWaitPolls) {
            // Readers must get the old data back when the operation gives up.
            loading.store(false);
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    return true;
}

void TQSampleData::limitLoop() {
    // The end is limited first because the start is then measured against it. With 100 frames, a
    // loop of 150 to 120 becomes 100 to 100; with 0 frames both become 0.
    if (loopEnd > frames)
        loopEnd = frames;
    if (loopEnd < 0)
        loopEnd = 0;
    if (loopStart < 0)
        loopStart = 0;
    if (loopStart > loopEnd)
        loopStart = loopEnd;
}

bool TQSampleData::load(const char* file, void (*)(float, void*), void*) {
    if (file == nullptr)
        return false;
    TQAudioFiles files;
    const int n = files.openFile(file, nullptr, 44100.0f);
    // Owns the reader from here on, so the early returns release it as well.
    std::unique_ptr<TQAudioFileBase> reader(files.audioFile);
    if (n <= 0 || reader == nullptr)
        return false;
    std::unique_ptr<float[]> fl(new (std::nothrow) float[size_t(n)]());
    std::unique_ptr<float[]> fr(new (std::nothrow) float[size_t(n)]());
    if (!fl || !fr)
        return false;
    float* out[2] = {fl.get(), fr.get()};
    if (!reader->getData(out))
        return false;
    // Everything that can fail for lack of memory happens before beginReplace(), so a failure
    // leaves the object alone and readers are kept out only for the swap. One sample beyond n is
    // room for the guard.
    Samples l = newSamples(int64_t(n) + 1), r = newSamples(int64_t(n) + 1);
    if (!l || !r)
        return false;
    for (int i = 0; i < n; ++i) {
        // 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16383; anything beyond full scale
        // is limited instead of wrapping.
        l[i] = limit16(fl[i] * 32767.0f);
        r[i] = limit16(fr[i] * 32767.0f);
    }
    fl.reset();
    fr.reset();

    if (!beginReplace())
        return false;
    // The old arrays are only remembered here and freed after endReplace(); by then a new reader
    // finds the new pointers, and the freeing does not lengthen the time it is kept out.
    int16_t* oldLeft = left;
    int16_t* oldRight = right;
    frames = n;
    framesFloat = float(n);
    left = l.release();
    left[n] = left[0];
    if (reader->isMono()) {
        // The second converted buffer stays with r and is freed on return.
        right = nullptr;
    } else {
        right = r.release();
        right[n] = right[0];
    }
    sampleRate = float(reader->sampleRate);
    endReplace();
    delete[] oldLeft;
    if (oldRight != oldLeft)
        delete[] oldRight;

    // Real frames are present now, so write() must no longer take the branch for a missing file.
    missingFrames = 0;
    path = file;
    name = getFileNameWithoutExtension(path);
    // The loop end goes to the end of the new data; the loop start is kept where it still fits.
    loopEnd = frames;
    limitLoop();
    findFirstZeroCross();
    dataChanged = true;
    return true;
}

bool TQSampleData::load(const short* l, const short* r, int count, float rate) {
    if (l == nullptr || count < 0)
        return false;
    // A count of 0 is allowed and still gives an array, so left[0] and the guard exist.
    Samples nl = newSamples(int64_t(count) + 5);
    Samples nr = r != nullptr ? newSamples(int64_t(count) + 5) : nullptr;
    if (!nl || (r != nullptr && !nr))
        return false;
    // The copy has to come before clear(): cutStart() passes pointers into this object's own
    // arrays, which clear() frees.
    std::memcpy(nl.get(), l, sizeof(int16_t) * size_t(count));
    if (r != nullptr)
        std::memcpy(nr.get(), r, sizeof(int16_t) * size_t(count));

    // clear() sets both strings to "empty", so they are saved and put back.
    const std::string keptPath = path, keptName = name;
    if (!clear())
        return false;
    path = keptPath;
    name = keptName;
    // clear() has ended its own replacement, so a second one is needed to install the arrays.
    if (!beginReplace())
        return false;
    frames = count;
    framesFloat = float(count);
    left = nl.release();
    right = nr.release();
    left[count] = left[0];
    if (right != nullptr)
        right[count] = right[0];
    sampleRate = rate;
    dataChanged = true;
    missingFrames = 0;
    limitLoop();
    // The callback must not call a method that replaces or edits this sample: its endReplace()
    // would clear loading while this replacement still runs. A ReadGuard taken in it is not
    // available.
    if (changeCallback != nullptr)
        changeCallback(this, callbackUser);
    endReplace();
    findFirstZeroCross();
    return true;
}

bool TQSampleData::clear() {
    if (!beginReplace())
        return false;
    delete[] left;
    if (right != left)
        delete[] right;
    left = right = nullptr;
    frames = 0;
    endReplace();
    missingFrames = 0;
    path = "empty";
    name = "empty";
    return true;
}

int TQSampleData::read(TQChunk& chunk, bool skip) {
    Record rec;
    // The whole record is parsed into rec first, so a damaged one is refused with the object still
    // intact.
    if (!parseRecord(chunk, rec))
        return kReadTruncated;
    if (skip) {
        dataChanged = true;
        return kReadOk;
    }

    // The record replaces everything: the old data goes, the loop comes from the record.
    if (!beginReplace())
        return kReadFileMissing;
    int16_t* oldLeft = left;
    int16_t* oldRight = right;
    left = right = nullptr;
    frames = 0;
    loopStart = rec.loopStart;
    loopEnd = rec.loopEnd;
    loopOn = rec.loopOn;
    if (rec.audio && rec.hasRate)
        sampleRate = rec.rate;
    // Order counts here: limitLoop() needs the new frame count, and fillGuard() indexes the array
    // with the limited loopStart. A stored loop start of 5000 in a sample of 1000 frames would
    // otherwise read outside the array.
    if (rec.audio && rec.left) {
        frames = rec.frames;
        framesFloat = float(rec.frames);
        limitLoop();
        left = rec.left.release();
        fillGuard(left, frames, loopOn, loopStart);
        if (rec.right) {
            right = rec.right.release();
            fillGuard(right, frames, loopOn, loopStart);
        }
    }
    // A record with only a path is left out: frames is 0 at this point, so limiting would wipe its
    // loop points, and write() could not give them back if the file turns out to be missing.
    if (rec.frames == 0 || rec.audio)
        limitLoop();
    endReplace();
    delete[] oldLeft;
    if (oldRight != oldLeft)
        delete[] oldRight;
    path = "empty";
    name = "empty";
    missingFrames = 0;

    int result = kReadOk;
    // Runs after endReplace() because load() makes its own replacement. The path "empty" stands
    // for no file and is not tried.
    if (rec.frames > 0 && rec.audio) {
        name = rec.text;
    } else if (rec.frames > 0 && rec.text != "empty") {
        if (!load(rec.text.c_str(), nullptr, nullptr)) {
            // frames is still 0 after the failed load; the path and the record's frame count are
            // what write() needs to recognise the case.
            path = rec.text;
            missingFrames = rec.frames;
            result = kReadFileMissing;
        }
    }
    // A file load has already done this for a record with a path.
    if (rec.audio && left != nullptr)
        findFirstZeroCross();
    dataChanged = true;
    return result;
}

void TQSampleData::write(TQChunk& chunk) {
    chunk.addInt(int(kMagic));
    chunk.addInt(kVersion);
    // The five zeros are the frame count, audio flag, loop start, loop end and loop flag;
    // parseRecord() stops after them when the count is 0.
    if (writeEmpty) {
        for (int i = 0; i < 5; ++i)
            chunk.addInt(0);
        return;
    }
    // A record whose file is missing is written back as it was read.
    const bool missing = frames <= 0 && missingFrames > 0 && path != "empty";
    const int count = missing ? missingFrames : frames > 0 ? frames : 0;
    chunk.addInt(count);
    chunk.addInt(storeAudio && !missing ? 1 : 0);
    chunk.addInt(loopStart);
    chunk.addInt(loopEnd);
    chunk.addInt(loopOn ? 1 : 0);
    if (count == 0)
        return;
    // A missing file is written by path even when storeAudio is set, as there is no audio to
    // store.
    if (!storeAudio || missing) {
        chunk.addString(path.c_str());
        return;
    }
    chunk.addFloat(sampleRate);
    // A right array that is the same as the left is stored once, as mono.
    const int channels = left == nullptr ? 0 : hasRight() ? 2 : 1;
    chunk.addInt(channels);
    // Two samples a cell; for an odd count the guard fills the last cell.
    const unsigned bytes = unsigned(cellsFor(count) * 4);
    // Five frames make 3 cells, or 12 bytes, so six samples are taken: the frames and left[5].
    // This is why each array must hold at least frames + 1 samples.
    if (channels >= 1)
        chunk.writeBytes(left, bytes);
    if (channels == 2)
        chunk.writeBytes(right, bytes);
    chunk.addString(name.c_str());
}

bool TQSampleData::save(const char* folder, platform::files::NotRegularTarget others, std::string* error) {
    if (folder == nullptr || left == nullptr || frames < 1)
        return false;
    std::string target = folder;
    // An empty folder gets no slash, which would turn the target into a path from the root.
    if (!target.empty() && target.back() != '/')
        target += '/';
    const std::string file = fileNameOf(name);
    if (file.empty()) {
        if (error != nullptr)
            *error = "cannot write the sample '" + name + "' into '" + folder + "': its name makes no file name";
        return false;
    }
    target += file + ".wav";
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = "cannot write '" + target + "': " + why;
        return false;
    };

    std::unique_ptr<float[]> samples(new (std::nothrow) float[size_t(frames)]);
    if (!samples)
        return fail("not enough memory");
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just below 1.0.
    for (int i = 0; i < frames; ++i)
        samples[i] = float(left[i]) * (1.0f / 32768.0f);
    TQAudiofile out(44100);
    if (out.openafwrite(target.c_str(), others) != 1)
        return fail(out.getwriteerror());
    const bool written = out.writefloat(samples.get(), samples.get(), frames) == 1;
    // close() comes first in the test so that the file is closed even when writing the samples
    // failed.
    if (out.close() != 1 || !written)
        return fail(out.getwriteerror().empty() ? "the file could not be finished" : out.getwriteerror());
    return true;
}

float TQSampleData::getMax() const {
    if (frames < 1)
        return 0.0f;
    // An int, since the magnitude of -32768 does not fit in 16 bits.
    int peak = 0;
    // right is scanned only when it is an array of its own or the only one there is.
    for (const int16_t* a : {left, hasRight() || left == nullptr ? right : nullptr}) {
        if (a == nullptr)
            continue;
        for (int i = 0; i < frames; ++i) {
            const int v = a[i] < 0 ? -int(a[i]) : int(a[i]);
            if (v > peak)
                peak = v;
        }
    }
    return float(peak);
}

void TQSampleData::normalize(float target) {
    const int peak = int(getMax());
    // Also covers a sample without frames, and keeps the division below from a zero divisor.
    if (peak == 0)
        return;
    // With a target of 1 and a peak of 10000 the factor is about 3.2439, which takes the peak to
    // 32439. A target above roughly 1.01 drives the peak into limit16().
    const float factor = target * 32439.33f / float(peak);
    if (!beginReplace())
        return;
    for (int16_t* a : {left, hasRight() || left == nullptr ? right : nullptr})
        if (a != nullptr)
            for (int i = 0; i < frames; ++i)
                a[i] = limit16(float(a[i]) * factor);
    endReplace();
}

void TQSampleData::mult(float gain) {
    if (frames < 0)
        return;
    if (!beginReplace())
        return;
    // Scaling an array shared by both channels twice would apply the gain squared, hence the
    // choice of right.
    for (int16_t* a : {left, hasRight() || left == nullptr ? right : nullptr})
        if (a != nullptr)
            for (int i = 0; i <= frames; ++i)
                a[i] = limit16(float(a[i]) * gain);
    endReplace();
}

void TQSampleData::findFirstZeroCross() {
    if (left == nullptr || frames < 2)
        return;
    // A crossing needs a negative sample directly followed by a positive one: -5, 5 counts, while
    // -5, 0, 5 does not, because a product with 0 is not negative.
    for (int i = 1; i < frames; ++i)
        if (int(left[i - 1]) * int(left[i]) < 0 && left[i] > 0) {
            firstZeroCross = i;
            return;
        }
}

void TQSampleData::nextZero(bool forStart, int from) {
    if (left == nullptr)
        return;
    if (from == -1)
        from = forStart ? loopStart : loopEnd;
    if (from < 0)
        from = 0;
    if (from >= frames)
        return;
    // Stops at the last frame, so the guard never counts as part of a crossing.
    for (int i = from; i + 1 <= frames - 1; ++i) {
        if (int(left[i]) * int(left[i + 1]) < 0 && left[i + 1] > 0) {
            // The point chosen is the first positive sample. For -3, -1, 4, 6 searched from 0 it
            // is index 2. Only this first crossing is considered: if it would put the start at or
            // past the end, or the end at or before the start, the loop stays as it is.
            const int c = i + 1;
            if (forStart) {
                if (loopEnd > c)
                    loopStart = c;
            } else if (loopStart < c) {
                loopEnd = c;
            }
            return;
        }
    }
}

void TQSampleData::setLoop(int start, int end) {
    // The start is checked against the loop end still in force, and the end then against the start
    // just set.
    nextZero(true, start);
    nextZero(false, end);
}

void TQSampleData::prevZero(bool forStart, int from) {
    if (left == nullptr)
        return;
    if (from == -1)
        from = forStart ? loopStart : loopEnd;
    // The search starts inside the frames, so left[i + 1] is at most the last one.
    const int p = from < frames ? from : frames - 1;
    if (p < 1)
        return;
    for (int i = p - 1; i >= 1; --i) {
        // Going backwards, the point chosen is the negative sample before the crossing, not the
        // positive one as in nextZero(): for -3, -1, 4, 6 searched from 3 it is index 1.
        if (int(left[i + 1]) * int(left[i]) < 0 && left[i] < 0) {
            if (forStart) {
                if (loopEnd >= i + 1)
                    loopStart = i;
            } else if (i > loopStart) {
                loopEnd = i;
            }
            return;
        }
    }
}

void TQSampleData::cutEnd(int n) {
    if (n <= 0 || n >= frames)
        return;
    if (!beginReplace())
        return;
    // Cutting 30 of 100 frames leaves 70, and left[70], formerly a frame, becomes the guard.
    frames -= n;
    framesFloat = float(frames);
    if (left != nullptr)
        left[frames] = left[0];
    if (hasRight())
        right[frames] = right[0];
    limitLoop();
    endReplace();
}

void TQSampleData::cutStart(int n) {
    if (left == nullptr || n <= 0 || n >= frames)
        return;
    // The pointers lead into the arrays being replaced, which works because the buffer load copies
    // them before it frees anything.
    load(left + n, hasRight() ? right + n : nullptr, frames - n, sampleRate);
}

void TQSampleData::xfade(int size) {
    // loopStart >= size keeps the reads below from starting before the array. A loop at least size
    // long keeps the written part from reaching below loopStart, so no sample already faded is
    // read again.
    if (loopStart < size || loopEnd - loopStart < size || loopEnd > frames || left == nullptr) {
        TQMSGBOX("xfade problem: loops: %d, loope :%d xfadesize %d samplesize:%d name:%s", loopStart, loopEnd, size,
                 frames, name.c_str());
        return;
    }
    if (size <= 0)
        return;
    if (!beginReplace())
        return;
    for (int16_t* a : {left, hasRight() ? right : nullptr}) {
        if (a == nullptr)
            continue;
        for (int k = 0; k < size; ++k) {
            // With size 4 and a loop from 10 to 20, samples 16 to 19 are mixed with 6 to 9 at
            // weights 0, 0.25, 0.5 and 0.75. The loop end thus approaches the material that leads
            // into sample 10, where playback goes on.
            const float w = float(k) / float(size);
            int16_t& s = a[loopEnd - size + k];
            s = limit16((1.0f - w) * float(s) + w * float(a[loopStart - size + k]));
        }
    }
    endReplace();
}
