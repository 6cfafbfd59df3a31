#pragma once
// The host's driver factory: every audio device of the system as a driver,
// then the built-in "Signal Simulator".

#include "acquisition/audiodriver.h"

#include <QString>

// The JACK server's driver ("JACK: system", when a server runs: found with
// one client of it, which the driver keeps), then every PulseAudio and ALSA
// device through RtAudio ("PulseAudio: ...", "ALSA: ..."), then the
// "Signal Simulator". settingsPath is where the drivers keep their panel
// settings.
TDriverList CreateSystemDrivers(const QString& settingsPath);

// The drivers' settings file of the program: Duradir/drivers.ini in the
// user's configuration folder (under QStandardPaths' test mode a test
// folder).
QString DefaultDriverSettingsPath();

// Why a driver asked for by name is not in the list, where that is known
// ("The JACK library could not be loaded: ..."); empty otherwise.
QString MissingDriverReason(const QString& name);
