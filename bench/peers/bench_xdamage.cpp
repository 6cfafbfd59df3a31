// Repaints of a window, counted from outside the program through the X
// Damage extension, so that this program and other programs are measured
// the same way on the same X server (Xvfb in scripts/bench-peers).
//
// Damage objects are made at the level DamageReportRawRectangles: every
// drawing request that changes a window's pixels sends one event with the
// rectangle it changed, stamped with the server's time in milliseconds. The
// top-level window and every window inside it are watched (some toolkits draw
// into child windows), the rectangles translated to the top-level's
// coordinates. One repaint is one burst of such events: an event less than
// --gap milliseconds (server time, default 3) after the previous one belongs
// to the same burst, so a repaint drawn in several requests counts once. With
// --rect only bursts with a rectangle that intersects the given sub-rectangle
// count (the chart area).
//
// Usage:
//   bench_xdamage count (--window ID | --pid PID | --name TEXT) [--min WxH]
//                 [--rect X,Y,W,H] [--seconds S] [--settle S] [--gap MS]
//                 [--rounds N] [--survey] [--timeout S]
//     Finds the window (--pid: the first viewable top-level of at least
//     --min whose _NET_WM_PID is PID; --name: whose WM_CLASS or WM_NAME
//     contains TEXT, for programs that set no _NET_WM_PID; the name wins
//     when both are given, the PID then serving for the CPU time), waits --settle seconds, then counts repaints over
//     --seconds (default 3) and prints repaints per second; with --rounds
//     N that many times, one line each. With --pid it also prints the
//     process's CPU time per second (all its threads) over the same span.
//     A W or H of 0 or less in --rect reaches to that far from the window's
//     right or bottom edge. --survey also prints the bursts' bounding boxes
//     seen most often (to find the chart's rectangle).
//   bench_xdamage launch [--min WxH] [--timeout S] [--keep S] -- COMMAND ARGS...
//     Starts COMMAND and times, from the launch, the first map of a
//     top-level window of at least --min (default 300x200) and the first
//     damage to it after its map (its first drawing), then ends the
//     program (SIGTERM, after --keep seconds, default 0).
//
// The display is the one DISPLAY names. Exit status: 0 measured, 1 bad
// arguments, 2 no display or no Damage extension, 3 window not found or no
// drawing before the timeout.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

bool Intersects(const TRect& a, const TRect& b)
{
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

TRect Unite(const TRect& a, const TRect& b)
{
    const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    const int x1 = std::max(a.X + a.W, b.X + b.W), y1 = std::max(a.Y + a.H, b.Y + b.H);
    return {x0, y0, x1 - x0, y1 - y0};
}

double MonotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(int status, const char* fmt, const char* what = "")
{
    std::fprintf(stderr, "bench_xdamage: ");
    std::fprintf(stderr, fmt, what);
    std::fprintf(stderr, "\n");
    std::exit(status);
}

// Errors for windows that vanish between a look and a request are expected
// (a program's short-lived windows); they are not fatal.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct TOptions {
    std::string mode;
    Window window = 0;
    long pid = 0;
    std::string name;
    int minW = 300, minH = 200;
    bool haveRect = false;
    TRect rect;
    double seconds = 3, settle = 0, timeout = 20, keep = 0;
    int gapMs = 3;
    int rounds = 1;
    bool survey = false;
    std::vector<char*> command;
};

double NumberArg(const char* text, const char* option, double lo, double hi)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno || end == text || *end || !(v >= lo && v <= hi))
        Fail(1, "%s: a number out of range or not a number", option);
    return v;
}

