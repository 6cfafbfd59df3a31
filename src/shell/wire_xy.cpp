// The XY window: built when it is first opened, then fed with each processed
// capture while it is visible; opened from the main menu.

#include "modules/phase_f.h"
#include "shell/programwindows.h"

#include <QAction>

void WireXY(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    const TModuleHandle<Tphase> xy = windows.Offer<Tphase>([&main] { return std::make_unique<Tphase>(main.State); });
    main.AddFrameSink(windows.DeferredSink([xy]() -> TFrameSink* { return xy.Built(); }));
    QObject::connect(main.acXY, &QAction::triggered, &main, [xy] {
        if (Tphase* window = xy.Get())
            window->OpenWindow();
    });
    main.acXY->setEnabled(true);
    GiveShortcutPrecedence(&main, main.acXY);
}
