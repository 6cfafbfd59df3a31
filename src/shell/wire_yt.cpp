// The yt logger: built when it is first opened; it reads the readouts on its
// own clock, so it takes no frames; opening it hands it the scope's
// value-axis titles.

#include "chart/tchart.h"
#include "modules/yt_f.h"
#include "scope/channelpanel.h"
#include "shell/programwindows.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

void WireYT(TProgramWindows& windows)
{
    TFMAnalyzer* main = windows.Main.get();
    const QString journalPath = TYtJournal::DefaultPath();
    const TModuleHandle<Tyt> logger = windows.Offer<Tyt>([main, journalPath] {
        auto window = std::make_unique<Tyt>(main->State);
        Tyt* yt = window.get();
        yt->SetJournalPath(journalPath);
        // The channels' inputs reach the series' names, and the axis of an
        // open window.
        auto names = [main, yt] {
            yt->SetChannelNames(main->Channels->ChannelLabel(0), main->Channels->ChannelLabel(1));
            if (yt->isVisible()) {
                yt->styCH1Text = main->AnalyserChart->LeftAxis().Title();
                yt->styCH2Text = main->AnalyserChart->RightAxis().Title();
                yt->UpdateYtAxisTitle();
            }
        };
        QObject::connect(main, &TFMAnalyzer::ChannelTitlesChanged, yt, names);
        names();
        return window;
    });
    // A journal kept from a run that did not end with a stop is told of once
    // the main window stands, in a notice that waits for nobody: the logger
    // that keeps it is built now.
    if (!journalPath.isEmpty() && QFileInfo::exists(TYtJournal::RunningMarkerPath(journalPath))) {
        Tyt* yt = logger.Get();
        if (yt && !yt->KeptJournal().isEmpty())
            QTimer::singleShot(0, main, [main, yt] { yt->TellKeptJournal(main); });
    }
    QObject::connect(windows->acYT, &QAction::triggered, main, [main, logger] {
        Tyt* yt = logger.Get();
        if (!yt)
            return;
        yt->styCH1Text = main->AnalyserChart->LeftAxis().Title();
        yt->styCH2Text = main->AnalyserChart->RightAxis().Title();
        yt->OpenWindow();
    });
    windows->acYT->setEnabled(true);
    GiveShortcutPrecedence(main, windows->acYT);
}
