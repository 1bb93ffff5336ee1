/*
 * Builds and parses RIFF files of form "NIKS". For writing, writeNKS packs the sound information,
 * the controller pages and the plug-in id as MessagePack in memory, adds the state bytes, works
 * out the total size and hands one finished buffer to the file writer. For reading, the path
 * constructor loads the whole file, walks its chunks, copies the state bytes and decodes the sound
 * information; other chunks are stepped over. MessagePack data is measured by messagePackFits
 * before the library unpacks it. The two flags fromFile and chunkFromConstructor together decide
 * whether the state bytes are the object's to free.
 */
#include "foundation/TQChunkNKS.h"

#include <msgpack.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/TQFileio.h"

namespace {

// --- packing -------------------------------------------------------------------------------

// A msgpack-c packer over its growing memory buffer.
struct Packer {
    msgpack_sbuffer buf;
    // Keeps a pointer to buf after construction, which is why a Packer can be neither copied nor
    // assigned.
    msgpack_packer pk;
    Packer() {
        msgpack_sbuffer_init(&buf);
        msgpack_packer_init(&pk, &buf, msgpack_sbuffer_write);
    }
    ~Packer() { msgpack_sbuffer_destroy(&buf); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // A string goes out as a length header followed by exactly that many raw bytes, with no
    // terminator, so embedded zero bytes survive.
    void str(const std::string& s) {
        msgpack_pack_str(&pk, s.size());
        msgpack_pack_str_body(&pk, s.data(), s.size());
    }
    void key(const char* k) {
        size_t n = std::strlen(k);
        msgpack_pack_str(&pk, n);
        msgpack_pack_str_body(&pk, k, n);
    }
    // Only the count is written here; the caller must then pack exactly n key and value pairs, or
    // n elements for an array, because nothing checks it and a wrong count shifts the meaning of
    // everything after it.
    void map(size_t n) { msgpack_pack_map(&pk, n); }
    void array(size_t n) { msgpack_pack_array(&pk, n); }
    void uint(uint32_t v) { msgpack_pack_unsigned_int(&pk, v); }
    void boolean(bool b) { b ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk); }
    void strings(const std::vector<std::string>& list) {
        array(list.size());
        for (const std::string& s : list)
            str(s);
    }
};

// Empty optional fields are left out entirely, whereas name, vendor, deviceType and bankchain are
// written even when empty.
void packSoundInfo(Packer& p, const tqnks::SoundInfoChunk& si) {
    // Each type is written once alone and once more with each subtype: "Bass" with subtypes "Sub"
    // and "Acid" gives ["Bass"], ["Bass","Sub"] and ["Bass","Acid"], so it counts 3.
    size_t typeArrays = 0;
    for (const auto& t : si.types)
        typeArrays += 1 + t.subtypes.size();
    // Must agree with the conditions below, since the map header precedes the entries. With only
    // author and modes filled in, it is 4 + 2 = 6. A new field needs a change in both places.
    const size_t entries =
        4 + !si.author.empty() + !si.comment.empty() + !si.uuid.empty() + !si.types.empty() + !si.modes.empty();
    p.map(entries);
    if (!si.author.empty()) {
        p.key("author");
        p.str(si.author);
    }
    p.key("name");
    p.str(si.name);
    if (!si.comment.empty()) {
        p.key("comment");
        p.str(si.comment);
    }
    p.key("vendor");
    p.str(si.vendor);
    p.key("deviceType");
    p.str(si.deviceType);
    if (!si.uuid.empty()) {
        p.key("UUID");
        p.str(si.uuid);
    }
    p.key("bankchain");
    p.strings(si.bankchain);
    if (!si.types.empty()) {
        p.key("types");
        p.array(typeArrays);
        for (const auto& t : si.types) {
            p.array(1);
            p.str(t.type);
            for (const auto& sub : t.subtypes) {
                p.array(2);
                p.str(t.type);
                p.str(sub);
            }
        }
    }
    if (!si.modes.empty()) {
        p.key("modes");
        p.strings(si.modes);
    }
}

// Writes one map whose "ni8" value is an array of pages with eight slots each, in list order.
void packAssignments(Packer& p, const std::vector<tqnks::ParameterAssignment>& list) {
    // Rounds up: 10 assignments give (10 + 7) / 8 = 2 pages, and an empty list gives none.
    const size_t pages = (list.size() + 7) / 8;
    p.map(1);
    p.key("ni8");
    p.array(pages);
    for (size_t i = 0; i < list.size(); ++i) {
        if (i % 8 == 0)
            p.array(8);
        const auto& a = list[i];
        p.map(a.section.empty() ? 4 : 5);
        p.key("autoname");
        p.boolean(a.autoname);
        p.key("id");
        p.uint(a.id);
        p.key("name");
        p.str(a.name);
        if (!a.section.empty()) {
            p.key("section");
            p.str(a.section);
        }
        p.key("vflag");
        p.boolean(a.vflag);
    }
    // Each page header has announced eight slots, so the last page is filled up with unnamed ones:
    // after 10 assignments, i runs from 10 to 15 and adds six. A full last page or an empty list
    // adds nothing.
    for (size_t i = list.size(); i % 8 != 0; ++i) {
        p.map(2);
        p.key("autoname");
        p.boolean(true);
        p.key("vflag");
        p.boolean(false);
    }
}

// Copies the packed bytes out because the Packer frees its buffer on destruction. At least one
// byte is allocated, so the caller gets a real array to delete[] even when the returned size is 0.
unsigned int toNewArray(const Packer& p, unsigned char** bytes) {
    const size_t n = p.buf.size;
    unsigned char* out = new unsigned char[n ? n : 1];
    if (n)
        std::memcpy(out, p.buf.data, n);
    *bytes = out;
    return static_cast<unsigned int>(n);
}

// RIFF numbers are little-endian; shifting byte by byte gives that order on any host.
void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The stored length covers the version field and the data but not the pad byte. Five data bytes
// give a length of 9 and take 4 + 4 + 4 + 5 + 1 = 18 bytes in the file.
void putChunk(std::vector<unsigned char>& out, const char id[4], const void* data, size_t size) {
    out.insert(out.end(), id, id + 4);
    putU32(out, static_cast<uint32_t>(size + 4));
    putU32(out, 1);
    const auto* b = static_cast<const unsigned char*>(data);
    if (size)
        out.insert(out.end(), b, b + size);
    if (size & 1)
        out.push_back(0);
}

// --- reading -------------------------------------------------------------------------------

uint32_t getU32(const unsigned char* p) {
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into the sign bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// MessagePack lengths are big-endian, unlike the RIFF ones: the bytes 01 02 give 1 * 256 + 2 =
// 258.
uint64_t beLen(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Walks the first MessagePack object of the data without building it. False when it does not
// end inside the data or when a container announces more elements than bytes remain, so that
// the unpacker never reserves room for elements that cannot exist.
bool messagePackFits(const unsigned char* d, size_t n) {
    size_t pos = 0;
    // Number of objects still to be read. Containers add their children to it, so nesting needs no
    // recursion, and the walk ends when it reaches 0.
    uint64_t pending = 1;
    while (pending) {
        if (pos >= n)
            return false;
        const unsigned t = d[pos++];
        --pending;
        uint64_t children = 0, skip = 0;
        int lenBytes = 0;
        enum { kNone, kBytes, kArray, kMap } kind = kNone;
        // These objects consist of their type byte alone: small integers, nil, false and true.
        if (t <= 0x7f || t >= 0xe0 || t == 0xc0 || t == 0xc2 || t == 0xc3) {
        } else if (t <= 0x8f) {
            // A map holds a key and a value per entry, so 0x82 announces 2 entries and 4 objects.
            children = 2 * (t & 0x0f);
        } else if (t <= 0x9f) {
            children = t & 0x0f;
        } else if (t <= 0xbf) {
            skip = t & 0x1f;
        } else {
            switch (t) {
            case 0xc4:
            case 0xd9:
                lenBytes = 1;
                kind = kBytes;
                break;
            case 0xc5:
            case 0xda:
                lenBytes = 2;
                kind = kBytes;
                break;
            case 0xc6:
            case 0xdb:
                lenBytes = 4;
                kind = kBytes;
                break;
            case 0xc7:
                lenBytes = 1;
                kind = kBytes;
                // Extension types carry one type byte between the length and the data, which the
                // length does not count.
                skip = 1;
                break;
            case 0xc8:
                lenBytes = 2;
                kind = kBytes;
                skip = 1;
                break;
            case 0xc9:
                lenBytes = 4;
                kind = kBytes;
                skip = 1;
                break;
            case 0xca: skip = 4; break;
            case 0xcb: skip = 8; break;
            case 0xcc:
            case 0xd0: skip = 1; break;
            case 0xcd:
            case 0xd1: skip = 2; break;
            case 0xce:
            case 0xd2: skip = 4; break;
            case 0xcf:
            case 0xd3: skip = 8; break;
            // Fixed-size extensions have no length field; the skip is the type byte plus 1, 2, 4,
            // 8 or 16 data bytes.
            case 0xd4: skip = 2; break;
            case 0xd5: skip = 3; break;
            case 0xd6: skip = 5; break;
            case 0xd7: skip = 9; break;
            case 0xd8: skip = 17; break;
            case 0xdc:
                lenBytes = 2;
                kind = kArray;
                break;
            case 0xdd:
                lenBytes = 4;
                kind = kArray;
                break;
            case 0xde:
                lenBytes = 2;
                kind = kMap;
                break;
            case 0xdf:
                lenBytes = 4;
                kind = kMap;
                break;
            default: return false;  // 0xc1 is never used
            }
        }
        if (lenBytes) {
            // The length field itself may be cut off, so this comes before beLen reads it.
            if (static_cast<size_t>(lenBytes) > n - pos)
                return false;
            const uint64_t len = beLen(d + pos, lenBytes);
            pos += lenBytes;
            if (kind == kBytes)
                skip += len;
            else if (kind == kArray)
                children = len;
            else
                children = 2 * len;
        }
        // pos never exceeds n, so comparing with n - pos cannot wrap around, as adding a large
        // skip to pos might.
        if (skip > n - pos)
            return false;
        pos += skip;
        // Every outstanding object takes at least one byte. An array header announcing 1000
        // elements with 20 bytes left is therefore refused here, before anything is allocated for
        // it.
        if (children > n - pos || pending + children > n - pos)
            return false;
        pending += children;
    }
    return true;
}

bool isString(const msgpack_object& o) { return o.type == MSGPACK_OBJECT_STR; }

// The bytes point into the unpacked data and have no terminator, so the size is passed. The caller
// must have checked isString first.
std::string toString(const msgpack_object& o) { return std::string(o.via.str.ptr, o.via.str.size); }

// Reads the string member without looking at the type, so k must already be known to be a string.
// Comparing the size first keeps a mere prefix from matching.
bool keyIs(const msgpack_object& k, const char* name) {
    const size_t n = std::strlen(name);
    return k.via.str.size == n && std::memcmp(k.via.str.ptr, name, n) == 0;
}

// Appends the strings of an array; other values are skipped.
void appendStrings(const msgpack_object& v, std::vector<std::string>& out) {
    if (v.type != MSGPACK_OBJECT_ARRAY)
        return;
    for (uint32_t i = 0; i < v.via.array.size; ++i)
        if (isString(v.via.array.ptr[i]))
            out.push_back(toString(v.via.array.ptr[i]));
}

}  // namespace

// --- the object ----------------------------------------------------------------------------

TQChunkNKS::TQChunkNKS(const char* path, unsigned int id) : fromFile(true), pluginId(id), chunkFromConstructor(true) {
    // Both flags are already set by the initialisers, so ownsChunk is true while readFile stores
    // or replaces the state bytes.
    readFile(path);
}

// fromFile stays false here, so these bytes are never freed by the object; the caller must keep
// them alive as long as they are in use.
TQChunkNKS::TQChunkNKS(void* chunk, unsigned int size, unsigned int id) : pluginId(id), chunkFromConstructor(true) {
    if (chunk && size) {
        chunkData = static_cast<unsigned char*>(chunk);
        chunkSize = size;
    }
}

TQChunkNKS::~TQChunkNKS() { releaseChunk(); }

// Frees with std::free to match the malloc in readFile. The fields are cleared in either case, so
// a second call does nothing.
void TQChunkNKS::releaseChunk() {
    if (ownsChunk())
        std::free(chunkData);
    chunkData = nullptr;
    chunkSize = 0;
}

void TQChunkNKS::setChunk(void* chunk, unsigned int size) {
    // Has to run before chunkFromConstructor is cleared: afterwards ownsChunk is false and a chunk
    // read from the file would leak.
    releaseChunk();
    chunkData = static_cast<unsigned char*>(chunk);
    chunkSize = size;
    chunkFromConstructor = false;
}

// Lends the pointer without a copy; bytes read from a file are gone after setChunk or the
// destructor. On false the outputs are left unset.
bool TQChunkNKS::getChunk(void** chunk, unsigned int* size) {
    if (!chunkData || !chunkSize || !chunk || !size)
        return false;
    *chunk = chunkData;
    *size = chunkSize;
    return true;
}

unsigned int TQChunkNKS::toBinary(tqnks::SoundInfoChunk& info, unsigned char** bytes) {
    Packer p;
    packSoundInfo(p, info);
    return toNewArray(p, bytes);
}

unsigned int TQChunkNKS::toBinary(std::vector<tqnks::ParameterAssignment>& list, unsigned char** bytes) {
    Packer p;
    packAssignments(p, list);
    return toNewArray(p, bytes);
}

bool TQChunkNKS::writeNKS(const char* path) {
    if (!path || !*path)
        return false;
    Packer nisi, nica, plid;
    packSoundInfo(nisi, soundInfo);
    packAssignments(nica, assignments);
    plid.map(1);
    plid.key("VST.magic");
    plid.uint(pluginId);
    // setChunk stores pointer and size unchecked, so a null pointer counts as no data whatever
    // size came with it. The "PCHK" chunk is still written, with an empty payload.
    const size_t pchkSize = chunkData ? chunkSize : 0;

    // Counts the form name and four chunk headers of 12 bytes (id, length, version), 52 in all,
    // then each payload rounded up to even. It must match what putChunk emits. The sum is 64-bit
    // so the limit check below sees the true total.
    uint64_t riffSize = 4 + 4 * 12;
    for (size_t s : {nisi.buf.size, nica.buf.size, plid.buf.size, pchkSize})
        riffSize += s + (s & 1);
    if (riffSize > UINT32_MAX)
        return false;

    std::vector<unsigned char> file;
    // The extra 8 bytes are the "RIFF" tag and the size field, which the RIFF size does not
    // include.
    file.reserve(static_cast<size_t>(riffSize) + 8);
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    putU32(file, static_cast<uint32_t>(riffSize));
    file.insert(file.end(), {'N', 'I', 'K', 'S'});
    putChunk(file, "NISI", nisi.buf.data, nisi.buf.size);
    putChunk(file, "NICA", nica.buf.data, nica.buf.size);
    putChunk(file, "PLID", plid.buf.data, plid.buf.size);
    putChunk(file, "PCHK", chunkData, pchkSize);
    TQFileio io;
    return io.writetopath(path, file.data(), file.size());
}

void TQChunkNKS::readFile(const char* path) {
    if (!path)
        return;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return;
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // A short read caused by an error looks like the end of the file, so the flag is checked
    // before the bytes are used and the object stays empty.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return;

    const size_t n = bytes.size();
    const unsigned char* d = bytes.data();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "NIKS", 4) != 0)
        return;
    size_t pos = 12;
    // A tail too short for a chunk header ends the walk. pos never passes n, so the unsigned
    // difference does not wrap.
    while (n - pos >= 12) {
        const unsigned char* id = d + pos;
        const uint32_t length = getU32(d + pos + 4);
        pos += 12;
        // The length counts the version field; less than that, or more than the file holds, is
        // a damaged file: stop with what was read.
        if (length < 4 || length - 4 > n - pos)
            return;
        const size_t payload = length - 4;
        if (std::memcmp(id, "PCHK", 4) == 0) {
            // A repeated "PCHK" replaces the earlier one instead of leaking it. With an empty
            // payload or a failed allocation, the object is left without a chunk.
            releaseChunk();
            if (payload) {
                auto* mem = static_cast<unsigned char*>(std::malloc(payload));
                if (mem) {
                    std::memcpy(mem, d + pos, payload);
                    chunkData = mem;
                    chunkSize = static_cast<uint32_t>(payload);
                }
            }
        } else if (std::memcmp(id, "NISI", 4) == 0) {
            readSoundInfo(d + pos, payload);
        }
        pos += payload;
        // Subtracting the 4 version bytes does not change parity, so length tells whether a pad
        // byte follows. The last chunk may lack its pad byte at the end of the file.
        if ((length & 1) && pos < n)
            ++pos;
    }
}

