// The profile file layer and the settings table: values, letter case, what a
// rewrite keeps, encodings, line ends, failed writes, and the settings record
// read from and written to Duradir.INI.

#include "coretestmain.h"
#include "shell/profilefile.h"
#include "shell/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same here.
QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// True only if the open with truncation succeeds and every byte is written; callers wrap it in
// QVERIFY so that a failed setup stops the row.
bool writeAll(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The record with every value away from its default.
TSettingsValues changedValues()
{
    // Starts from the default record and sets fields to values that mostly differ from the ones in
    // DefaultFile, for example a width of 1024 against 770. Negative numbers, comma texts and
    // 0.1f, which has no exact decimal form, test sign, locale and float handling on the way to
    // the file and back.
    TSettingsValues v;
    v.stAsioDriver = QStringLiteral("JACK: system");
    v.iSampleRate = 2;
    v.iWidth = 1024;
    v.iHeight = 700;
    v.iLeft = -5;
    v.iTop = 40;
    v.bStyleindex = 2;
    v.iTriggerChannel = 1;
    v.iTriggerPlus = 1;
    v.iTriggerMinus = 0;
    v.iTriggerLevel = -37;
    v.GeneratorFrequencyText = QStringLiteral("440,5");
    v.GeneratorLevel = -12;
    v.iTime = 8;
    v.iUnit1 = 1;
    v.iUnit2 = 1;
    v.iLvX1 = 4;
    v.iLvX2 = 0;
    v.itrCH1Offset = 25;
    v.itrCH2Offset = -40;
    v.siKalmVMaxYCH1 = 0.1f;
    v.siKalmVMaxYCH2 = 1234.567f;
    v.stKalmVWertCH1 = QStringLiteral("775");
    v.stKalmVWertCH2 = QStringLiteral("1000,5");
    v.iFFTleft = 11;
    v.iFFTtop = 12;
    v.iFFTheigth = 13;
    v.iFFTWidth = 14;
    v.iytleft = 21;
    v.iyttop = 22;
    v.iytheigth = 23;
    v.iytWidth = 24;
    v.iViewerleft = 31;
    v.iViewertop = 32;
    v.iViewerHeight = 33;
    v.iViewerWidth = 34;
    v.ixyleft = 41;
    v.ixytop = 42;
    return v;
}

// Compares two records row by row; returns the first differing key.
QString firstDifference(const TSettingsValues& a, const TSettingsValues& b)
{
    // Each row's Field is a std::variant of pointers to members, and std::visit compares through
    // the pointer with the member's own type. A mismatch yields "Section/Key", so QCOMPARE against
    // an empty string prints the failing key.
    for (const TSettingRow& row : SettingsTable()) {
        const bool same = std::visit([&](auto field) { return a.*field == b.*field; }, row.Field);
        if (!same)
            return QStringLiteral("%1/%2").arg(QLatin1String(row.Section), QLatin1String(row.Key));
    }
    // An empty result means that no row of the table differs.
    return {};
}

// A file written from scratch with every default.
const char* const DefaultFile = "[Audio]\n"
                                "ASIO Driver=Select an audio interface\n"
                                "SR=0\n"
                                "[Layout]\n"
                                "Width=770\n"
                                "height=500\n"
                                "Left=1\n"
                                "Top=1\n"
                                "Style=0\n"
                                "[Trigger]\n"
                                "Channel=0\n"
                                "Plus=0\n"
                                "Minus=0\n"
                                "Level=0\n"
                                "Mode=0\n"
                                "Position=10\n"
                                "Hysteresis=-1\n"
                                "Holdoff=0\n"
                                "[Sine]\n"
                                "f=1000\n"
                                "tr=-54\n"
                                "[Scope]\n"
                                "Time=3\n"
                                "Unit1=0\n"
                                "Unit2=0\n"
                                "lvx1=1\n"
                                "lvx2=1\n"
                                "lvx1offset=10\n"
                                "lvx2offset=-10\n"
                                "Refresh=2\n"
                                "Measurements=0\n"
                                "[Cal]\n"
                                "CH1=100\n"
                                "CH2=100\n"
                                "CH1mV=100\n"
                                "CH2mV=100\n"
                                "[FFT]\n"
                                "left=1\n"
                                "top=1\n"
                                "height=480\n"
                                "width=640\n"
                                "[YT]\n"
                                "left=10\n"
                                "top=10\n"
                                "height=450\n"
                                "width=700\n"
                                "[Viewer]\n"
                                "left=10\n"
                                "top=10\n"
                                "height=300\n"
                                "width=550\n"
                                "[XY]\n"
                                "left=20\n"
                                "top=20\n";

// Lowers the largest file this process may write, so that a write fails as
// on a full disk, whoever runs the test.
class FileSizeLimit {
public:
    // Only the soft limit rlim_cur is lowered and the hard limit is kept, so the destructor can
    // raise it back to the saved value.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default, going past RLIMIT_FSIZE raises SIGXFSZ and ends the process. Ignoring the
        // signal makes the write fail with an error instead, and the old handler is kept so it can
        // be restored.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        // The limit counts as set only if setrlimit succeeded; callers check this through Active
        // before relying on a failing write.
        active_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // The limit is restored before the handler, so no oversized write can raise SIGXFSZ once the
    // default handler is back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool Active() const { return active_; }

private:
    // The limits in force before construction; the destructor writes them back.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace

// Qt Test runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row, so a locale that one row sets cannot leak into
    // the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- Values ---------------------------------------------------------

    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -999 stands for the default
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("blanks around") << "  7\t" << 7;
        QTest::newRow("negative") << "-54" << -54;
        QTest::newRow("plus sign") << "+3" << 3;
        QTest::newRow("leading zeros") << "0012" << 12;
        QTest::newRow("hex 0x4") << "0x4" << 4;
        QTest::newRow("hex upper case") << "0X1f" << 31;
        // 0x7FFFFFFF is 2147483647, the largest signed 32-bit value. The next row's 0x80000000 is
        // 2147483648, which the reader rejects rather than wrapping to a negative number.
        QTest::newRow("hex largest") << "0x7FFFFFFF" << 2147483647;
        QTest::newRow("hex beyond 32 bits signed") << "0x80000000" << -999;
        QTest::newRow("0x alone") << "0x" << -999;
        QTest::newRow("hex with garbage") << "0x4g" << -999;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so
        // negating it would not give an int.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("beyond 32 bits") << "2147483648" << -999;
        QTest::newRow("far beyond") << "99999999999999999999999" << -999;
        QTest::newRow("empty") << "" << -999;
        QTest::newRow("sign alone") << "-" << -999;
        QTest::newRow("trailing text") << "12abc" << -999;
        // The integer reader does not truncate: "1.5" is not read as 1.
        QTest::newRow("fraction") << "1.5" << -999;
        QTest::newRow("inner blank") << "1 2" << -999;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The section and key are written as "S" and "k" but looked up as "s" and "K", so every
        // row also checks that lookup ignores letter case.
        const auto profile = TProfileFile::FromBytes("[S]\nk=" + text.toUtf8() + "\n");
        QCOMPARE(profile.ReadInteger("s", "K", -999), expected);
        // A key that is absent gives back the default passed in.
        QCOMPARE(profile.ReadInteger("S", "missing", -999), -999);
    }

    void floats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("whole") << "C" << 100.0 << "100";
        QTest::newRow("fraction") << "C" << 1.5 << "1.5";
        QTest::newRow("comma locale") << "de_DE" << 1.5 << "1,5";
        // 0.1f widened to double is 0.1000000014901161..., so the written text shows 15
        // significant digits of that double.
        QTest::newRow("32-bit 0.1 widened") << "C" << double(0.1f) << "0.100000001490116";
        QTest::newRow("32-bit 0.1 widened, comma") << "de_DE" << double(0.1f) << "0,100000001490116";
        // The value is written without a thousands separator, so the text reads back as one
        // number.
        QTest::newRow("no group separator") << "de_DE" << 1234567.25 << "1234567,25";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits this becomes
        // 0.300000000000000, and dropping the trailing zeros leaves "0.3".
        QTest::newRow("17 digits cut to 15") << "C" << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative") << "C" << -0.125 << "-0.125";
    }
    void floats()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, written);
        QLocale::setDefault(QLocale(locale));
        // An empty byte array gives a profile with no sections, so WriteFloat creates [Cal] and
        // the output uses LF line ends.
        TProfileFile profile = TProfileFile::FromBytes({});
        profile.WriteFloat("Cal", "CH1", value);
        QCOMPARE(profile.ToBytes(), "[Cal]\nCH1=" + written.toUtf8() + "\n");
        // Read back in the same locale: a 32-bit value comes back exactly.
        const double back = profile.ReadFloat("Cal", "CH1", -1.0);
        // Compared as float: "0.100000001490116" read back is not exactly double(0.1f), but it
        // rounds to the same float.
        QCOMPARE(float(back), float(value));
    }

    void floatsReadOnlyInTheirLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // In the C locale "1,5" is not a number, so the default 100 comes back.
        QTest::newRow("comma under C") << "C"
                                       << "1,5" << 100.0;
        QTest::newRow("comma under de") << "de_DE"
                                        << "1,5" << 1.5;
        // Under de_DE a decimal point is rejected too: the reader accepts only the default
        // locale's separator.
        QTest::newRow("point under de") << "de_DE"
                                        << "1.5" << 100.0;
        QTest::newRow("point under C") << "C"
                                       << "1.5" << 1.5;
        // Exponent notation is accepted.
        QTest::newRow("exponent") << "C"
                                  << "2.5e-3" << 0.0025;
        QTest::newRow("empty") << "C"
                               << "" << 100.0;
        // Text naming a non-finite value gives the default, as the next row does for infinity.
        QTest::newRow("not a number") << "C"
                                      << "nan" << 100.0;
        QTest::newRow("infinite") << "C"
                                  << "inf" << 100.0;
        // A trailing unit makes the whole value unreadable; it is not cut off.
        QTest::newRow("garbage") << "C"
                                 << "12 mV" << 100.0;
    }
    void floatsReadOnlyInTheirLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // Each row sets its own default locale; cleanup puts C back afterwards.
        QLocale::setDefault(QLocale(locale));
        const auto profile = TProfileFile::FromBytes("[Cal]\nCH1=" + text.toUtf8() + "\n");
        QCOMPARE(profile.ReadFloat("Cal", "CH1", 100.0), expected);
    }

    void textsVerbatimUpToTheLimit()
    {
        // 3000 characters, longer than the 2047-unit limit that the read applies.
        const QString longText(3000, u'x');
        QString pairAtLimit(2046, u'y');
        pairAtLimit += QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character in two UTF-16 units
        // The semicolon and the equals sign after "system" stay inside the value: they start
        // neither a comment nor a second key.
        const auto profile = TProfileFile::FromBytes("[S]\nplain=JACK: system ; a=b\nempty=\nlong=" + longText.toUtf8()
                                                     + "\npair=" + pairAtLimit.toUtf8() + "\n");
        QCOMPARE(profile.ReadString("S", "plain", "d"), QStringLiteral("JACK: system ; a=b"));
        // A key present with an empty value gives an empty string, not the default "d".
        QCOMPARE(profile.ReadString("S", "empty", "d"), QString());
        QCOMPARE(profile.ReadString("S", "missing", "d"), QStringLiteral("d"));
        // The long value comes back cut to 2047 UTF-16 units.
        QCOMPARE(profile.ReadString("S", "long", "d"), longText.left(2047));
        // 2046 units plus a two-unit pair make 2048. Cutting at 2047 would split the pair, so the
        // whole pair is dropped and 2046 units are left.
        QCOMPARE(profile.ReadString("S", "pair", "d"), pairAtLimit.left(2046));
    }

    // ---- The file as a whole ---------------------------------------------

    void letterCaseOfSectionsAndKeys()
    {
        // The file's sections and keys are spelled in other letter cases than the names used to
        // read and write them.
        TProfileFile profile = TProfileFile::FromBytes("[audio]\nAsio Driver=old\nsr=1\n[xy]\nLEFT=5\n");
        QCOMPARE(profile.ReadString("Audio", "ASIO Driver", "d"), QStringLiteral("old"));
        QCOMPARE(profile.ReadInteger("XY", "left", 0), 5);
        // Replacing a value keeps the key's spelling from the file, as the expected bytes below
        // show with "Asio Driver=new".
        profile.WriteString("Audio", "ASIO Driver", "new");
        profile.WriteInteger("AUDIO", "Buffer", 2048); // a new key: after the section's last line
        profile.WriteInteger("XY", "top", 7);
        profile.WriteInteger("Scope", "Time", 3); // a new section: at the end
        QCOMPARE(profile.ToBytes(), QByteArray("[audio]\nAsio Driver=new\nsr=1\nBuffer=2048\n"
                                               "[xy]\nLEFT=5\ntop=7\n[Scope]\nTime=3\n"));
        // Sections are listed as spelled in the file and in file order, with new ones last.
        QCOMPARE(profile.Sections(), (QStringList{"audio", "xy", "Scope"}));
        // The section lookup ignores case; keys come back in their file spelling, with the new key
        // last.
        QCOMPARE(profile.Keys("Audio"), (QStringList{"Asio Driver", "sr", "Buffer"}));
    }

    void rewriteKeepsWhatItDoesNotKnow()
    {
        // Holds a comment, a key line before any section, a key with blanks around the name and
        // the value, a blank line, a line without "=", and a second Audio section spelled in lower
        // case.
        const QByteArray before = "; written by hand\n"
                                  "loose=line before any section\n"
                                  "[Audio]\n"
                                  "  SR = 2  \n"
                                  "Extra=keep me\n"
                                  "\n"
                                  "[Mine]\n"
                                  "a=1\n"
                                  "just text\n"
                                  "[audio]\n"
                                  "SR=9\n";
        TProfileFile profile = TProfileFile::FromBytes(before);
        QCOMPARE(profile.ReadInteger("Audio", "SR", 0), 2); // the first of equal sections
        // The replaced line is written as "SR=3", without the blanks that surrounded the old one.
        profile.WriteInteger("Audio", "SR", 3);
        // The new key goes after "Extra", the section's last key line, and before the blank line,
        // which stays as a separator.
        profile.WriteInteger("Audio", "New", 4);
        // The second "[audio]" section and its SR=9 are left as they were, since reads and writes
        // use only the first match.
        QCOMPARE(profile.ToBytes(), QByteArray("; written by hand\n"
                                               "loose=line before any section\n"
                                               "[Audio]\n"
                                               "SR=3\n"
                                               "Extra=keep me\n"
                                               "New=4\n"
                                               "\n"
                                               "[Mine]\n"
                                               "a=1\n"
                                               "just text\n"
                                               "[audio]\n"
                                               "SR=9\n"));
    }

    void lineEndsAndEncodings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("rewritten");
        // Valid UTF-8 is read as UTF-8 and written back unchanged.
        QTest::newRow("LF, UTF-8") << QByteArray("[Audio]\nASIO Driver=Ger\xC3\xA4t\n") << QString::fromUtf8("Gerät")
                                   << QByteArray("[Audio]\nASIO Driver=Ger\xC3\xA4t\nSR=1\n");
        // The file's CR LF line end is used for the appended line too.
        QTest::newRow("CR LF") << QByteArray("[Audio]\r\nASIO Driver=X\r\n") << "X"
                               << QByteArray("[Audio]\r\nASIO Driver=X\r\nSR=1\r\n");
        // Lone CRs are read as line breaks, and the rewrite uses LF for the whole file.
        QTest::newRow("CR alone") << QByteArray("[Audio]\rASIO Driver=X\r") << "X"
                                  << QByteArray("[Audio]\nASIO Driver=X\nSR=1\n");
        // A last line without a break gets one when the file is written again.
        QTest::newRow("no final break") << QByteArray("[Audio]\nASIO Driver=X") << "X"
                                        << QByteArray("[Audio]\nASIO Driver=X\nSR=1\n");
        // Bytes that are not valid UTF-8 are read as Windows-1252. The rewrite stores the same
        // text as UTF-8 and keeps the file's CR LF.
        QTest::newRow("Windows-1252") << QByteArray("[Audio]\r\nASIO Driver=Ger\xE4t \x80\r\n")
                                      << QString::fromUtf8("Gerät €")
                                      << QByteArray("[Audio]\r\nASIO Driver=Ger\xC3\xA4t \xE2\x82\xAC\r\nSR=1\r\n");
        // The byte-order mark is not part of the first section's name, and it is written back at
        // the start.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Audio]\nASIO Driver=X\n") << "X"
                                         << QByteArray("\xEF\xBB\xBF[Audio]\nASIO Driver=X\nSR=1\n");
    }
    void lineEndsAndEncodings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, driver);
        QFETCH(QByteArray, rewritten);
        TProfileFile profile = TProfileFile::FromBytes(file);
        QCOMPARE(profile.ReadString("Audio", "ASIO Driver", "d"), driver);
        profile.WriteInteger("Audio", "SR", 1);
        QCOMPARE(profile.ToBytes(), rewritten);
    }

    void aValueStaysOneLine()
    {
        TProfileFile profile = TProfileFile::FromBytes({});
        // The value holds CR LF and LF with text that looks like a section header. Each line-break
        // character is written as a blank, so "name\r\n[Layout]\nStyle=2" reads back as "name
        // [Layout] Style=2" and no Layout section appears.
        profile.WriteString("Audio", "ASIO Driver", "name\r\n[Layout]\nStyle=2");
        const auto back = TProfileFile::FromBytes(profile.ToBytes());
        QCOMPARE(back.Sections(), QStringList{"Audio"});
        QCOMPARE(back.ReadString("Audio", "ASIO Driver", "d"), QStringLiteral("name  [Layout] Style=2"));
    }

    // ---- Writing the file --------------------------------------------------

    void writeCreatesFolderAndReplacesFile()
    {
        // QTemporaryDir removes the folder and everything in it when it goes out of scope.
        QTemporaryDir dir;
        // Neither "config" nor "Duradir" exists yet; UpdateFile has to create both.
        const QString name = dir.filePath("config/Duradir/Duradir.INI");
        // Constructing from a name reads that file if it exists; here it does not, so the profile
        // starts empty.
        TProfileFile first(name);
        first.WriteInteger("Layout", "Style", 1);
        first.UpdateFile();
        QCOMPARE(readAll(name), QByteArray("[Layout]\nStyle=1\n"));
        // The second profile reads Style=1 from disk and replaces it, showing that the new
        // contents take the old file's place.
        TProfileFile second(name);
        second.WriteInteger("Layout", "Style", 2);
        second.UpdateFile();
        QCOMPARE(readAll(name), QByteArray("[Layout]\nStyle=2\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath("config/Duradir")).entryList(QDir::Files), QStringList{"Duradir.INI"});

        // A settings file that is a symbolic link (kept with other dot files)
        // stays a link; its target gets the new contents.
        QVERIFY(QFile::link(name, dir.filePath("link.INI")));
        // Written through the link name: the check below shows that the link is still a link and
        // that the file it points to got the new text.
        TProfileFile linked(dir.filePath("link.INI"));
        linked.WriteInteger("Layout", "Style", 1);
        linked.UpdateFile();
        QVERIFY(QFileInfo(dir.filePath("link.INI")).isSymLink());
        QCOMPARE(readAll(name), QByteArray("[Layout]\nStyle=1\n"));
    }

    // Each row makes UpdateFile fail in a different way; the test expects the same error and an
    // untouched file in every row.
    void failedWriteKeepsTheFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("parent is a file") << "parent is a file";
        QTest::newRow("folder in its place") << "folder in its place";
        QTest::newRow("too large to read") << "too large to read";
    }
    void failedWriteKeepsTheFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QString name = dir.filePath("Duradir.INI");
        // The comment line and the unknown section make any partial or rebuilt write visible in
        // the final comparison.
        QByteArray old = "[Layout]\nStyle=2\n; my notes, to be kept\n[Mine]\nkey=value\n";
        // "plain" is a regular file, so "plain/Duradir.INI" cannot be created. The old text goes
        // into "plain" so its survival can be checked.
        if (how == "parent is a file") {
            QVERIFY(writeAll(dir.filePath("plain"), old));
            name = dir.filePath("plain/Duradir.INI");
        } else if (how == "folder in its place") {
            // A folder takes the settings file's name, so there is no file that could be replaced.
            QVERIFY(QDir(dir.path()).mkdir("Duradir.INI"));
        } else if (how == "too large to read") {
            // Appending MaxFileBytes bytes to the first part makes the file larger than that
            // limit, so the profile cannot take all of it in. The update must then fail rather
            // than write a file holding only the new keys.
            old += QByteArray(TProfileFile::MaxFileBytes, ';');
            QVERIFY(writeAll(name, old));
        } else {
            QVERIFY(writeAll(name, old));
        }
        // Reads the existing file, when there is one, at construction; later writes change only
        // the copy in memory until UpdateFile.
        TProfileFile profile(name);
        profile.WriteInteger("Layout", "Style", 0);
        profile.WriteString("Audio", "ASIO Driver", QString(500, u'd')); // more than the size limit below

        // Returns the exception's text, or an empty string on success. Only EProfileWriteError is
        // caught, so any other exception fails the test.
        auto update = [&] {
            try {
                profile.UpdateFile();
            } catch (const EProfileWriteError& e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        QString error;
        if (how == "disk full") {
            // A 64-byte limit is far below the 500-character driver line. The limit lasts only for
            // this block, so the checks that follow read with normal limits.
            FileSizeLimit limit(64);
            QVERIFY(limit.Active());
            error = update();
        } else if (how == "read-only folder") {
            // Leaves the folder readable and searchable but not writable, so nothing new can be
            // created in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // A probe write shows whether the permission actually binds this user.
            const bool writable = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
            if (writable) {
                QFile::remove(dir.filePath("probe"));
                // Write permission is given back before skipping, so QTemporaryDir can still
                // remove the folder.
                QFile::setPermissions(dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("this user may write into a read-only folder (root); the disk-full row covers the failure");
            }
            error = update();
            // Restored right after the call, for the same reason as before the skip.
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            error = update();
        }
        // The message is "Unable to write to " followed by the file name exactly as given.
        QCOMPARE(error, QStringLiteral("Unable to write to ") + name);
        if (how == "parent is a file")
            QCOMPARE(readAll(dir.filePath("plain")), old);
        else if (how == "folder in its place")
            QVERIFY(QFileInfo(name).isDir());
        else
            QCOMPARE(readAll(name), old);
        // Nothing else, no temporary file, stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    // Temporary files that writes cut short by a kill left behind go; only
    // ours, by their exact name, and none that a write holds now.
    void staleTemporaryFilesGo()
    {
        // The settings file that the stale temporary files sit beside; its contents must survive
        // the cleanup.
        QTemporaryDir dir;
        const QString name = dir.filePath("Duradir.INI");
        QVERIFY(writeAll(name, "[Layout]\nStyle=1\n"));
        // These names match the pattern: the settings file name, a dot, then exactly six letters
        // or digits.
        const QStringList stale{"Duradir.INI.aB3xZ9", "Duradir.INI.123456"};
        // These miss it: five or seven characters, a dash, another letter case, another base name,
        // or an extra suffix. "Held01" matches but is locked below.
        const QStringList kept{"Duradir.INI.abc12",  "Duradir.INI.abc1234", "Duradir.INI.ab-123",
                               "duradir.ini.abcdef", "Other.INI.abcdef",    "Duradir.INI.abcdef.bak",
                               "Duradir.INI.Held01"};
        // Every candidate gets real contents, so a removal cannot be explained by the file being
        // empty.
        for (const QString& file : stale + kept)
            QVERIFY(writeAll(dir.filePath(file), "[Layout]\n"));
        // A folder and a link of the pattern are never ours to remove.
        QVERIFY(QDir(dir.path()).mkdir("Duradir.INI.Folder"));
        // The link's name fits the pattern, and it points to a file that exists.
        QVERIFY(QFile::link(dir.filePath("Other.INI.abcdef"), dir.filePath("Duradir.INI.Link01")));
        // A write under way holds its file locked.
        const int held = ::open(QFile::encodeName(dir.filePath("Duradir.INI.Held01")).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        // flock returns 0 once the exclusive lock is held.
        QCOMPARE(::flock(held, LOCK_EX), 0);

        // The return value counts the removed files: the two stale ones, and not the folder, the
        // link or the locked file.
        QCOMPARE(RemoveStaleTempFiles(name), 2);
        ::close(held);
        // QDir::System also lists symbolic links whatever their target, so a removed or kept link
        // shows up either way.
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QStringList expected = kept + QStringList{"Duradir.INI", "Duradir.INI.Folder", "Duradir.INI.Link01"};
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        // The settings file itself is never taken for a temporary file.
        QCOMPARE(readAll(name), QByteArray("[Layout]\nStyle=1\n"));

        // Once the write has let go, its file counts as stale.
        QCOMPARE(RemoveStaleTempFiles(name), 1);
        QVERIFY(!QFile::exists(dir.filePath("Duradir.INI.Held01")));
        // No folder: nothing to do.
        QCOMPARE(RemoveStaleTempFiles(dir.filePath("none/Duradir.INI")), 0);
    }

    // ---- The settings record ----------------------------------------------

    void noFileGivesEveryDefault()
    {
        QTemporaryDir dir;
        // No file exists at this path, so every field keeps its default.
        const TSettingsValues v = LoadSettingsValues(dir.filePath("Duradir.INI"));
        QCOMPARE(QSize(v.iWidth, v.iHeight), QSize(770, 500));
        QCOMPARE(QPoint(v.iLeft, v.iTop), QPoint(1, 1));
        // The box's placeholder text: the driver selection takes the first driver.
        QCOMPARE(v.stAsioDriver, QStringLiteral("Select an audio interface"));
        QCOMPARE(v.iSampleRate, 0); // 44100 Hz
        QCOMPARE(v.iTime, 3);       // "50us/div"
        QCOMPARE(v.iUnit1, 0);      // "%Fs"
        QCOMPARE(v.iUnit2, 0);
        QCOMPARE(v.iTriggerChannel, 0); // CH1
        QCOMPARE(v.iTriggerPlus, 0);
        QCOMPARE(v.iTriggerMinus, 0);
        QCOMPARE(v.iTriggerLevel, 0);
        QCOMPARE(v.GeneratorFrequencyText, QStringLiteral("1000"));
        QCOMPARE(v.GeneratorLevel, -54);
        QCOMPARE(v.stKalmVWertCH1, QStringLiteral("100"));
        QCOMPARE(v.stKalmVWertCH2, QStringLiteral("100"));
        QCOMPARE(v.siKalmVMaxYCH1, 100.0f);
        QCOMPARE(v.siKalmVMaxYCH2, 100.0f);
        QCOMPARE(v.iLvX1, 1);
        QCOMPARE(v.iLvX2, 1);
        QCOMPARE(v.itrCH1Offset, 10);
        QCOMPARE(v.itrCH2Offset, -10);
        QCOMPARE(v.bStyleindex, std::uint8_t(0));
        QCOMPARE(QRect(v.iFFTleft, v.iFFTtop, v.iFFTWidth, v.iFFTheigth), QRect(1, 1, 640, 480));
        QCOMPARE(QRect(v.iytleft, v.iyttop, v.iytWidth, v.iytheigth), QRect(10, 10, 700, 450));
        QCOMPARE(QRect(v.iViewerleft, v.iViewertop, v.iViewerWidth, v.iViewerHeight), QRect(10, 10, 550, 300));
        QCOMPARE(QPoint(v.ixyleft, v.ixytop), QPoint(20, 20));
        // An empty file is the same.
        QCOMPARE(firstDifference(LoadSettingsValues(TProfileFile::FromBytes({})), v), QString());
        // The read order covers every row once.
        QList<int> steps;
        // Collects each row's ReadStep to check the read order.
        for (const TSettingRow& row : SettingsTable())
            steps.append(row.ReadStep);
        // After sorting, the steps must run 1, 2, 3 and so on, with no gap and no repeat, one per
        // row.
        std::sort(steps.begin(), steps.end());
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i], i + 1);
    }

    void fileWrittenByHand()
    {
        // Uses names in other letter cases, blanks around the key and the value, and CR LF line
        // ends.
        const auto profile = TProfileFile::FromBytes("[AUDIO]\r\n"
                                                     "asio driver = Signal Simulator\r\n"
                                                     "[Xy]\r\n"
                                                     "Left=33\r\n"
                                                     "TOP=44\r\n"
                                                     "[layout]\r\n"
                                                     "HEIGHT=600\r\n"
                                                     "style=257\r\n"
                                                     "[scope]\r\n"
                                                     "time=0x4\r\n"
                                                     "UNIT1=-3\r\n"
                                                     "[CAL]\r\n"
                                                     "ch1mv=\r\n");
        // This overload reads from a profile already in memory rather than from a path.
        const TSettingsValues v = LoadSettingsValues(profile);
        QCOMPARE(v.stAsioDriver, QStringLiteral("Signal Simulator"));
        QCOMPARE(QPoint(v.ixyleft, v.ixytop), QPoint(33, 44));
        QCOMPARE(v.iHeight, 600);
        // 257 is 0x101, whose low byte is 1.
        QCOMPARE(v.bStyleindex, std::uint8_t(1)); // kept in 8 bits
        // The hexadecimal "0x4" is read as 4.
        QCOMPARE(v.iTime, 4);                     // "100us/div"
        QCOMPARE(v.iUnit1, 0);                    // a negative unit reads as the first
        // Width is missing from the file and keeps its default even though height is read.
        QCOMPARE(v.iWidth, 770);
        // A calibration text is a text: empty stays empty.
        QCOMPARE(v.stKalmVWertCH1, QString());
    }

    void unreadableValuesGiveTheDefault_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Each row holds exactly one unreadable value, so the whole record must equal a
        // default-constructed one.
        QTest::newRow("integer garbage") << QByteArray("[Layout]\nWidth=wide\n");
        QTest::newRow("integer empty") << QByteArray("[Scope]\nTime=\n");
        // -99999999999 lies beyond 32 bits, so it is rejected rather than wrapped.
        QTest::newRow("integer overflow") << QByteArray("[Sine]\ntr=-99999999999\n");
        QTest::newRow("driver empty") << QByteArray("[Audio]\nASIO Driver=\n");
        // A frequency of only blanks falls back to "1000", whereas the empty calibration text in
        // fileWrittenByHand stays empty.
        QTest::newRow("frequency empty") << QByteArray("[Sine]\nf=  \n");
        QTest::newRow("float garbage") << QByteArray("[Cal]\nCH1=100mV\n");
        // 1e300 fits in a double but not in a float, so the 32-bit field keeps its default.
        QTest::newRow("float beyond 32 bits") << QByteArray("[Cal]\nCH2=1e300\n");
        QTest::newRow("float not a number") << QByteArray("[Cal]\nCH1=NAN\n");
        // Time under Layout is not Scope/Time, so it is ignored.
        QTest::newRow("key in another section") << QByteArray("[Layout]\nTime=7\n");
    }
    void unreadableValuesGiveTheDefault()
    {
        QFETCH(QByteArray, file);
        const TSettingsValues v = LoadSettingsValues(TProfileFile::FromBytes(file));
        // A default-constructed TSettingsValues holds every default.
        QCOMPARE(firstDifference(v, TSettingsValues()), QString());
    }

    // The same file is read under two locales; each value is accepted only under its own decimal
    // separator.
    void decimalCommaOnlyUnderACommaLocale()
    {
        const auto profile = TProfileFile::FromBytes("[Cal]\nCH1=1,5\nCH2=2.5\n");
        QLocale::setDefault(QLocale::c());
        TSettingsValues v = LoadSettingsValues(profile);
        QCOMPARE(v.siKalmVMaxYCH1, 100.0f);
        QCOMPARE(v.siKalmVMaxYCH2, 2.5f);
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        v = LoadSettingsValues(profile);
        QCOMPARE(v.siKalmVMaxYCH1, 1.5f);
        QCOMPARE(v.siKalmVMaxYCH2, 100.0f);
    }

    void fileFromScratchInTheTablesOrder()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("Duradir.INI");
        // Saving the defaults to a path where nothing exists yet writes the whole table in its
        // order, with LF line ends.
        SaveSettingsValues(TSettingsValues(), name);
        // The file must match DefaultFile byte for byte, keys spelled as shown there.
        QCOMPARE(QString::fromUtf8(readAll(name)), QString::fromLatin1(DefaultFile));
        QCOMPARE(TProfileFile(name).Sections(),
                 (QStringList{"Audio", "Layout", "Trigger", "Sine", "Scope", "Cal", "FFT", "YT", "Viewer", "XY"}));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("de_DE") << "de_DE";
    }
    void roundTrip()
    {
        QFETCH(QString, locale);
        // Both the save and the load below run under this locale.
        QLocale::setDefault(QLocale(locale));
        QTemporaryDir dir;
        const QString name = dir.filePath("Duradir.INI");
        const TSettingsValues v = changedValues();
        SaveSettingsValues(v, name);
        // Every row of the table must survive the write and the read back.
        QCOMPARE(firstDifference(LoadSettingsValues(name), v), QString());
        // The 32-bit calibration is written with the digits of its 32-bit value.
        const QString cal = TProfileFile(name).ReadString("Cal", "CH1", {});
        QCOMPARE(cal, locale == "C" ? QStringLiteral("0.100000001490116") : QStringLiteral("0,100000001490116"));

        // The settings record's part goes to and from tinidata.
        TIniData d;
        // StoreInIniData puts the trigger level into the field iTriggerOffset.
        StoreInIniData(v, d);
        QCOMPARE(d.iTriggerOffset, v.iTriggerLevel);
        // "back" starts from the defaults with the level and the driver copied in, and the checks
        // cover the fields TakeFromIniData sets.
        TSettingsValues back;
        back.iTriggerLevel = v.iTriggerLevel;
        back.stAsioDriver = v.stAsioDriver;
        TakeFromIniData(d, back);
        QCOMPARE(back.bStyleindex, v.bStyleindex);
        QCOMPARE(back.ixytop, v.ixytop);
        QCOMPARE(back.iViewerHeight, v.iViewerHeight);
        QCOMPARE(back.itrCH2Offset, v.itrCH2Offset);
    }

    void rewriteOfAHandWrittenFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("Duradir.INI");
        // Uses a '#' comment, a lower-case section, an extra key, an upper-case key, a lower-case
        // XY section and an unknown Plugins section, all with CR LF.
        QVERIFY(writeAll(name, "# tuned by hand\r\n"
                               "[audio]\r\n"
                               "Asio Driver=Old\r\n"
                               "Favourite=JACK: system\r\n"
                               "[Scope]\r\n"
                               "LVX1=5\r\n"
                               "[xy]\r\n"
                               "LEFT=1\r\n"
                               "[Plugins]\r\n"
                               "x=y\r\n"));
        TSettingsValues v = changedValues();
        v.iLvX1 = -1; // no row selected: the stored row stays
        // The save rewrites the existing file and keeps what the table does not name.
        SaveSettingsValues(v, name);
        const QByteArray after = readAll(name);
        // The driver takes the file's "Asio Driver" spelling, SR is appended after Favourite, the
        // section's last key, and LVX1 keeps 5.
        QVERIFY(after.startsWith("# tuned by hand\r\n[audio]\r\nAsio Driver=JACK: system\r\n"
                                 "Favourite=JACK: system\r\nSR=2\r\n[Scope]\r\nLVX1=5\r\n"));
        // LEFT becomes 41 in the file's spelling, the missing top is appended inside [xy], and
        // Plugins follows unchanged.
        QVERIFY(after.contains("[xy]\r\nLEFT=41\r\ntop=42\r\n[Plugins]\r\nx=y\r\n"));
        // No second XY section is added for the lower-case one.
        QVERIFY(!after.contains("\n[XY]"));
        // No new lvx1 line is added next to LVX1; the two matches are LVX1 and lvx1offset.
        QCOMPARE(after.toLower().count("lvx1"), 2); // LVX1 and lvx1offset
        QCOMPARE(LoadSettingsValues(name).iLvX1, 5);
        // No doubled CR and every LF preceded by CR: the whole file keeps CR LF.
        QVERIFY(!after.contains("\r\r") && after.count('\n') == after.count("\r\n"));
    }

    void saveThatFailsRaisesTheError()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("Duradir.INI");
        const QByteArray old = "[Layout]\nStyle=2\n[Mine]\nkept=1\n";
        QVERIFY(writeAll(name, old));
        // 32 bytes is less than the default record needs, so the write fails partway.
        FileSizeLimit limit(32);
        QVERIFY(limit.Active());
        try {
            SaveSettingsValues(TSettingsValues(), name);
            // Reached only when no exception was thrown.
            QFAIL("no error");
        } catch (const EProfileWriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + name);
            // FileName returns the path exactly as passed to the save.
            QCOMPARE(e.FileName(), name);
        }
        // The old file, with its unknown section, stays as it was.
        QCOMPARE(readAll(name), old);
    }

    void whereTheFileLives()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("bin");
        QVERIFY(QDir().mkpath(program));
        // Saved so the variable can be restored and later tests see the same environment.
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("xdg").toUtf8());
        // No Duradir.INI lies in the program folder, so the name points under
        // XDG_CONFIG_HOME/Duradir.
        const QString inConfig = SettingsFileName(program);
        QCOMPARE(inConfig, dir.filePath("xdg/Duradir/Duradir.INI"));
        // The folder comes with the first write.
        SaveSettingsValues(TSettingsValues(), inConfig);
        QVERIFY(QFileInfo(inConfig).isFile());
        // A file beside the program wins (a portable install).
        QVERIFY(writeAll(program + "/Duradir.INI", "[Layout]\nStyle=1\n"));
        // Once a file lies in the program folder, it is chosen over the one in the config folder.
        QCOMPARE(SettingsFileName(program), program + "/Duradir.INI");
        // The drivers' settings lie beside the settings file, wherever it is.
        QCOMPARE(DriverSettingsFileName(SettingsFileName(program)), program + "/drivers.ini");
        QCOMPARE(DriverSettingsFileName(inConfig), dir.filePath("xdg/Duradir/drivers.ini"));
        // The loaded record comes from the program folder's file, which sets Style=1.
        QCOMPARE(LoadSettingsValues(SettingsFileName(program)).bStyleindex, std::uint8_t(1));
        // Puts XDG_CONFIG_HOME back as it was, unsetting it if it was not set before.
        if (savedXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedXdg);
        // Without XDG_CONFIG_HOME: ~/.config.
        const QByteArray savedHome = qgetenv("HOME");
        // HOME points at the temporary folder so that the ~/.config fallback lands there.
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", dir.path().toUtf8());
        // The "elsewhere" folder does not exist and holds no file, so the name falls back to
        // HOME/.config/Duradir.
        QCOMPARE(SettingsFileName(dir.filePath("elsewhere")), dir.filePath(".config/Duradir/Duradir.INI"));
        // HOME is restored before XDG_CONFIG_HOME is set again.
        qputenv("HOME", savedHome);
        if (!savedXdg.isNull())
            qputenv("XDG_CONFIG_HOME", savedXdg);
    }
};

DURADIR_CORE_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
