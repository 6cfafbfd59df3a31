// The version record of the program file, read back by GetVersionText. Only
// the program itself is built with this file; the numbers come from the
// build (DURADIR_VERSION_*), the debug flag from the build type.

#include "shell/about.h"

#ifndef DURADIR_VERSION_MAJOR
#error "the build defines DURADIR_VERSION_MAJOR, _MINOR, _RELEASE, _BUILD and _FLAGS"
#endif

extern "C" {
__attribute__((used, section(".duradir.version"), aligned(8))) const TVersionRecord DuradirVersionRecord = {
    "Duradir version",
    DURADIR_VERSION_MAJOR,
    DURADIR_VERSION_MINOR,
    DURADIR_VERSION_RELEASE,
    DURADIR_VERSION_BUILD,
    DURADIR_VERSION_FLAGS,
    0,
};
}
