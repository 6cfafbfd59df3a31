// The XY window: fed with each processed capture while it is visible,
// opened from the main menu.

#include "modules/phase_f.h"
#include "shell/programwindows.h"

#include <QAction>

void WireXY(TProgramWindows& windows)
{
    Tphase* xy = windows.Add(std::make_unique<Tphase>(windows->State));
    windows->AddFrameSink(xy);
    QObject::connect(windows->acXY, &QAction::triggered, xy, [xy] { xy->OpenWindow(); });
    windows->acXY->setEnabled(true);
    GiveShortcutPrecedence(windows.Main.get(), windows->acXY);
}
