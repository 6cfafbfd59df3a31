/*
 * Logs each channel's readout, either Urms or frequency, over time on a chart and in a journal
 * file. The Start button runs a timer whose period comes from the clock slider. Each tick asks
 * YtTick for an x value and per-channel values, adds points to the series of the channels that
 * have one, and appends a journal line. Changing the mode, or Clear, empties the series, resets
 * the elapsed time and restarts the journal. The window refuses to close while logging is on.
 * Journal write failures are reported through TakeFailureNotice.
 */
#include "yt_f.h"

#include "chart/chartfactory.h"
#include "chart/tchart.h"
#include "core/notices.h"
#include "core/uitext.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A checkable tool button that widens with its cell and is at least 26 pixels tall.
QToolButton* toggleButton(QWidget* parent, const char* name, const QString& text, bool down)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setCheckable(true);
    b->setChecked(down);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setMinimumHeight(26);
    return b;
}

// Ids above 100 are looked up through GetUIText and tagged; lower ids use the text as given,
// untagged.
QAction* menuItem(QMenu* menu, const QString& text, int textId)
{
    QAction* a = menu->addAction(textId > 100 ? GetUIText(text, textId) : text);
    if (textId > 100)
        SetTag(a, textId);
    return a;
}

} // namespace

Tyt::Tyt(TProgramState& state, QWidget* parent)
    : TModuleWindow(state, QStringLiteral("yt"), parent)
{
    setWindowTitle(QStringLiteral("Module - yt"));
    resize(StartWidth, StartHeight);
    SetMinimumSizeRule(MinimumWidth, MinimumHeight);
    // The window's position and size are kept in these four settings fields.
    SetPlacementFields(
        {&State.tinidata.iytleft, &State.tinidata.iyttop, &State.tinidata.iytWidth, &State.tinidata.iytheigth});

    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("File"));
    SetTag(File1, 101);
    Export1 = menuItem(File1, QStringLiteral("Save (yt)"), 400);
    ExportCsv1 = menuItem(File1, QStringLiteral("Export as CSV"), 163);
    Charttoclipboard1 = menuItem(File1, QStringLiteral("Clipboard"), 104);
    Quit1 = menuItem(File1, QStringLiteral("Quit"), 105);
    // Clear and ZoomOut sit on the menu bar itself as actions, not inside a menu.
    Clear1 = bar->addAction(GetUIText(QStringLiteral("Clear"), 401));
    SetTag(Clear1, 401);
    Zoom1 = bar->addAction(GetUIText(QStringLiteral("ZoomOut"), 154));
    SetTag(Zoom1, 154);
    connect(Export1, &QAction::triggered, this, &Tyt::Export1Click);
    connect(ExportCsv1, &QAction::triggered, this, &Tyt::ExportCsv1Click);
    connect(Charttoclipboard1, &QAction::triggered, this, &Tyt::Charttoclipboard1Click);
    connect(Quit1, &QAction::triggered, this, &Tyt::Quit1Click);
    connect(Clear1, &QAction::triggered, this, &Tyt::Clear1Click);
    connect(Zoom1, &QAction::triggered, this, &Tyt::Zoom1Click);

    tiZeitbasis = new QTimer(this);
    tiZeitbasis->setObjectName(QStringLiteral("tiZeitbasis"));
    // 1000 ms matches the slider's starting value of 1 s; trZeitBasisChange sets the interval from
    // then on.
    tiZeitbasis->setInterval(1000);
    connect(tiZeitbasis, &QTimer::timeout, this, &Tyt::tiZeitbasisTimer);

    // Three columns (42.9 %, 42.9 %, 14.2 %) and two rows (57 %, 43 %): the
    // chart over the first two columns and both rows; the clock above, the
    // buttons below in the third.
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    ChartYT = CreateChart(TChartKind::ChartYT, central);
    grid->addWidget(ChartYT, 0, 0, 2, 2);

    auto* clock = new QWidget(central);
    auto* clockColumn = new QVBoxLayout(clock);
    clockColumn->setContentsMargins(0, 0, 0, 0);
    lbTimeBase = new QLabel(QStringLiteral("Clock(s)"), clock);
    lbTimeBase->setObjectName(QStringLiteral("lbTimeBase"));
    lbTimeBase->setAlignment(Qt::AlignCenter);
    SetTag(lbTimeBase, 402);
    trZeitBasis = new QSlider(Qt::Vertical, clock);
    trZeitBasis->setObjectName(QStringLiteral("trZeitBasis"));
    // 1 s at the top, as the main window's vertical bars have their minimum.
    trZeitBasis->setInvertedAppearance(true);
    trZeitBasis->setInvertedControls(true);
    // Slider values are seconds, and trZeitBasisChange multiplies them by 1000 for the timer.
    trZeitBasis->setRange(YtClockMinimum, YtClockMaximum);
    trZeitBasis->setValue(1);
    trZeitBasis->setTickPosition(QSlider::TicksBothSides);
    trZeitBasis->setTickInterval(10);
    connect(trZeitBasis, &QSlider::valueChanged, this, &Tyt::trZeitBasisChange);
    clockColumn->addWidget(lbTimeBase);
    clockColumn->addWidget(trZeitBasis, 1, Qt::AlignHCenter);
    grid->addWidget(clock, 0, 2);

    auto* buttons = new QWidget(central);
    auto* buttonGrid = new QGridLayout(buttons);
    buttonGrid->setContentsMargins(0, 0, 0, 0);
    buttonGrid->setSpacing(2);
    sbYTUrms = toggleButton(buttons, "sbYTUrms", GetUIText(QStringLiteral("Urms"), 404), true);
    SetTag(sbYTUrms, 404);
    sbYtFreq = toggleButton(buttons, "sbYtFreq", GetUIText(QStringLiteral("Freq"), 405), false);
    SetTag(sbYtFreq, 405);
    // The exclusive group keeps only one of Urms and Freq down; selectMode also sets both buttons
    // from mode_.
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    modes->addButton(sbYTUrms);
    modes->addButton(sbYtFreq);
    sbytCh1Active = toggleButton(buttons, "sbytCh1Active", QStringLiteral("CH1"), true);
    sbytCh2Active = toggleButton(buttons, "sbytCh2Active", QStringLiteral("CH2"), false);
    sbYTStart = toggleButton(buttons, "sbYTStart", GetUIText(QStringLiteral("Start"), 161), false);
    buttonGrid->addWidget(sbYTUrms, 0, 0);
    buttonGrid->addWidget(sbYtFreq, 0, 1);
    buttonGrid->addWidget(sbytCh1Active, 1, 0);
    buttonGrid->addWidget(sbytCh2Active, 1, 1);
    buttonGrid->addWidget(sbYTStart, 2, 0, 1, 2);
    buttonGrid->setRowStretch(3, 1);
    grid->addWidget(buttons, 1, 2);
    connect(sbYTUrms, &QToolButton::clicked, this, &Tyt::sbYTUrmsClick);
    connect(sbYtFreq, &QToolButton::clicked, this, &Tyt::sbYtFreqClick);
    connect(sbytCh1Active, &QToolButton::clicked, this, &Tyt::sbytCh1ActiveClick);
    // Both channel buttons only refresh the axis title, so they share one handler.
    connect(sbytCh2Active, &QToolButton::clicked, this, &Tyt::sbytCh1ActiveClick);
    connect(sbYTStart, &QToolButton::clicked, this, &Tyt::sbYTStartClick);

    // Weights of 429, 429 and 142 give the 42.9 %, 42.9 % and 14.2 % column split.
    grid->setColumnStretch(0, 429);
    grid->setColumnStretch(1, 429);
    grid->setColumnStretch(2, 142);
    grid->setRowStretch(0, 57);
    grid->setRowStretch(1, 43);
    setCentralWidget(central);
}

