#include "modulewindow.h"

#include "chart/tchart.h"
#include "core/notices.h"
#include "ui/formtranslation.h"
#include "ui/screenplace.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QResizeEvent>
#include <QStatusBar>

std::function<void(QWidget*)> TModuleWindow::ApplyWindowStyle;

TModuleWindow::TModuleWindow(TProgramState& state, const QString& objectName, QWidget* parent)
    : QMainWindow(parent)
    , State(state)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TModuleWindow::SetMinimumSizeRule(int width, int height)
{
    minimumWidth_ = width;
    minimumHeight_ = height;
    setMinimumSize(width, height);
}

void TModuleWindow::OpenWindow()
{
    TranslateForm(this);
    if (ApplyWindowStyle)
        ApplyWindowStyle(this);
    RestorePlacement();
    show();
    raise();
    activateWindow();
    FormShow();
}

void TModuleWindow::StorePlacement()
{
    // The position is the frame's (title bar and border included), the size
    // the window's inside: what RestorePlacement gives back.
    const QPoint at = frameGeometry().topLeft();
    if (placement_.left)
        *placement_.left = at.x();
    if (placement_.top)
        *placement_.top = at.y();
    if (placement_.width)
        *placement_.width = width();
    if (placement_.height)
        *placement_.height = height();
}

void TModuleWindow::RestorePlacement()
{
    // A window that keeps no placement stays where it was put.
    if (!placement_.left && !placement_.top && !placement_.width && !placement_.height)
        return;
    QSize size = this->size();
    if (placement_.width && *placement_.width > 0)
        size.setWidth(std::max(*placement_.width, minimumWidth_));
    if (placement_.height && *placement_.height > 0)
        size.setHeight(std::max(*placement_.height, minimumHeight_));
    resize(size);
    // move() places the frame: a window stored at the screen's top keeps its
    // title bar on the screen.
    QRect frame = frameGeometry();
    if (placement_.left)
        frame.moveLeft(*placement_.left);
    if (placement_.top)
        frame.moveTop(*placement_.top);
    move(PlaceOnScreens(frame).topLeft());
}

void TModuleWindow::closeEvent(QCloseEvent* event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    StorePlacement();
    // Hidden, never destroyed: the window lives until the program ends.
    hide();
    event->ignore();
}

void TModuleWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (width() < minimumWidth_ || height() < minimumHeight_)
        resize(std::max(width(), minimumWidth_), std::max(height(), minimumHeight_));
}

QString TModuleWindow::SaveChart(TChart* chart, const TChartSaveCommand& command)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.parent = this;
    request.caption = command.title;
    request.directory = State.DialogFolder;
    request.fileName = lastSaveName_;
    request.filter = QtFileFilter(command.filter);
    request.defaultSuffix = command.defaultExtension;
    const QString chosen = ExecuteFileDialog(request);
    if (chosen.isEmpty())
        return {};
    lastSaveName_ = chosen;
    return SaveChartFile(chart->Model(), chosen);
}

void TModuleWindow::CopyChart(TChart* chart, const QString& notice)
{
    chart->CopyToClipboardBitmap();
    // A confirmation, not a question: the window's status bar says it for a
    // few seconds. A window without a status bar of its own gets one that
    // shows only while the message does.
    if (notice.isEmpty())
        return;
    auto* window = qobject_cast<QMainWindow*>(chart->window());
    if (!window) {
        MessageDlg(notice, TMsgDlgType::Information, mbOK);
        return;
    }
    const char* const Passing = "duradirPassingBar";
    if (!window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        QStatusBar* bar = window->statusBar();
        bar->setProperty(Passing, true);
        QObject::connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
            if (message.isEmpty())
                bar->hide();
        });
    }
    QStatusBar* bar = window->statusBar();
    if (bar->property(Passing).toBool())
        bar->show();
    bar->showMessage(notice, CopiedNoticeMs);
}

void TModuleWindow::ZoomOutChart(TChart* chart)
{
    chart->UndoZoom();
}

QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i],
                                                 QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return filters.join(QStringLiteral(";;"));
}
