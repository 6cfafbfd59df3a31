/*
 * Keeps the settings record and the settings file in step, with one table row per key driving
 * three things: construction with defaults, reading and writing. Each row's Field holds a member
 * pointer, and std::visit hands it to one of four lambdas, one per value type. Loading starts from
 * the defaults and reads every row with its default as the fallback, then the per-driver routings
 * kept outside the table. Saving writes every row and then the routings into a profile; the
 * file-name overload loads that profile from the file first and writes it back after. The file's
 * location and the drivers' file beside it are also derived here.
 */
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cmath>
#include <limits>

namespace {

using V = TSettingsValues;
using T = TSettingType;

// In the order of writing; ReadStep is the order of applying.
const std::array<TSettingRow, 44> Table{{
    {"Audio", "ASIO Driver", T::Text, "Select an audio interface", &V::stAsioDriver, 6, true},
    {"Audio", "SR", T::Integer, 0, &V::iSampleRate, 24},
    {"Layout", "Width", T::Integer, 770, &V::iWidth, 3},
    {"Layout", "height", T::Integer, 500, &V::iHeight, 4},
    {"Layout", "Left", T::Integer, 1, &V::iLeft, 1},
    {"Layout", "Top", T::Integer, 1, &V::iTop, 2},
    {"Layout", "Style", T::Byte, 0, &V::bStyleindex, 5},
    {"Trigger", "Channel", T::Integer, 0, &V::iTriggerChannel, 7},
    {"Trigger", "Plus", T::Integer, 0, &V::iTriggerPlus, 8},
    {"Trigger", "Minus", T::Integer, 0, &V::iTriggerMinus, 9},
    {"Trigger", "Level", T::Integer, 0, &V::iTriggerLevel, 10},
    {"Trigger", "Mode", T::Integer, 0, &V::iTriggerMode, 39},
    {"Trigger", "Position", T::Integer, 10, &V::iTriggerPosition, 40},
    {"Trigger", "Hysteresis", T::Float, -1.0f, &V::siTriggerHysteresis, 41},
    {"Trigger", "Holdoff", T::Float, 0.0f, &V::siTriggerHoldoff, 42},
    {"Sine", "f", T::Text, "1000", &V::GeneratorFrequencyText, 18, true},
    {"Sine", "tr", T::Integer, -54, &V::GeneratorLevel, 19},
    {"Scope", "Time", T::Integer, 3, &V::iTime, 11},
    {"Scope", "Unit1", T::Integer, 0, &V::iUnit1, 12, false, true},
    {"Scope", "Unit2", T::Integer, 0, &V::iUnit2, 13, false, true},
    {"Scope", "lvx1", T::Integer, 1, &V::iLvX1, 14, false, false, true},
    {"Scope", "lvx2", T::Integer, 1, &V::iLvX2, 15, false, false, true},
    {"Scope", "lvx1offset", T::Integer, 10, &V::itrCH1Offset, 16},
    {"Scope", "lvx2offset", T::Integer, -10, &V::itrCH2Offset, 17},
    {"Scope", "Refresh", T::Integer, 2, &V::iRefresh, 44},
    {"Cal", "CH1", T::Float, 100.0f, &V::siKalmVMaxYCH1, 20},
    {"Cal", "CH2", T::Float, 100.0f, &V::siKalmVMaxYCH2, 21},
    {"Cal", "CH1mV", T::Text, "100", &V::stKalmVWertCH1, 22},
    {"Cal", "CH2mV", T::Text, "100", &V::stKalmVWertCH2, 23},
    {"FFT", "left", T::Integer, 1, &V::iFFTleft, 25},
    {"FFT", "top", T::Integer, 1, &V::iFFTtop, 26},
    {"FFT", "height", T::Integer, 480, &V::iFFTheigth, 27},
    {"FFT", "width", T::Integer, 640, &V::iFFTWidth, 28},
    {"YT", "left", T::Integer, 10, &V::iytleft, 29},
    {"YT", "top", T::Integer, 10, &V::iyttop, 30},
    {"YT", "height", T::Integer, 450, &V::iytheigth, 31},
    {"YT", "width", T::Integer, 700, &V::iytWidth, 32},
    {"Viewer", "left", T::Integer, 10, &V::iViewerleft, 33},
    {"Viewer", "top", T::Integer, 10, &V::iViewertop, 34},
    {"Viewer", "height", T::Integer, 300, &V::iViewerHeight, 35},
    {"Viewer", "width", T::Integer, 550, &V::iViewerWidth, 36},
    {"XY", "left", T::Integer, 20, &V::ixyleft, 37},
    {"XY", "top", T::Integer, 20, &V::ixytop, 38},
    {"Scope", "Measurements", T::Integer, 0, &V::iMeasurements, 43},
}};

// Merges several lambdas into one callable with every lambda's operator() in view, so std::visit
// picks the one whose parameter matches the member-pointer type that the row's Field holds.
template <class... F> struct Overload : F... {
    using F::operator()...;
};
// Deduction guide: lets Overload{...} take its base types from the lambdas given.
template <class... F> Overload(F...) -> Overload<F...>;

std::int32_t defaultInteger(const TSettingRow& row)
{
    // Serves both Integer and Byte rows; std::get throws std::bad_variant_access if the row's
    // default holds a float or text instead.
    return std::get<std::int32_t>(row.Default);
}

// Puts the row's default into the record.
void applyDefault(const TSettingRow& row, V& values)
{
    // Byte rows take the integer default cut to 8 bits; Text rows turn the default's Latin-1
    // characters into a QString.
    std::visit(Overload{
                   [&](std::int32_t V::*f) { values.*f = defaultInteger(row); },
                   [&](std::uint8_t V::*f) { values.*f = std::uint8_t(defaultInteger(row)); },
                   [&](float V::*f) { values.*f = std::get<float>(row.Default); },
                   [&](QString V::*f) { values.*f = QString::fromLatin1(std::get<const char*>(row.Default)); },
               },
               row.Field);
}

void readRow(const TSettingRow& row, const TProfileFile& profile, V& values)
{
    const QString section = QString::fromLatin1(row.Section);
    const QString key = QString::fromLatin1(row.Key);
    std::visit(Overload{
                   [&](std::int32_t V::*f) {
                       // NegativeGivesZero is set only on Unit1 and Unit2: a stored -3 reads as 0
                       // there, while in any other Integer row it stays -3.
                       std::int32_t v = profile.ReadInteger(section, key, defaultInteger(row));
                       if (row.NegativeGivesZero && v < 0)
                           v = 0;
                       values.*f = v;
                   },
                   [&](std::uint8_t V::*f) {
                       // Kept in 8 bits: the low byte of the stored integer.
                       values.*f = std::uint8_t(std::uint32_t(profile.ReadInteger(section, key, defaultInteger(row))));
                   },
                   [&](float V::*f) {
                       const float fallback = std::get<float>(row.Default);
                       const double v = profile.ReadFloat(section, key, fallback);
                       // Rejects what a float cannot hold. A stored 1e39 under CH1 gives the
                       // default 100. A NaN fails the comparison too, so it also gives the
                       // default.
                       values.*f = std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : fallback;
                   },
                   [&](QString V::*f) {
                       const QString fallback = QString::fromLatin1(std::get<const char*>(row.Default));
                       QString v = profile.ReadString(section, key, fallback);
                       // EmptyGivesDefault is set only on "ASIO Driver" and the generator's "f";
                       // in any other Text row an empty stored text stays empty.
                       if (row.EmptyGivesDefault && v.isEmpty())
                           v = fallback;
                       values.*f = v;
                   },
               },
               row.Field);
}

void writeRow(const TSettingRow& row, const V& values, TProfileFile& profile)
{
    const QString section = QString::fromLatin1(row.Section);
    const QString key = QString::fromLatin1(row.Key);
    std::visit(Overload{
                   [&](std::int32_t V::*f) {
                       // SkipNegative is set only on lvx1 and lvx2. With no row selected (-1)
                       // nothing is written, so the profile keeps whatever value it already holds
                       // there, or none.
                       if (!(row.SkipNegative && values.*f < 0))
                           profile.WriteInteger(section, key, values.*f);
                   },
                   [&](std::uint8_t V::*f) { profile.WriteInteger(section, key, values.*f); },
                   // A 32-bit float is written with the digits of its 32-bit
                   // approximation.
                   [&](float V::*f) { profile.WriteFloat(section, key, double(values.*f)); },
                   [&](QString V::*f) { profile.WriteString(section, key, values.*f); },
               },
               row.Field);
}

} // namespace