bool Tyt::Logging() const
{
    return sbYTStart->isChecked();
}

void Tyt::tiZeitbasisTimer()
{
    // YtTick receives the elapsed time, the clock setting, the mode, which channels are active and
    // the readouts; HasPoint then decides which series get a point.
    const TYtTick tick = YtTick(State.YtElapsedSeconds, trZeitBasis->value(), mode_,
                                {sbytCh1Active->isChecked(), sbytCh2Active->isChecked()}, State.ChannelReadout);
    for (int ch = 0; ch < 2; ++ch)
        if (tick.HasPoint(ch))
            ChartYT->Series(ch).AddXY(tick.x, tick.value[std::size_t(ch)]);
    // The journal gets a line on every tick, whether or not any series got a point.
    if (!journal_.Append(YtJournalLine(tick.x, mode_, tick.value, WallClock())))
        noticeJournalFailure();
}

void Tyt::SetJournalPath(const QString& path)
{
    journal_.SetPath(path);
    // What KeepUnfinished returns decides whether TellKeptJournal shows a notice; an empty result
    // shows none.
    keptJournal_ = TYtJournal::KeepUnfinished(path);
}

QString Tyt::TellKeptJournal(QWidget* parent)
{
    // Nothing was kept: no notice, and an empty text is returned.
    if (keptJournal_.isEmpty())
        return {};
    // The language file holds one line per text: the line breaks around
    // the path stand for its two spaces.
    const QString text = GetUIText(QStringLiteral("The yt logger was still logging when Duradir last ended. Its "
                                                  "journal was kept as  %1  (the last %2 such journals are kept "
                                                  "beside it)."),
                                   406)
                             .replace(QStringLiteral("  "), QStringLiteral("\n"))
                             .arg(QDir::toNativeSeparators(keptJournal_))
                             .arg(TYtJournal::KeptLimit);
    // Not modal: the scope starts and runs while the notice stands.
    auto* box = new QMessageBox(QMessageBox::Information, GetUIText(QStringLiteral("yt logger"), 407), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("KeptJournalNotice"));
    // The box deletes itself when closed; the caller gets the text it shows.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    return text;
}