TOptions ParseArgs(int argc, char** argv)
{
    TOptions o;
    if (argc < 2)
        Fail(1, "usage: bench_xdamage count|launch ... (see the source's head)%s");
    o.mode = argv[1];
    if (o.mode != "count" && o.mode != "launch")
        Fail(1, "'%s' is neither count nor launch", argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            for (int j = i + 1; j < argc; ++j)
                o.command.push_back(argv[j]);
            break;
        }
        if (a == "--survey") {
            o.survey = true;
            continue;
        }
        if (i + 1 >= argc)
            Fail(1, "%s needs a value", argv[i]);
        const char* v = argv[++i];
        if (a == "--window") {
            o.window = Window(std::strtoul(v, nullptr, 0));
            if (!o.window)
                Fail(1, "--window: '%s' is no window id", v);
        } else if (a == "--pid") {
            o.pid = long(NumberArg(v, "--pid", 1, 1e9));
        } else if (a == "--name") {
            o.name = v;
        } else if (a == "--min") {
            if (std::sscanf(v, "%dx%d", &o.minW, &o.minH) != 2 || o.minW < 1 || o.minH < 1)
                Fail(1, "--min: '%s' is not WIDTHxHEIGHT", v);
        } else if (a == "--rect") {
            TRect& r = o.rect;
            if (std::sscanf(v, "%d,%d,%d,%d", &r.X, &r.Y, &r.W, &r.H) != 4 || r.X < 0 || r.Y < 0)
                Fail(1, "--rect: '%s' is not X,Y,W,H", v);
            o.haveRect = true;
        } else if (a == "--seconds") {
            o.seconds = NumberArg(v, "--seconds", 0.1, 3600);
        } else if (a == "--settle") {
            o.settle = NumberArg(v, "--settle", 0, 3600);
        } else if (a == "--timeout") {
            o.timeout = NumberArg(v, "--timeout", 0.1, 3600);
        } else if (a == "--keep") {
            o.keep = NumberArg(v, "--keep", 0, 3600);
        } else if (a == "--gap") {
            o.gapMs = int(NumberArg(v, "--gap", 0, 1000));
        } else if (a == "--rounds") {
            o.rounds = int(NumberArg(v, "--rounds", 1, 10000));
        } else {
            Fail(1, "unknown option '%s'", argv[i - 1]);
        }
    }
    if (o.mode == "count" && !o.window && !o.pid && o.name.empty())
        Fail(1, "count needs --window, --pid or --name%s");
    if (o.mode == "launch" && o.command.empty())
        Fail(1, "launch needs -- COMMAND%s");
    o.command.push_back(nullptr);
    return o;
}

class TDisplay {
public:
    Display* dpy = nullptr;
    int damageEvent = 0;

    TDisplay()
    {
        dpy = XOpenDisplay(nullptr);
        if (!dpy)
            Fail(2, "cannot open the display '%s'", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        int damageError = 0, fixesEvent = 0, fixesError = 0;
        if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
            Fail(2, "the X server has no Damage extension%s");
        if (!XFixesQueryExtension(dpy, &fixesEvent, &fixesError))
            Fail(2, "the X server has no XFixes extension%s");
        int major = 0, minor = 0;
        XDamageQueryVersion(dpy, &major, &minor);
        XSetErrorHandler(IgnoreErrors);
    }
    ~TDisplay() { XCloseDisplay(dpy); }

    Window Root() const { return DefaultRootWindow(dpy); }

    // Waits for the next event up to the deadline (monotonic seconds);
    // false when the deadline came first.
    bool NextEvent(XEvent& e, double deadline)
    {
        while (!XPending(dpy)) {
            const double left = deadline - MonotonicSeconds();
            if (left <= 0)
                return false;
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(dpy), &fds);
            timeval tv{long(left), long((left - double(long(left))) * 1e6)};
            select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
        }
        XNextEvent(dpy, &e);
        return true;
    }

    long WindowPid(Window w)
    {
        static const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    bool NameMatches(Window w, const std::string& text)
    {
        bool match = false;
        XClassHint hint{};
        if (XGetClassHint(dpy, w, &hint)) {
            match = (hint.res_name && std::strstr(hint.res_name, text.c_str()))
                    || (hint.res_class && std::strstr(hint.res_class, text.c_str()));
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
        char* wmName = nullptr;
        if (!match && XFetchName(dpy, w, &wmName) && wmName)
            match = std::strstr(wmName, text.c_str()) != nullptr;
        if (wmName)
            XFree(wmName);
        return match;
    }

    bool Viewable(Window w, int minW, int minH, XWindowAttributes* attrs = nullptr)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, w, &a))
            return false;
        if (attrs)
            *attrs = a;
        return a.map_state == IsViewable && a.width >= minW && a.height >= minH;
    }
};

// The damage objects on a top-level and the windows inside it, each with its
// offset in the top-level.
struct TWatch {
    std::map<Damage, std::pair<int, int>> offsets;
};

