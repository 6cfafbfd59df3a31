// The JACK driver on libjack, through a private JACK server (jackd, dummy
// back end, 48000 Hz, 1024 frames, two capture and two playback ports):
// the listing's one client, the real-time path (no allocation, no lock),
// wiring by port name, a server that is killed while streaming and comes
// back at another rate, libjack's cancellation of its process thread while
// our handler runs, and a new buffer size while streaming.
//
// The test stands in for a few library functions (its own definitions come
// first in the symbol lookup, and the driver's table of libjack's functions
// takes them before the loaded library's): jack_client_open counts the
// clients opened; jack_set_process_callback wraps the driver's process
// callback, and while that runs, malloc and the lock functions count their
// calls on its thread.

#include "acquisition/asiohost.h"
#include "acquisition/capturecycle.h"
#include "acquisition/jackdriver.h"
#include "acquisition/systemdrivers.h"
#include "coretestmain.h"
#include "jackserver.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <thread>

// ---- Stand-ins -----------------------------------------------------------------

namespace {

thread_local bool t_inCallback = false;
std::atomic<long> g_allocations{0};
std::atomic<long> g_locks{0};
std::atomic<long> g_callbacks{0};
std::atomic<int> g_clientOpens{0};
std::atomic<int> g_lastOpenOptions{0};

inline void NoteAllocation()
{
    if (t_inCallback)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void NoteLock()
{
    if (t_inCallback)
        g_locks.fetch_add(1, std::memory_order_relaxed);
}

template <typename F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The driver's callback and its argument, per registration.
struct Inner {
    JackProcessCallback callback;
    void* arg;
};

int CountedProcess(jack_nframes_t frames, void* arg)
{
    const auto* inner = static_cast<const Inner*>(arg);
    t_inCallback = true;
    const int r = inner->callback(frames, inner->arg);
    t_inCallback = false;
    g_callbacks.fetch_add(1, std::memory_order_relaxed);
    return r;
}

} // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    NoteAllocation();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n)
{
    NoteAllocation();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n)
{
    NoteAllocation();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n)
{
    NoteAllocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n)
{
    NoteAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n)
{
    NoteAllocation();
    *p = __libc_memalign(alignment, n);
    return *p ? 0 : ENOMEM;
}
void free(void* p)
{
    if (p)
        NoteAllocation();
    __libc_free(p);
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    static const auto real = Next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    NoteLock();
    return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    static const auto real = Next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    NoteLock();
    return real(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    static const auto real = Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    NoteLock();
    return real(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    static const auto real = Next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    NoteLock();
    return real(l);
}
int sem_wait(sem_t* s)
{
    static const auto real = Next<int (*)(sem_t*)>("sem_wait");
    NoteLock();
    return real(s);
}

jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...)
{
    using Real = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto real = Next<Real>("jack_client_open");
    g_clientOpens.fetch_add(1);
    g_lastOpenOptions.store(int(options));
    if (options & JackServerName) {
        va_list args;
        va_start(args, status);
        const char* server = va_arg(args, const char*);
        va_end(args);
        return real(name, options, status, server);
    }
    return real(name, options, status);
}

int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* arg)
{
    static const auto real = Next<int (*)(jack_client_t*, JackProcessCallback, void*)>("jack_set_process_callback");
    // One per client, kept for the test's life.
    auto* inner = new Inner{callback, arg};
    return real(client, &CountedProcess, inner);
}
} // extern "C"

namespace {

// Plays a constant on each output and keeps the last sample of each input;
// on request spins in a buffer until released.
class TestClient : public TDriverClient {
public:
    std::atomic<float> In[2] = {0.0f, 0.0f};
    float Out[2] = {0.25f, -0.5f};
    std::atomic<long> Buffers{0};
    std::atomic<int> Frames{0};
    std::atomic<int> Resets{0};
    std::atomic<bool> SpinNext{false};
    std::atomic<bool> Spinning{false};
    std::atomic<bool> Release{false};

