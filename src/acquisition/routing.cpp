/*
 * Maps a chosen routing, given as names of inputs and outputs, to positions in the source and sink
 * name lists a device offers. RoutePosition matches a name first as written and then as a 1-based
 * number. NumberedNames makes the default lists. ResolveRouting applies RoutePosition to each
 * chosen name and falls back to the first two positions when a name is not found.
 */
#include "acquisition/routing.h"

int RoutePosition(const QStringList& names, const QString& name)
{
    const qsizetype byName = names.indexOf(name);
    if (byName >= 0)
        return static_cast<int>(byName);
    bool ok = false;
    // Example: with names "In 1" to "In 8" and name " 5 ", no entry matches, the trimmed text
    // reads 5, and the result is position 4. "0" or "9" give -1.
    const int number = name.trimmed().toInt(&ok, 10);
    if (ok && number >= 1 && number <= names.size())
        return number - 1;
    return -1;
}

QStringList NumberedNames(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << prefix + QString::number(i + 1);
    return names;
}

TRoutedChannels ResolveRouting(const TRouting& routing, const QStringList& sources, const QStringList& sinks)
{
    TRoutedChannels r;
    const int inputs = static_cast<int>(sources.size());
    const int outputs = static_cast<int>(sinks.size());
    // Turns a position the device lacks into -1. With one input, channel 2's default position 1
    // becomes -1.
    auto within = [](int position, int count) { return position < count ? position : -1; };

    for (int ch = 0; ch < 2; ++ch) {
        const QString& name = routing.Inputs[static_cast<size_t>(ch)];
        const int position = name.isEmpty() ? within(ch, inputs) : RoutePosition(sources, name);
        if (!name.isEmpty() && position < 0)
            r.InputsFellBack = true;
        r.Inputs[static_cast<size_t>(ch)] = position;
    }
    if (r.InputsFellBack)
        r.Inputs = {within(0, inputs), within(1, inputs)};

    r.Outputs = {within(0, outputs), within(1, outputs)};
    // Example: with sinks "Out 1" to "Out 3" and Outputs {"3","3"}, chosen is {2,2} and then
    // {2,-1}. A single unknown name keeps the default pair for both outputs.
    if (!routing.Outputs.isEmpty()) {
        std::array<int, 2> chosen{-1, -1};
        bool missing = false;
        for (int k = 0; k < 2 && k < routing.Outputs.size(); ++k) {
            chosen[static_cast<size_t>(k)] = RoutePosition(sinks, routing.Outputs[k]);
            missing = missing || chosen[static_cast<size_t>(k)] < 0;
        }
        // One output twice is that output once.
        if (chosen[1] == chosen[0])
            chosen[1] = -1;
        if (missing)
            r.OutputsFellBack = true;
        else
            r.Outputs = chosen;
    }
    return r;
}
