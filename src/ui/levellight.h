#pragma once
// The level lights of the two input channels and the other coloured panels
// of the main window, painted in the colours of analysis/audio_basics.h.

#include "analysis/audio_basics.h"

#include <cstdint>

class QWidget;

// Sets the background of a level indicator to LevelColour(Value). The colour
// is the widget's own and stays whatever visual style the application uses;
// the indicator's caption is not touched. A null Indicator does nothing.
// User-interface thread only.
void ShowLevel(QWidget* Indicator, double Value);

// Gives a panel its own background colour (0xRRGGBB), which no visual style
// changes; the widget is touched only when the colour changes. A null
// pointer does nothing.
void SetPanelColour(QWidget* Panel, std::uint32_t Colour);
