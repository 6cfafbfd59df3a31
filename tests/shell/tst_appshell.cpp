// The application shell's services: styles, the manual, the version and
// about box, and the clean end on signals.

#include "dialogrecorder.h"
#include "shell/about.h"
#include "shell/help.h"
#include "shell/styles.h"
#include "testmain.h"
#include "ui/levellight.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

// Tests the shell's services through their plain functions: the style list, cycling and palettes,
// per-widget colours, manual lookup and opening, the version text read from a program file, the
// about box, and a normal end of the real program on signals. Version tests build small ELF files
// in memory with `elfWithRecord` and `record`, write them with `writeAll`, and read them back with
// `GetVersionText`. Manual tests replace the document opener with a recording lambda, and
// `cleanup` clears it after each test. `caughtSignals` reads a child's signal mask from /proc, so
// a signal is sent only after the program has installed its handler.
bool writeAll(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A small ELF file whose only sections are the names and the version
// record, in either width and byte order.
QByteArray elfWithRecord(bool wide, bool bigEndian, const TVersionRecord& record, const char* sectionName)
{
    // Writes the low `width` bytes of `value` at `at`, in the file's byte order. For example,
    // 0x0102 with width 2 gives 01 02 when big endian and 02 01 when little endian.
    auto put = [bigEndian](QByteArray& out, qsizetype at, quint64 value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out[at + i] = char((value >> shift) & 0xFF);
        }
    };
    // These are the ELF header sizes (64 or 52 bytes) and section header entry sizes (64 or 40
    // bytes) for the 64-bit and 32-bit classes.
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 64 : 40;
    // The name table starts with a zero byte, so ".shstrtab" begins at offset 1 and the caller's
    // section name at offset 11. The section entries below refer to these two offsets.
    QByteArray names("\0.shstrtab\0", 11);
    names += sectionName;
    names += '\0';
    // Parts are packed back to back with no padding: the header, the name table, the record, then
    // the section table.
    const qsizetype namesAt = headerSize;
    const qsizetype recordAt = namesAt + names.size();
    const qsizetype tableAt = recordAt + qsizetype(sizeof(TVersionRecord));

    // The section table has three entries, and entry 0 stays all zero as the ELF null section.
    QByteArray file(tableAt + 3 * entrySize, '\0');
    file.replace(0, 4,
                 "\x7F"
                 "ELF");
    // These are the identification bytes: class (2 = 64-bit, 1 = 32-bit), data encoding (2 = big
    // endian, 1 = little endian), and version 1.
    file[4] = char(wide ? 2 : 1);
    file[5] = char(bigEndian ? 2 : 1);
    file[6] = 1;
    // These set the section table offset, the entry size, the entry count (3), and the index of
    // the name table (1). Their field offsets differ between the two classes.
    put(file, wide ? 0x28 : 0x20, quint64(tableAt), wide ? 8 : 4);
    put(file, wide ? 0x3A : 0x2E, quint64(entrySize), 2);
    put(file, wide ? 0x3C : 0x30, 3, 2);
    put(file, wide ? 0x3E : 0x32, 1, 2);
    file.replace(namesAt, names.size(), names);

    // The record's numbers are written at fixed offsets in the file's byte order rather than
    // copied from memory. A reader therefore has to decode them by the ELF's data encoding for the
    // big-endian rows to pass.
    QByteArray rec(sizeof(TVersionRecord), '\0');
    std::memcpy(rec.data(), record.Magic, sizeof(record.Magic));
    put(rec, 16, record.Major, 2);
    put(rec, 18, record.Minor, 2);
    put(rec, 20, record.Release, 2);
    put(rec, 22, record.Build, 2);
    put(rec, 24, record.Flags, 4);
    file.replace(recordAt, rec.size(), rec);

    // Fills one section entry's name offset, type, file offset and size. Only the offset and size
    // fields move between the two classes.
    auto section = [&](int index, quint64 name, quint64 type, quint64 offset, quint64 size) {
        const qsizetype e = tableAt + index * entrySize;
        put(file, e, name, 4);
        put(file, e + 4, type, 4);
        put(file, e + (wide ? 24 : 16), offset, wide ? 8 : 4);
        put(file, e + (wide ? 32 : 20), size, wide ? 8 : 4);
    };
    // Entry 1 is the name table (type 3, string table) and entry 2 the record (type 1, program
    // data), named through offsets 1 and 11.
    section(1, 1, 3, quint64(namesAt), quint64(names.size()));
    section(2, 11, 1, quint64(recordAt), sizeof(TVersionRecord));
    return file;
}

