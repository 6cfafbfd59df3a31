#pragma once
// The yt logger: Urms or frequency of each channel against elapsed time, one
// point per channel on each tick of its own clock (1 .. 120 s), taken from
// the readouts the scope's processing leaves in the program state. While it
// logs, every tick is also appended to a journal file (ytlog.h).

#include "ui/modulewindow.h"
#include "modules/ytlog.h"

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

    TChart* ChartYT = nullptr;        // Series1 CH1, Series2 CH2
    QSlider* trZeitBasis = nullptr;   // the clock, 1 .. 120 s
    QLabel* lbTimeBase = nullptr;
    QTimer* tiZeitbasis = nullptr;
    QToolButton* sbYTUrms = nullptr;
    QToolButton* sbYtFreq = nullptr;
    QToolButton* sbytCh1Active = nullptr;
    QToolButton* sbytCh2Active = nullptr;
    QToolButton* sbYTStart = nullptr;
    QMenu* File1 = nullptr;
    QAction* Export1 = nullptr;        // "Save (yt)"
    QAction* ExportCsv1 = nullptr;     // "Export as CSV"
    QAction* Charttoclipboard1 = nullptr;
    QAction* Quit1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Zoom1 = nullptr;

    // The value-axis titles of CH1 and CH2 in the Urms mode (the scope's
    // axis titles, set by the opener).
    QString styCH1Text;
    QString styCH2Text;

    // The journal's file; empty (the default) writes none.
    void SetJournalPath(const QString& path) { journal_.SetPath(path); }
    const TYtJournal& Journal() const { return journal_; }

    TYtMode Mode() const { return mode_; }
    bool Logging() const;

    // One logging tick (the clock's timer runs it).
    void tiZeitbasisTimer();
    void trZeitBasisChange();
    void UpdateYtAxisTitle();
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
    QString lastCsvName_;
};