// Fills soundInfo from a MessagePack map; anything else is ignored. Unknown keys and keys that are
// not strings are skipped. If the file has several such chunks, later text fields overwrite
// earlier ones while the lists grow.
void TQChunkNKS::readSoundInfo(const unsigned char* data, size_t size) {
    if (!messagePackFits(data, size))
        return;
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t off = 0;
    if (msgpack_unpack_next(&result, reinterpret_cast<const char*>(data), size, &off) == MSGPACK_UNPACK_SUCCESS &&
        result.data.type == MSGPACK_OBJECT_MAP) {
        const msgpack_object_map& map = result.data.via.map;
        for (uint32_t i = 0; i < map.size; ++i) {
            const msgpack_object& k = map.ptr[i].key;
            const msgpack_object& v = map.ptr[i].val;
            if (!isString(k))
                continue;
            // Points at the member that a plain text key belongs to, so the type check and the
            // copy are written once; it stays null for list keys and unknown keys.
            std::string* field = nullptr;
            if (keyIs(k, "author"))
                field = &soundInfo.author;
            else if (keyIs(k, "name"))
                field = &soundInfo.name;
            else if (keyIs(k, "comment"))
                field = &soundInfo.comment;
            else if (keyIs(k, "vendor"))
                field = &soundInfo.vendor;
            else if (keyIs(k, "deviceType"))
                field = &soundInfo.deviceType;
            else if (keyIs(k, "uuid") || keyIs(k, "UUID"))
                field = &soundInfo.uuid;
            if (field) {
                // A known key with a value of another type leaves the field as it was.
                if (isString(v))
                    *field = toString(v);
            } else if (keyIs(k, "bankchain")) {
                appendStrings(v, soundInfo.bankchain);
            } else if (keyIs(k, "modes")) {
                appendStrings(v, soundInfo.modes);
            } else if (keyIs(k, "types") && v.type == MSGPACK_OBJECT_ARRAY) {
                for (uint32_t j = 0; j < v.via.array.size; ++j) {
                    const msgpack_object& inner = v.via.array.ptr[j];
                    if (inner.type != MSGPACK_OBJECT_ARRAY)
                        continue;
                    bool allStrings = true;
                    for (uint32_t s = 0; s < inner.via.array.size; ++s)
                        allStrings = allStrings && isString(inner.via.array.ptr[s]);
                    if (!allStrings)
                        continue;
                    // Each inner array becomes its own entry, first string as type and the rest as
                    // subtypes; entries with the same type are not merged.
                    tqnks::SoundInfoChunkType cat;
                    for (uint32_t s = 0; s < inner.via.array.size; ++s) {
                        if (s == 0)
                            cat.type = toString(inner.via.array.ptr[s]);
                        else
                            cat.subtypes.push_back(toString(inner.via.array.ptr[s]));
                    }
                    soundInfo.types.push_back(std::move(cat));
                }
            }
        }
    }
    // Releases the memory behind result.data, which is why every string was copied out above. It
    // runs after a failed unpack too.
    msgpack_unpacked_destroy(&result);
}
