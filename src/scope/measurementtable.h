#pragma once
// The table of measurements under the scope chart: one row per channel, one
// column per measurement (analysis/measurements.h), each cell the value of
// the last capture in the channel's unit, "---" where it does not exist. The
// levels' dB columns refer to Urms (AC+DC); dBu and dBV need the channel in
// calibrated "mVac".

#include "analysis/measurements.h"

#include <QTableWidget>

#include <array>

class TMeasurementTable : public QTableWidget {
    Q_OBJECT
public:
    explicit TMeasurementTable(QWidget* parent = nullptr);

    // The columns, left to right.
    enum TColumn {
        ColUrmsAc,
        ColUrmsAcDc,
        ColMean,
        ColPeakToPeak,
        ColMax,
        ColMin,
        ColCrest,
        ColFrequency,
        ColPeriod,
        ColDutyCycle,
        ColRiseTime,
        ColFallTime,
        ColDbfs,
        ColDbu,
        ColDbv,
        ColumnCount
    };

    // One channel's row: its unit's name ("%Fs", "mVac") in the row's
    // header; a channel that is off reads "off" and "---" throughout.
    void ShowChannel(int channel, const TMeasurements& m, const QString& unit, bool on);
    // The cell's text (tests, the status of a copy).
    QString CellText(int channel, TColumn column) const;
    // Every cell "---" (no capture yet, the scope stopped).
    void Clear();
};
