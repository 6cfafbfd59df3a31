// The FFT window: built when it is first opened, then fed with the spectra
// of every capture while it is visible; opened by the main menu's
// "Modules" > "FFT" (Ctrl+F).

#include "programwindows.h"

#include "chart/tchart.h"
#include "modules/fft_f.h"

#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QToolButton>

void WireFFT(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    const TModuleHandle<Tfftt> fft = windows.Offer<Tfftt>([&main] {
        auto window = std::make_unique<Tfftt>(main.State);
        // The window lives no longer than the main window (it goes first).
        // "Live" takes the spectra at the window's own size, whatever the
        // timebase: it stays.
        window->SetLongestTimebase = [&main] {
            if (main.Refresh() != TRefreshMode::Live)
                main.Timebase->tbTimeBase->setValue(main.Timebase->tbTimeBase->maximum());
        };
        window->ReadMainView = [&main] {
            TFFTMainView v;
            v.leftAxisTitle = main.AnalyserChart->LeftAxis().Title();
            v.rightAxisTitle = main.AnalyserChart->RightAxis().Title();
            v.ch1On = main.Channels->buX1On()->isChecked();
            v.ch2On = main.Channels->buX2On()->isChecked();
            return v;
        };
        window->ChannelUnitText = [&main](int channel) {
            return (channel == 1 ? main.Channels->cbX2Unit() : main.Channels->cbX1Unit())->currentText();
        };
        return window;
    });
    main.AddFrameSink(windows.DeferredSink([fft]() -> TFrameSink* { return fft.Built(); }));

    QObject::connect(main.acFFT, &QAction::triggered, &main, [fft] {
        if (Tfftt* window = fft.Get())
            window->acFFTExecute();
    });
    main.acFFT->setEnabled(true);
}
