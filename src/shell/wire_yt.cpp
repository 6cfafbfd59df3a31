// The yt logger: reads the readouts on its own clock, so it takes no frames;
// opening it hands it the scope's value-axis titles.

#include "chart/tchart.h"
#include "modules/yt_f.h"
#include "scope/channelpanel.h"
#include "shell/programwindows.h"

#include <QAction>
#include <QTimer>

void WireYT(TProgramWindows& windows)
{
    Tyt* yt = windows.Add(std::make_unique<Tyt>(windows->State));
    yt->SetJournalPath(TYtJournal::DefaultPath());
    TFMAnalyzer* main = windows.Main.get();
    // A journal kept from a run that did not end with a stop is told of once
    // the main window stands, in a notice that waits for nobody.
    if (!yt->KeptJournal().isEmpty())
        QTimer::singleShot(0, main, [main, yt] { yt->TellKeptJournal(main); });
    QObject::connect(windows->acYT, &QAction::triggered, yt, [main, yt] {
        yt->styCH1Text = main->AnalyserChart->LeftAxis().Title();
        yt->styCH2Text = main->AnalyserChart->RightAxis().Title();
        yt->OpenWindow();
    });
    // The channels' inputs reach the series' names, and the axis of an open
    // window.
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
    windows->acYT->setEnabled(true);
    GiveShortcutPrecedence(windows.Main.get(), windows->acYT);
}
