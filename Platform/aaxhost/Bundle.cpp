/*
 * Loads a plug-in bundle's shared module and asks it to describe its effects. Opening runs in a
 * fixed order: find the module for this machine, check its ELF layout, dlopen it, call its
 * optional startup, then collect its description. Each step needs the one before, and a failure
 * returns null with a message while the half-built Bundle cleans up in its destructor. Assertion
 * reports from the plug-in gather in a mutex-guarded list, which open drains into the description
 * and takeNotes drains later.
 */
#include "Platform/aaxhost/Bundle.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Platform/aaxhost/HostCollection.h"
#include "Platform/files/RegularFile.h"

namespace platform::aaxhost {

namespace fs = std::filesystem;

namespace {
typedef AAX_Result (*DescribeProc)(AAX_ICollection*);
typedef AAX_Result (*StartupProc)(AAX_IHostServices*);
typedef AAX_Result (*ShutdownProc)();

std::string machineName() {
    struct utsname u;
    if (uname(&u) != 0)
        return "unknown";
    return u.machine;
}

// Reads exactly size bytes at offset without moving the file position. Short reads continue where
// they stopped, and interrupted ones are repeated.
bool readAt(int fd, void* to, size_t size, uint64_t offset) {
    char* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes were read, which counts as failure just like
        // an error.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// The program headers of an ELF image of one class: the table and every load segment's bytes must
// lie inside the file, or the loader maps pages past its end and the first touch of them is fatal.
template <class Ehdr, class Phdr>
bool loadSegmentsFit(int fd, uint64_t fileSize, std::string& why) {
    Ehdr eh{};
    if (fileSize < sizeof eh || !readAt(fd, &eh, sizeof eh, 0)) {
        why = "it ends inside its ELF header";
        return false;
    }
    if (eh.e_phnum == 0)
        return true;  // nothing to map; the loader refuses it with its own reason
    // The loop below steps through the table by sizeof(Phdr), so entries of another size would be
    // misread.
    if (eh.e_phentsize != sizeof(Phdr)) {
        why = "its ELF program headers have an unknown size";
        return false;
    }
    const uint64_t tableSize = uint64_t(eh.e_phnum) * sizeof(Phdr);
    // The offset is tested first so that the subtraction cannot wrap; adding offset and size
    // instead could overflow on a corrupt header.
    if (eh.e_phoff > fileSize || tableSize > fileSize - eh.e_phoff) {
        why = "it ends inside its ELF program headers";
        return false;
    }
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Phdr ph{};
        if (!readAt(fd, &ph, sizeof ph, eh.e_phoff + uint64_t(i) * sizeof(Phdr))) {
            why = "its ELF program headers cannot be read";
            return false;
        }
        if (ph.p_type != PT_LOAD)
            continue;
        // Same wrap-free form as for the table. In a file of 1000 bytes, a segment at offset 800
        // with 300 bytes fails because 300 > 200, and the message names byte 1100.
        if (ph.p_offset > fileSize || ph.p_filesz > fileSize - ph.p_offset) {
            why = "it is shorter than its load segments (" + std::to_string(fileSize) + " bytes, one ends at byte " +
                  std::to_string(uint64_t(ph.p_offset) + ph.p_filesz) + ")";
            return false;
        }
    }
    return true;
}

// The headers are read straight into structs without byte swapping, so only images in the host's
// own byte order can be checked.
constexpr unsigned char kNativeData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// False with the reason when the module is not a regular file (never opened then, so a pipe cannot
// hold the host) or is an ELF image the loader would map beyond the file's end. Other files are
// left to the loader, which refuses them with its own message.
bool moduleImageIsWhole(const std::string& path, std::string& why) {
    int fd = -1;
    switch (platform::files::openRegularForRead(path.c_str(), &fd)) {
    case platform::files::Opened::regular: break;
    case platform::files::Opened::notRegular: why = "it is not a regular file"; return false;
    default: why = std::strerror(errno); return false;
    }
    struct stat st{};
    unsigned char ident[EI_NIDENT] = {};
    bool ok = true;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        // A file that is too short, has no ELF magic or uses the other byte order keeps ok true
        // and goes on to the loader.
        ok = false;
    } else if (st.st_size >= EI_NIDENT && readAt(fd, ident, sizeof ident, 0) &&
               std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_DATA] == kNativeData) {
        const uint64_t size = uint64_t(st.st_size);
        if (ident[EI_CLASS] == ELFCLASS64)
            ok = loadSegmentsFit<Elf64_Ehdr, Elf64_Phdr>(fd, size, why);
        else if (ident[EI_CLASS] == ELFCLASS32)
            ok = loadSegmentsFit<Elf32_Ehdr, Elf32_Phdr>(fd, size, why);
    }
    ::close(fd);
    return ok;
}
}  // namespace

