/*
 * Shows per-channel measurements of a capture in a two-row Qt table, one row per channel and one
 * column per TColumn. The constructor sets the headers, the tooltips and a compact fixed-row
 * layout, and creates every cell with "---" in advance. ShowChannel, CellText and Clear then reach
 * cells through item(r, c) without creating them. ShowChannel also writes the unit into the row
 * header, and Clear resets all cells.
 */
#include "measurementtable.h"

#include "core/uitext.h"

#include <QHeaderView>

#include <cmath>

namespace {

QString dbText(const std::optional<double>& db)
{
    // An empty optional, NaN or infinity reads "---"; anything else gets two decimals, for example
    // -3.0103 becomes "-3.01".
    return db && std::isfinite(*db) ? QString::number(*db, 'f', 2) : QStringLiteral("---");
}

} // namespace

TMeasurementTable::TMeasurementTable(QWidget* parent)
    : QTableWidget(2, ColumnCount, parent)
{
    setObjectName(QStringLiteral("tbMeasurements"));
    // Short headers; the full name is each header's tooltip.
    const QStringList headers{QStringLiteral("AC rms"), QStringLiteral("AC+DC rms"), QStringLiteral("DC"),
                              QStringLiteral("Pk-Pk"),  QStringLiteral("Max"),       QStringLiteral("Min"),
                              QStringLiteral("Crest"),  QStringLiteral("f"),         QStringLiteral("T"),
                              QStringLiteral("Duty"),   QStringLiteral("Rise"),      QStringLiteral("Fall"),
                              QStringLiteral("dBFS"),   QStringLiteral("dBu"),       QStringLiteral("dBV")};
    // Both lists must follow TColumn order and hold at least ColumnCount entries, because the loop
    // below reads names[c] for every column.
    const QStringList names{QStringLiteral("Urms (AC)"),
                            QStringLiteral("Urms (AC+DC)"),
                            GetUIText(QStringLiteral("Mean (DC)"), 652),
                            GetUIText(QStringLiteral("Pk-Pk"), 653),
                            QStringLiteral("Max"),
                            QStringLiteral("Min"),
                            GetUIText(QStringLiteral("Crest"), 656),
                            GetUIText(QStringLiteral("Frequency"), 657),
                            GetUIText(QStringLiteral("Period"), 658),
                            GetUIText(QStringLiteral("Duty"), 659),
                            GetUIText(QStringLiteral("Rise 10-90%"), 660),
                            GetUIText(QStringLiteral("Fall 90-10%"), 661),
                            QStringLiteral("Urms (AC+DC) dBFS"),
                            QStringLiteral("Urms (AC+DC) dBu"),
                            QStringLiteral("Urms (AC+DC) dBV")};
    setHorizontalHeaderLabels(headers);
    for (int c = 0; c < ColumnCount; ++c)
        horizontalHeaderItem(c)->setToolTip(names[c]);
    QFont small = font();
    // The new font is 90% of the inherited size, for example 10 pt becomes 9 pt.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setVerticalHeaderLabels({QStringLiteral("CH1"), QStringLiteral("CH2")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setMinimumSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 4 px; with a 14 px font, each fixed row is 18 px.
    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // Only two fixed-height rows exist and the height follows the contents, so a vertical scroll
    // bar is never needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every cell must exist before ShowChannel or Clear runs, because they dereference item(r, c)
    // without a null check.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(QStringLiteral("---"));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r, c, item);
        }
    setToolTip(GetUIText(QStringLiteral("Measurements of the last capture in the channel's unit; dBFS, dBu and dBV "
                                        "of Urms (AC+DC); dBu and dBV once the channel is calibrated (mVac)."),
                         662));
}

void TMeasurementTable::ShowChannel(int channel, const TMeasurements& m, const QString& unit, bool on)
{
    // Channel 1 maps to the second row; 0 or any other value maps to the first row.
    const int r = channel == 1 ? 1 : 0;
    auto* header = verticalHeaderItem(r);
    // For example, channel 0 with unit "mVac" gets the header "CH1 (mVac)".
    const QString name = QStringLiteral("CH%1 (%2)").arg(r + 1).arg(unit);
    if (header && header->text() != name)
        header->setText(name);
    // This helper writes only text that differs from the current text, so an unchanged reading on
    // a new capture does not touch the item.
    auto set = [this, r](TColumn c, const QString& text) {
        QTableWidgetItem* it = item(r, c);
        if (it->text() != text)
            it->setText(text);
    };
    // A channel that is off still gets its unit header, but all of its cells read "---".
    if (!on) {
        for (int c = 0; c < ColumnCount; ++c)
            set(TColumn(c), QStringLiteral("---"));
        return;
    }
    set(ColUrmsAc, MeasurementText(m.UrmsAc));
    set(ColUrmsAcDc, MeasurementText(m.UrmsAcDc));
    set(ColMean, MeasurementText(m.Mean));
    set(ColPeakToPeak, MeasurementText(m.PeakToPeak));
    set(ColMax, MeasurementText(m.Max));
    set(ColMin, MeasurementText(m.Min));
    set(ColCrest, MeasurementText(m.Crest));
    set(ColFrequency, MeasurementFrequencyText(m.Frequency));
    set(ColPeriod, MeasurementTimeText(m.Period));
    set(ColDutyCycle, m.DutyCycle ? MeasurementText(m.DutyCycle, 3) + QStringLiteral(" %") : QStringLiteral("---"));
    set(ColRiseTime, MeasurementTimeText(m.RiseTime));
    set(ColFallTime, MeasurementTimeText(m.FallTime));
    set(ColDbfs, dbText(m.UrmsAcDcDbfs));
    set(ColDbu, dbText(m.UrmsAcDcDbu));
    set(ColDbv, dbText(m.UrmsAcDcDbv));
}

QString TMeasurementTable::CellText(int channel, TColumn column) const
{
    // This uses the same row mapping as ShowChannel; a missing item returns an empty string.
    const QTableWidgetItem* it = item(channel == 1 ? 1 : 0, column);
    return it ? it->text() : QString();
}

void TMeasurementTable::Clear()
{
    // Unlike ShowChannel, this writes every cell without comparing first and leaves the row
    // headers as they are.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < ColumnCount; ++c)
            item(r, c)->setText(QStringLiteral("---"));
}
