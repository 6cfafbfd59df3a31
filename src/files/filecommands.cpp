/*
 * Carries out the main window's file commands and the steps the viewer shares with them. Each
 * command runs a TFileDialogMemory, which fills a FileDialogRequest from what it remembers and
 * records what was chosen. The command then writes or loads through SaveChartFile,
 * SaveChartPicture, SaveChartCsvFile or OpenChartInViewer, whose EChartError passes up to the
 * caller. A cancelled dialog gives an empty name, which each command returns without touching any
 * file.
 */
#include "filecommands.h"

#include "chart/tchart.h"
#include "chartcsv.h"
#include "core/fileaccess.h"
#include "core/uitext.h"
#include "ui/formtranslation.h"
#include "ui/modulewindow.h"
#include "viewer_f.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

// ------------------------------------------------------------ file dialogs

FileDialogChoice TFileDialogMemory::Execute(QWidget* parent, FileDialogRequest::Kind kind, const QString& title,
                                            const QString& filterPairs, const QString& defaultExtension,
                                            const QString& folder)
{
    FileDialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = title;
    request.directory = folder;
    request.fileName = LastName;
    request.filter = QtFileFilter(filterPairs);
    // The entry is remembered per filter string, so one dialog used with two filters keeps a
    // separate entry for each. When nothing is remembered yet, value() gives an empty string.
    request.selectedFilter = lastEntry_.value(filterPairs);
    request.defaultSuffix = defaultExtension;
    const FileDialogChoice choice = ExecuteFileDialogChoice(request);
    // On Cancel, LastName and the remembered entries stay as they were.
    if (choice.fileName.isEmpty())
        return {};
    LastName = choice.fileName;
    // Only an entry that is in the filter list is remembered; an answer naming none of them (index
    // -1) keeps the previous entry.
    if (FilterIndex(filterPairs, choice.selectedFilter) >= 0)
        lastEntry_.insert(filterPairs, choice.selectedFilter);
    return choice;
}

int TFileDialogMemory::FilterIndex(const QString& filterPairs, const QString& chosenEntry)
{
    // The chosen entry is trimmed before it is compared with the entries, and indexOf gives -1
    // when there is no match.
    return FileDialogFilterEntries(QtFileFilter(filterPairs)).indexOf(chosenEntry.trimmed());
}

// ---------------------------------------------------------------- pictures

TPictureFormat PictureFormatFor(const QString& fileName, int filterIndex)
{
    // The extension wins over the filter. "pic.png" with the BMP entry chosen gives Png. "pic" or
    // "pic.jpg" gives Png for entry 1, and Bmp for entry 0 or -1.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return TPictureFormat::Png;
    if (suffix == QLatin1String("bmp"))
        return TPictureFormat::Bmp;
    return filterIndex == 1 ? TPictureFormat::Png : TPictureFormat::Bmp;
}

