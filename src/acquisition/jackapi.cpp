/*
 * Loads libjack with dlopen and fills a TJackApi table by resolving each listed name. The
 * function-local static in LoadedJack makes the first JackApi or JackLibraryProblem call do the
 * one load, using the name SetJackLibraryName may have set. After that, g_loadAttempted makes
 * renames fail. A loaded library is never closed.
 */
#include "acquisition/jackapi.h"

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<const char*> g_libraryName{"libjack.so.0"};
std::atomic<bool> g_loadAttempted{false};

struct TLoadedJack {
    std::optional<TJackApi> Api;
    QString Problem;
};

const TLoadedJack& LoadedJack()
{
    static const TLoadedJack loaded = [] {
        g_loadAttempted.store(true);
        TLoadedJack l;
        QString error;
        l.Api = LoadJackApi(g_libraryName.load(), &error);
        if (!l.Api)
            l.Problem = QStringLiteral("The JACK library could not be loaded: %1").arg(error);
        return l;
    }();
    return loaded;
}

QString LoaderText()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown reason");
}

} // namespace

std::optional<TJackApi> LoadJackApi(const char* library, QString* error)
{
    // Clears any earlier loader error, so that LoaderText reports this attempt.
    dlerror();
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = LoaderText();
        return std::nullopt;
    }
    TJackApi api;
    QString missing;
    // The library must have the function; the process's own definition of
    // the name, where there is one, is the one called (see jackapi.h).
    const auto resolve = [&](const char* name) -> void* {
        // After the first missing name the rest are skipped, so the error keeps the first loader
        // text.
        if (!missing.isEmpty())
            return nullptr;
        dlerror();
        void* own = dlsym(handle, name);
        if (!own) {
            missing = LoaderText();
            return nullptr;
        }
        // RTLD_DEFAULT searches the process's global scope, which a library opened with RTLD_LOCAL
        // does not join.
        void* present = dlsym(RTLD_DEFAULT, name);
        return present ? present : own;
    };
#define DURADIR_JACK_RESOLVE(field, name) api.field = reinterpret_cast<decltype(api.field)>(resolve(#name));
    DURADIR_JACK_FUNCTIONS(DURADIR_JACK_RESOLVE)
#undef DURADIR_JACK_RESOLVE
    if (!missing.isEmpty()) {
        // On failure the handle is closed and no partial table is returned.
        dlclose(handle);
        if (error)
            *error = missing;
        return std::nullopt;
    }
    return api;
}

const TJackApi* JackApi()
{
    const TLoadedJack& l = LoadedJack();
    return l.Api ? &*l.Api : nullptr;
}

QString JackLibraryProblem()
{
    return LoadedJack().Problem;
}

bool SetJackLibraryName(const char* library)
{
    if (g_loadAttempted.load())
        return false;
    g_libraryName.store(library);
    return true;
}
