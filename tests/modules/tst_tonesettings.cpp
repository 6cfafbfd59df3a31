// The generator's settings without a window: the key table, Enter's steps and
// limits, the spin steps with their bands and the limit below half the rate,
// the level's gain and caption.

#include "acquisition/generatortone.h"
#include "core/language.h"
#include "modules/tonesettings.h"
#include "testmain.h"

#include <QDir>

#include <cmath>

namespace {

// Keys written as text: digits of the main row, "E" Enter, "X" Esc,
// "B" Backspace, "D" Delete, "P" before a digit for the keypad, "A" a key of
// no meaning to the entry.
QList<int> Keys(const QString& script)
{
    QList<int> keys;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c.isDigit())
            keys << VkDigit0 + c.digitValue();
        else if (c == u'P' && i + 1 < script.size())
            keys << VkNumpad0 + script[++i].digitValue();
        else if (c == u'E')
            keys << VkReturn;
        else if (c == u'X')
            keys << VkEscape;
        else if (c == u'B')
            keys << VkBack;
        else if (c == u'D')
            keys << VkDelete;
        else
            keys << 65;
    }
    return keys;
}

} // namespace

class TestToneSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls cleanup after each test function, so the texts that captionInGerman loads from
    // the language file are reset and never reach the captions that level and later tests compare
    // in English.
    void cleanup() { ResetLanguageTexts(); }

    // Each row gives a Qt key, its modifiers and a scan code, and expects the code VirtualKeyCode
    // returns; 0 means the key has no meaning to the entry.
    void virtualKeyCode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<int>("code");
        const int none = Qt::NoModifier, keypad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
        // Main-row digits expect 48 to 57 and keypad digits 96 to 105, so the two rows stay
        // distinct for the same Qt key.
        QTest::newRow("0") << int(Qt::Key_0) << none << 19u << 48;
        QTest::newRow("9") << int(Qt::Key_9) << none << 18u << 57;
        QTest::newRow("keypad 0") << int(Qt::Key_0) << keypad << 90u << 96;
        QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << 81u << 105;
        // Shifted digit keys of the main row give their symbols; their place
        // says the digit (US and German layouts).
        QTest::newRow("shift 1 (!)") << int(Qt::Key_Exclam) << shift << 10u << 49;
        // Both rows carry scan code 19 with different symbols and both expect 48, so a shifted
        // main-row key is resolved by its scan code, not by its symbol; with scan code 0 the
        // symbol alone gives 0.
        QTest::newRow("shift 0 ()) US") << int(Qt::Key_ParenRight) << shift << 19u << 48;
        QTest::newRow("shift 0 (=) DE") << int(Qt::Key_Equal) << shift << 19u << 48;
        QTest::newRow("shift 7 (/) DE") << int(Qt::Key_Slash) << shift << 16u << 55;
        QTest::newRow("symbol without a place") << int(Qt::Key_Exclam) << shift << 0u << 0;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << 22u << 8;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << 36u << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 104u << 13;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << 9u << 27;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 119u << 46;
        QTest::newRow("keypad Delete") << int(Qt::Key_Delete) << keypad << 91u << 46;
        // With the keypad modifier, Key_End gives 0, so a keypad key is only a digit when Qt
        // reports the digit itself.
        QTest::newRow("shift keypad 1 (End)") << int(Qt::Key_End) << keypad << 87u << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << none << 38u << 0;
        QTest::newRow("minus") << int(Qt::Key_Minus) << none << 20u << 0;
    }
    void virtualKeyCode()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(int, code);
        QCOMPARE(VirtualKeyCode(key, Qt::KeyboardModifiers(modifiers), scanCode), code);
    }

    // Typing from an empty display (entry mode just entered) up to Enter or
    // Esc: what the display shows, whether Enter was taken, the frequency it
    // plays and whether the input error shows.
    void entry_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("played"); // 0: the tone keeps its frequency
        QTest::addColumn<bool>("error");
        // Nothing at half the rate or above: the highest frequency below it
        // that the spin steps reach.
        QTest::newRow("above half the rate") << "500000E"
                                             << "48000"
                                             << "23000" << 23000 << false;
        // Half of 44100 is 22050, so 22051 and also 22050 itself are capped to 22000, the highest
        // step value below half.
        QTest::newRow("half of 44100") << "22051E"
                                       << "44100"
                                       << "22000" << 22000 << false;
        QTest::newRow("half the rate itself") << "22050E"
                                              << "44100"
                                              << "22000" << 22000 << false;
        QTest::newRow("just below half the rate") << "23999E"
                                                  << "48000"
                                                  << "23000" << 23000 << false;
        QTest::newRow("the highest itself") << "23000E"
                                            << "48000"
                                            << "23000" << 23000 << false;
        // Values below 10, and "000" further down, are raised to 10 both in the display and in the
        // played tone.
        QTest::newRow("below 10") << "5E"
                                  << "48000"
                                  << "10" << 10 << false;
        QTest::newRow("10") << "10E"
                            << "48000"
                            << "10" << 10 << false;
        // Enter on an empty display shows and plays 100.
        QTest::newRow("empty") << "E"
                               << "48000"
                               << "100" << 100 << false;
        // The display keeps the digits as typed, while the tone plays their value, 150.
        QTest::newRow("leading zeros stay") << "0150E"
                                            << "48000"
                                            << "0150" << 150 << false;
        QTest::newRow("only zeros") << "000E"
                                    << "48000"
                                    << "10" << 10 << false;
        QTest::newRow("keypad") << "P4P4P0E"
                                << "48000"
                                << "440" << 440 << false;
        QTest::newRow("Backspace") << "1234BE"
                                   << "48000"
                                   << "123" << 123 << false;
        // Backspace on an empty text does nothing; the lone 7 is then raised to 10.
        QTest::newRow("Backspace on empty") << "BB7E"
                                            << "48000"
                                            << "10" << 10 << false;
        // Delete drops all digits typed so far, so only 440 remains.
        QTest::newRow("Delete") << "99D440E"
                                << "48000"
                                << "440" << 440 << false;
        QTest::newRow("other keys") << "4A4AE"
                                    << "48000"
                                    << "44" << 44 << false;
        // At most six digits are kept, and 123456 lies above half of 192000, so the cap of 95000
        // applies.
        QTest::newRow("six digits at most") << "1234567E"
                                            << "192000"
                                            << "95000" << 95000 << false;
        // Esc leaves entry mode with the text as typed; played 0 marks that the tone keeps its
        // frequency.
        QTest::newRow("Esc") << "12X"
                             << "48000"
                             << "12" << 0 << false;
        // A rate that is not a whole number sets the input error, yet 440 is still played, since
        // no cap can be worked out.
        QTest::newRow("rate no number") << "440E"
                                        << "48k"
                                        << "440" << 440 << true;
        // With no usable rate, 5 is neither raised to 10 nor capped; it is shown and played as
        // typed.
        QTest::newRow("rate empty") << "5E"
                                    << ""
                                    << "5" << 5 << true;
        // Zero is no playable frequency; value_or(0) lets an empty result match the 0 here.
        QTest::newRow("rate no number, zero") << "0E"
                                              << "abc"
                                              << "0" << 0 << true;
    }
    // Each key goes through FrequencyEntryKey, its text replacing the last one; the loop stops at
    // the first Accept or Leave, and the check after it makes every script end in exactly one of
    // them.
    void entry()
    {
        QFETCH(QString, keys);
        QFETCH(QString, rate);
        QFETCH(QString, shown);
        QFETCH(int, played);
        QFETCH(bool, error);
        QString text;
        TFrequencyEntry accepted;
        bool enter = false, left = false;
        for (int key : Keys(keys)) {
            const TEntryKeyResult r = FrequencyEntryKey(text, key);
            text = r.text;
            if (r.effect == TEntryKeyEffect::Accept) {
                accepted = AcceptFrequencyEntry(text, rate);
                enter = true;
                break;
            }
            if (r.effect == TEntryKeyEffect::Leave) {
                left = true;
                break;
            }
        }
        QVERIFY(enter != left);
        // After Esc only the raw display text is compared, since AcceptFrequencyEntry was never
        // called.
        if (left) {
            QCOMPARE(text, shown);
            QCOMPARE(played, 0);
            return;
        }
        QCOMPARE(accepted.text, shown);
        QCOMPARE(accepted.inputError, error);
        QCOMPARE(accepted.frequency.value_or(0), played);
    }

    // A step is one unit of the highest digit's place: 1500 down gives 500, 99 up gives 109. At an
    // exact power of ten, down goes one place lower: 1000 down gives 900, but 1001 down gives 1.
    void steps_data()
    {
        QTest::addColumn<int>("f");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("result"); // 0: nothing happens
        QTest::newRow("1000 down") << 1000 << "48000" << false << 900;
        QTest::newRow("1000 up") << 1000 << "48000" << true << 2000;
        QTest::newRow("1001 down") << 1001 << "48000" << false << 1;
        QTest::newRow("100 down") << 100 << "48000" << false << 90;
        QTest::newRow("100 up") << 100 << "48000" << true << 200;
        QTest::newRow("99 up") << 99 << "48000" << true << 109;
        QTest::newRow("999 up") << 999 << "48000" << true << 1099;
        QTest::newRow("1500 down") << 1500 << "48000" << false << 500;
        QTest::newRow("15 down") << 15 << "48000" << false << 5;
        QTest::newRow("11 down") << 11 << "48000" << false << 1;
        // 11 down still reaches 1, but 10 and 5 down give nothing.
        QTest::newRow("10 down") << 10 << "48000" << false << 0;
        QTest::newRow("5 down") << 5 << "48000" << false << 0;
        QTest::newRow("5 up") << 5 << "48000" << true << 15;
        // Never up to half the rate: the steps end at the highest frequency
        // below it that they reach.
        QTest::newRow("22000 up at 48000") << 22000 << "48000" << true << 23000;
        QTest::newRow("23000 up at 48000") << 23000 << "48000" << true << 0;
        // Up near half the rate snaps to the highest frequency below it: 22500 up at 48000 gives
        // 23000, not 23500.
        QTest::newRow("22500 up at 48000") << 22500 << "48000" << true << 23000;
        QTest::newRow("24000 up at 48000") << 24000 << "48000" << true << 0;
        // A frequency already at or above the cap steps down to the cap.
        QTest::newRow("24000 down at 48000") << 24000 << "48000" << false << 23000;
        QTest::newRow("21000 up at 44100") << 21000 << "44100" << true << 22000;
        QTest::newRow("21950 up at 44100") << 21950 << "44100" << true << 22000;
        QTest::newRow("22000 up at 44100") << 22000 << "44100" << true << 0;
        QTest::newRow("94500 up at 192000") << 94500 << "192000" << true << 95000;
        // Without a number for the rate, up is refused, while down still works as usual.
        QTest::newRow("rate no number, up") << 1000 << "abc" << true << 0;
        QTest::newRow("rate no number, down") << 1000 << "abc" << false << 900;
    }
    void steps()
    {
        QFETCH(int, f);
        QFETCH(QString, rate);
        QFETCH(bool, up);
        QFETCH(int, result);
        QCOMPARE(SteppedFrequency(f, rate, up).value_or(0), result);
    }

    // The highest frequency is the largest step value strictly below half the rate: at 2000 the
    // half is 1000, so 900; at 2001 it is 1000.5, so 1000; at 20 the half is 10 and nothing is
    // left.
    void highestToneFrequency_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("highest"); // 0: none
        QTest::newRow("44100") << "44100" << 22000;
        QTest::newRow("48000") << "48000" << 23000;
        QTest::newRow("96000") << "96000" << 47000;
        QTest::newRow("192000") << "192000" << 95000;
        QTest::newRow("44101, half 22050.5") << "44101" << 22000;
        QTest::newRow("2001, half 1000.5") << "2001" << 1000;
        QTest::newRow("2000, half 1000") << "2000" << 900;
        QTest::newRow("200, half 100") << "200" << 90;
        QTest::newRow("21, half 10.5") << "21" << 10;
        QTest::newRow("20, half 10") << "20" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-48000" << 0;
        QTest::newRow("no number") << "48k" << 0;
    }
    void highestToneFrequency()
    {
        QFETCH(QString, rate);
        QFETCH(int, highest);
        QCOMPARE(HighestToneFrequency(rate).value_or(0), highest);
        // Whatever is typed or stepped, nothing at half the rate or above.
        if (highest == 0)
            return;
        // The value() call is reached only for rates that gave a highest frequency, all of them
        // whole numbers.
        const double half = ReadWholeNumber(rate).value() / 2.0;
        QVERIFY(highest < half);
        // Typing far above the cap, the half rounded down, or the highest value itself, all play
        // the highest value.
        for (const QString& typed : {QStringLiteral("999999"), QString::number(int(half)), QString::number(highest)}) {
            const TFrequencyEntry e = AcceptFrequencyEntry(typed, rate);
            QCOMPARE(e.frequency.value_or(0), highest);
        }
        // Stepping up from 10, at most 200 times, keeps f when a step is refused, so f must climb
        // to the cap and stay there.
        int f = 10;
        for (int i = 0; i < 200; ++i)
            f = SteppedFrequency(f, rate, true).value_or(f);
        QCOMPARE(f, highest);
    }

    // Only positive whole numbers play; surrounding blanks and leading zeros are allowed, while
    // signs, decimals, letters and values too large to read give nothing.
    void playableFrequency_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("f"); // 0: none
        QTest::newRow("whole") << "440" << 440;
        QTest::newRow("leading zeros") << "0150" << 150;
        QTest::newRow("blanks") << " 1000 " << 1000;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("decimals") << "1.5" << 0;
        QTest::newRow("letters") << "12a" << 0;
        QTest::newRow("too large") << "99999999999" << 0;
    }
    void playableFrequency()
    {
        QFETCH(QString, text);
        QFETCH(int, f);
        QCOMPARE(PlayableFrequency(text).value_or(0), f);
    }

    // The gain is the amplitude of the level in dB, 10 to the power level/20: -6 gives 0.501187,
    // -60 gives 0.001.
    void level_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << 0 << 1.0 << "Sine 0dB";
        QTest::newRow("-6") << -6 << 0.501187 << "Sine -6dB";
        QTest::newRow("-54") << -54 << 0.00199526 << "Sine -54dB";
        QTest::newRow("-60") << -60 << 0.001 << "Sine -60dB";
    }
    void level()
    {
        QFETCH(int, level);
        QFETCH(double, gain);
        QFETCH(QString, caption);
        // The tolerance is relative to the expected gain, so it stays tight for gains as small as
        // 0.001.
        QVERIFY2(std::fabs(GeneratorGainFor(level) - gain) <= 1e-5 * gain,
                 qPrintable(QString::number(GeneratorGainFor(level))));
        QCOMPARE(SineCaption(level), caption);
    }

    void captionInGerman()
    {
        // The language file is read from the program's directory; cleanup undoes it after this
        // test.
        QVERIFY(LoadLanguageFile(
            QDir(QStringLiteral(DURADIR_PROGRAM_DIR)).filePath(QString::fromLatin1(LanguageFileName))));
        QCOMPARE(SineCaption(-6), QStringLiteral("Sinus -6dB"));
    }
};

DURADIR_TEST_MAIN(TestToneSettings)
#include "tst_tonesettings.moc"