void SaveChartPicture(const TChart& chart, const QString& fileName, TPictureFormat format)
{
    // BMP goes to the chart's own writer, so the empty-name check and the in-memory encoding below
    // apply to PNG only.
    if (format == TPictureFormat::Bmp) {
        chart.SaveToBitmapFile(fileName);
        return;
    }
    auto fail = [&fileName](const QString& why) {
        throw EChartError(
            QStringLiteral("Cannot save the picture file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), why));
    };
    if (fileName.isEmpty())
        fail(QStringLiteral("no file name was given."));
    // Encoded in memory first, then written whole: a full disk leaves an
    // older file as it was.
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before the bytes are handed to
        // WriteWholeFile.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(chart.RenderImage()))
            fail(writer.errorString());
    }
    // An empty reason means the file was written; any other text becomes the error message.
    const QString why = WriteWholeFile(fileName, bytes);
    if (!why.isEmpty())
        fail(why);
}

// ------------------------------------------------------------------ viewer

void OpenChartInViewer(TViewer1& viewer, const QString& fileName, std::optional<TChartFileKind> kind)
{
    // The translation runs before the load, so the viewer is translated even when the load then
    // raises.
    TranslateForm(&viewer);
    // Raises before anything of the viewer changed.
    TChartModel loaded;
    // The file is loaded into a separate model, so a raise leaves the viewer's chart untouched.
    LoadChartFile(loaded, fileName);
    // A kind given by the caller, such as the Open dialog's filter entry, wins over the extension
    // and the content.
    const TChartFileKind shownAs = kind ? *kind : ChartFileKindOfFile(fileName, loaded);
    viewer.Chart1->Model().AssignContent(std::move(loaded));
    const TViewerMode mode = ViewerModeForKind(shownAs);
    viewer.boScopeView = mode.boScopeView;
    viewer.boXlogView = mode.boXlogView;
    // FormActivate and ExportCsv1Click read these fields later to pick the readouts and the CSV
    // layout.
    viewer.FileKind = shownAs;
    viewer.stFileName = fileName;
    // An open viewer stays where the user moved it.
    if (viewer.isVisible())
        viewer.StorePlacement();
    viewer.OpenWindow();
}

// ---------------------------------------------------------------- commands

TMainFileCommands::TMainFileCommands(TProgramState& state, QWidget* window, TChart* scopeChart, TViewer1* viewer)
    : QObject(window)
    , state_(state)
    , window_(window)
    , chart_(scopeChart)
    , viewer_(viewer)
{
    setObjectName(QStringLiteral("MainFileCommands"));
}

QString TMainFileCommands::acSaveExecute()
{
    const FileDialogChoice choice =
        SaveDialog.Execute(window_, FileDialogRequest::Save, GetUIText(QStringLiteral("Save"), 102),
                           QString::fromLatin1(kScopeSaveFilter), QStringLiteral("qvs"), state_.DialogFolder);
    if (choice.fileName.isEmpty())
        return {};
    // The file keeps the trigger line hidden. A failed write leaves it
    // hidden until the next drawing of the traces sets it again.
    TChartModel& chart = chart_->Model();
    // The trigger line is series 1 in the scope chart. With fewer than two series there is nothing
    // to hide.
    TChartSeries* trigger = chart.SeriesCount() > 1 ? &chart.Series(1) : nullptr;
    const bool shown = trigger && trigger->Active();
    if (trigger)
        trigger->SetActive(false);
    const QString written = SaveChartFile(chart, choice.fileName);
    // This restores the state from before the save, which may be hidden, rather than always
    // showing the line.
    if (trigger)
        trigger->SetActive(shown);
    return written;
}

QString TMainFileCommands::acOpenExecute()
{
    const QString pairs = QString::fromLatin1(kOpenFilter);
    const FileDialogChoice choice =
        OpenDialog.Execute(window_, FileDialogRequest::Open, GetUIText(QStringLiteral("Open"), 103), pairs, QString(),
                           state_.DialogFolder);
    if (choice.fileName.isEmpty())
        return {};
    // The kind comes from the filter entry chosen, not from the extension.
    const int index = TFileDialogMemory::FilterIndex(pairs, choice.selectedFilter);
    // Index -1 means the answer named no entry; the extension then decides, and XY is used for any
    // other name.
    const TChartFileKind kind = index >= 0 ? ChartFileKindAt(index) : ChartFileKindOfName(choice.fileName);
    // This is set before the viewer opens, so a file that fails to load still changes
    // LastOpenKind.
    lastOpenKind_ = kind;
    OpenChartInViewer(*viewer_, choice.fileName, kind);
    return choice.fileName;
}

QString TMainFileCommands::acExportExecute()
{
    const QString pairs = QString::fromLatin1(kPictureExportFilter);
    const FileDialogChoice choice = SaveDialog.Execute(window_, FileDialogRequest::Save, QStringLiteral("BMP Export"),
                                                       pairs, QStringLiteral("bmp"), state_.DialogFolder);
    if (choice.fileName.isEmpty())
        return {};
    // The filter index may be -1; the extension then decides, or else BMP.
    SaveChartPicture(*chart_, choice.fileName,
                     PictureFormatFor(choice.fileName, TFileDialogMemory::FilterIndex(pairs, choice.selectedFilter)));
    return choice.fileName;
}

void TMainFileCommands::acClipboardExecute()
{
    TModuleWindow::CopyChart(chart_, GetUIText(QStringLiteral("Copied to clipboard"), 133));
}

QString TMainFileCommands::acExportCsvExecute()
{
    TChartCsvRoles roles;
    roles.layout = TChartCsvLayout::Scope;
    // When MathTraceLabel is unset, the column keeps the default name "Math".
    if (MathTraceLabel)
        roles.mathLabel = MathTraceLabel();
    // The check runs before the dialog, so the user never picks a file name when there is nothing
    // to export; SaveChartCsvFile works out the columns again itself.
    if (ChartCsvColumns(chart_->Model(), roles).isEmpty()) {
        MessageDlg(QStringLiteral("No trace is shown: there is nothing to export."), TMsgDlgType::Information, mbOK);
        return {};
    }
    const FileDialogChoice choice =
        CsvDialog.Execute(window_, FileDialogRequest::Save, QStringLiteral("CSV Export"),
                          QString::fromLatin1(kCsvExportFilter), QStringLiteral("csv"), state_.DialogFolder);
    if (choice.fileName.isEmpty())
        return {};
    SaveChartCsvFile(chart_->Model(), roles, choice.fileName);
    return choice.fileName;
}
