// The generator window: built when it is first opened, with the main
// window's program state and tone; the main window's capture preparation
// reads its on/off button and display and runs its level handler (until it
// is built: off, the stored frequency and level); it reads the main window's
// sample-rate box; the main menu's "Generator" (Ctrl+G) opens it beside the
// main window.

#include "acquisition/generatortone.h"
#include "modules/generatorcontrols.h"
#include "modules/sine_f.h"
#include "modules/tonesettings.h"
#include "programwindows.h"
#include "scope/channelpanel.h"
#include "shell/mainsettings.h"
#include "shell/styles.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

void WireGenerator(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    const TModuleHandle<TSine1> generator = windows.Offer<TSine1>([&main] {
        auto window = std::make_unique<TSine1>(main.State, main.Engine.Capture);
        TSine1* sine = window.get();
        sine->SampleRateText = [&main] { return main.Device->cbSampletate->currentText(); };
        sine->ScopeRunning = [&main] { return main.Engine.asiohost && main.Engine.asiohost->Active(); };
        // The outputs of the selected driver; a choice counts at once.
        auto listOutputs = [sine, &main] { sine->ListOutputs(main.Channels->Outputs, main.Channels->ChosenOutputs); };
        QObject::connect(&main, &TFMAnalyzer::ChannelTitlesChanged, sine, listOutputs);
        listOutputs();
        sine->OutputsChosen = [&main](const QStringList& chosen) {
            main.Channels->ChosenOutputs = chosen;
            main.ShowChannelTitles();
            main.SettingsChanged();
        };
        sine->TakeStoredSettings();
        return window;
    });
    main.Engine.Generator.ButtonDown = [generator] {
        const TSine1* sine = generator.Built();
        return sine && sine->buSine->isChecked();
    };
    main.Engine.Generator.DisplayText = [generator, &main] {
        const TSine1* sine = generator.Built();
        return sine ? sine->rzLEDFrequenz->Text() : main.State.GeneratorFrequencyText;
    };
    main.Engine.Generator.LevelChange = [generator, &main] {
        if (TSine1* sine = generator.Built())
            sine->tbNoiseVolChange();
        else
            main.Engine.Capture.GeneratorGain.store(GeneratorGainFor(main.State.GeneratorLevel),
                                                    std::memory_order_relaxed);
    };
    main.Engine.Generator.FrequencyLimited = [generator, &main](int hz) {
        main.State.GeneratorFrequencyText = QString::number(hz);
        if (TSine1* sine = generator.Built())
            sine->rzLEDFrequenz->SetText(main.State.GeneratorFrequencyText);
    };
    // The main window has read the settings by now. The level counts from
    // the start, as the window's track bar takes it: within its range.
    main.State.GeneratorLevel = std::clamp(main.State.GeneratorLevel, GeneratorLevelMinimum, GeneratorLevelMaximum);
    main.Engine.Capture.GeneratorGain.store(GeneratorGainFor(main.State.GeneratorLevel), std::memory_order_relaxed);
    QObject::connect(main.acGenerator, &QAction::triggered, &main, [generator, &main] {
        if (TSine1* sine = generator.Get())
            sine->OpenBeside(main);
    });
    main.acGenerator->setEnabled(true);
    // After a style change the re-read settings set the display again.
    if (windows.Styles)
        windows.Styles->AfterReread = [generator] {
            if (TSine1* sine = generator.Built())
                sine->rzLEDFrequenz->SetText(sine->State.GeneratorFrequencyText);
        };
}