void Tyt::trZeitBasisChange()
{
    // A running timer goes on at the new interval, counting from now.
    tiZeitbasis->setInterval(trZeitBasis->value() * 1000);
    // The label shows only the number here, while FormShow puts text 402 before it.
    lbTimeBase->setText(QString::number(trZeitBasis->value()));
}

void Tyt::SetChannelNames(const QString& ch1, const QString& ch2)
{
    // Series 0 belongs to CH1 and series 1 to CH2.
    ChartYT->Series(0).SetTitle(ch1);
    ChartYT->Series(1).SetTitle(ch2);
}

void Tyt::UpdateYtAxisTitle()
{
    ChartYT->LeftAxis().SetTitle(
        YtAxisTitle(mode_, sbytCh1Active->isChecked(), sbytCh2Active->isChecked(), styCH1Text, styCH2Text));
}

void Tyt::sbYTStartClick()
{
    // The click has already toggled the button, so checked means logging has just been switched
    // on.
    if (sbYTStart->isChecked()) {
        sbYTStart->setText(GetUIText(QStringLiteral("Stop"), 162));
        tiZeitbasis->start();
        if (!journal_.Resume())
            noticeJournalFailure();
    } else {
        tiZeitbasis->stop();
        sbYTStart->setText(GetUIText(QStringLiteral("Start"), 161));
        // Stopping pauses the journal without clearing the chart; a later Start resumes it.
        journal_.Pause();
    }
    UpdateYtAxisTitle();
}

void Tyt::sbYTUrmsClick()
{
    selectMode(TYtMode::Urms);
}

void Tyt::sbYtFreqClick()
{
    selectMode(TYtMode::Freq);
}

void Tyt::selectMode(TYtMode mode)
{
    // Only a change of mode starts a new log: pressing the button that is
    // already down keeps what was logged.
    if (mode != mode_) {
        mode_ = mode;
        // clearLog restarts the journal, so a running log resumes into the fresh journal.
        clearLog();
        if (Logging() && !journal_.Resume())
            noticeJournalFailure();
    }
    // Set explicitly so the buttons follow mode_ even when the pressed button was already down.
    sbYTUrms->setChecked(mode_ == TYtMode::Urms);
    sbYtFreq->setChecked(mode_ == TYtMode::Freq);
    UpdateYtAxisTitle();
}

void Tyt::clearLog()
{
    ChartYT->Series(0).Clear();
    ChartYT->Series(1).Clear();
    // The next tick's time counts from zero again.
    State.YtElapsedSeconds = 0;
    journal_.StartAfresh();
}

void Tyt::sbytCh1ActiveClick()
{
    UpdateYtAxisTitle();
}

void Tyt::Export1Click()
{
    SaveChart(ChartYT, {QStringLiteral("Save"), QStringLiteral("Logger|*.qvy"), QStringLiteral("qvy")});
}

void Tyt::ExportCsv1Click()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.parent = this;
    request.caption = GetUIText(QStringLiteral("Export as CSV"), 163);
    request.directory = State.DialogFolder;
    // The previous CSV name is offered again.
    request.fileName = lastCsvName_;
    request.filter = QtFileFilter(QStringLiteral("CSV|*.csv"));
    request.defaultSuffix = QStringLiteral("csv");
    const QString chosen = ExecuteFileDialog(request);
    if (chosen.isEmpty())
        return;
    lastCsvName_ = chosen;
    // The CSV is built from the chart's series, not from the journal.
    WriteTextFile(chosen, YtCsvFromSeries(mode_, ChartYT->Series(0), ChartYT->Series(1)));
}

void Tyt::Charttoclipboard1Click()
{
    CopyChart(ChartYT, {});
}

void Tyt::Quit1Click()
{
    close();
}

void Tyt::Clear1Click()
{
    // Clear also stops logging and sets the Start button back to its released state.
    tiZeitbasis->stop();
    journal_.Pause();
    clearLog();
    sbYTStart->setChecked(false);
    sbYTStart->setText(GetUIText(QStringLiteral("Start"), 161));
}

void Tyt::Zoom1Click()
{
    ZoomOutChart(ChartYT);
}

bool Tyt::CanClose()
{
    // The placement is stored even when closing is then refused.
    StorePlacement();
    if (!Logging())
        return true;
    MessageDlg(GetUIText(QStringLiteral("yt logger still active! Press \"Stop\" to quit"), 403),
               TMsgDlgType::Information, mbOK);
    return false;
}

void Tyt::FormShow()
{
    lbTimeBase->setText(GetUIText(QStringLiteral("Clock(s) "), 402) + QString::number(trZeitBasis->value()));
    // The axis keeps no title until UpdateYtAxisTitle sets one.
    ChartYT->LeftAxis().SetTitle(QString());
}

void Tyt::noticeJournalFailure()
{
    // The warning appears only when the journal hands over a pending notice; logging goes on
    // either way.
    if (!journal_.TakeFailureNotice())
        return;
    MessageDlg(GetUIText(QStringLiteral("The yt journal cannot be written (%1). Logging goes on; "
                                        "the log is kept in this window only."),
                         408)
                   .arg(journal_.ErrorString()),
               TMsgDlgType::Warning, mbOK);
}
