/*
 * Checks the core helpers through data-driven Qt Test slots: half-to-even rounding to integers and
 * doubles, parsing and formatting numbers under the default QLocale, the routing of message and
 * file dialogs, RunGuarded's report of a non-standard exception, and the UI text lookup. Rows that
 * depend on the locale set QLocale::setDefault themselves. cleanup puts the C locale back after
 * every test function, so one test's German decimal comma never reaches the next. Each dialog test
 * creates a DialogRecorder on the stack, and the recorder gets the dialogs' calls while it lives.
 * messageWithoutDialogs relies on every earlier recorder having gone away.
 */
#include "core/guarded.h"
#include "core/localenum.h"
#include "core/notices.h"
#include "core/rounding.h"
#include "core/types.h"
#include "core/uitext.h"
#include "coretestmain.h"
#include "dialogrecorder.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <stdexcept>

class TestCore : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so a row that set de_DE cannot change how any later test
    // parses or formats numbers.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Exact halves of both signs must go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
    // Values just off a half round normally, and products such as 1.2 * 44100 land near a whole
    // number in binary.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-0.5") << -0.5 << qint64(0);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        QTest::newRow("1.72 (4 screens at 1 ms/div, 44.1 kHz)") << 1.72265625 << qint64(2);
        QTest::newRow("2.49999") << 2.49999 << qint64(2);
        QTest::newRow("2.50001") << 2.50001 << qint64(3);
        // 1.2 has no exact binary form, so the product may lie a hair off 52920; rounding must
        // still give 52920.
        QTest::newRow("1.2 * 44100") << 1.2 * 44100 << qint64(52920);
        QTest::newRow("4096 / 3000") << 4096.0 / 3000.0 << qint64(1);
        // Between 2^51 and 2^52 doubles step by 0.5, so this value is an exact half, and its even
        // neighbour is 2^52 = 4503599627370496.
        QTest::newRow("large") << 4503599627370495.5 << qint64(4503599627370496);
    }
    void roundHalfEven()
    {
        QFETCH(double, x);
        QFETCH(qint64, expected);
        QCOMPARE(RoundHalfEven(x), expected);
        // The double variant must agree with the integer one on every row, giving the same whole
        // number as a double.
        QCOMPARE(RoundHalfEvenF(x), double(expected));
    }

    void maskedFloatingPoint()
    {
        // Division by zero and invalid operations give values, not traps.
        volatile double zero = 0.0;
        const double inf = 1.0 / zero;
        const double nan = zero / zero;
        QVERIFY(std::isinf(inf));
        QVERIFY(std::isnan(nan));
        // NaN must come back as NaN rather than being turned into some whole number.
        QVERIFY(std::isnan(RoundHalfEvenF(nan)));
    }

    // Only the default locale's decimal mark is accepted. Group separators, units, a second
    // number, inf, nan and an overflowing exponent all fail, while blanks around the number are
    // allowed.
    void parseNumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("de comma") << "de_DE"
                                  << "1,5" << true << 1.5;
        QTest::newRow("de blanks") << "de_DE"
                                   << "  -0,25 " << true << -0.25;
        QTest::newRow("de whole") << "de_DE"
                                  << "775" << true << 775.0;
        QTest::newRow("de point rejected") << "de_DE"
                                           << "1.5" << false << 0.0;
        QTest::newRow("de group rejected") << "de_DE"
                                           << "1.000,5" << false << 0.0;
        QTest::newRow("en point") << "en_US"
                                  << "1.5" << true << 1.5;
        QTest::newRow("en exponent") << "en_US"
                                     << "2.5e3" << true << 2500.0;
        QTest::newRow("en comma rejected") << "en_US"
                                           << "1,5" << false << 0.0;
        QTest::newRow("empty") << "en_US"
                               << "" << false << 0.0;
        QTest::newRow("blank") << "de_DE"
                               << "   " << false << 0.0;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << false << 0.0;
        QTest::newRow("unit") << "en_US"
                              << "12 mV" << false << 0.0;
        QTest::newRow("two numbers") << "en_US"
                                     << "1 2" << false << 0.0;
        QTest::newRow("inf") << "en_US"
                             << "inf" << false << 0.0;
        QTest::newRow("nan") << "en_US"
                             << "nan" << false << 0.0;
        // 1e999 is beyond the double range and must be refused rather than turned into infinity.
        QTest::newRow("overflow") << "en_US"
                                  << "1e999" << false << 0.0;
    }
    void parseNumber()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QLocale::setDefault(QLocale(locale));
        // The result is empty on failure, as has_value is compared with ok.
        const auto v = ParseLocaleNumber(text);
        QCOMPARE(v.has_value(), ok);
        // The value is read only for accepted rows; the 0.0 of refused rows is never compared.
        if (ok)
            QCOMPARE(*v, value);
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // No group separator is written (1234,50, not 1.234,50), which matches the parser refusing
        // group separators above.
        QTest::newRow("de") << "de_DE" << 1234.5 << 2 << "1234,50";
        QTest::newRow("de negative") << "de_DE" << -0.125 << 3 << "-0,125";
        QTest::newRow("en") << "en_US" << 1234.5 << 2 << "1234.50";
        // 999.6 with no decimals rounds up to 1000, again without grouping.
        QTest::newRow("en no decimals") << "en_US" << 999.6 << 0 << "1000";
        // Halves go to the even neighbour, as every rounding of the program.
        QTest::newRow("half down to even") << "en_US" << 6.25 << 1 << "6.2";
        // 6.25, 6.75, 1000.5 and 1001.5 are exact binary fractions, so these rows test the tie
        // rule itself and not representation error.
        QTest::newRow("half up to even") << "en_US" << 6.75 << 1 << "6.8";
        QTest::newRow("whole half down") << "en_US" << 1000.5 << 0 << "1000";
        QTest::newRow("whole half up") << "de_DE" << 1001.5 << 0 << "1002";
        QTest::newRow("negative half") << "de_DE" << -2.5 << 0 << "-2";
    }
    void formatNumber()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FormatLocaleNumber(value, decimals), expected);
        // What is shown can be typed back in.
        QCOMPARE(*ParseLocaleNumber(expected), QString(expected).replace(',', '.').toDouble());
        // Checked under whichever locale the row set: 123456 must come out without grouping in
        // de_DE and en_US alike.
        QCOMPARE(FormatLocaleInteger(123456), QStringLiteral("123456"));
    }

    void messageDlgGoesThroughRecorder()
    {
        DialogRecorder rec;
        // One answer is queued, and the first message takes it. The second finds none and is
        // expected to return mbAbort, its only button.
        rec.messageAnswers << mbCancel;
        QCOMPARE(MessageDlg("first", TMsgDlgType::Warning, mbOK | mbCancel), mbCancel);
        QCOMPARE(MessageDlg("second", TMsgDlgType::Information, mbAbort), mbAbort);
        QCOMPARE(rec.notices.size(), 2);
        QCOMPARE(rec.notices[0].type, TMsgDlgType::Warning);
        QCOMPARE(rec.notices[0].buttons, TMsgDlgButtons(mbOK | mbCancel));
        QCOMPARE(rec.notices[1].text, QStringLiteral("second"));
        // The single queued name answers the first file dialog; the second finds the queue empty.
        rec.fileAnswers << "/tmp/x.qvs";
        FileDialogRequest req;
        req.kind = FileDialogRequest::Save;
        QCOMPARE(ExecuteFileDialog(req), QStringLiteral("/tmp/x.qvs"));
        QCOMPARE(ExecuteFileDialog(req), QString()); // cancelled
        // Both requests are recorded, the unanswered one as well.
        QCOMPARE(rec.fileRequests.size(), 2);
    }

    // With neither a test's handler nor the real dialogs installed (no
    // user interface), a message is not lost: it goes to the standard error
    // output and is answered as a closed box would be; a file dialog counts
    // as cancelled.
    void messageWithoutDialogs()
    {
        // Precondition: no handler may be installed, so each recorder of the earlier tests must
        // have removed itself when it went out of scope.
        QCOMPARE(CurrentDialogHandler(), nullptr);
        QCOMPARE(RealDialogHandler(), nullptr);
        QCOMPARE(MessageDlg("plain", TMsgDlgType::Warning, mbOK), mbOK);
        // OK and Cancel give Cancel, OK and Abort give Abort, and OK alone gives OK.
        QCOMPARE(MessageDlg("ask", TMsgDlgType::Warning, mbOK | mbCancel), mbCancel);
        QCOMPARE(MessageDlg("stop", TMsgDlgType::Error, mbOK | mbAbort), mbAbort);
        FileDialogRequest req;
        req.filter = QStringLiteral("Scope (*.qvs)");
        QCOMPARE(ExecuteFileDialog(req), QString());
        // ExecuteFileDialogChoice reports the same outcome through an empty fileName.
        QCOMPARE(ExecuteFileDialogChoice(req).fileName, QString());
    }

    // A test's handler answers before the real dialogs, and the real ones
    // answer again once it is gone.
    void testHandlerBeforeRealDialogs()
    {
        DialogRecorder real;
        // Clears any test handler, so only the real recorder and the scoped one below decide where
        // messages go.
        SetDialogHandler(nullptr);
        SetRealDialogHandler(&real);
        {
            // Made after the real handler is set; while it lives it answers first.
            DialogRecorder rec;
            MessageDlg("to the test", TMsgDlgType::None, mbOK);
            QCOMPARE(rec.texts(), QStringList{"to the test"});
        }
        // Once the inner recorder's destructor has run, messages reach the real handler again.
        MessageDlg("to the real one", TMsgDlgType::None, mbOK);
        // Removed before the check so that later tests again run with neither handler, as
        // messageWithoutDialogs needs.
        SetRealDialogHandler(nullptr);
        QCOMPARE(real.texts(), QStringList{"to the real one"});
    }

    void runGuardedShowsNonStandardError()
    {
        DialogRecorder rec;
        // A thrown int derives from no exception class and is reported as "Unknown error". The
        // empty lambda returns normally and adds no message.
        RunGuarded([] { throw 42; });
        RunGuarded([] {});
        QCOMPARE(rec.texts(), QStringList{"Unknown error"});
    }

    // GetUIText is expected to return its text argument unchanged here.
    void uiTextDefault() { QCOMPARE(GetUIText("Audio settings...", 124), QStringLiteral("Audio settings...")); }
};

// TestCore is declared in this .cpp with Q_OBJECT, so the moc output included below must be
// compiled into this file.
DURADIR_CORE_TEST_MAIN(TestCore)
#include "tst_core.moc"
