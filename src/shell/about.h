#pragma once
// The program's version and the about box.
//
// The version lives in the program file itself: a record in an ELF section of
// its own (".duradir.version", see versionrecord.cpp), written at build time
// from the project's version, with the debug flag set in Debug builds.

#include <QString>

#include <cstdint>

// The version record as it lies in the program file, in the byte order of
// the file.
struct TVersionRecord {
    char Magic[16];      // VersionRecordMagic, NUL-padded
    std::uint16_t Major; // the four parts of the file version
    std::uint16_t Minor;
    std::uint16_t Release;
    std::uint16_t Build;
    std::uint32_t Flags; // VersionFlag... bits
    std::uint32_t Reserved;
};
static_assert(sizeof(TVersionRecord) == 32);

inline constexpr const char* VersionSectionName = ".duradir.version";
inline constexpr const char VersionRecordMagic[16] = "Duradir version";
enum TVersionFlag : std::uint32_t {
    VersionFlagDebug = 1u << 0,
    VersionFlagBeta = 1u << 1,
    VersionFlagPrivate = 1u << 3,
    VersionFlagSpecial = 1u << 5,
};

// The version of a program file: "major.minor.release.build", followed by
// " debug", " beta", " private" and " special" for the flags set, in that
// order. "NoVersionInfo" for a file without a version record (or one that
// cannot be read, or is no ELF file).
QString GetVersionText(const QString& fileName);

// The about box's text for a program file: "Duradir Vers: " and its version,
// then an empty second line.
QString AboutText(const QString& programFile);
// Shows the about box (information symbol, one OK button) for the running
// program.
void ShowAbout();
