// libjack is loaded on first use. A library that cannot be loaded (not
// there, or lacking a function we call) leaves JACK out of the driver list,
// even with a server running, and a JACK driver asked for by name says so in
// words. This process points the program's library name at a file that does
// not exist before anything looks at JACK.

#include "acquisition/jackapi.h"
#include "acquisition/jackdriver.h"
#include "acquisition/systemdrivers.h"
#include "coretestmain.h"
#include "jackserver.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const char* const AbsentLibrary = "libduradir-absent-jack.so.0";

QStringList Names(const TDriverList& drivers)
{
    QStringList names;
    for (const auto& d : drivers)
        names << d->Name();
    return names;
}

} // namespace

class TestJackLibrary : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;
    QTemporaryDir settings_;

private slots:
    void initTestCase()
    {
        QVERIFY(SetJackLibraryName(AbsentLibrary));
        // A server that a loaded libjack would find: JACK stays out of the
        // list for want of the library, not of a server.
        if (!QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty()) {
            server_ = JackServer::ForThisTest("library");
            QString error;
            QVERIFY2(server_->Start(error), qPrintable(error));
        }
    }

    void cleanupTestCase() { server_.reset(); }

    // One attempt per library: the real one gives a whole table; a file that
    // is not there and one without libjack's functions give the loader's
    // words.
    void loadingALibrary_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("named");
        QTest::newRow("libjack") << QByteArray("libjack.so.0") << true << QString();
        QTest::newRow("no such file") << QByteArray(AbsentLibrary) << false << QString::fromLatin1(AbsentLibrary);
        QTest::newRow("no JACK functions") << QByteArray("libm.so.6") << false << QStringLiteral("jack_client_open");
    }
    void loadingALibrary()
    {
        QFETCH(QByteArray, library);
        QFETCH(bool, loads);
        QFETCH(QString, named);
        QString error;
        const std::optional<TJackApi> api = LoadJackApi(library.constData(), &error);
        QCOMPARE(api.has_value(), loads);
        if (loads) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
#define DURADIR_JACK_CHECK(field, name) QVERIFY2(api->field != nullptr, #name);
            DURADIR_JACK_FUNCTIONS(DURADIR_JACK_CHECK)
#undef DURADIR_JACK_CHECK
        } else {
            QVERIFY2(error.contains(named), qPrintable(error));
        }
    }

    // The program's table: none, with the reason in words; the name cannot
    // be changed once it has been used.
    void theProgramsTable()
    {
        QVERIFY(JackApi() == nullptr);
        const QString problem = JackLibraryProblem();
        QVERIFY2(problem.startsWith(QLatin1String("The JACK library could not be loaded: ")), qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String(AbsentLibrary)), qPrintable(problem));
        QVERIFY(!SetJackLibraryName("libjack.so.0"));
        QVERIFY(JackApi() == nullptr);
    }

    // The listing goes on without JACK; a JACK driver asked for by name
    // gives the library's problem, another driver's name nothing.
    void listingWithoutTheLibrary()
    {
        QVERIFY(ListJackDrivers().empty());
        const QStringList names = Names(CreateSystemDrivers(settings_.filePath(QStringLiteral("drivers.ini"))));
        QVERIFY2(names.contains(QStringLiteral("Signal Simulator")), qPrintable(names.join(QLatin1String(", "))));
        for (const QString& name : names)
            QVERIFY2(!name.startsWith(QLatin1String("JACK")), qPrintable(name));
        QCOMPARE(MissingDriverReason(QStringLiteral("JACK: system")), JackLibraryProblem());
        QCOMPARE(MissingDriverReason(QStringLiteral("Signal Simulator")), QString());
    }

    // A driver made by hand opens nothing and says why, every time.
    void driverWithoutTheLibrary()
    {
        TJackDriver driver;
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!driver.Available());
            QVERIFY(!driver.Open());
            QCOMPARE(driver.LastError(), JackLibraryProblem());
            QVERIFY(!driver.IsOpen());
            QVERIFY(!driver.Start());
            QVERIFY(driver.SourcePorts().isEmpty());
            QCOMPARE(driver.InputConnected(0), false);
            driver.Close();
        }
    }
};

DURADIR_CORE_TEST_MAIN(TestJackLibrary)
#include "tst_jack_library.moc"