void WatchTree(TDisplay& d, Window top, Window w, int dx, int dy, TWatch& watch)
{
    const Damage dmg = XDamageCreate(d.dpy, w, XDamageReportRawRectangles);
    watch.offsets[dmg] = {dx, dy};
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d.dpy, w, &root, &parent, &children, &n))
        return;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d.dpy, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput)
            WatchTree(d, top, children[i], dx + a.x + a.border_width, dy + a.y + a.border_width, watch);
    }
    if (children)
        XFree(children);
}

Window FindWindow(TDisplay& d, const TOptions& o)
{
    const double deadline = MonotonicSeconds() + o.timeout;
    for (;;) {
        if (o.window)
            return o.window;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(d.dpy, d.Root(), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) {
                const Window w = children[i];
                if (!d.Viewable(w, o.minW, o.minH))
                    continue;
                if (o.name.empty() ? d.WindowPid(w) == o.pid : d.NameMatches(w, o.name))
                    found = w;
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        if (MonotonicSeconds() > deadline)
            Fail(3, "no viewable window of the given size found before the timeout%s");
        usleep(50000);
    }
}

// User and system CPU time of a process in seconds, or -1.
double ProcessCpuSeconds(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The fields after the command's name, which is in parentheses.
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return -1;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

int Count(const TOptions& o)
{
    TDisplay d;
    const Window top = FindWindow(d, o);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d.dpy, top, &a))
        Fail(3, "the window vanished%s");
    TRect rect{0, 0, a.width, a.height};
    if (o.haveRect) {
        rect = o.rect;
        if (rect.W <= 0)
            rect.W = a.width + rect.W - rect.X;
        if (rect.H <= 0)
            rect.H = a.height + rect.H - rect.Y;
    }
    std::printf("window 0x%lx %dx%d, counted area %d,%d %dx%d, DamageReportRawRectangles, bursts %d ms apart\n",
                top, a.width, a.height, rect.X, rect.Y, rect.W, rect.H, o.gapMs);
    std::fflush(stdout);

    TWatch watch;
    WatchTree(d, top, top, 0, 0, watch);
    XSync(d.dpy, False);

    const double settleEnd = MonotonicSeconds() + o.settle;
    XEvent e;
    while (d.NextEvent(e, settleEnd)) {
    }

    std::vector<double> rates;
    for (int round = 0; round < o.rounds; ++round) {
        // Leftover events from before the span are dropped.
        XSync(d.dpy, False);
        while (XPending(d.dpy))
            XNextEvent(d.dpy, &e);
        const double cpu0 = o.pid ? ProcessCpuSeconds(o.pid) : -1;
        const double t0 = MonotonicSeconds(), end = t0 + o.seconds;
        long events = 0, bursts = 0, counted = 0;
        bool inBurst = false, burstHits = false;
        Time lastTime = 0;
        TRect burstBox;
        std::map<std::string, int> boxes;
        auto closeBurst = [&] {
            if (!inBurst)
                return;
            ++bursts;
            if (burstHits)
                ++counted;
            if (o.survey) {
                char key[64];
                std::snprintf(key, sizeof key, "%d,%d,%d,%d", burstBox.X, burstBox.Y, burstBox.W, burstBox.H);
                ++boxes[key];
            }
            inBurst = false;
        };
        while (d.NextEvent(e, end)) {
            if (e.type != d.damageEvent + XDamageNotify)
                continue;
            const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
            const auto it = watch.offsets.find(de.damage);
            if (it == watch.offsets.end())
                continue;
            ++events;
            const TRect r{de.area.x + it->second.first, de.area.y + it->second.second, de.area.width, de.area.height};
            if (inBurst && de.timestamp - lastTime > Time(o.gapMs))
                closeBurst();
            if (!inBurst) {
                inBurst = true;
                burstHits = false;
                burstBox = r;
            }
            burstBox = Unite(burstBox, r);
            burstHits = burstHits || Intersects(r, rect);
            lastTime = de.timestamp;
        }
        closeBurst();
        const double span = MonotonicSeconds() - t0;
        const double cpu1 = o.pid ? ProcessCpuSeconds(o.pid) : -1;
        const double rate = double(counted) / span;
        rates.push_back(rate);
        std::printf("%.1f repaints/s of the counted area (%ld in %.2f s; %ld bursts, %ld damage events in the window)",
                    rate, counted, span, bursts, events);
        if (cpu0 >= 0 && cpu1 >= 0)
            std::printf("  CPU %.1f %% of one core", 100.0 * (cpu1 - cpu0) / span);
        std::printf("\n");
        if (o.survey) {
            std::vector<std::pair<int, std::string>> sorted;
            for (const auto& [k, v] : boxes)
                sorted.push_back({v, k});
            std::sort(sorted.rbegin(), sorted.rend());
            for (size_t i = 0; i < sorted.size() && i < 8; ++i)
                std::printf("  burst box %s: %d times\n", sorted[i].second.c_str(), sorted[i].first);
        }
        std::fflush(stdout);
    }
    if (o.rounds > 1) {
        std::vector<double> s = rates;
        std::sort(s.begin(), s.end());
        const double median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
        std::printf("median %.1f repaints/s over %d rounds\n", median, o.rounds);
    }
    return 0;
}

