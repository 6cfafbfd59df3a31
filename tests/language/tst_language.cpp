/*
 * Qt Test cases for the language layer. They cover reading a language file's bytes, looking up
 * text ids, choosing a German file at startup from the locale variables, refusing unreadable or
 * oversized files, and translating tagged widgets and actions. Tests put their input into one
 * shared temporary folder through write and make it the file in effect through load. cleanup
 * resets the loaded texts after every test, so none sees another's file. Data-driven checks pair a
 * _data slot of rows with a slot that fetches them. ProgramTextIds is the set of ids and English
 * defaults that the shipped file must match exactly.
 */
#include "core/language.h"
#include "core/notices.h"
#include "core/uitext.h"
#include "dialogrecorder.h"
#include "testmain.h"
#include "ui/formtranslation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <sys/stat.h>

namespace {

// Every text id the program uses, each with one English default.
const QList<QPair<int, QString>> ProgramTextIds = {
    {101, "File"},
    {102, "Save (Scope)"},
    {103, "Open"},
    {104, "Clipboard"},
    {105, "Close"},
    {106, "Modules"},
    {107, "Reset"},
    {108, "Help"},
    {109, "Help"},
    {110, "Export as BMP"},
    {120, "Time"},
    {121, "Buffer"},
    {122, "Audio interface"},
    {123, "Sample rate"},
    {124, "Audio settings..."},
    {125, "Buffer size too small! Set at least 1024 under \"Audio settings...\""},
    {130, "CH1 off"},
    {131, "CH2 off"},
    {133, "Copied to clipboard"},
    {134, "Select first an audio interface"},
    {136, "Calibration data CH1/CH2 invalid! Can not set y scale."},
    {137, "Select first unit \"Fs\" to calibrate!"},
    {138, "Voltage input format wrong! Enter the RMS voltage of the sine fed in, in mV, as a number (for example %1)."},
    {139, "No measurement data to calibrate! Start first a scope view of the calibration signal"},
    {140, "Calibration done"},
    {141, "Audio interface not suitable: Sample rate 44100Hz or higher not supported"},
    {143, "The FFT needs the 10ms/div timebase for full resolution."},
    {145, "Min sample rate 96kHz or higher recommended"},
    {146, "Device lost"},
    {147, "The audio device was lost."},
    {148, "The scope starts again when it returns."},
    {149, "The scope is stopped."},
    {150, "Device failed"},
    {151, "The audio device failed."},
    {152, "full scale %1 mV"},
    {153, "Math"},
    {154, "ZoomOut"},
    {155, "Refresh"},
    {156, "Standard"},
    {157, "Fast"},
    {158, "Style"},
    {159, "Next style"},
    {160, "Start/Stop"},
    {161, "Start"},
    {162, "Stop"},
    {163, "Export as CSV"},
    {164, "Audio device failed!"},
    {165, "The manual cannot be opened:"},
    {200, "Common"},
    {201, "Save (FFT)"},
    {202, "FFT1 Clipboard"},
    {203, "FFT2 Clipboard "},
    {204, "Copied to clipboard"},
    {205, "No data to copy"},
    {206, "Unit"},
    {300, "Save (XY)"},
    {400, "Save (yt)"},
    {401, "Clear"},
    {402, "Clock(s) "},
    {403, "yt logger still active! Press \"Stop\" to quit"},
    {404, "Urms"},
    {405, "Freq"},
    {406, "The yt logger was still logging when Duradir last ended. Its journal was kept as  %1  (the last %2 such "
          "journals are kept beside it)."},
    {407, "yt logger"},
    {408, "The yt journal cannot be written (%1). Logging goes on; the log is kept in this window only."},
    {409, "Sec"},
    {410, "Cannot write %1: %2"},
    {500, "Sine "},
    {501, "Buffer size:"},
    {502, "Noise:"},
    {503, "Off"},
    {504, "Sine"},
    {505, "Square"},
    {506, "Triangle"},
    {507, "Signal:"},
    {508, "Frequency:"},
    {509, "Level:"},
    {510, "Phase:"},
    {511, "Add output %1 (loopback)"},
    {512, "A new buffer size takes effect at the next start."},
    {513, "The buffer size must lie between %1 and %2 samples (%3 entered)."},
    {601, "Stop (Single)"},
    {602, "Armed"},
    {603, "Autoset: no signal on CH1 or CH2, nothing changed."},
    {604, "Autoset: CH1 has no signal and stays as it was."},
    {605, "Autoset: CH2 has no signal and stays as it was."},
    {610, "Trigger mode"},
    {613, "Single"},
    {614, "Arm"},
    {615, "Single: wait for the next trigger event"},
    {616, "Trigger point on the screen"},
    {617, "Hysteresis (%Fs)"},
    {618, "Off"},
    // The sweep window.
    {801, "Start (Hz)"},
    {802, "Stop (Hz)"},
    {803, "Points/decade"},
    {804, "Level (dB)"},
    {805, "Settle (s)"},
    {806, "Reference"},
    {807, "Measured"},
    {808, "Unwrap phase"},
    {809, "THD in"},
    {810, "Start"},
    {811, "Cancel"},
    {812, "Save (Sweep)"},
    {813, "Save CSV"},
    {815, "Gain (dB)"},
    {816, "Phase (°)"},
    {817, "Output"},
    {818, "Auto"},
    {819, "Start the scope first: the sweep measures through it."},
    {820, "-3 dB at"},
    {821, "Sweep cancelled"},
    {822, "Sweep"},
    {824, "The file could not be written:"},
    {825, "The stop frequency must lie above the start frequency."},
    {826, "The stop frequency may be at most 0.45 x the sample rate (%1 Hz)."},
    {827, "The measured channel must differ from the reference."},
    {828, "Largest gain:"},
    {829, "Phase"},
    {831, "Device under test (in a loop-back)"},
    {832, "Low-pass (1st order)"},
    {833, "High-pass (1st order)"},
    {834, "Band-pass (2nd order)"},
    {835, "Between output and input:"},
    {836, "Filter:"},
    {837, "Corner / centre:"},
    {838, "Q (band-pass):"},
    {839, "2nd harmonic:"},
    {840, "3rd harmonic:"},
    {830, "THD (cyan), THD+N (green)"},
    {700, "The chosen inputs are not on this device: CH1 and CH2 show inputs 1 and 2."},
    {701, "The chosen outputs are not on this device: the generator plays on outputs 1 and 2."},
    {702, "not connected"},
    {703, "Input of CH1"},
    {704, "Input of CH2"},
    {705, "Out"},
    {706, "The output the tone plays on"},
    {707, "A second output for the tone, or none"},
    {708, "Noise"},
    {652, "Mean (DC)"},
    {653, "Pk-Pk"},
    {656, "Crest"},
    {657, "Frequency"},
    {658, "Period"},
    {659, "Duty"},
    {660, "Rise 10-90%"},
    {661, "Fall 90-10%"},
    {662, "Measurements of the last capture in the channel's unit; dBFS, dBu and dBV of Urms (AC+DC); dBu and dBV once "
          "the channel is calibrated (mVac)."},
    {663, "Measurements"},
    {664, "Cursors"},
    {750, "Transform size (Live)"},
    {751, "Averaging"},
    {752, "Avg. off"},
    {753, "Avg. 4"},
    {754, "Avg. 16"},
    {755, "Avg. exp."},
    {756, "Peak hold"},
};

// Builds an environment holding only the listed "NAME=value" assignments, so the locale rows never
// see the real process environment. The name is everything before the first '=' and the value
// everything after it. "LC_ALL=" therefore sets LC_ALL to an empty value rather than leaving it
// out, which the row "empty LC_ALL is not set" needs.
QProcessEnvironment environment(const QStringList& assignments)
{
    QProcessEnvironment env;
    // section with no end index runs to the last field, so a value that itself holds '=' stays
    // whole.
    for (const QString& a : assignments)
        env.insert(a.section(u'=', 0, 0), a.section(u'=', 1));
    return env;
}

// An unopenable file gives an empty array, so shippedFile's isEmpty check also fails when the
// source file is missing.
QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// Shares one temporary folder across all test functions; each loaded file overwrites the same name
// in it.
class TestLanguage : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Writes bytes under name in the shared folder, truncating any earlier file, and returns the
    // full path. An open or short-write failure ends the whole run with qFatal instead of failing
    // one check.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Loads bytes as the language file and checks that it took.
    void load(const QByteArray& bytes)
    {
        // Every load uses the same file name, so it replaces whatever an earlier test wrote. A
        // non-null LanguageTexts() afterwards shows the texts are in effect, not just that the
        // call returned true.
        QVERIFY(LoadLanguageFile(write("qvS_DE.txt", bytes)));
        QVERIFY(LanguageTexts());
    }

private slots:
    // Runs before each test function, including each data row, so a broken temporary folder fails
    // the test that would use it.
    void init() { QVERIFY(dir_.isValid()); }
    // Runs after each test; withoutLanguageFile and translateFormWithoutFile rely on it to start
    // with no texts in effect.
    void cleanup() { ResetLanguageTexts(); }

