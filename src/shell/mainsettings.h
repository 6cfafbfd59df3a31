#pragma once
// The settings file on the main window: LoadSettings puts the stored values
// onto its controls and into the program state, in the file's reading order
// and running only the handlers that order names; SaveSettings collects them
// and writes the file. And the style steps around them: the "Style" item,
// the first activation and the style timer that re-reads the file.

#include "shell/settingsfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QComboBox;
class QTimer;
class TFMAnalyzer;

// Puts a record onto the main window (rows in reading order; see the table
// in settingsfile.h). A driver that cannot be selected or opened is reported
// in the default error box, and the reading goes on with the later rows.
// Without selectDriver the driver and the sample rate stay as they are (a
// re-read while the scope runs).
void ApplySettings(TFMAnalyzer& w, const TSettingsValues& values, bool selectDriver = true);
// The main window's values as a record, starting from the stored one (for
// values that are written only sometimes).
TSettingsValues CollectSettings(const TFMAnalyzer& w, const TSettingsValues& stored);

// The file: SettingsFileName() unless a test or a portable start-up sets
// another.
void SetSettingsFileName(const QString& fileName);
QString CurrentSettingsFileName();
void LoadSettings(TFMAnalyzer& w);
// Raises EProfileWriteError when the file cannot be written; the previous
// file then stays whole.
void SaveSettings(TFMAnalyzer& w);

// The style steps of the main window.
class TStyleController : public QObject {
    Q_OBJECT
public:
    explicit TStyleController(TFMAnalyzer& w);

    // "Style": the next style, the file written, the timer started.
    void Style1Click();
    // A style chosen by its index in StyleNames() from the Style menu.
    void ChooseStyle(int index);
    // The Style menu's items of the styles by name (StyleNames() order);
    // the current style's is checked.
    QList<QAction*> StyleActions;
    // The first activation: the stored style applied and written.
    void FirstActivation();
    // 250 ms later: the lists back, the file read again, the offsets set.
    void TimerStyleChangeTimer();

    void CacheComboLists();
    void RestoreComboLists();

    QTimer* TimerStyleChange = nullptr;
    // What the generator window's display shows is set from the program
    // state after the re-read (installed by the generator's wiring).
    std::function<void()> AfterReread;

private:
    void StyleStep(bool advance);
    void MarkCurrentStyle();
    // The timer's re-read is the first activation's: a style change alone
    // re-reads nothing (the measurement settings stay as they are).
    bool rereadPending_ = false;

    TFMAnalyzer& w_;
    // Each combo box's own item list between a style change and the restore.
    std::optional<std::map<QComboBox*, QStringList>> FComboCache;
};