    void DriverBuffer(const TASIOBufferSwitch& b) noexcept override
    {
        for (int k = 0; k < 2 && k < b.InputCount; ++k)
            if (b.Inputs[k])
                In[k].store(b.Inputs[k][b.Frames - 1], std::memory_order_relaxed);
        for (int k = 0; k < 2 && k < b.OutputCount; ++k)
            for (int i = 0; i < b.Frames; ++i)
                b.Outputs[k][i] = Out[k];
        Frames.store(b.Frames, std::memory_order_relaxed);
        Buffers.fetch_add(1, std::memory_order_release);
        if (SpinNext.exchange(false)) {
            Spinning.store(true);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!Release.load() && std::chrono::steady_clock::now() < deadline) {}
            Spinning.store(false);
        }
    }
    void DriverResetRequest() override { Resets.fetch_add(1); }
};

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestJackDriver : public QObject {
    Q_OBJECT
    std::unique_ptr<JackServer> server_;
    QTemporaryDir settings_;

    bool Serve(int rate = 48000)
    {
        QString error;
        const bool ok = server_->Start(error, rate);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("jackd is not installed (scripts/install-deps installs jackd2)");
        server_ = JackServer::ForThisTest("driver");
        QVERIFY(Serve());
    }

    void cleanupTestCase() { server_.reset(); }

    // The program's listing looks at the JACK server with one client, which
    // the driver then keeps; without a server it lists no JACK driver and
    // starts none.
    void listingWithOneClient()
    {
        const QString path = settings_.filePath(QStringLiteral("drivers.ini"));
        g_clientOpens = 0;
        {
            TDriverList list = CreateSystemDrivers(path);
            QCOMPARE(g_clientOpens.load(), 1);
            QVERIFY(g_lastOpenOptions.load() & JackNoStartServer);
            QVERIFY(!list.empty());
            QCOMPARE(list.front()->Name(), QStringLiteral("JACK: system"));
            QCOMPARE(list.back()->Name(), QStringLiteral("Signal Simulator"));
            for (size_t i = 1; i < list.size(); ++i)
                QVERIFY2(!list[i]->Name().startsWith(QStringLiteral("JACK")), qPrintable(list[i]->Name()));
            auto* jack = dynamic_cast<TJackDriver*>(list.front().get());
            QVERIFY(jack && jack->HasClient());
            // libjack writes to a server that may have gone: a broken pipe
            // must not end the program (it did, 1 end in 100 in
            // tst_jack_ending).
            struct sigaction pipe {};
            QCOMPARE(sigaction(SIGPIPE, nullptr, &pipe), 0);
            QVERIFY(pipe.sa_handler == SIG_IGN);
            for (int round = 0; round < 2; ++round) {
                QVERIFY2(jack->Open(), qPrintable(jack->LastError()));
                QCOMPARE(jack->SampleRate(), 48000.0);
                QCOMPARE(jack->SampleRates(), std::vector<double>{48000.0});
                QVERIFY(jack->CanSampleRate(48000.0) && !jack->CanSampleRate(96000.0));
                QVERIFY(!jack->SetSampleRate(96000.0));
                QCOMPARE(jack->BufferSize(), 1024);
                QCOMPARE(jack->InputCount(), 2);
                QCOMPARE(jack->OutputCount(), 2);
                QCOMPARE(jack->InputName(1), QStringLiteral("In 2"));
                jack->Close();
            }
            QCOMPARE(g_clientOpens.load(), 1);
        }

        server_->Stop();
        g_clientOpens = 0;
        const TDriverList list = CreateSystemDrivers(path);
        QCOMPARE(g_clientOpens.load(), 1);
        QCOMPARE(list.back()->Name(), QStringLiteral("Signal Simulator"));
        for (const auto& d : list)
            QVERIFY2(!d->Name().startsWith(QStringLiteral("JACK")), qPrintable(d->Name()));
        TJackDriver lone;
        QVERIFY(!lone.Available());
        QVERIFY(!lone.Open());
        QCOMPARE(lone.LastError(), QStringLiteral("No JACK server is running."));
        QVERIFY(!server_->Running());
        QVERIFY(Serve());
    }

    // The driver's process callback with the program's handler behind it
    // (the host, the capture cycle re-armed as the program does, the
    // generator on): no allocation or free, no lock, on its thread.
    void processCallbackAllocatesAndLocksNothing()
    {
        TDriverList drivers;
        drivers.push_back(std::make_unique<TJackDriver>());
        TASIOHost host(std::move(drivers));
        host.SetDriverIndex(0);
        host.OpenDriver();
        TCaptureCycle cycle;
        cycle.SizeCaptureVectors(48000.0);
        cycle.BuffersPerCapture = 4;
        cycle.FSine.SetSampleRate(48000.0);
        cycle.FSine.SetFrequency(1000.0f);
        cycle.GeneratorBlock.assign(1, TFloatArray(1024, 0.0f));
        cycle.FSine.SetBlockSize(1024);
        cycle.GeneratorOn = true;
        cycle.CaptureState = CaptureRearm;
        host.OnBufferSwitch32 = [&cycle](TASIOHost&, const TASIOBufferSwitch& b) { cycle.BufferSwitch(b); };
        long captures = 0;
        g_allocations = 0;
        g_locks = 0;
        g_callbacks = 0;
        host.SetActive(true);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500) {
            if (cycle.CaptureState.load() == CaptureReady) {
                ++captures;
                cycle.CaptureState.store(CaptureRearm);
            }
            QTest::qWait(5);
        }
        host.SetActive(false);
        host.CloseDriver();
        qInfo("%ld callbacks, %ld captures", g_callbacks.load(), captures);
        QVERIFY(g_callbacks.load() > 30);
        QVERIFY(captures > 5);
        QCOMPARE(g_allocations.load(), 0L);
        QCOMPARE(g_locks.load(), 0L);
    }

    // Wiring by port name: the default (the server's first capture and
    // playback ports), another source or sink while streaming, a port that
    // is not there, and the choice made again at the next start.
    void routingByName()
    {
        TestClient client;
        TJackDriver d;
        d.SetClient(&client);
        QVERIFY(d.SourcePorts().isEmpty());
        QVERIFY2(d.Open(), qPrintable(d.LastError()));
        const QStringList sources = d.SourcePorts();
        const QStringList sinks = d.SinkPorts();
        for (const QString& p :
             {QStringLiteral("system:capture_1"), QStringLiteral("system:capture_2"), d.OutputPortName(0)})
            QVERIFY2(sources.contains(p), qPrintable(sources.join(QStringLiteral(", "))));
        for (const QString& p : {QStringLiteral("system:playback_1"), d.InputPortName(1)})
            QVERIFY2(sinks.contains(p), qPrintable(sinks.join(QStringLiteral(", "))));
        QVERIFY(!sources.contains(QStringLiteral("system:playback_1")));
        QCOMPARE(d.InputPortName(0), QStringLiteral("Duradir:inport 0"));
        QCOMPARE(d.OutputPortName(1), QStringLiteral("Duradir:outport 1"));

        QVERIFY(d.Start());
        QTRY_COMPARE(d.InputConnections(0), QStringList{QStringLiteral("system:capture_1")});
        QTRY_COMPARE(d.InputConnections(1), QStringList{QStringLiteral("system:capture_2")});
        QTRY_COMPARE(d.OutputConnections(0), QStringList{QStringLiteral("system:playback_1")});
        QTRY_COMPARE(d.OutputConnections(1), QStringList{QStringLiteral("system:playback_2")});

        // Our outputs crossed into our inputs.
        QVERIFY(d.ConnectInput(0, d.OutputPortName(1)));
        QVERIFY(d.ConnectInput(1, d.OutputPortName(0)));
        QTRY_COMPARE(d.InputConnections(0), QStringList{d.OutputPortName(1)});
        QTRY_COMPARE(client.In[0].load(), -0.5f);
        QTRY_COMPARE(client.In[1].load(), 0.25f);

        QVERIFY(!d.ConnectInput(1, QStringLiteral("nowhere:out")));
        QCOMPARE(d.InputSource(1), QStringLiteral("nowhere:out"));
        QTRY_VERIFY(d.InputConnections(1).isEmpty());
        QTRY_COMPARE(client.In[1].load(), 0.0f);
        QVERIFY(d.ConnectOutput(0, QString()));
        QTRY_VERIFY(d.OutputConnections(0).isEmpty());
        // An output's new sink leaves what feeds our own input.
        QVERIFY(d.ConnectOutput(1, QStringLiteral("system:playback_1")));
        const auto fed = [&d] {
            QStringList list = d.OutputConnections(1);
            list.sort();
            return list;
        };
        QTRY_COMPARE(fed(), (QStringList{d.InputPortName(0), QStringLiteral("system:playback_1")}));
        QVERIFY(!d.ConnectInput(2, d.OutputPortName(0)));
        QVERIFY(!d.ConnectOutput(-1, QStringLiteral("system:playback_1")));

        // The next start wires by the names chosen.
        d.Stop();
        QVERIFY(d.InputConnections(0).isEmpty());
        client.In[0] = 0.0f;
        QVERIFY(d.Start());
        QTRY_COMPARE(d.InputConnections(0), QStringList{d.OutputPortName(1)});
        QTRY_VERIFY(d.InputConnections(1).isEmpty());
        QTRY_COMPARE(client.In[0].load(), -0.5f);
        d.Close();
        d.SetClient(nullptr);
    }

    // The server killed while streaming: the driver learns it from libjack,
    // every stop returns at once, and it opens again on a server that came
    // back at another rate.
    void serverKilledAndBack()
    {
        TestClient client;
        TJackDriver d;
        d.SetClient(&client);
        QVERIFY(d.Open());
        QVERIFY(d.Start());
        QTRY_VERIFY(client.Buffers.load() > 5);
        QVERIFY(!d.StreamLost());
        server_->Kill();
        QTRY_VERIFY_WITH_TIMEOUT(d.StreamLost(), 5000);
        QVERIFY2(d.LastError().startsWith(QStringLiteral("The JACK server stopped or closed the connection")),
                 qPrintable(d.LastError()));
        QElapsedTimer t;
        t.start();
        d.Stop();
        d.Close();
        qInfo("stop and close on the lost server: %lld ms", t.elapsed());
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(!d.HasClient());
        QVERIFY(!d.Available());
        QVERIFY(!d.Open());

        QVERIFY(Serve(96000));
        QVERIFY(d.Available());
        QVERIFY2(d.Open(), qPrintable(d.LastError()));
        QCOMPARE(d.SampleRate(), 96000.0);
        QVERIFY(d.Start());
        const long before = client.Buffers.load();
        QTRY_VERIFY(client.Buffers.load() > before + 5);
        QVERIFY(!d.StreamLost());
        d.Close();
        d.SetClient(nullptr);
        QVERIFY(Serve());
    }

    // libjack ends its process thread by asynchronous cancellation. When
    // that comes while our (noexcept) handler runs (here: it is held in the
    // handler while the server is killed and the driver stopped), the
    // thread is ended only once the handler has returned: the stop waits
    // for it, and nothing aborts.
    void cancellationWaitsForTheHandler()
    {
        TestClient client;
        TJackDriver d;
        d.SetClient(&client);
        QVERIFY(d.Open());
        QVERIFY(d.Start());
        QTRY_VERIFY(client.Buffers.load() > 2);
        client.SpinNext = true;
        QTRY_VERIFY(client.Spinning.load());
        server_->Kill();
        std::thread release([&client] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            client.Release = true;
        });
        QElapsedTimer t;
        t.start();
        d.Stop();
        const qint64 stopped = t.elapsed();
        release.join();
        QVERIFY(!client.Spinning.load());
        qInfo("the stop returned after %lld ms", stopped);
        QVERIFY(stopped >= 200);
        d.Close();
        d.SetClient(nullptr);
        QVERIFY(Serve());
    }

    // A new buffer size set on the server while streaming: the host opens
    // the driver anew at that size and streams on.
    void newBufferSizeWhileStreaming()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jack_bufsize")).isEmpty())
            QSKIP("jack_bufsize is not installed");
        TDriverList drivers;
        drivers.push_back(std::make_unique<TJackDriver>());
        TASIOHost host(std::move(drivers));
        std::atomic<int> frames{0};
        host.OnBufferSwitch32 = [&frames](TASIOHost&, const TASIOBufferSwitch& b) { frames.store(b.Frames); };
        host.SetDriverIndex(0);
        host.OpenDriver();
        host.SetActive(true);
        QTRY_COMPARE(frames.load(), 1024);
        QVERIFY(Run(QStringLiteral("jack_bufsize"), {QStringLiteral("2048")}));
        QTRY_COMPARE(frames.load(), 2048);
        QTRY_COMPARE(host.BufferSize(), 2048);
        QVERIFY(host.Active());
        host.SetActive(false);
        host.CloseDriver();
        QVERIFY(Run(QStringLiteral("jack_bufsize"), {QStringLiteral("1024")}));
    }
};

DURADIR_CORE_TEST_MAIN(TestJackDriver)
#include "tst_jack_driver.moc"