pid_t g_child = 0;

void EndChild(double keep)
{
    if (!g_child)
        return;
    if (keep > 0)
        usleep(useconds_t(keep * 1e6));
    kill(g_child, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(g_child, nullptr, WNOHANG) == g_child) {
            g_child = 0;
            return;
        }
        usleep(100000);
    }
    kill(g_child, SIGKILL);
    waitpid(g_child, nullptr, 0);
    g_child = 0;
}

int Launch(const TOptions& o)
{
    TDisplay d;
    // Every new top-level (and every window made inside one) is watched from
    // its creation, so the first drawing after the map is never missed.
    XSelectInput(d.dpy, d.Root(), SubstructureNotifyMask);
    XSync(d.dpy, False);

    std::map<Damage, Window> damageTop; // damage object -> its top-level
    std::map<Window, Window> topOf;     // window -> its top-level
    auto watch = [&](Window w, Window top) {
        topOf[w] = top;
        XSelectInput(d.dpy, w, SubstructureNotifyMask | StructureNotifyMask);
        damageTop[XDamageCreate(d.dpy, w, XDamageReportRawRectangles)] = top;
    };

    const double t0 = MonotonicSeconds();
    g_child = fork();
    if (g_child < 0)
        Fail(2, "fork failed%s");
    if (g_child == 0) {
        execvp(o.command[0], o.command.data());
        std::fprintf(stderr, "bench_xdamage: cannot run %s: %s\n", o.command[0], std::strerror(errno));
        _exit(127);
    }

    double mapped = -1, drawn = -1;
    Window mappedTop = 0;
    const double deadline = t0 + o.timeout;
    XEvent e;
    while (drawn < 0 && d.NextEvent(e, deadline)) {
        const double now = MonotonicSeconds() - t0;
        if (e.type == CreateNotify) {
            const Window parent = e.xcreatewindow.parent;
            const Window w = e.xcreatewindow.window;
            if (parent == d.Root())
                watch(w, w);
            else if (topOf.count(parent))
                watch(w, topOf[parent]);
        } else if (e.type == MapNotify && e.xmap.event == d.Root() && mapped < 0) {
            if (d.Viewable(e.xmap.window, o.minW, o.minH)) {
                mapped = now;
                mappedTop = e.xmap.window;
            }
        } else if (e.type == d.damageEvent + XDamageNotify) {
            const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
            const auto it = damageTop.find(de.damage);
            if (it == damageTop.end())
                continue;
            if (mapped < 0 && d.Viewable(it->second, o.minW, o.minH)) {
                // Mapped before its MapNotify reached us.
                mapped = now;
                mappedTop = it->second;
            }
            if (mapped >= 0 && it->second == mappedTop)
                drawn = now;
        }
        int status = 0;
        if (waitpid(g_child, &status, WNOHANG) == g_child) {
            g_child = 0;
            Fail(3, "the program ended before it drew a window%s");
        }
    }
    if (drawn < 0) {
        EndChild(0);
        Fail(3, "no window of the given size drawn before the timeout%s");
    }
    XWindowAttributes a{};
    XGetWindowAttributes(d.dpy, mappedTop, &a);
    std::printf("launch to first map of a window of at least %dx%d: %.0f ms; to its first damage (first drawing): "
                "%.0f ms (window %dx%d)\n",
                o.minW, o.minH, mapped * 1e3, drawn * 1e3, a.width, a.height);
    std::fflush(stdout);
    EndChild(o.keep);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const TOptions o = ParseArgs(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    return o.mode == "count" ? Count(o) : Launch(o);
}
