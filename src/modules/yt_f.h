#pragma once
// The yt logger: Urms or frequency of each channel against elapsed time, one
// point per channel on each tick of its own clock (1 .. 120 s), taken from
// the readouts the scope's processing leaves in the program state. While it
// logs, every tick is also appended to a journal file (ytlog.h).

#include "modules/ytlog.h"
#include "ui/modulewindow.h"

#include <QDateTime>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class TChart;

class Tyt : public TModuleWindow {
    Q_OBJECT
public:
    static constexpr int StartWidth = 700;
    static constexpr int StartHeight = 450;
    static constexpr int MinimumWidth = 400;
    static constexpr int MinimumHeight = 250;

    explicit Tyt(TProgramState& state, QWidget* parent = nullptr);

    TChart* ChartYT = nullptr;      // Series1 CH1, Series2 CH2
    QSlider* trZeitBasis = nullptr; // the clock, 1 .. 120 s
    QLabel* lbTimeBase = nullptr;
    QTimer* tiZeitbasis = nullptr;
    QToolButton* sbYTUrms = nullptr;
    QToolButton* sbYtFreq = nullptr;
    QToolButton* sbytCh1Active = nullptr;
    QToolButton* sbytCh2Active = nullptr;
    QToolButton* sbYTStart = nullptr;
    QMenu* File1 = nullptr;
    QAction* Export1 = nullptr;    // "Save (yt)"
    QAction* ExportCsv1 = nullptr; // "Export as CSV"
    QAction* Charttoclipboard1 = nullptr;
    QAction* Quit1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Zoom1 = nullptr;

    // The value-axis titles of CH1 and CH2 in the Urms mode (the scope's
    // axis titles, set by the opener).
    QString styCH1Text;
    QString styCH2Text;

    // The journal's file; empty (the default) writes none. Set at the
    // program's start: a journal left there by a run that did not end with
    // a stop is kept then (KeptJournal names it; empty when none was).
    void SetJournalPath(const QString& path);
    const TYtJournal& Journal() const { return journal_; }
    const QString& KeptJournal() const { return keptJournal_; }
    // Tells the user, without waiting for an answer, where the journal kept
    // at the start lies (nothing when none was kept). Returns the notice's
    // text.
    QString TellKeptJournal(QWidget* parent);

    // The wall clock each journal line gets (tests set their own).
    std::function<QDateTime()> WallClock = [] { return QDateTime::currentDateTime(); };

    TYtMode Mode() const { return mode_; }
    bool Logging() const;

    // One logging tick (the clock's timer runs it).
    void tiZeitbasisTimer();
    void trZeitBasisChange();
    void UpdateYtAxisTitle();
    // The channels' names with their inputs ("CH1 (In 5)") as the series'
    // titles.
    void SetChannelNames(const QString& ch1, const QString& ch2);
    void sbYTStartClick();
    void sbYTUrmsClick();
    void sbYtFreqClick();
    // "CH1" and "CH2".
    void sbytCh1ActiveClick();
    void Export1Click();
    void ExportCsv1Click();
    void Charttoclipboard1Click();
    void Quit1Click();
    void Clear1Click();
    void Zoom1Click();

protected:
    // Refused while logging runs.
    bool CanClose() override;
    void FormShow() override;

private:
    void selectMode(TYtMode mode);
    void clearLog();
    void noticeJournalFailure();

    TYtMode mode_ = TYtMode::Urms;
    TYtJournal journal_;
    QString keptJournal_;
    QString lastCsvName_;
};