// Both texts may be null and are cut at 256 characters. The lock lets reports arrive from a
// different thread than the one calling takeNotes.
AAX_Result Bundle::Services::HandleAssertFailure(const char* file, int32_t line, const char* note) {
    std::string text = "plug-in assertion: ";
    text.append(note ? std::string(note, strnlen(note, 256)) : std::string());
    text.append(" (").append(file ? std::string(file, strnlen(file, 256)) : std::string());
    text.append(":").append(std::to_string(line)).append(")");
    std::lock_guard<std::mutex> lock(mutex);
    // Caps the memory a constantly failing assertion can take; further reports are dropped until
    // the list is drained.
    if (notes.size() < 1000)
        notes.push_back(text);
    return AAX_SUCCESS;
}

// On an x86_64 machine, /p/Foo.aaxplugin gives /p/Foo.aaxplugin/Contents/x86_64-linux/Foo.so. The
// module's name comes from the folder's name, so a renamed bundle folder no longer matches its
// module.
std::string Bundle::moduleFor(const std::string& bundlePath) {
    fs::path p(bundlePath);
    // With a trailing slash the last path component is empty, and the stem would be empty too.
    if (!p.has_filename())
        p = p.parent_path();  // trailing slash
    std::string stem = p.stem().string();
    return (p / "Contents" / (machineName() + "-linux") / (stem + ".so")).string();
}

std::shared_ptr<Bundle> Bundle::open(const std::string& bundlePath, std::string& error) {
    std::error_code ec;
    if (bundlePath.empty() || !fs::is_directory(bundlePath, ec)) {
        error = "no plug-in bundle at '" + bundlePath + "' (expected a folder X.aaxplugin)";
        return nullptr;
    }
    // The constructor is private, so make_shared cannot be used. From here on, an early return
    // destroys the Bundle, which unloads the module if it was loaded.
    std::shared_ptr<Bundle> b(new Bundle());
    b->mPath = bundlePath;
    b->mModulePath = moduleFor(bundlePath);
    if (!fs::exists(b->mModulePath, ec)) {
        error = "the bundle has no module for this machine: '" + b->mModulePath + "' is missing";
        return nullptr;
    }
    std::string modulePath = fs::absolute(b->mModulePath, ec).string();
    // Must run before dlopen, since a truncated image can crash the process while it is being
    // loaded.
    if (std::string why; !moduleImageIsWhole(modulePath, why)) {
        error = "cannot load '" + b->mModulePath + "': " + why;
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here with a message instead of at its first call;
    // RTLD_LOCAL keeps the module's symbols from resolving references in modules loaded later.
    b->mHandle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!b->mHandle) {
        const char* why = dlerror();
        error = "cannot load '" + b->mModulePath + "': " + (why ? why : "unknown error");
        return nullptr;
    }
    auto describe = reinterpret_cast<DescribeProc>(dlsym(b->mHandle, "GetEffectDescriptions"));
    if (!describe) {
        error = "'" + b->mModulePath + "' has no entry point GetEffectDescriptions";
        return nullptr;
    }
    // Optional entry point, called before the description so that assertions made while describing
    // already have a receiver. The plug-in gets the address of mServices, which stays fixed
    // because a Bundle cannot be copied.
    if (auto startup = reinterpret_cast<StartupProc>(dlsym(b->mHandle, "ACFStartup")))
        startup(&b->mServices);

    HostCollection collection;
    AAX_Result r = describe(&collection);
    // The collection and its descriptors die when this function returns, so the result is kept in
    // the Bundle.
    b->mDescription = collection.description();
    // Gathered before the checks below, because the message for a bundle without effects lists
    // these notes.
    for (auto& n : b->takeNotes())
        b->mDescription.notes.push_back(n);
    if (r != AAX_SUCCESS) {
        error = "the bundle's description failed (result " + std::to_string(r) + ")";
        return nullptr;
    }
    if (b->mDescription.effects.empty()) {
        error = "the bundle describes no effect that this host can run";
        for (auto& n : b->mDescription.notes)
            error += "\n  " + n;
        return nullptr;
    }
    return b;
}

// Swapping empties the list under the lock, so each report is handed out once.
std::vector<std::string> Bundle::takeNotes() {
    std::lock_guard<std::mutex> lock(mServices.mutex);
    std::vector<std::string> out;
    out.swap(mServices.notes);
    return out;
}

Bundle::~Bundle() {
    if (!mHandle)
        return;
    // Shutdown is code inside the module, so it has to run before dlclose. The function pointers
    // in the description also lead into the module, so whoever calls them must keep the Bundle
    // alive.
    if (auto shutdown = reinterpret_cast<ShutdownProc>(dlsym(mHandle, "ACFShutdown")))
        shutdown();
    dlclose(mHandle);
}

}  // namespace platform::aaxhost
