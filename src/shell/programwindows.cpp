#include "programwindows.h"

void TProgramWindows::StorePlacements()
{
    for (const auto& w : Modules)
        if (w->isVisible())
            w->StorePlacement();
}

void WireModuleWindows(TProgramWindows& windows)
{
    // The windows come here as they are built, each through its own
    // function: Wire...(windows);
    WireFFT(windows);
}