// Every tabled field gets its default, so a record is complete before any file is read; fields
// outside the table, such as Routings, are left to their own constructors.
TSettingsValues::TSettingsValues()
{
    for (const TSettingRow& row : Table)
        applyDefault(row, *this);
}

void StoreInIniData(const TSettingsValues& v, TIniData& d)
{
    // A field-by-field copy: only these values have a place in TIniData.
    d.bStyleindex = v.bStyleindex;
    d.itrCH1Offset = v.itrCH1Offset;
    d.itrCH2Offset = v.itrCH2Offset;
    // The level changes name here: iTriggerLevel fills iTriggerOffset.
    d.iTriggerOffset = v.iTriggerLevel;
    d.iFFTleft = v.iFFTleft;
    d.iFFTtop = v.iFFTtop;
    d.iFFTWidth = v.iFFTWidth;
    d.iFFTheigth = v.iFFTheigth;
    d.iytleft = v.iytleft;
    d.iyttop = v.iyttop;
    d.iytWidth = v.iytWidth;
    d.iytheigth = v.iytheigth;
    d.iViewerleft = v.iViewerleft;
    d.iViewertop = v.iViewertop;
    d.iViewerWidth = v.iViewerWidth;
    d.iViewerHeight = v.iViewerHeight;
    d.ixyleft = v.ixyleft;
    d.ixytop = v.ixytop;
}