    // Each row gives file bytes, an id and two results. lookup is the raw LookupUIText result.
    // shown is GetUIText with "English" as the default. They differ only where the id is missing.
    // For example, a file lacking 206 looks up "206", the id's digits, and GetUIText turns that
    // into the default "English". Ids of 100 or less give "Fehler Text Id" from both, whatever the
    // file holds.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("lookup"); // LookupUIText
        QTest::addColumn<QString>("shown");  // GetUIText with the default "English"
        const QString en = "English";
        QTest::newRow("entry") << QByteArray("101_Datei\r\n") << 101 << "Datei"
                               << "Datei";
        QTest::newRow("only the first underscore separates")
            << QByteArray("201_FFT_speichern\r\n") << 201 << "FFT_speichern"
            << "FFT_speichern";
        QTest::newRow("blanks belong to the text")
            << QByteArray("402_Takt (s) \r\n101_ Datei\r\n") << 402 << "Takt (s) "
            << "Takt (s) ";
        // Lines are sorted before lookup: "101_Akte" sorts before "101_Datei", so Akte is found
        // first even though Datei comes first in the file.
        QTest::newRow("two lines: the one sorting first wins")
            << QByteArray("101_Datei\r\n101_Akte\r\n") << 101 << "Akte"
            << "Akte";
        // Ignoring case, the order is "101_Akte", "101_BLATT", "101_datei", so Akte wins over
        // lowercase datei, which would come last only in a case-sensitive order.
        QTest::newRow("sorted without regard to case")
            << QByteArray("101_datei\r\n101_Akte\r\n101_BLATT\r\n") << 101 << "Akte"
            << "Akte";
        // The two lines are equal apart from case, so only the one earlier in the file survives
        // reading.
        QTest::newRow("lines equal apart from case: the earlier")
            << QByteArray("101_DATEI\r\n101_Datei\r\n") << 101 << "DATEI"
            << "DATEI";
        QTest::newRow("missing id") << QByteArray("101_Datei\r\n") << 206 << "206" << en;
        // A translation equal to the id's digits looks just like a missing entry, so GetUIText
        // shows the default.
        QTest::newRow("translation is the id's digits") << QByteArray("140_140\r\n") << 140 << "140" << en;
        QTest::newRow("empty translation") << QByteArray("101_\r\n") << 101 << ""
                                           << "";
        QTest::newRow("id 100") << QByteArray("100_Hundert\r\n") << 100 << "Fehler Text Id"
                                << "Fehler Text Id";
        QTest::newRow("id 0") << QByteArray("101_Datei\r\n") << 0 << "Fehler Text Id"
                              << "Fehler Text Id";
        QTest::newRow("negative id") << QByteArray("-5_x\r\n") << -5 << "Fehler Text Id"
                                     << "Fehler Text Id";
        // The key is the id's digits followed by '_', so "1010_" never matches id 101.
        QTest::newRow("longer id is another id") << QByteArray("1010_x\r\n") << 101 << "101" << en;
        QTest::newRow("id digits of a longer id") << QByteArray("101_Datei\r\n") << 10 << "Fehler Text Id"
                                                  << "Fehler Text Id";
        // Ids are matched as text, not parsed as numbers, so a leading zero or leading blank makes
        // a different key.
        QTest::newRow("leading zero") << QByteArray("0101_x\r\n") << 101 << "101" << en;
        QTest::newRow("leading blank") << QByteArray(" 101_x\r\n") << 101 << "101" << en;
        QTest::newRow("no underscore") << QByteArray("101 Datei\r\n") << 101 << "101" << en;
        // Ignoring case, '0' and '1' sort before '_', so the order is "1010_a", "101_Datei",
        // "10_b". The lookup must step past the longer id sorted before 101 rather than stop at
        // the first line sharing its digits.
        QTest::newRow("id beside a longer id sorting first")
            << QByteArray("1010_a\r\n101_Datei\r\n10_b\r\n") << 101 << "Datei"
            << "Datei";
        QTest::newRow("LF, CR and CR LF line ends") << QByteArray("104_a\n101_Datei\r102_b\r\n") << 101 << "Datei"
                                                    << "Datei";
        // A lone CR ends a line, so "tei" becomes its own line and 101 reads "Da".
        QTest::newRow("CR ends a line") << QByteArray("101_Da\rtei") << 101 << "Da"
                                        << "Da";
        QTest::newRow("last line without line end") << QByteArray("102_b\r\n101_Datei") << 101 << "Datei"
                                                    << "Datei";
        // Single bytes 0xD6, 0xE4, 0xF6, 0xFC, 0xDF and 0x80 decode to Ö, ä, ö, ü, ß and the euro
        // sign.
        QTest::newRow("Windows-1252 umlauts") << QByteArray("103_\xD6"
                                                            "ffnen \xE4\xF6\xFC\xDF\x80\r\n")
                                              << 103 << "Öffnen äöüß€"
                                              << "Öffnen äöüß€";
        // The two UTF-8 bytes of Ö decode as two Windows-1252 characters, so the text comes out as
        // "Ã–ffnen".
        QTest::newRow("UTF-8 bytes are read as Windows-1252") << QByteArray("103_\xC3\x96"
                                                                            "ffnen\r\n")
                                                              << 103 << "Ã–ffnen"
                                                              << "Ã–ffnen";
        // The three byte-order-mark bytes decode to three characters in front of "101_", so the
        // first line no longer starts with the key.
        QTest::newRow("UTF-8 byte-order mark spoils the first line") << QByteArray("\xEF\xBB\xBF"
                                                                                   "101_Datei\r\n102_b\r\n")
                                                                     << 101 << "101" << en;
        QTest::newRow("line after the byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                                      "101_Datei\r\n102_b\r\n")
                                                        << 102 << "b"
                                                        << "b";
        // The length 16 is given because the bytes hold NULs. A NUL follows every character, so no
        // line starts with "101_".
        QTest::newRow("UTF-16 never matches") << QByteArray("\xFF\xFE"
                                                            "1\0"
                                                            "0\0"
                                                            "1\0"
                                                            "_\0"
                                                            "D\0\r\0\n\0",
                                                            16)
                                              << 101 << "101" << en;
        // The explicit length 9 keeps the NUL in the bytes. The expected strings pass length 3 for
        // the same reason.
        QTest::newRow("NUL byte belongs to the text")
            << QByteArray("101_a\0b\r\n", 9) << 101 << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        // A line of 300000 characters comes back whole, with no cap on line length.
        QTest::newRow("overlong line") << QByteArray("101_") + QByteArray(300000, 'x') + "\r\n102_b" << 101
                                       << QString(300000, u'x') << QString(300000, u'x');
        QTest::newRow("empty file") << QByteArray() << 101 << "101" << en;
        // The explicit length 9 keeps the NUL byte; no line in these bytes starts with "101_".
        QTest::newRow("binary") << QByteArray("\x01\xFF\x00\x9D\r\r\n\n\x81", 9) << 101 << "101" << en;
    }
    // Loads each row's bytes from disk, then checks the raw lookup and the form a caller shows.
    void lookup()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, id);
        QFETCH(QString, lookup);
        QFETCH(QString, shown);
        load(file);
        QCOMPARE(LookupUIText(id), lookup);
        QCOMPARE(GetUIText("English", id), shown);
    }

    // With no file in effect, GetUIText returns the default as given, even for ids 100 and -1,
    // which give "Fehler Text Id" once a file is loaded.
    void withoutLanguageFile()
    {
        QVERIFY(!LanguageTexts());
        QCOMPARE(GetUIText("File", 101), QString("File"));
        QCOMPARE(GetUIText("Anything", 100), QString("Anything"));
        QCOMPARE(GetUIText("Anything", -1), QString("Anything"));
    }

    // Expected lists are in the reader's output order: sorted ignoring case, with case duplicates
    // removed, not in file order.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList();
        // A line end at the very end of the bytes does not start an empty final line.
        QTest::newRow("final line end starts no line") << QByteArray("a\r\n") << QStringList{"a"};
        // The empty line between the two line ends is kept and sorts before "a".
        QTest::newRow("empty line kept") << QByteArray("b\r\n\r\na") << QStringList{"", "a", "b"};
        // CR ends "b", then CR LF ends an empty line, which gives the same three lines as CR LF CR
        // LF.
        QTest::newRow("CR CR LF is two line ends") << QByteArray("b\r\r\na") << QStringList{"", "a", "b"};
        // LF ends "b" and the following CR ends an empty line; LF CR is not taken as one line end.
        QTest::newRow("LF CR is two line ends") << QByteArray("b\n\ra") << QStringList{"", "a", "b"};
        // From b, a, B, A, b, only the first "b" and the first "a" stay, and they come out sorted.
        QTest::newRow("case duplicates: the earliest stays") << QByteArray("b\na\nB\nA\nb\n") << QStringList{"a", "b"};
        // 0xC4 and 0xE4 decode to Ä and ä, which are equal ignoring case, so only the earlier
        // "Ärger" stays.
        QTest::newRow("umlaut case") << QByteArray("\xC4"
                                                   "rger\n\xE4"
                                                   "rger\n")
                                     << QStringList{"Ärger"};
    }
    // Calls the reader directly, without loading a file or touching the texts in effect.
    void lines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QCOMPARE(ReadLanguageTexts(file), lines);
    }

    // Decodes all 256 byte values at once; the length check shows each byte gives exactly one
    // character.
    void decodeWindows1252()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = DecodeWindows1252(all);
        QCOMPARE(text.size(), 256);
        for (int b = 0; b < 256; ++b) {
            // Outside 0x80 to 0x9F, each byte decodes to the code point of the same number.
            if (b < 0x80 || b >= 0xA0)
                QCOMPARE(text[b].unicode(), char16_t(b));
        }
        QCOMPARE(text[0x80], QChar(0x20AC)); // euro sign
        QCOMPARE(text[0x84], QChar(0x201E)); // low double quotation mark
        QCOMPARE(text[0x8A], QChar(0x0160)); // S with caron
        QCOMPARE(text[0x93], QChar(0x201C));
        QCOMPARE(text[0x96], QChar(0x2013)); // en dash
        QCOMPARE(text[0x9F], QChar(0x0178)); // Y with diaeresis
        // These five bytes are checked to decode to the code point of the same number.
        for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QCOMPARE(text[undefined], QChar(undefined));
    }

    // The rows show that the language part must be exactly "de", followed by the end, '_', '.',
    // '@' or '-'. So "deu" and "dsb_DE" are not German. LC_ALL and LC_MESSAGES each take
    // precedence over LANG, an empty variable counts as unset, and other LC_ categories are
    // ignored.
    void germanUser_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("german");
        QTest::newRow("LANG de_DE.UTF-8") << QStringList{"LANG=de_DE.UTF-8"} << true;
        QTest::newRow("LANG de_AT") << QStringList{"LANG=de_AT"} << true;
        QTest::newRow("LANG de") << QStringList{"LANG=de"} << true;
        QTest::newRow("LANG de@euro") << QStringList{"LANG=de@euro"} << true;
        QTest::newRow("LANG de_CH.UTF-8@x") << QStringList{"LANG=de_CH.UTF-8@x"} << true;
        QTest::newRow("LANG de-DE") << QStringList{"LANG=de-DE"} << true;
        QTest::newRow("LANG en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << false;
        QTest::newRow("LANG dsb_DE (Lower Sorbian)") << QStringList{"LANG=dsb_DE.UTF-8"} << false;
        QTest::newRow("LANG deu") << QStringList{"LANG=deu"} << false;
        QTest::newRow("LANG C.UTF-8") << QStringList{"LANG=C.UTF-8"} << false;
        QTest::newRow("nothing set") << QStringList{} << false;
        QTest::newRow("LC_ALL over LANG") << QStringList{"LC_ALL=C", "LANG=de_DE.UTF-8"} << false;
        QTest::newRow("LC_ALL de") << QStringList{"LC_ALL=de_DE.UTF-8", "LANG=en_US"} << true;
        QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LC_MESSAGES=en_GB", "LANG=de_DE"} << false;
        QTest::newRow("LC_MESSAGES de") << QStringList{"LC_MESSAGES=de_DE", "LANG=en_GB"} << true;
        QTest::newRow("empty LC_ALL is not set") << QStringList{"LC_ALL=", "LANG=de_DE"} << true;
        QTest::newRow("other categories do not count") << QStringList{"LC_NUMERIC=de_DE", "LC_TIME=de_DE"} << false;
    }
    // Passes the built environment directly, so the result never depends on the locale the tests
    // run under.
    void germanUser()
    {
        QFETCH(QStringList, env);
        QFETCH(bool, german);
        QCOMPARE(IsGermanUser(environment(env)), german);
    }

    // expected is "Datei" when the file beside the program is loaded and "Akte" when the installed
    // one is. "File" means no file took effect. message marks the one case that shows a notice: a
    // German user with no file.
    void userLanguageAtStartup_data()
    {
        QTest::addColumn<QString>("lang");
        // Where language files lie: "beside" the program, "installed" in
        // ../share/duradir seen from the program's folder, "both", "none".
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected"); // GetUIText("File", 101) afterwards
        QTest::addColumn<bool>("message");
        QTest::newRow("German, file beside") << "de_DE.UTF-8"
                                             << "beside"
                                             << "Datei" << false;
        QTest::newRow("German, file installed") << "de_DE.UTF-8"
                                                << "installed"
                                                << "Akte" << false;
        QTest::newRow("German, both: the one beside the program") << "de_DE.UTF-8"
                                                                  << "both"
                                                                  << "Datei" << false;
        QTest::newRow("German, no file") << "de_DE.UTF-8"
                                         << "none"
                                         << "File" << true;
        QTest::newRow("English, file beside") << "en_US.UTF-8"
                                              << "beside"
                                              << "File" << false;
        QTest::newRow("English, file installed") << "en_US.UTF-8"
                                                 << "installed"
                                                 << "File" << false;
        QTest::newRow("English, no file") << "en_US.UTF-8"
                                          << "none"
                                          << "File" << false;
    }
    // Builds a fresh prefix per row, so files from one row never show up in another.
    void userLanguageAtStartup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QFETCH(bool, message);
        // An installed layout: <prefix>/bin holds the program, and
        // <prefix>/share/duradir its files.
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        // The program folder is <prefix>/bin, so the installed file is reached through
        // ../share/duradir from it.
        const QString programFolder = prefix.filePath("bin");
        QVERIFY(QDir().mkpath(programFolder));
        QVERIFY(QDir().mkpath(prefix.filePath("share/duradir")));
        // The beside path is also the one the missing-file message must name.
        const QString beside = programFolder + "/qvS_DE.txt";
        auto writeFile = [](const QString& name, const QByteArray& bytes) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        // With "both", the beside file holds Datei and the installed one Akte, so the result shows
        // which place won.
        if (where == "beside" || where == "both")
            QVERIFY(writeFile(beside, "101_Datei\r\n"));
        if (where == "installed" || where == "both")
            QVERIFY(writeFile(prefix.filePath("share/duradir/qvS_DE.txt"), "101_Akte\r\n"));
        // Any expected text other than the English "File" means a file took effect; for example
        // "Akte" gives loaded true.
        const bool loaded = expected != "File";
        // Notices shown during LoadUserLanguage are read from recorder.notices below.
        DialogRecorder recorder;
        // English users get false even when a file lies beside the program, since the file is only
        // looked for for German users.
        QCOMPARE(LoadUserLanguage(programFolder, environment({"LANG=" + lang})), loaded);
        QCOMPARE(LanguageTexts() != nullptr, loaded);
        QCOMPARE(GetUIText("File", 101), expected);
        // The notice is a single plain message with no type and only an OK button.
        if (message) {
            // The message names the first place looked at.
            QCOMPARE(recorder.notices.size(), 1);
            QCOMPARE(recorder.notices[0].text, "DE Sprachdatei nicht gefunden: " + beside);
            QCOMPARE(recorder.notices[0].type, TMsgDlgType::None);
            QCOMPARE(recorder.notices[0].buttons, TMsgDlgButtons(mbOK));
        } else {
            QVERIFY(recorder.notices.isEmpty());
        }
    }

    // Each row puts something that must not be taken as a language file at the path: three kinds
    // of non-regular file and one too large.
    void readError_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("folder in the file's place") << "folder";
        QTest::newRow("device in the file's place") << "device";
        QTest::newRow("named pipe in the file's place (no writer: must not block)") << "pipe";
        QTest::newRow("file larger than any language file") << "large";
    }
    void readError()
    {
        QFETCH(QString, what);
        QString path;
        // A folder created at the file's own path, so the name matches but the path is not a
        // regular file.
        if (what == "folder") {
            path = dir_.filePath("folder/qvS_DE.txt");
            QVERIFY(QDir().mkpath(path));
        } else if (what == "device") {
            path = "/dev/zero";
        } else if (what == "pipe") {
            path = dir_.filePath("pipe");
            // A FIFO with no writer; an open that waited for a writer would hang the test here.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            // 11 bytes of entry plus MaxLanguageFileBytes blanks, so 11 bytes over the limit while
            // starting with a valid entry.
            path = write("large.txt", "101_Datei\r\n" + QByteArray(MaxLanguageFileBytes, ' '));
        }
        // Loads a valid file first, so the checks below show that the failed load drops it: id 101
        // then shows the default "File", not "Akte".
        load("101_Akte\r\n"); // a file in effect before: the failure removes it
        DialogRecorder recorder;
        QVERIFY(!LoadLanguageFile(path));
        QVERIFY(!LanguageTexts());
        // A failed read shows no notice.
        QVERIFY(recorder.notices.isEmpty());
        QCOMPARE(GetUIText("File", 101), QString("File"));
    }

    // The file is exactly MaxLanguageFileBytes long (11 bytes of entry plus the rest in 'x'), so a
    // file at the limit is accepted. With readError's "large" row, 11 bytes over, this brackets
    // the limit.
    void largestFileTaken()
    {
        QByteArray bytes = "101_Datei\r\n";
        bytes += QByteArray(MaxLanguageFileBytes - bytes.size(), 'x');
        load(bytes);
        QCOMPARE(GetUIText("File", 101), QString("Datei"));
    }

    // Checks the shipped German file against the program: its encoding, its line ends, one entry
    // for each id in ProgramTextIds, and the properties each translation must have.
    void shippedFile()
    {
        const QByteArray bytes = readAll(DURADIR_SOURCE_LANGUAGE_FILE);
        QVERIFY(!bytes.isEmpty());
        // The built copy must match the source byte for byte.
        QCOMPARE(readAll(DURADIR_BUILT_LANGUAGE_FILE), bytes); // copied beside the program

        // Every line ends with CR LF, and the umlauts are single bytes.
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts of CR, LF and CR LF mean no line ends in a lone CR or a lone LF.
        QCOMPARE(bytes.count("\r"), bytes.count("\r\n"));
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        // A 0xC3 byte would show UTF-8-encoded umlauts, which the reader would decode as two wrong
        // characters.
        QVERIFY(!bytes.contains("\xC3"));
        for (const char* umlaut : {"\xE4", "\xF6", "\xFC", "\xDF", "\xD6"})
            QVERIFY2(bytes.contains(umlaut), umlaut);

        // One entry per id of the program, none other.
        const QStringList lines = DecodeWindows1252(bytes).split("\r\n", Qt::SkipEmptyParts);
        QSet<int> idsInFile;
        // Entries start with digits and an underscore; any other non-empty line must be a note
        // starting with ';'.
        const QRegularExpression entry("^(\\d+)_");
        for (const QString& line : lines) {
            const auto m = entry.match(line);
            if (!m.hasMatch()) {
                QVERIFY2(line.startsWith(u';'), qPrintable(line)); // a note for translators
                continue;
            }
            const int id = m.captured(1).toInt();
            // An id seen twice fails, naming the offending line.
            QVERIFY2(!idsInFile.contains(id), qPrintable(line));
            idsInFile.insert(id);
        }
        QSet<int> programIds;
        for (const auto& [id, english] : ProgramTextIds)
            programIds.insert(id);
        // Set equality means the file has no id the program lacks and misses none it uses.
        QCOMPARE(idsInFile, programIds);

        // Loads the source file itself, so GetUIText below reads the shipped texts.
        QVERIFY(LoadLanguageFile(DURADIR_SOURCE_LANGUAGE_FILE));
        for (const auto& [id, english] : ProgramTextIds) {
            const QString german = GetUIText(english, id);
            // A few words read the same in German.
            const bool same = id == 161 || id == 507 || id == 510;
            QVERIFY2((same || german != english) && !german.trimmed().isEmpty(), qPrintable(QString::number(id)));
            // The same placeholders as the English.
            for (const char* placeholder : {"%1", "%2", "%3"})
                QCOMPARE(german.contains(placeholder), english.contains(placeholder));
            // Blanks at the ends only where the text is a prefix.
            if (id != 402 && id != 500)
                QCOMPARE(german, german.trimmed());
        }
        // The '&' in these texts marks the menu mnemonic letter and must survive loading.
        QCOMPARE(GetUIText("Open", 103), QString("Ö&ffnen"));
        QCOMPARE(GetUIText("Close", 105), QString("Sch&ließen"));
        QCOMPARE(GetUIText("Reset", 107), QString("Zu&rücksetzen"));
        QCOMPARE(GetUIText("Buffer", 121), QString("Puffer"));
        QCOMPARE(GetUIText("Clear", 401), QString("Löschen"));
        // The German quotation marks around Fs come from Windows-1252 bytes decoded to „ and “.
        QVERIFY(GetUIText("Select first unit \"Fs\" to calibrate!", 137).contains("„Fs“"));
        QCOMPARE(GetUIText("Sine ", 500) + "-6dB", QString("Sinus -6dB"));
        QCOMPARE(GetUIText("Clock(s) ", 402) + "5", QString("Takt (s) 5"));
        // Ids 133 and 204 carry the same text in English and must stay equal in German too.
        QCOMPARE(GetUIText("Copied to clipboard", 133), GetUIText("Copied to clipboard", 204));
    }

    // Builds a main window with tagged objects of many kinds and checks what TranslateForm changes
    // and what it leaves. Menus, menu actions, actions right in the menu bar, labels, buttons,
    // tool buttons, check boxes, framed labels, group boxes, form labels and tab texts change. The
    // window title, status bar, separators, radio buttons, combo boxes, loose popups, window
    // actions and other top-level windows keep their text.
    void translateForm()
    {
        // 0xF6 0xDF decode to öß and 0xFC and 0xDF to ü and ß; the strings are split so the hex
        // escapes stop before the following letters.
        load("101_Datei\r\n102_Speichern (Scope)\r\n104_Zwischenablage\r\n108_Hilfe\r\n109_Handbuch\r\n"
             "120_Zeit\r\n121_ASIO-Puffergr\xF6\xDF"
             "e\r\n122_Audio-Interface\r\n123_Abtastrate\r\n"
             "124_ASIO-Steuerung...\r\n130_CH1 aus\r\n131_CH2 aus\r\n200_Gemeinsam\r\n"
             "106_Module\r\n107_Zur\xFC"
             "cksetzen\r\n105_Schlie\xDF"
             "en\r\n");

        QMainWindow w;
        w.setWindowTitle("Duradir");
        // The window itself is tagged 101, yet its title must stay "Duradir".
        SetTag(&w, 101);
        QMenuBar* bar = w.menuBar();
        SetTag(bar, 105); // main menu: left alone
        QMenu* file = bar->addMenu("File");
        SetTag(file, 101);
        QAction* save = file->addAction("Save (Scope)");
        SetTag(save, 102);
        QAction* sep = file->addSeparator();
        // A tagged separator must stay a separator and get no text.
        SetTag(sep, 104);
        // Has no tag, so it keeps "Close" although id 105 is in the file.
        QAction* untagged = file->addAction("Close");
        QAction* helpTop = bar->addAction("Help"); // command right in the menu bar
        SetTag(helpTop, 109);
        // Parented to the window but added to no menu, so TranslateForm does not reach it.
        QMenu* popup = new QMenu("Popup", &w); // hangs in no menu
        SetTag(popup, 108);
        QAction* shortcutOnly = new QAction("Reset", &w); // in the action list only
        SetTag(shortcutOnly, 107);
        w.addAction(shortcutOnly);
        w.statusBar()->showMessage("Ok");
        SetTag(w.statusBar(), 124); // status bar: left alone

        auto* central = new QWidget;
        auto* box = new QVBoxLayout(central);
        auto* label = new QLabel("Time");
        SetTag(label, 120);
        auto* button = new QPushButton("ASIO Control...");
        SetTag(button, 124);
        auto* speed = new QToolButton;
        speed->setText("Common");
        SetTag(speed, 200);
        auto* check = new QCheckBox("Hi-Res");
        SetTag(check, 123);
        auto* panel = new QLabel("1"); // a panel with a caption
        panel->setFrameShape(QFrame::Panel);
        SetTag(panel, 130);
        auto* group = new QGroupBox("Audio interface");
        SetTag(group, 122);
        auto* form = new QFormLayout(group);
        auto* edit = new QLineEdit("1024");
        SetTag(edit, 121);
        // The row's label has no tag of its own; it is translated through its field's tag 121,
        // while the edit's own text "1024" is left.
        form->addRow("ASIO Buffer Size", edit); // labelled edit
        auto* tabs = new QTabWidget;
        auto* page = new QWidget;
        // The tab text is translated through the page's tag, 106 giving "Module".
        SetTag(page, 106);
        tabs->addTab(page, "Modules");
        auto* radio = new QRadioButton("CH2");
        SetTag(radio, 131); // not a translated kind
        auto* combo = new QComboBox;
        combo->addItem("44100");
        SetTag(combo, 121);
        auto* lowTag = new QPushButton("0");
        // A tag of 100 or less names no text id, so the button keeps "0".
        SetTag(lowTag, 1); // tag 100 or less: no text id
        auto* noEntry = new QLabel("Unit");
        // Id 206 is not in the file, so the label gets the id's digits "206", not its English
        // text.
        SetTag(noEntry, 206);
        // The casts give the initializer list one element type, QWidget*.
        for (QWidget* c :
             {(QWidget*)label, (QWidget*)button, (QWidget*)speed, (QWidget*)check, (QWidget*)panel, (QWidget*)group,
              (QWidget*)tabs, (QWidget*)radio, (QWidget*)combo, (QWidget*)lowTag, (QWidget*)noEntry})
            box->addWidget(c);
        w.setCentralWidget(central);

        // Another window parented to this one keeps its own texts.
        auto* other = new QWidget(&w, Qt::Window);
        auto* otherLabel = new QLabel("Time", other);
        SetTag(otherLabel, 120);

        TranslateForm(&w);

        QCOMPARE(file->title(), QString("Datei"));
        QCOMPARE(save->text(), QString("Speichern (Scope)"));
        QCOMPARE(untagged->text(), QString("Close"));
        QCOMPARE(helpTop->text(), QString("Handbuch"));
        QCOMPARE(label->text(), QString("Zeit"));
        QCOMPARE(button->text(), QString("ASIO-Steuerung..."));
        QCOMPARE(speed->text(), QString("Gemeinsam"));
        QCOMPARE(check->text(), QString("Abtastrate"));
        QCOMPARE(panel->text(), QString("CH1 aus"));
        QCOMPARE(group->title(), QString("Audio-Interface"));
        auto* editLabel = qobject_cast<QLabel*>(form->labelForField(edit));
        QVERIFY(editLabel);
        QCOMPARE(editLabel->text(), QString("ASIO-Puffergröße"));
        QCOMPARE(edit->text(), QString("1024"));
        QCOMPARE(tabs->tabText(0), QString("Module"));
        QCOMPARE(noEntry->text(), QString("206"));

        QCOMPARE(w.windowTitle(), QString("Duradir"));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Ok"));
        QVERIFY(bar->actions().contains(file->menuAction()));
        QCOMPARE(popup->title(), QString("Popup"));
        QCOMPARE(shortcutOnly->text(), QString("Reset"));
        QCOMPARE(radio->text(), QString("CH2"));
        QCOMPARE(combo->currentText(), QString("44100"));
        QCOMPARE(lowTag->text(), QString("0"));
        QCOMPARE(otherLabel->text(), QString("Time"));
        QVERIFY(sep->isSeparator());

        // The action list is TranslateActions' part.
        TranslateActions(w.actions());
        QCOMPARE(shortcutOnly->text(), QString("Zurücksetzen"));
    }

    // Covers TranslateActions with no file, a tag of 100, an untagged action, a missing id and a
    // null entry in the list.
    void translateActions()
    {
        QAction tagged("File"), low("Math"), none("FFT"), missing("Unit");
        SetTag(&tagged, 101);
        SetTag(&low, 100);
        SetTag(&missing, 206);
        // The nullptr in the list must be skipped without a crash.
        const QList<QAction*> list{&tagged, &low, nullptr, &none, &missing};

        // With no file in effect, even tagged actions keep their text.
        TranslateActions(list); // no file in effect
        QCOMPARE(tagged.text(), QString("File"));
        QCOMPARE(missing.text(), QString("Unit"));

        // The file holds "100_Hundert", yet tag 100 still names no text id and low keeps "Math".
        load("101_Datei\r\n100_Hundert\r\n");
        TranslateActions(list);
        QCOMPARE(tagged.text(), QString("Datei"));
        QCOMPARE(low.text(), QString("Math"));
        QCOMPARE(none.text(), QString("FFT"));
        // A missing id gives the id's digits, as in translateForm.
        QCOMPARE(missing.text(), QString("206"));
    }

    // With no file in effect, TranslateForm leaves a tagged label's text unchanged.
    void translateFormWithoutFile()
    {
        QWidget w;
        auto* label = new QLabel("Time", &w);
        SetTag(label, 120);
        TranslateForm(&w);
        QCOMPARE(label->text(), QString("Time"));
    }
};

// The .moc include that follows supplies the meta-object code for TestLanguage, since its Q_OBJECT
// class is declared in this .cpp file.
DURADIR_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
