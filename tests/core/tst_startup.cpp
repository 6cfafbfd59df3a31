#include "dialogrecorder.h"
#include "scope/main_f.h"
#include "shell/startup.h"
#include "testmain.h"

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("delay");
        QTest::newRow("none") << QStringList{"duradir"} << true << "" << 2000;
        QTest::newRow("screenshot") << QStringList{"duradir", "--screenshot", "a.png"} << true << "a.png" << 2000;
        QTest::newRow("delay") << QStringList{"duradir", "--screenshot", "a.png", "--screenshot-delay", "500"} << true << "a.png" << 500;
        QTest::newRow("bad delay") << QStringList{"duradir", "--screenshot-delay", "soon"} << false << "" << 2000;
        QTest::newRow("negative delay") << QStringList{"duradir", "--screenshot-delay", "-1"} << false << "" << 2000;
        QTest::newRow("missing file") << QStringList{"duradir", "--screenshot"} << false << "" << 2000;
        QTest::newRow("unknown") << QStringList{"duradir", "--frobnicate"} << false << "" << 2000;
        // One chart file to open may follow; a second is refused.
        QTest::newRow("stray") << QStringList{"duradir", "file.qvs", "more.qvs"} << false << "" << 2000;
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, file);
        QFETCH(int, delay);
        StartupOptions o;
        QString error;
        QCOMPARE(ParseStartupOptions(args, o, error), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (ok) {
            QCOMPARE(o.screenshotFile, file);
            QCOMPARE(o.screenshotDelayMs, delay);
        }
    }

    void mainWindowCaption()
    {
        TFMAnalyzer w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Duradir"));
    }
};

DURADIR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
