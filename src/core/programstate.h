#pragma once
// The program-wide values: owned by the main window and handed to every
// window that reads or writes them (the yt logger reads the readouts, the
// generator keeps its frequency and level here, every window its placement).

#include "core/inidata.h"

#include <QString>

#include <array>

// One channel's latest readouts and its calibration.
struct TmVCalData {
    float siRMS = 0;          // Urms in display units; -11 when no signal was found
    float siCrest = 0;        // siPeak / siRMS (0 when siRMS <= 0)
    float siPeak = 0;         // peak magnitude in display units
    float siYChartfaktor = 0; // scale on top of x100: 1 for "%Fs", siKalmVMaxY/100 for "mVac"
    float siKalmVMaxY = 0;    // millivolts of a raw full-scale sample
    QString stKalmVWert;      // calibration voltage (mV RMS) as typed
    float sifr = 0;           // last frequency estimate in Hz; NaN when there is none
};

struct TProgramState {
    // CH1 first.
    std::array<TmVCalData, 2> ChannelReadout;
    TIniData tinidata;
    // The generator's frequency as decimal text and its level in dB, as last
    // set in the generator window (the tone's on/off and gain are the capture
    // cycle's own atomics).
    QString GeneratorFrequencyText = QStringLiteral("1000");
    int GeneratorLevel = -54;
    // Starting folder of the file dialogs, set at the first activation.
    QString DialogFolder;
    // The yt logger's time of the last point, in seconds since its reset.
    int YtElapsedSeconds = 0;
};
