// The sweep window: built when it is first opened, its measurement then fed
// with the scope's captures and playing on the scope's tone; opened by the
// main menu's "Modules" > "Sweep" (Ctrl+B).

#include "core/uitext.h"
#include "modules/sweep_f.h"
#include "programwindows.h"

#include <QAction>
#include <QMenu>

void WireSweep(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    TScopeEngine* engine = &main.Engine;
    const TModuleHandle<TSweepWindow> sweep = windows.Offer<TSweepWindow>([&main, engine] {
        auto window = std::make_unique<TSweepWindow>(main.State, main.Engine.Capture);
        window->Runner.ScopeRunning = [engine] { return engine->Running(); };
        window->Runner.SampleRate = [engine] { return engine->asiohost->SampleRate(); };
        window->Runner.BufferSize = [engine] { return engine->asiohost->BufferSize(); };
        window->Runner.HoldCaptureCycle = [engine](bool hold) { engine->HoldCaptureCycle(hold); };
        window->ScopeRate = [engine] { return engine->Running() ? engine->asiohost->SampleRate() : 0.0; };
        return window;
    });
    main.AddFrameSink(windows.DeferredSink([sweep]() -> TFrameSink* {
        TSweepWindow* window = sweep.Built();
        return window ? &window->Runner : nullptr;
    }));

    QAction* acSweep = main.mnModules->addAction(GetUIText(QStringLiteral("&Sweep"), 822));
    acSweep->setObjectName(QStringLiteral("acSweep"));
    SetTag(acSweep, 822);
    acSweep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    QObject::connect(acSweep, &QAction::triggered, &main, [sweep] {
        if (TSweepWindow* window = sweep.Get())
            window->OpenWindow();
    });
    GiveShortcutPrecedence(&main, acSweep);
}
