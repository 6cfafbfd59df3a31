// The viewer window and the main window's file commands: Save (Scope),
// Open, Export as BMP, Clipboard, and Export as CSV after Clipboard.

#include "programwindows.h"

#include "core/uitext.h"
#include "files/filecommands.h"
#include "files/viewer_f.h"
#include "ui/application.h"

#include <QAction>
#include <QMenu>

namespace {

// Looks the commands object up by its object name among the main window's direct children only, so
// a same-named object deeper down is not found; null when none matches.
TMainFileCommands* fileCommands(TFMAnalyzer& main)
{
    return main.findChild<TMainFileCommands*>(QStringLiteral("MainFileCommands"), Qt::FindDirectChildrenOnly);
}

TViewer1* viewerWindow(TProgramWindows& windows)
{
    return windows.Find<TViewer1>();
}

} // namespace

void WireFiles(TProgramWindows& windows)
{
    TFMAnalyzer& main = *windows;
    // The viewer is added at once, not offered to be built later, because the file commands below
    // take it as they are made.
    TViewer1* viewer = windows.Add(std::make_unique<TViewer1>(main.State));
    auto* commands = new TMainFileCommands(main.State, &main, main.AnalyserChart, viewer);
    // The math trace is named after the first checked combination button, tested in the order
    // CH1-CH2, CH2-CH1, CH1+CH2; with none checked it is "Math".
    commands->MathTraceLabel = [&main] {
        if (main.CH1MCH2->isChecked())
            return QStringLiteral("CH1-CH2");
        if (main.CH2MCH1->isChecked())
            return QStringLiteral("CH2-CH1");
        if (main.CH1PCH2->isChecked())
            return QStringLiteral("CH1+CH2");
        return QStringLiteral("Math");
    };

    // "Export as CSV" goes right after "Clipboard".
    QAction* acExportCsv = new QAction(GetUIText(QStringLiteral("Export as CS&V"), 163), &main);
    SetTag(acExportCsv, 163);
    acExportCsv->setObjectName(QStringLiteral("acExportCsv"));
    const QList<QAction*> items = main.mnFile->actions();
    const qsizetype at = items.indexOf(main.acClipboard);
    // insertAction puts the action before the one passed, so the item after Clipboard is passed:
    // for [Save, Clipboard, Exit] at is 1 and it lands before Exit; with Clipboard missing or
    // last, nullptr appends it at the menu's end.
    main.mnFile->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, acExportCsv);

    // Each command runs inside RunGuarded, and the action is only enabled once it is connected;
    // the action is the connection's context, so the connection ends with it.
    auto guarded = [](QAction* action, auto fn) {
        QObject::connect(action, &QAction::triggered, action, [fn] { RunGuarded(fn); });
        action->setEnabled(true);
    };
    guarded(main.acSave, [commands] { commands->acSaveExecute(); });
    guarded(main.acOpen, [commands] { commands->acOpenExecute(); });
    guarded(main.acExport, [commands] { commands->acExportExecute(); });
    guarded(main.acClipboard, [commands] { commands->acClipboardExecute(); });
    guarded(acExportCsv, [commands] { commands->acExportCsvExecute(); });
}

bool OpenChartFileFromCommandLine(TProgramWindows& windows, const QString& fileName)
{
    TViewer1* viewer = viewerWindow(windows);
    // Without a viewer or the commands object nothing is opened and false is returned.
    if (!viewer || !fileCommands(*windows))
        return false;
    // opened turns true only when OpenChartInViewer has returned normally inside RunGuarded.
    bool opened = false;
    RunGuarded([&] {
        OpenChartInViewer(*viewer, fileName, std::nullopt);
        opened = true;
    });
    return opened;
}
