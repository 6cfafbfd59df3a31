/*
 * Builds one channel's control column and two helpers it uses: a tool button and a vertical slider
 * with its minimum at the top. The range list is a list widget that lays its entries out in
 * columns of three. Each time rows are inserted or the list is resized, it recomputes the column
 * widths. If the columns overrun the viewport, it shrinks the entries' font step by step until
 * they fit. The constructor creates the controls, gives them their object names and places them in
 * a grid, with the offset bar down the left and the rest stacked to its right.
 */
#include "channelcolumn.h"

#include "core/uitext.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The range list: its entries in columns of three rows, side by side. Where
// the widest entries do not fit beside each other in the list's width
// ("10000" beside "1000" at a calibrated full scale), they are written in a
// smaller font, so that every entry shows whole.
class TRangeList final : public QListWidget {
public:
    static constexpr int Rows = 3;

    explicit TRangeList(QWidget* parent)
        : QListWidget(parent)
    {
        // Fitting on every row insertion means that refilling the list reflows it without the
        // caller asking.
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { fit(); });
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QListWidget::resizeEvent(e);
        // A new viewport size changes both the width the columns must share and the height of each
        // row, so the layout is redone after the base class has resized.
        fit();
    }

private:
    void fit()
    {
        const int n = count();
        const QRect room = viewport()->rect();
        // With no entries, or a viewport not yet laid out, there is nothing to measure; the next
        // insertion or resize fits again.
        if (n == 0 || room.width() <= 0)
            return;
        // The item's text margins on both sides, and a little for the
        // rounding of text widths between measuring and drawing.
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
        // These are the columns needed for n entries three to a column, rounded up: six entries
        // give two columns, seven give three. Entries flow top to bottom, so entry i sits in
        // column i / 3.
        const int columns = (n + Rows - 1) / Rows;
        // Each column is as wide as its widest entry's text advance plus the margin, so the list
        // needs the sum of these widths.
        auto widths = [&](const QFont& f) {
            const QFontMetrics fm(f);
            std::vector<int> w(std::size_t(columns), 0);
            for (int i = 0; i < n; ++i) {
                int& c = w[std::size_t(i / Rows)];
                c = std::max(c, fm.horizontalAdvance(item(i)->text()) + margin);
            }
            return w;
        };
        auto total = [](const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
        QFont f = font();
        std::vector<int> w = widths(f);
        bool smaller = false;
        // Each step shrinks a point-sized font by 6 %, or a pixel-sized one by one pixel (Qt
        // reports a point size of -1 for those). It stops at 5 points or 7 pixels, after 16 steps,
        // or once the columns fit. The entries keep the last font even if it is still too wide.
        for (int step = 0; step < 16 && total(w) > room.width(); ++step) {
            if (f.pointSizeF() > 0) {
                if (f.pointSizeF() <= 5)
                    break;
                f.setPointSizeF(f.pointSizeF() * 0.94);
            } else {
                if (f.pixelSize() <= 7)
                    break;
                f.setPixelSize(f.pixelSize() - 1);
            }
            w = widths(f);
            // Records that a font other than the list's own is in use, so that each item carries
            // it explicitly.
            smaller = true;
        }
        // Rows as high as the list's own font makes them, whatever the
        // entries' font: three to a column.
        const int rowHeight = std::max(1, room.height() / Rows);
        for (int i = 0; i < n; ++i) {
            QListWidgetItem* it = item(i);
            // An empty variant clears a smaller font left from an earlier, narrower fit, so the
            // entries return to the list's font once they fit again.
            it->setData(Qt::FontRole, smaller ? QVariant(f) : QVariant());
            // The size hints fix each item to its column's width and to a third of the viewport's
            // height; three such rows fill a column before the flow wraps.
            it->setSizeHint(QSize(w[std::size_t(i / Rows)], rowHeight));
        }
    }
};

} // namespace

QToolButton* ScopeSpeedButton(const QString& text, QWidget* parent, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    return b;
}

QSlider* ScopeVerticalBar(QWidget* parent, int minimum, int maximum, int position)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    // Both inversions together put the minimum at the top while the keys and wheel follow the
    // flipped direction.
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    s->setRange(minimum, maximum);
    s->setValue(position);
    // A page step of 10 positions moves the offset by one whole unit, since each position is a
    // tenth.
    s->setPageStep(10);
    return s;
}

