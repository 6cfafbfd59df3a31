// The sweep window: made hidden, its measurement fed with the scope's
// captures and playing on the scope's tone; opened by the main menu's
// "Modules" > "Sweep" (Ctrl+B).

#include "core/uitext.h"
#include "modules/sweep_f.h"
#include "programwindows.h"

#include <QAction>
#include <QMenu>

void WireSweep(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    TSweepWindow* sweep = windows.Add(std::make_unique<TSweepWindow>(main.State, main.Engine.Capture));
    TScopeEngine* engine = &main.Engine;
    sweep->Runner.ScopeRunning = [engine] { return engine->Running(); };
    sweep->Runner.SampleRate = [engine] { return engine->asiohost->SampleRate(); };
    sweep->Runner.BufferSize = [engine] { return engine->asiohost->BufferSize(); };
    sweep->Runner.HoldCaptureCycle = [engine](bool hold) { engine->HoldCaptureCycle(hold); };
    sweep->ScopeRate = [engine] { return engine->Running() ? engine->asiohost->SampleRate() : 0.0; };
    main.AddFrameSink(&sweep->Runner);

    QAction* acSweep = main.mnModules->addAction(GetUIText(QStringLiteral("&Sweep"), 822));
    acSweep->setObjectName(QStringLiteral("acSweep"));
    SetTag(acSweep, 822);
    acSweep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    QObject::connect(acSweep, &QAction::triggered, sweep, [sweep] { sweep->OpenWindow(); });
    GiveShortcutPrecedence(&main, acSweep);
}
