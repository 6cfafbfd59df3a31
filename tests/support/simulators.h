#pragma once
// Driver lists for tests: signal simulators standing for devices, without a
// thread of their own (tests pump them buffer by buffer, or never start them).

#include "acquisition/signalsimulator.h"

#include <QStringList>

#include <memory>

// One simulator under each name given, in that order.
inline TDriverList NamedSimulators(const QStringList& names)
{
    TDriverList drivers;
    for (const QString& name : names) {
        TSimulatorShape shape;
        shape.Threaded = false;
        shape.Name = name;
        drivers.push_back(std::make_unique<TSignalSimulator>(shape));
    }
    return drivers;
}
