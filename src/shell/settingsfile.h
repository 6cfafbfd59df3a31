#pragma once
// The settings file Duradir.INI: every setting that survives a restart.
//
// The table below is the whole of the file: one row per key with its
// section, type and default. TSettingsValues holds one value per row;
// LoadSettingsValues reads a record from the file and SaveSettingsValues
// writes one back. Neither knows a widget: the main window's LoadSettings and
// SaveSettings map the record onto its controls and program-wide variables.
//
// Where the file lives: "Duradir.INI" in the user's configuration folder
// ($XDG_CONFIG_HOME/Duradir, by default ~/.config/Duradir; created when the
// file is first written), except when a file "Duradir.INI" already lies
// beside the program file: then that one is used (a portable install).

#include "core/routingchoice.h"
#include "core/inidata.h"
#include "shell/profilefile.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <span>
#include <variant>

inline constexpr const char* SettingsFileBaseName = "Duradir.INI";

// One value per row of the table. Fields that have a program-wide variable
// carry its name; the others are named after the control they belong to.
struct TSettingsValues {
    // Every row's default.
    TSettingsValues();

    // "Audio"
    QString stAsioDriver;     // "ASIO Driver": text of DriverCombo
    std::int32_t iSampleRate; // "SR": selected position of cbSampletate
    // "Layout": the main window's placement
    std::int32_t iWidth, iHeight, iLeft, iTop;
    std::uint8_t bStyleindex; // "Style", kept in 8 bits (257 reads as 1)
    // "Trigger"
    std::int32_t iTriggerChannel; // "Channel": selected position of CHannelbox (-1 when none)
    std::int32_t iTriggerPlus;    // "Plus": sbTriggerPlus down when not 0
    std::int32_t iTriggerMinus;   // "Minus": sbTriggerMinus down when not 0
    std::int32_t iTriggerLevel;   // "Level": read into iTriggerOffset; written from tbTriggerLEvel's position
    // The trigger's mode, position, hysteresis and holdoff
    std::int32_t iTriggerMode;     // "Mode": cbTriggerMode, 0 "Auto", 1 "Normal", 2 "Single"
    std::int32_t iTriggerPosition; // "Position": the trigger point in % of the screen (0, 10, 50, 90)
    float siTriggerHysteresis;     // "Hysteresis": in %Fs; below 0 automatic
    float siTriggerHoldoff;        // "Holdoff": in ms
    // "Sine"
    QString GeneratorFrequencyText; // "f"
    std::int32_t GeneratorLevel;    // "tr"
    // "Scope"
    std::int32_t iTime;          // "Time": selected position of cbTimeBase
    std::int32_t iUnit1, iUnit2; // "Unit1", "Unit2": cbX1Unit, cbX2Unit (a negative stored value reads as 0)
    std::int32_t iLvX1, iLvX2;   // "lvx1", "lvx2": selected row of lvX1, lvX2; a negative value (no row
                                 // selected) is not written, the stored value stays
    std::int32_t itrCH1Offset, itrCH2Offset; // "lvx1offset", "lvx2offset"
    std::int32_t iMeasurements;              // "Measurements": the table of measurements shows when not 0
    std::int32_t iRefresh; // "Refresh": 0 "Standard", 1 "Fast", 2 "Live" (anything else reads as "Live")
    // "Cal": ChannelReadout[0] and [1]
    float siKalmVMaxYCH1, siKalmVMaxYCH2;   // "CH1", "CH2" (a stored value beyond a 32-bit float's range reads
                                            // as the default)
    QString stKalmVWertCH1, stKalmVWertCH2; // "CH1mV", "CH2mV"
    // "FFT", "YT", "Viewer", "XY": module window placements
    std::int32_t iFFTleft, iFFTtop, iFFTheigth, iFFTWidth;
    std::int32_t iytleft, iyttop, iytheigth, iytWidth;
    std::int32_t iViewerleft, iViewertop, iViewerHeight, iViewerWidth;
    std::int32_t ixyleft, ixytop;

    // "Inputs", outside the table: the inputs of CH1 and CH2 and the
    // generator's outputs chosen per driver name ("<driver> CH1",
    // "<driver> CH2", "<driver> Out1", "<driver> Out2"; in a driver's name
    // the characters % = [ ] are written as %25 %3D %5B %5D). A driver
    // without keys has the defaults.
    QMap<QString, TRouting> Routings;
};

// The values of the settings record tinidata: style, stored offsets, the
// trigger level read from the file (iTriggerOffset) and the module window
// placements.
void StoreInIniData(const TSettingsValues& values, TIniData& tinidata);
// The other way, for writing: everything but the trigger level, which is
// written from the trigger bar's position.
void TakeFromIniData(const TIniData& tinidata, TSettingsValues& values);

enum class TSettingType {
    Integer, // decimal ("0x" hexadecimal on reading)
    Byte,    // an integer kept in 8 bits
    Text,    // read verbatim, at most 2047 characters
    Float,   // shortest decimal of up to 15 digits, user's decimal separator
};

struct TSettingRow {
    const char* Section; // as written; read without regard to letter case
    const char* Key;     // likewise ("ASIO Driver" reads "Asio Driver", "XY" reads "xy")
    TSettingType Type;
    std::variant<std::int32_t, float, const char*> Default;
    std::variant<std::int32_t TSettingsValues::*, std::uint8_t TSettingsValues::*, float TSettingsValues::*,
                 QString TSettingsValues::*>
        Field;
    // Position in the order the window applies the values (1 .. 44).
    int ReadStep;
    bool EmptyGivesDefault = false; // Text: an empty value reads as the default too
    bool NegativeGivesZero = false; // Integer: a negative value reads as 0
    bool SkipNegative = false;      // Integer: a negative value is not written
};

// Every row, in the order the rows are written. A file written from scratch
// holds the sections in the order "Audio", "Layout", "Trigger", "Sine",
// "Scope", "Cal", "FFT", "YT", "Viewer", "XY".
std::span<const TSettingRow> SettingsTable();

// The record in a profile (a missing or unreadable value gives its default).
TSettingsValues LoadSettingsValues(const TProfileFile& profile);
// The record in the file (a missing file gives every default).
TSettingsValues LoadSettingsValues(const QString& fileName);

// Puts every value into the profile, in the table's order; every value is
// written whether or not it changed (but see SkipNegative).
void SaveSettingsValues(const TSettingsValues& values, TProfileFile& profile);
// Reads the file, writes every value and writes the file back, keeping what
// else it holds. Throws EProfileWriteError ("Unable to write to <file>") when
// the file cannot be written; the previous file then stays whole.
void SaveSettingsValues(const TSettingsValues& values, const QString& fileName);

// Where the settings file lives for a program in programFolder.
QString SettingsFileName(const QString& programFolder);
// The same for the running program.
QString SettingsFileName();

// The drivers' own settings (the simulator's signals, the buffer sizes):
// "drivers.ini" beside the settings file settingsFileName, so that a
// portable copy keeps both beside the program.
QString DriverSettingsFileName(const QString& settingsFileName);
