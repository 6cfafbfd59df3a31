// The generator window: made hidden with the main window's program state and
// tone; the main window's capture preparation reads its on/off button and
// display and runs its level handler; it reads the main window's sample-rate
// box; the main menu's "Generator" (Ctrl+G) opens it beside the main window.

#include "modules/generatorcontrols.h"
#include "modules/sine_f.h"
#include "programwindows.h"
#include "scope/channelpanel.h"
#include "shell/mainsettings.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

void WireGenerator(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    TSine1* sine = windows.Add(std::make_unique<TSine1>(main.State, main.Engine.Capture));
    sine->SampleRateText = [&main] { return main.Device->cbSampletate->currentText(); };
    sine->ScopeRunning = [&main] { return main.Engine.asiohost && main.Engine.asiohost->Active(); };
    main.Engine.Generator.ButtonDown = [sine] { return sine->buSine->isChecked(); };
    main.Engine.Generator.DisplayText = [sine] { return sine->rzLEDFrequenz->Text(); };
    main.Engine.Generator.LevelChange = [sine] { sine->tbNoiseVolChange(); };
    // The outputs of the selected driver; a choice counts at once.
    auto listOutputs = [sine, &main] { sine->ListOutputs(main.Channels->Outputs, main.Channels->ChosenOutputs); };
    QObject::connect(&main, &TFMAnalyzer::ChannelTitlesChanged, sine, listOutputs);
    listOutputs();
    sine->OutputsChosen = [&main](const QStringList& chosen) {
        main.Channels->ChosenOutputs = chosen;
        main.ShowChannelTitles();
        main.SettingsChanged();
    };
    // The main window has read the settings by now.
    sine->TakeStoredSettings();
    QObject::connect(main.acGenerator, &QAction::triggered, sine, [sine, &main] { sine->OpenBeside(main); });
    main.acGenerator->setEnabled(true);
    // After a style change the re-read settings set the display again.
    if (windows.Styles)
        windows.Styles->AfterReread = [sine] { sine->rzLEDFrequenz->SetText(sine->State.GeneratorFrequencyText); };
}
