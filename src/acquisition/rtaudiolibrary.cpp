/*
 * Finds the RtAudio module once per process. A copy linked into the program is taken when the weak
 * entry point resolves. Otherwise the shared object is loaded from the program's folder or from
 * ../lib/duradir, and its version is checked. The result and any failure reason are kept in a
 * function-local static, so every later call returns the same answer.
 */
#include "acquisition/rtaudiolibrary.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

// Defined where the module's code is linked into the program itself (the
// tests); null in the program file, which loads the module.
extern "C" const TRtAudioModule* DuradirRtAudioModule() __attribute__((weak));

namespace {

struct TLoaded {
    const TRtAudioModule* Module = nullptr;
    std::string Why;
};

// The folder of the running program file.
std::string ProgramFolder()
{
    // readlink does not terminate its result, so the string is cut to the n bytes it returned.
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TLoaded Load()
{
    TLoaded loaded;
    // A weak symbol that nothing defines has a null address, which shows whether the module's code
    // is linked in.
    if (&DuradirRtAudioModule != nullptr) {
        loaded.Module = DuradirRtAudioModule();
        return loaded;
    }
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        loaded.Why = "the program's folder is not known";
        return loaded;
    }
    std::string tried;
    for (const char* place : {"/", "/../lib/duradir/"}) {
        const std::string file = folder + place + RtAudioModuleFileName;
        // Missing files are skipped silently. A file that fails to load or reports another version
        // adds its reason to tried, joined by "; ".
        if (access(file.c_str(), F_OK) != 0)
            continue;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried += std::string(tried.empty() ? "" : "; ") + dlerror();
            continue;
        }
        using TEntry = const TRtAudioModule* (*)();
        const auto entry = reinterpret_cast<TEntry>(dlsym(handle, "DuradirRtAudioModule"));
        const TRtAudioModule* module = entry ? entry() : nullptr;
        if (module && module->Version == RtAudioModuleVersion) {
            // Stays loaded: its objects live as long as the drivers.
            loaded.Module = module;
            return loaded;
        }
        tried += (tried.empty() ? "" : "; ") + file + " is of another build of the program";
        dlclose(handle);
    }
    // The reason names the module file only when no candidate file existed.
    loaded.Why = tried.empty() ? std::string(RtAudioModuleFileName) + " is not installed beside the program" : tried;
    return loaded;
}

} // namespace

const TRtAudioModule* RtAudioModule(std::string* why)
{
    static const TLoaded loaded = Load();
    if (why)
        *why = loaded.Why;
    return loaded.Module;
}
