#pragma once
// The cursors' readout as a line of text in a window, under its chart: it
// follows the cursors and every redraw of the chart, and hides with the
// cursors or the chart. The window says which series are channels and in
// what unit.

#include "chart/chartcursors.h"

#include <QLabel>

#include <functional>

class TChart;

class TCursorReadoutLabel : public QLabel {
    Q_OBJECT
public:
    using TOptionsSource = std::function<TCursorReadoutOptions()>;
    TCursorReadoutLabel(TChart* chart, TOptionsSource options, QWidget* parent = nullptr);

    // Reads the cursors again (also called on every change and redraw).
    void Refresh();

protected:
    // The chart shown or hidden: the readout follows it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChart* chart_;
    TOptionsSource options_;
};
