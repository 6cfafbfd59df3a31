// The host's driver list made on a worker thread: the list comes through the
// event loop or by a wait, once; a listing that fails leaves no driver; a
// host that goes while its listing runs waits for it and hears no more of it.

#include "acquisition/asiohost.h"
#include "acquisition/driverlisting.h"
#include "acquisition/signalsimulator.h"
#include "coretestmain.h"
#include "simulators.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A source that lists simulators under the names given once the test lets
// it go (at most 20 s, so that a failed test cannot hang).
class Gate {
public:
    ~Gate() { Open(); }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(lock_);
        open_ = true;
        opened_.notify_all();
    }
    // Opens the gate from another thread after ms milliseconds.
    std::thread OpenLater(int ms)
    {
        return std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            Open();
        });
    }
    TDriverListing::TSource Source(QStringList names, bool fail = false)
    {
        return [this, names, fail]() -> TDriverList {
            std::unique_lock<std::mutex> lock(lock_);
            opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
            if (fail)
                throw std::runtime_error("the sound system did not answer");
            return NamedSimulators(names);
        };
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace

class TestDriverListing : public QObject {
    Q_OBJECT
private slots:
    // However the list is taken (its arrival through the loop, a wait, a
    // refresh of the driver box), it is taken once and announced once.
    void listTakenOnce_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("arrival") << 0;
        QTest::newRow("wait") << 1;
        QTest::newRow("refresh") << 2;
    }
    void listTakenOnce()
    {
        QFETCH(int, how);
        Gate gate;
        TASIOHost host(TDriverList{});
        int ready = 0;
        QStringList seen;
        host.OnDriverListReady = [&] {
            ++ready;
            seen = host.DriverList();
        };
        host.ListDriversFrom(std::make_unique<TDriverListing>(gate.Source({"JACK: system", "Signal Simulator"})));
        QVERIFY(host.DriverListPending());
        QVERIFY(host.DriverList().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(ready, 0);

        if (how == 0) {
            gate.Open();
            QTRY_VERIFY(!host.DriverListPending());
        } else {
            std::thread opener = gate.OpenLater(50);
            const auto join = qScopeGuard([&opener] { opener.join(); });
            if (how == 1)
                host.WaitForDriverList();
            else
                QVERIFY(host.RefreshDriverList());
            QVERIFY(!host.DriverListPending());
        }
        const QStringList names{"JACK: system", "Signal Simulator"};
        QCOMPARE(ready, 1);
        QCOMPARE(seen, names);
        QCOMPARE(host.DriverList(), names);
        QVERIFY(!host.DriverListFailed());
        // The arrival posted by the worker finds nothing left to take.
        QTest::qWait(50);
        QCOMPARE(ready, 1);
        // The drivers work: the first opens.
        host.SetDriverIndex(1);
        host.OpenDriver();
        QCOMPARE(host.InputChannelCount(), 4); // the simulator's four inputs
        host.CloseDriver();
    }

    void failedListing()
    {
        Gate gate;
        gate.Open();
        TASIOHost host(TDriverList{});
        int ready = 0;
        host.OnDriverListReady = [&ready] { ++ready; };
        host.ListDriversFrom(std::make_unique<TDriverListing>(gate.Source({"Signal Simulator"}, true)));
        QTRY_VERIFY(!host.DriverListPending());
        QCOMPARE(ready, 1);
        QVERIFY(host.DriverListFailed());
        QVERIFY(host.DriverList().isEmpty());
    }

    // The host goes while the devices are still being listed: it waits for
    // the worker, and what the worker posted is never run.
    void hostGoesWhileListing()
    {
        Gate gate;
        int ready = 0;
        std::thread opener;
        {
            auto host = std::make_unique<TASIOHost>(TDriverList{});
            host->OnDriverListReady = [&ready] { ++ready; };
            host->ListDriversFrom(std::make_unique<TDriverListing>(gate.Source({"Signal Simulator"})));
            opener = gate.OpenLater(50);
        }
        opener.join();
        QTest::qWait(50);
        QCOMPARE(ready, 0);
    }

    // A listing made to wait for its start (the start-up's, until the main
    // window has been drawn) lists nothing before it; then the start, or a
    // wait for the list, lists once; a host that goes first lists nothing.
    void listingThatWaitsForItsStart_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("started") << 0;
        QTest::newRow("waited for") << 1;
        QTest::newRow("never started") << 2;
    }
    void listingThatWaitsForItsStart()
    {
        QFETCH(int, how);
        std::atomic<int> listed{0};
        int ready = 0;
        {
            TASIOHost host(TDriverList{});
            host.OnDriverListReady = [&ready] { ++ready; };
            host.ListDriversFrom(std::make_unique<TDriverListing>(
                [&listed] {
                    ++listed;
                    return NamedSimulators({"Signal Simulator"});
                },
                false));
            QTest::qWait(50);
            QCOMPARE(listed.load(), 0);
            QVERIFY(host.DriverListPending());
            if (how == 0) {
                host.StartDriverListing();
                host.StartDriverListing(); // a second start: nothing more
                QTRY_VERIFY(!host.DriverListPending());
            } else if (how == 1) {
                host.WaitForDriverList();
                QVERIFY(!host.DriverListPending());
            }
            if (how != 2) {
                QCOMPARE(host.DriverList(), QStringList{"Signal Simulator"});
                QCOMPARE(ready, 1);
            }
        }
        QTest::qWait(20);
        QCOMPARE(listed.load(), how == 2 ? 0 : 1);
        QCOMPARE(ready, how == 2 ? 0 : 1);
    }
};

DURADIR_CORE_TEST_MAIN(TestDriverListing)
#include "tst_driverlisting.moc"