TChannelColumn::TChannelColumn(int index, QComboBox* inputName, QWidget* parent)
    : QFrame(parent)
    , Index(index)
    , InputName(inputName)
{
    setFrameShape(QFrame::StyledPanel);
    On = ScopeSpeedButton(QStringLiteral("CH%1").arg(index + 1), this, true);
    On->setChecked(true);
    // The start positions put CH1 above the centre and CH2 below it. By offset = -position / 10,
    // position -30 is an offset of +3.0 and position 30 is -3.0.
    Offset = ScopeVerticalBar(this, -100, 100, index == 0 ? -30 : 30);
    Unit = new QComboBox(this);
    Unit->addItems({QStringLiteral("%Fs"), QStringLiteral("mVac"), QStringLiteral("dBFS")});
    Unit->setCurrentIndex(0);
    Ranges = new TRangeList(this);
    Ranges->setViewMode(QListView::ListMode);
    Ranges->setSelectionMode(QAbstractItemView::SingleSelection);
    Ranges->setFlow(QListView::TopToBottom);
    Ranges->setWrapping(true);
    // The list is three text lines high plus room for the frame, so its rows, a third of this
    // height each, match the font.
    Ranges->setFixedHeight(3 * Ranges->fontMetrics().height() + 10);
    Ranges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ranges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetTag(Ranges, 1);
    Calibration = new QLineEdit(this);
    Calibration->setToolTip(QStringLiteral("Calibration voltage (mV RMS)"));
    // The field's unit, inside its right end.
    CalibrationUnit = new QLabel(QStringLiteral("mV"), Calibration);
    CalibrationUnit->setObjectName(QStringLiteral("lbKalUnit") + QString::number(index + 1));
    // Disabled, it is drawn greyed, as a hint rather than a control.
    CalibrationUnit->setEnabled(false);
    auto* unitRow = new QHBoxLayout(Calibration);
    unitRow->setContentsMargins(0, 0, 4, 0);
    unitRow->addStretch(1);
    unitRow->addWidget(CalibrationUnit);
    // The right text margin, the label's width plus two pixels, keeps typed text from running
    // under the label.
    Calibration->setTextMargins(0, 0, CalibrationUnit->sizeHint().width() + 2, 0);
    Zero = ScopeSpeedButton(QStringLiteral("0"), this);
    Calculate = ScopeSpeedButton(QStringLiteral("="), this);
    Trigger = ScopeSpeedButton(QStringLiteral("Trigger"), this, true);
    // Expanding horizontally lets the buttons fill the column's width while their height stays
    // fixed.
    for (QToolButton* b : {On, Trigger, Zero, Calculate})
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The program's names of the controls.
    const QString n = QString::number(index + 1);
    setObjectName(QStringLiteral("paCH") + n);
    On->setObjectName(QStringLiteral("buX%1On").arg(n));
    Offset->setObjectName(QStringLiteral("trX%1Offset").arg(n));
    Unit->setObjectName(QStringLiteral("cbX%1Unit").arg(n));
    Ranges->setObjectName(QStringLiteral("lvX") + n);
    Calibration->setObjectName(QStringLiteral("edKalYmVCH") + n);
    Zero->setObjectName(QStringLiteral("sbX%1NullOffset").arg(n));
    Calculate->setObjectName(QStringLiteral("sbCalculatemVCH") + n);
    Trigger->setObjectName(QStringLiteral("BBTriggerCH") + n);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    // The offset bar spans all eight grid rows in column 0. Row 7 takes the spare height, so the
    // controls stay packed at the top.
    grid->addWidget(Offset, 0, 0, 8, 1, Qt::AlignHCenter);
    grid->addWidget(On, 0, 1);
    grid->addWidget(InputName, 1, 1);
    grid->addWidget(Unit, 2, 1);
    grid->addWidget(Ranges, 3, 1);
    grid->addWidget(Calibration, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(Zero);
    buttons->addWidget(Calculate);
    grid->addLayout(buttons, 5, 1);
    grid->addWidget(Trigger, 6, 1);
    grid->setRowStretch(7, 1);
}