TVersionRecord record(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build,
                      std::uint32_t flags)
{
    // Zero-initialised, so any bytes not set below are zero.
    TVersionRecord r{};
    std::memcpy(r.Magic, VersionRecordMagic, sizeof(r.Magic));
    r.Major = major;
    r.Minor = minor;
    r.Release = release;
    r.Build = build;
    r.Flags = flags;
    return r;
}

// Drops the alpha byte, so the result compares directly with plain RGB values such as the level
// colours.
QRgb centrePixel(QWidget* w)
{
    const QImage image = w->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

// The signals a process catches, from /proc (bit n-1 for signal n).
quint64 caughtSignals(qint64 pid)
{
    // An unreadable status file or one without a SigCgt line gives 0, which reads as "nothing
    // caught yet".
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function. Clearing the opener keeps a lambda that captured a test's
    // locals by reference from being called after they are gone.
    void cleanup() { SetDocumentOpener({}); }

    // ---- Styles -------------------------------------------------------------

    void styleCycle()
    {
        // Four styles are listed, but the cycle below steps only through the first three: Silver,
        // Jet, Sterling, then back to Silver.
        QCOMPARE(StyleNames(), (QStringList{"Silver", "Jet", "Sterling", "Turquoise Gray"}));
        QVERIFY(ApplyStyle("Silver"));
        std::uint8_t index = StyleSilver;
        QStringList seen;
        for (int click = 0; click < 3; ++click) {
            // `SetStyleByIndex` returns the new stored index, which feeds the next click the same
            // way a saved setting would.
            index = SetStyleByIndex(index, true);
            seen << QStringLiteral("%1 %2").arg(index).arg(CurrentStyleName());
        }
        QCOMPARE(seen, (QStringList{"1 Jet", "2 Sterling", "0 Silver"}));

        // A stored index outside 0..2: without advancing nothing changes;
        // the first click goes to "Silver".
        QVERIFY(ApplyStyle("Jet"));
        QCOMPARE(SetStyleByIndex(7, false), std::uint8_t(7));
        QCOMPARE(CurrentStyleName(), QStringLiteral("Jet"));
        QCOMPARE(SetStyleByIndex(255, true), std::uint8_t(0));
        QCOMPARE(CurrentStyleName(), QStringLiteral("Silver"));
        QCOMPARE(SetStyleByIndex(StyleJet, false), std::uint8_t(StyleJet));
        QCOMPARE(CurrentStyleName(), QStringLiteral("Jet"));
        // A name the program does not carry leaves the style as it is.
        QVERIFY(!ApplyStyle("Windows"));
        QCOMPARE(CurrentStyleName(), QStringLiteral("Jet"));
    }

    void stylesLookDifferent()
    {
        // Colours are collected in `StyleNames` order, so `windows[StyleJet]` and the others below
        // rely on that order matching the style constants.
        QList<QColor> windows;
        for (const QString& name : StyleNames()) {
            QVERIFY(ApplyStyle(name));
            QCOMPARE(QApplication::palette().color(QPalette::Window), StylePalette(name).color(QPalette::Window));
            QVERIFY(!qApp->styleSheet().isEmpty());
            windows << QApplication::palette().color(QPalette::Window);
        }
        // Every pair of styles must differ in window colour; with four styles that is six
        // comparisons.
        for (int i = 0; i < windows.size(); ++i)
            for (int j = i + 1; j < windows.size(); ++j)
                QVERIFY(windows[i] != windows[j]);
        // "Jet" is the dark one: light text on a dark window.
        QVERIFY(windows[StyleJet].lightness() < 60);
        QVERIFY(StylePalette("Jet").color(QPalette::WindowText).lightness() > 180);
        QVERIFY(windows[StyleSilver].lightness() > 180);
        QVERIFY(windows[StyleSterling].lightness() > 150);
    }

    // The menu bar's overflow icons are read when first drawn, and then
    // draw as Fusion's own, in every style (style sheet and all) and size.
    void overflowIconsAsFusions()
    {
        // An unstyled Fusion instance serves as the reference for what the overflow icons must
        // look like.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        for (const QString& name : StyleNames()) {
            QVERIFY(ApplyStyle(name));
            for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                     QStyle::SP_ToolBarVerticalExtensionButton}) {
                const QIcon icon = QApplication::style()->standardIcon(which);
                const QIcon own = fusion->standardIcon(which);
                QVERIFY(!icon.isNull());
                // Three sizes are compared image by image, so an icon that matches at one size
                // only still fails.
                for (const int size : {8, 16, 32}) {
                    const QImage drawn = icon.pixmap(size).toImage();
                    QVERIFY2(!drawn.isNull(), qPrintable(name));
                    QCOMPARE(drawn, own.pixmap(size).toImage());
                }
                // The icon must also offer the same sizes as Fusion's, not just draw the same
                // pixmaps.
                QCOMPARE(icon.availableSizes(), own.availableSizes());
            }
        }
    }

    // A checked button (the trigger's + and -, a channel's Trigger, the yt
    // logger's CH1/CH2 and Urms/Freq) differs clearly from an unchecked one
    // in every style: its face's colour lies far from the unchecked face's.
    void checkedButtonsStandOut()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* tool = new QToolButton;
        tool->setText("Trigger");
        auto* push = new QPushButton("Start");
        // Both button kinds are checked: a tool button and a push button, each checkable and at
        // least 80x30.
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(tool), static_cast<QAbstractButton*>(push)}) {
            b->setCheckable(true);
            b->setMinimumSize(80, 30);
            layout->addWidget(b);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto face = [](QAbstractButton* b) {
            // The mean colour of the face left of the text.
            const QImage image = b->grab().toImage();
            double r = 0, g = 0, bl = 0;
            int n = 0;
            // Samples the middle half of the rows in columns 4 to 9. On an 80x30 face that is 15
            // rows by 6 columns, 90 pixels, away from the text and the edge.
            for (int y = image.height() / 4; y < 3 * image.height() / 4; ++y)
                for (int x = 4; x < 10; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    r += c.red();
                    g += c.green();
                    bl += c.blue();
                    ++n;
                }
            return std::array<double, 3>{r / n, g / n, bl / n};
        };
        for (const QString& name : StyleNames()) {
            QVERIFY(ApplyStyle(name));
            for (QAbstractButton* b : {static_cast<QAbstractButton*>(tool), static_cast<QAbstractButton*>(push)}) {
                b->setChecked(false);
                // Lets pending events run so the new checked state is in effect before the face is
                // grabbed.
                QCoreApplication::processEvents();
                const auto off = face(b);
                b->setChecked(true);
                QCoreApplication::processEvents();
                const auto on = face(b);
                // This is the Euclidean distance in RGB. For example, an off face of (200,200,200)
                // and an on face of (100,150,200) give about 111.8, which passes the threshold of
                // 90.
                const double distance =
                    std::sqrt(std::pow(on[0] - off[0], 2) + std::pow(on[1] - off[1], 2) + std::pow(on[2] - off[2], 2));
                QVERIFY2(distance > 90, qPrintable(QStringLiteral("%1, %2: %3")
                                                       .arg(name, QString::fromLatin1(b->metaObject()->className()))
                                                       .arg(distance)));
                // The size stays: nothing jumps when a button is pressed.
                QCOMPARE(b->sizeHint(), [&] {
                    b->setChecked(false);
                    return b->sizeHint();
                }());
            }
        }
    }

    void controlsKeepTheirOwnColours()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* level = new QLabel("1");
        level->setFrameShape(QFrame::Panel);
        level->setFrameShadow(QFrame::Sunken);
        level->setMinimumSize(60, 30);
        auto* trigger = new QLabel;
        trigger->setMinimumSize(60, 30);
        auto* control = new QPushButton("ASIO Control...");
        auto* on = new QToolButton;
        on->setText("CH2");
        on->setCheckable(true);
        on->setMinimumSize(60, 30);
        for (QWidget* w : {static_cast<QWidget*>(level), static_cast<QWidget*>(trigger), static_cast<QWidget*>(control),
                           static_cast<QWidget*>(on)})
            layout->addWidget(w);
        // The per-widget colours are set once, under Silver. Every later style change must leave
        // them untouched.
        QVERIFY(ApplyStyle("Silver"));
        SetPanelColour(level, LevelYellow);
        SetPanelColour(trigger, LevelLime);
        SetControlStyle(control, "Turquoise Gray");
        SetControlColours(on, QColor(0xff, 0x00, 0x00), Qt::white);
        window.show();

        const QColor turquoiseButton = StylePalette("Turquoise Gray").color(QPalette::Button);
        // Jet is applied twice with other styles in between, so a colour that survives only the
        // first change still fails.
        for (const char* name : {"Jet", "Sterling", "Silver", "Jet"}) {
            QVERIFY(ApplyStyle(name));
            QCoreApplication::processEvents();
            QCOMPARE(centrePixel(trigger), QRgb(LevelLime));
            const QImage levelImage = level->grab().toImage();
            // The sample point sits 8 pixels from the right edge, inside the sunken frame. A
            // QLabel aligns its text left by default, so the "1" stays away from that point.
            QCOMPARE(levelImage.pixel(levelImage.width() - 8, levelImage.height() / 2) & 0xFFFFFF, QRgb(LevelYellow));
            QCOMPARE(control->palette().color(QPalette::Button), turquoiseButton);
            QCOMPARE(on->palette().color(QPalette::Button), QColor(0xff, 0x00, 0x00));
            QCOMPARE(on->palette().color(QPalette::ButtonText), QColor(Qt::white));
            // The level lights' digits stay dark on their bright colours,
            // under the dark style as well.
            QVERIFY(level->palette().color(QPalette::WindowText).lightness() < 60);
        }
    }

    // ---- The manual -----------------------------------------------------------

    void manualOfTheUsersLanguage_data()
    {
        // Each row sets one locale variable. German values select the German manual, and any other
        // or empty value selects the English one.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("file");
        QTest::newRow("German") << "LANG"
                                << "de_DE.UTF-8" << ManualFileGerman;
        QTest::newRow("Austrian, LC_ALL") << "LC_ALL"
                                          << "de_AT" << ManualFileGerman;
        QTest::newRow("English") << "LANG"
                                 << "en_US.UTF-8" << ManualFileEnglish;
        QTest::newRow("French") << "LANG"
                                << "fr_FR.UTF-8" << ManualFileEnglish;
        QTest::newRow("none") << "LANG"
                              << "" << ManualFileEnglish;
    }
    void manualOfTheUsersLanguage()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, file);
        QList<QUrl> opened;
        SetDocumentOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        // The environment starts empty, so the machine's own LANG or LC_ALL cannot change which
        // manual is chosen.
        QProcessEnvironment environment;
        environment.insert(variable, value);
        // The build puts the manuals beside the program.
        OpenManual(DURADIR_BUILD_DIR, environment);
        // Exactly one open request must arrive, and it must be a local file URL.
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].isLocalFile());
        const QString path = opened[0].toLocalFile();
        QCOMPARE(path, QDir::cleanPath(QStringLiteral(DURADIR_BUILD_DIR) + "/manual/" + file));
        QVERIFY(QFileInfo(path).isFile());
    }

    void manualOfAnInstalledProgram()
    {
        // Mimics an installed layout: the program in bin and the manuals under
        // share/duradir/manual beside it.
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("bin")));
        QVERIFY(QDir().mkpath(dir.filePath("share/duradir/manual")));
        QVERIFY(writeAll(dir.filePath("share/duradir/manual/") + ManualFileGerman, "<html></html>"));
        // Only the German file exists here. It is found in the share directory, while the English
        // one falls back to a path under bin.
        QCOMPARE(ManualFileName(dir.filePath("bin"), true), dir.filePath("share/duradir/manual/") + ManualFileGerman);
        // A manual nowhere: the name beside the program.
        QCOMPARE(ManualFileName(dir.filePath("bin"), false), dir.filePath("bin/manual/") + ManualFileEnglish);
    }

    // A manual that is not there, or that nothing can open, says so in an
    // error box that names its path.
    void manualThatCannotBeOpened_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("openerSucceeds");
        QTest::addColumn<int>("openerCalls");
        QTest::addColumn<bool>("box");
        // Columns are: file present, opener result, expected opener calls, error box expected. A
        // missing file never reaches the opener.
        QTest::newRow("missing") << false << true << 0 << true;
        QTest::newRow("nothing opens it") << true << false << 1 << true;
        QTest::newRow("opened") << true << true << 1 << false;
    }
    void manualThatCannotBeOpened()
    {
        QFETCH(bool, present);
        QFETCH(bool, openerSucceeds);
        QFETCH(int, openerCalls);
        QFETCH(bool, box);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("manual")));
        const QString path = dir.filePath("manual/") + ManualFileEnglish;
        if (present)
            QVERIFY(writeAll(path, "<html></html>"));
        // Records message boxes as notices instead of showing them, so the test can check their
        // type and text.
        DialogRecorder dialogs;
        int calls = 0;
        SetDocumentOpener([&](const QUrl&) {
            ++calls;
            return openerSucceeds;
        });
        QProcessEnvironment english;
        english.insert("LANG", "en_GB.UTF-8");
        OpenManual(dir.path(), english);
        // The opener's call count and the number of error boxes together tell the three cases
        // apart.
        QCOMPARE(calls, openerCalls);
        QCOMPARE(dialogs.notices.size(), box ? 1 : 0);
        if (box) {
            QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Error);
            // The path is compared with native separators, the form the box is expected to show.
            QVERIFY2(dialogs.notices[0].text.contains(QDir::toNativeSeparators(path)),
                     qPrintable(dialogs.notices[0].text));
            QVERIFY(dialogs.notices[0].text.contains("manual cannot be opened"));
        }
    }

    void manualsDescribeEveryWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << ManualFileEnglish;
        QTest::newRow("German") << ManualFileGerman;
    }
    void manualsDescribeEveryWindow()
    {
        QFETCH(QString, file);
        // Reads the manuals from the source tree, so every shipped language version is checked.
        QFile f(QStringLiteral(DURADIR_SOURCE_DIR "/docs/manual/") + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (const char* id : {"scope", "interface", "timebase", "trigger", "channels", "calibration", "generator",
                               "fft", "xy", "yt", "files", "viewer", "settings", "styles", "language", "about"})
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(id))), id);
        // Every picture it shows ships with it.
        static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
        // Each picture path is taken relative to the manual's folder and must exist there as a
        // file.
        for (auto it = image.globalMatch(html); it.hasNext();) {
            const QString picture = it.next().captured(1);
            QVERIFY2(QFileInfo(QStringLiteral(DURADIR_SOURCE_DIR "/docs/manual/") + picture).isFile(),
                     qPrintable(picture));
        }
    }

    // ---- Version and about box -------------------------------------------------

    void versionOfTheProgramFile()
    {
        // The real program must carry the record, with the version the build passed in. The about
        // text adds the program name and a trailing newline.
        QCOMPARE(GetVersionText(DURADIR_PROGRAM_FILE), QStringLiteral(DURADIR_EXPECTED_VERSION));
        QCOMPARE(AboutText(DURADIR_PROGRAM_FILE), QStringLiteral("Duradir Vers: " DURADIR_EXPECTED_VERSION "\n"));
    }

    void versionRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // Flags of 0 add no words after the dotted version.
        const TVersionRecord plain = record(1, 2, 3, 4, 0);
        QTest::newRow("64-bit little endian") << elfWithRecord(true, false, plain, VersionSectionName) << "1.2.3.4";
        QTest::newRow("32-bit big endian") << elfWithRecord(false, true, plain, VersionSectionName) << "1.2.3.4";
        // Setting flags appends their names after the number. A flag value whose bits have no
        // name, as in the next row, adds nothing.
        QTest::newRow("every flag") << elfWithRecord(true, false, record(0, 1, 0, 65535, 0x2B), VersionSectionName)
                                    << "0.1.0.65535 debug beta private special";
        QTest::newRow("flags without a name")
            << elfWithRecord(true, true, record(9, 0, 0, 1, 0x14), VersionSectionName) << "9.0.0.1";
        // The same record under a different section name must not be found, so the lookup goes by
        // name and not by content.
        QTest::newRow("other section name") << elfWithRecord(true, false, plain, ".data.version") << "NoVersionInfo";
        TVersionRecord wrongMagic = plain;
        wrongMagic.Magic[0] = 'X';
        QTest::newRow("wrong mark") << elfWithRecord(true, false, wrongMagic, VersionSectionName) << "NoVersionInfo";
        // Cutting 70 bytes from the 192-byte table removes the record's entry entirely and the
        // last 6 bytes of the name table's entry.
        QByteArray cut = elfWithRecord(true, false, plain, VersionSectionName);
        cut.chop(70);
        QTest::newRow("section table cut off") << cut << "NoVersionInfo";
        // Byte 7 of the 64-bit little-endian table offset is its most significant byte, so setting
        // it to 0x7F moves the table about 2^62 bytes out.
        QByteArray hugeTable = elfWithRecord(true, false, plain, VersionSectionName);
        hugeTable[0x28 + 7] = char(0x7F); // the table far beyond the file's end
        QTest::newRow("table beyond the end") << hugeTable << "NoVersionInfo";
        // The remaining rows must not look like an ELF with a section table at all: no bytes,
        // plain text, and the seven identification bytes without a header.
        QTest::newRow("empty file") << QByteArray() << "NoVersionInfo";
        QTest::newRow("text file") << QByteArray("Duradir version 1.2.3.4\n") << "NoVersionInfo";
        QTest::newRow("ELF mark alone") << QByteArray("\x7F"
                                                      "ELF\x02\x01\x01")
                                        << "NoVersionInfo";
    }
    void versionRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Each row's bytes are written to a file first, since `GetVersionText` takes a path.
        QVERIFY(writeAll(dir.filePath("program"), file));
        QCOMPARE(GetVersionText(dir.filePath("program")), expected);
    }

    void programsWithoutVersion()
    {
        // This test program is an ELF file without the record.
        QCOMPARE(GetVersionText(QCoreApplication::applicationFilePath()), QStringLiteral("NoVersionInfo"));
        // A missing path and a directory must both fall back to "NoVersionInfo" rather than fail.
        QCOMPARE(GetVersionText("/nonexistent/duradir"), QStringLiteral("NoVersionInfo"));
        QCOMPARE(GetVersionText(QDir::tempPath()), QStringLiteral("NoVersionInfo"));
        // The head of the real program alone.
        QFile program(DURADIR_PROGRAM_FILE);
        QVERIFY(program.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        // The real program's first 4096 bytes keep its ELF header, but the section table offset
        // then points past the end of the file.
        QVERIFY(writeAll(dir.filePath("head"), program.read(4096)));
        QCOMPARE(GetVersionText(dir.filePath("head")), QStringLiteral("NoVersionInfo"));

        DialogRecorder dialogs;
        // The about box is an information notice with only an OK button. Here its text carries
        // "NoVersionInfo".
        ShowAbout();
        QCOMPARE(dialogs.notices.size(), 1);
        QCOMPARE(dialogs.notices[0].type, TMsgDlgType::Information);
        QCOMPARE(dialogs.notices[0].buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(dialogs.notices[0].text, QStringLiteral("Duradir Vers: NoVersionInfo\n"));
    }

    // ---- A clean end on signals ---------------------------------------------------

    void endsCleanlyOnSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("scopeRunning");
        QTest::newRow("SIGTERM, scope running") << int(SIGTERM) << true;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP, scope running") << int(SIGHUP) << true;
    }
    void endsCleanlyOnSignals()
    {
        QFETCH(int, signal);
        QFETCH(bool, scopeRunning);
        // A temporary HOME and config directory keep the program's settings apart from the user's.
        // The offscreen platform lets it run without a display.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{"--driver", "Signal Simulator"};
        // With --start the scope is running when the signal arrives, so the end must also stop a
        // running capture.
        if (scopeRunning)
            arguments << "--start";
        program.start(DURADIR_PROGRAM_FILE, arguments);
        QVERIFY(program.waitForStarted());
        // The handler is in place once the process catches the signal.
        const quint64 bit = quint64(1) << (signal - 1);
        // The wait also ends if the program exits early, so a crash at start is reported at once
        // by the next check instead of after 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            (caughtSignals(program.processId()) & bit) != 0 || program.state() == QProcess::NotRunning, 60000);
        QCOMPARE(program.state(), QProcess::Running);
        // Sending the signal before the handler was installed would end the process by the default
        // action, which is why the wait above comes first.
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        // On a timeout, the merged output of the program is shown as the failure message.
        QVERIFY2(program.waitForFinished(60000), program.readAll().constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 0 is what marks the end as orderly, rather than a kill by the
        // signal.
        QCOMPARE(program.exitCode(), 0);
    }
};

DURADIR_TEST_MAIN(TestAppShell)
#include "tst_appshell.moc"
