#pragma once
// The choice of inputs for the scope's two channels and of outputs for the
// generator, by name, as the settings keep it per driver (acquisition/
// routing.h says how a driver takes it).

#include <QString>
#include <QStringList>

#include <array>

struct TRouting {
    // The source of CH1 and CH2; empty: the channel's default (the first and
    // the second input).
    std::array<QString, 2> Inputs;
    // The generator's outputs: one or two names; none: the default (the
    // first two outputs).
    QStringList Outputs;

    bool operator==(const TRouting&) const = default;
};