void TakeFromIniData(const TIniData& d, TSettingsValues& v)
{
    // Mirrors StoreInIniData without the trigger level, so iTriggerLevel keeps whatever the caller
    // put there.
    v.bStyleindex = d.bStyleindex;
    v.itrCH1Offset = d.itrCH1Offset;
    v.itrCH2Offset = d.itrCH2Offset;
    v.iFFTleft = d.iFFTleft;
    v.iFFTtop = d.iFFTtop;
    v.iFFTWidth = d.iFFTWidth;
    v.iFFTheigth = d.iFFTheigth;
    v.iytleft = d.iytleft;
    v.iyttop = d.iyttop;
    v.iytWidth = d.iytWidth;
    v.iytheigth = d.iytheigth;
    v.iViewerleft = d.iViewerleft;
    v.iViewertop = d.iViewertop;
    v.iViewerWidth = d.iViewerWidth;
    v.iViewerHeight = d.iViewerHeight;
    v.ixyleft = d.ixyleft;
    v.ixytop = d.ixytop;
}

namespace {

const QString RoutingSection = QStringLiteral("Inputs");
// Each suffix starts with a space. A key is the encoded driver name followed by one of these, and
// the array's order is the order of the four fields read and written below.
const char* const RoutingKeys[] = {" CH1", " CH2", " Out1", " Out2"};

QString EncodedDriverName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        // Only these four characters are encoded. For "A=B", arg gives "%3d", toUpper makes it
        // "%3D", and the result is "A%3DB".
        if (c == QLatin1Char('%') || c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString DecodedDriverName(const QString& key)
{
    // Decodes any %XX, not only the four that are written. A literal % is always encoded as %25,
    // so an encoded name decodes back to the name it came from: "A%3DB" gives "A=B".
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

void readRoutings(const TProfileFile& profile, V& values)
{
    // First pass collects every driver name that has at least one of the four keys: "Speakers
    // Out2" gives "Speakers". The suffix must leave a non-empty name, so a key of just " CH1" is
    // passed over.
    for (const QString& key : profile.Keys(RoutingSection)) {
        for (const char* k : RoutingKeys) {
            const QString suffix = QString::fromLatin1(k);
            if (key.size() > suffix.size() && key.endsWith(suffix, Qt::CaseInsensitive)) {
                const QString driver = DecodedDriverName(key.left(key.size() - suffix.size()));
                // A driver with all four keys reaches this point four times; the check keeps a
                // single entry.
                if (!values.Routings.contains(driver))
                    values.Routings.insert(driver, TRouting());
            }
        }
    }
    for (auto it = values.Routings.begin(); it != values.Routings.end(); ++it) {
        // Second pass re-encodes the decoded name to rebuild the exact keys, then reads each one
        // trimmed, with empty as the fallback.
        const QString driver = EncodedDriverName(it.key());
        QString fields[4];
        for (int k = 0; k < 4; ++k)
            fields[k] = profile.ReadString(RoutingSection, driver + QString::fromLatin1(RoutingKeys[k]), QString())
                            .trimmed();
        // Inputs always takes both fields, empty or not.
        it->Inputs = {fields[0], fields[1]};
        it->Outputs.clear();
        // Outputs holds only the non-empty values of Out1 and Out2, in that order, so it may have
        // zero, one or two entries.
        for (int k = 2; k < 4; ++k)
            if (!fields[k].isEmpty())
                it->Outputs << fields[k];
    }
}

void writeRoutings(const V& values, TProfileFile& profile)
{
    for (auto it = values.Routings.cbegin(); it != values.Routings.cend(); ++it) {
        // An empty name would give keys that readRoutings passes over, so nothing is written for
        // it.
        if (it.key().isEmpty())
            continue;
        const QString driver = EncodedDriverName(it.key());
        const TRouting& r = it.value();
        // QList::value returns an empty string past the end, so a routing with fewer than two
        // outputs gives empty fields.
        const QString fields[4] = {r.Inputs[0], r.Inputs[1], r.Outputs.value(0), r.Outputs.value(1)};
        for (int k = 0; k < 4; ++k) {
            const QString key = driver + QString::fromLatin1(RoutingKeys[k]);
            // A default is written only over a value the file holds.
            if (!fields[k].isEmpty() || profile.ValueExists(RoutingSection, key))
                profile.WriteString(RoutingSection, key, fields[k]);
        }
    }
}

} // namespace

std::span<const TSettingRow> SettingsTable()
{
    // The span views Table's static storage, so it stays valid for the whole run.
    return Table;
}

TSettingsValues LoadSettingsValues(const TProfileFile& profile)
{
    // Starts from every default; each readRow then overwrites its field with the stored value or
    // that same default.
    TSettingsValues values;
    for (const TSettingRow& row : Table)
        readRow(row, profile, values);
    readRoutings(profile, values);
    return values;
}

TSettingsValues LoadSettingsValues(const QString& fileName)
{
    // The profile is a temporary that lives until LoadSettingsValues has read the whole record.
    return LoadSettingsValues(TProfileFile(fileName));
}

void SaveSettingsValues(const TSettingsValues& values, TProfileFile& profile)
{
    for (const TSettingRow& row : Table)
        writeRow(row, values, profile);
    writeRoutings(values, profile);
}

void SaveSettingsValues(const TSettingsValues& values, const QString& fileName)
{
    // Loading the existing file first keeps the keys this record does not own; UpdateFile then
    // writes everything back.
    TProfileFile profile(fileName);
    SaveSettingsValues(values, profile);
    profile.UpdateFile();
}

QString SettingsFileName(const QString& programFolder)
{
    const QString baseName = QString::fromLatin1(SettingsFileBaseName);
    const QString portable = QDir(programFolder).filePath(baseName);
    // isFile means a folder of that name beside the program does not count.
    if (QFileInfo(portable).isFile())
        return portable;
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The standard location can come back empty; the home folder's .config then stands in.
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("Duradir/") + baseName);
}

QString SettingsFileName()
{
    return SettingsFileName(QCoreApplication::applicationDirPath());
}

QString DriverSettingsFileName(const QString& settingsFileName)
{
    // absoluteDir resolves a relative settings path against the current folder, so the result
    // names the settings file's own folder either way.
    return QFileInfo(settingsFileName).absoluteDir().filePath(QStringLiteral("drivers.ini"));
}
