#pragma once
// The program's windows: the main window, then the windows beside it. The
// viewer is made at start-up; the module windows (generator, FFT, XY, yt
// logger, sweep) are offered then and built when they are first asked for
// (their menu item, mostly). Every window built lives until the program
// ends.

#include "core/framesink.h"
#include "scope/main_f.h"
#include "ui/modulewindow.h"

#include <functional>
#include <memory>
#include <vector>

class TStyleController;
class TProgramWindows;

// A module window offered but perhaps not built yet: how to build it, and
// the window once built.
struct TModuleSlot {
    const QMetaObject* Type = nullptr;
    std::function<std::unique_ptr<TModuleWindow>()> Make;
    TModuleWindow* Built = nullptr;
};

// The offered windows, where the wiring's handlers can reach them: it stays
// in place when the program's windows are moved.
class TModuleShelf {
public:
    TProgramWindows* Owner = nullptr;
    std::vector<std::unique_ptr<TModuleSlot>> Slots;
    // The stand-ins in the scope's list of frame sinks.
    std::vector<std::unique_ptr<TFrameSink>> Sinks;

    // The slot's window, built now when it has not been (null while its own
    // building runs).
    TModuleWindow* Build(TModuleSlot& slot);
};

// A handle on an offered window for the wiring's handlers: Built() only
// looks, Get() builds on the first call.
template <typename Window> struct TModuleHandle {
    TModuleShelf* Shelf = nullptr;
    TModuleSlot* Slot = nullptr;

    Window* Built() const { return static_cast<Window*>(Slot->Built); }
    Window* Get() const { return static_cast<Window*>(Shelf->Build(*Slot)); }
};

// Stands in the scope's list of frame sinks for a window that may not be
// built yet: wants nothing until it is, then hands everything on. The list's
// order stays the order of the wiring, whichever window is opened first.
class TDeferredFrameSink : public TFrameSink {
public:
    explicit TDeferredFrameSink(std::function<TFrameSink*()> built)
        : built_(std::move(built))
    {
    }
    bool WantsFrames() const override
    {
        const TFrameSink* s = built_();
        return s && s->WantsFrames();
    }
    bool WantsSpectra() const override
    {
        const TFrameSink* s = built_();
        return s && s->WantsSpectra();
    }
    int SpectrumSizeWanted() const override
    {
        const TFrameSink* s = built_();
        return s ? s->SpectrumSizeWanted() : 0;
    }
    bool WantsCapture() const override
    {
        const TFrameSink* s = built_();
        return s && s->WantsCapture();
    }
    void TakeFrame(const TFrame& frame) override
    {
        if (TFrameSink* s = built_())
            s->TakeFrame(frame);
    }

private:
    std::function<TFrameSink*()> built_;
};

class TProgramWindows {
    // First made, last gone: the main window's handlers reach it until the
    // end.
    std::unique_ptr<TModuleShelf> shelf_ = std::make_unique<TModuleShelf>();

public:
    std::unique_ptr<TFMAnalyzer> Main;
    // The main window's style steps (a child of the main window).
    TStyleController* Styles = nullptr;
    // The windows beside the main window, in the order they were built;
    // declared after Main so that they go first.
    std::vector<std::unique_ptr<TModuleWindow>> Modules;

    TProgramWindows() { shelf_->Owner = this; }
    TProgramWindows(TProgramWindows&& other) noexcept
        : shelf_(std::move(other.shelf_))
        , Main(std::move(other.Main))
        , Styles(other.Styles)
        , Modules(std::move(other.Modules))
    {
        shelf_->Owner = this;
    }
    TProgramWindows& operator=(TProgramWindows&& other) noexcept
    {
        Modules.clear();
        Main = std::move(other.Main);
        Styles = other.Styles;
        Modules = std::move(other.Modules);
        shelf_ = std::move(other.shelf_);
        shelf_->Owner = this;
        return *this;
    }

    TFMAnalyzer* operator->() const { return Main.get(); }
    TFMAnalyzer& operator*() const { return *Main; }

    // Takes a window made hidden; returns it.
    template <typename Window> Window* Add(std::unique_ptr<Window> window)
    {
        Window* w = window.get();
        Modules.push_back(std::move(window));
        return w;
    }

    // Offers a window that make builds (made hidden, wired to its own
    // parts) when it is first asked for.
    template <typename Window> TModuleHandle<Window> Offer(std::function<std::unique_ptr<Window>()> make)
    {
        auto slot = std::make_unique<TModuleSlot>();
        slot->Type = &Window::staticMetaObject;
        slot->Make = [make = std::move(make)]() -> std::unique_ptr<TModuleWindow> { return make(); };
        TModuleHandle<Window> handle{shelf_.get(), slot.get()};
        shelf_->Slots.push_back(std::move(slot));
        return handle;
    }

    // A frame sink for the scope's list that stands for an offered window's
    // sink (null while the window is not built).
    TFrameSink* DeferredSink(std::function<TFrameSink*()> built)
    {
        shelf_->Sinks.push_back(std::make_unique<TDeferredFrameSink>(std::move(built)));
        return shelf_->Sinks.back().get();
    }

    // The window of a type among those built (null when none is).
    template <typename Window> Window* Built() const
    {
        for (const auto& w : Modules)
            if (auto* found = qobject_cast<Window*>(w.get()))
                return found;
        return nullptr;
    }

    // The window of a type, built now when it was offered and is not built
    // yet (null when there is none).
    template <typename Window> Window* Find()
    {
        if (Window* found = Built<Window>())
            return found;
        for (const auto& slot : shelf_->Slots)
            if (slot->Type == &Window::staticMetaObject)
                return static_cast<Window*>(shelf_->Build(*slot));
        return nullptr;
    }

    // Every open window keeps its placement in the settings record (at the
    // program's end).
    void StorePlacements();
};

// The wiring of each window beside the main window: offered (or made
// hidden), its frame sink registered with the main window, the main menu's
// item connected and enabled. One function per window, called in this order
// at start-up.
void WireModuleWindows(TProgramWindows& windows);
void WireGenerator(TProgramWindows& windows);

// The viewer window and the main window's file commands (wire_files.cpp).
void WireFiles(TProgramWindows& windows);
// Opens a chart file named on the command line (or handed over by a later
// start) in the viewer, the kind taken from its extension, else from its
// content; a file that cannot be read shows the error. True when the viewer
// shows it.
bool OpenChartFileFromCommandLine(TProgramWindows& windows, const QString& fileName);

// Lets the main-menu action's shortcut work while a text field of the
// window has the focus (an editable box takes Ctrl+X and Ctrl+Y for itself
// otherwise, and one of them has the focus from the start).
void GiveShortcutPrecedence(QWidget* window, QAction* action);

// The FFT window (Modules > FFT, Ctrl+F).
void WireFFT(TProgramWindows& windows);
// The XY window (Modules > XY, Ctrl+X).
void WireXY(TProgramWindows& windows);
// The yt logger (Modules > yt - Logger, Ctrl+Y); its journal in the user's
// configuration folder. Built at start-up only when the last run left an
// unfinished journal, which it tells of.
void WireYT(TProgramWindows& windows);
// The sweep window (Modules > Sweep, Ctrl+B).
void WireSweep(TProgramWindows& windows);
