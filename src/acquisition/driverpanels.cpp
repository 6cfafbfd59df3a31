/*
 * Keeps the installed panels in one file-level pointer, null when none.
 */
#include "acquisition/driverpanels.h"

namespace {

TDriverPanels* g_panels = nullptr;

} // namespace

void SetDriverPanels(TDriverPanels* panels)
{
    g_panels = panels;
}
TDriverPanels* DriverPanels()
{
    return g_panels;
}
