#pragma once
// Which inputs of the device feed the scope's two channels and which outputs
// the generator plays on, by name. A driver lists what it offers
// (TAudioDriver::InputSources, OutputSinks); the choice is handed to it
// before it opens. Drivers that stream every channel (ALSA, PulseAudio, the
// simulator) deliver all of them and the capture handler picks two; a JACK
// driver wires the chosen ports of the graph into its own two inputs.

#include "core/routingchoice.h"

#include <QString>
#include <QStringList>

#include <array>

// Where the chosen channels are found in the buffers a driver hands over.
struct TRoutedChannels {
    // The position in Inputs of CH1 and CH2 (-1: silence).
    std::array<int, 2> Inputs{0, 1};
    // The positions in Outputs the tone goes to (-1: none). Every other
    // output is silent.
    std::array<int, 2> Outputs{0, 1};
    // A chosen input (or output) is not among the device's: the choice fell
    // back to the defaults.
    bool InputsFellBack = false;
    bool OutputsFellBack = false;
};

// The positions of a choice among a device's sources and sinks. A name that
// is a whole number counts as that input's number ("5" is the fifth input)
// when no source has that name. A chosen input the device does not have
// makes both channels fall back to inputs 1 and 2; a chosen output it does
// not have, the tone to outputs 1 and 2. Positions beyond what the device
// has read -1.
TRoutedChannels ResolveRouting(const TRouting& routing, const QStringList& sources, const QStringList& sinks);

// The position of a name among names: by name, or by number ("5": the fifth)
// when no entry has that name; -1 when neither.
int RoutePosition(const QStringList& names, const QString& name);

// The default names of a device's inputs and outputs ("In 1" ... "In n",
// "Out 1" ... "Out n").
QStringList NumberedNames(const QString& prefix, int count);
