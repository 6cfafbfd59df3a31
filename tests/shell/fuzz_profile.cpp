// libFuzzer target: any bytes as a settings file. Besides never crashing:
// the file's text survives being written again unchanged, and whatever the
// file held, the settings written into it read back as written.

#include "shell/profilefile.h"
#include "shell/settingsfile.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Blanks at the ends of a value are not kept by the file; a text cut at the
// read limit may end in one.
QString withoutEndBlanks(QString s)
{
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove(0, 1);
    return s;
}

template <class T> bool same(const T& a, const T& b)
{
    return a == b;
}
bool same(const QString& a, const QString& b)
{
    return withoutEndBlanks(a) == withoutEndBlanks(b);
}

bool sameValues(const TSettingsValues& a, const TSettingsValues& b)
{
    for (const TSettingRow& row : SettingsTable())
        if (!std::visit([&](auto field) { return same(a.*field, b.*field); }, row.Field))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TProfileFile profile = TProfileFile::FromBytes(bytes);

    // Written without change, the text reads back as the same file.
    const QByteArray once = profile.ToBytes();
    check(TProfileFile::FromBytes(once).ToBytes() == once);

    // Values read from it are within their limits.
    const TSettingsValues read = LoadSettingsValues(profile);
    check(!read.stAsioDriver.isEmpty() && read.stAsioDriver.size() <= TProfileFile::ReadStringLimit);
    check(read.iUnit1 >= 0 && read.iUnit2 >= 0);

    // What was read, written back, reads the same; so does a changed record.
    SaveSettingsValues(read, profile);
    const TProfileFile again = TProfileFile::FromBytes(profile.ToBytes());
    check(sameValues(LoadSettingsValues(again), read));

    TSettingsValues changed = read;
    changed.stAsioDriver = QStringLiteral("JACK: system");
    changed.bStyleindex = std::uint8_t(read.bStyleindex + 1);
    changed.iTime = read.iTime ^ 1;
    changed.siKalmVMaxYCH1 = 0.1f;
    changed.stKalmVWertCH2 = QStringLiteral("1000");
    changed.ixytop = read.ixytop == 7 ? 8 : 7;
    TProfileFile rewritten = TProfileFile::FromBytes(profile.ToBytes());
    SaveSettingsValues(changed, rewritten);
    check(sameValues(LoadSettingsValues(TProfileFile::FromBytes(rewritten.ToBytes())), changed));
    return 0;
}
