/*
 * Builds one row: label, timebase box, the two speed buttons and the slider, which takes the spare
 * width. Box changes go out as SettingsChanged. An event filter on the slider tracks whether a
 * mouse button is down on it. NoticeAfterStep holds one notice callback, and showWaitingNotice
 * runs it from the event loop only once no press is active. waitingNotice_ and noticeShowing_
 * together drop notices that arrive while one waits or runs.
 */
#include "timebasestrip.h"

#include "core/uitext.h"
#include "scope/channelcolumn.h"
#include "scope/scopesettings.h"
#include "scope/timebase.h"

#include <QComboBox>
#include <QEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

TTimebaseStrip::TTimebaseStrip(QWidget* parent)
    : QWidget(parent)
{
    lbTime = new QLabel(QStringLiteral("Time"), this);
    SetTag(lbTime, 120);
    cbTimeBase = new QComboBox(this);
    cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    for (const char* item : TimebaseItems)
        cbTimeBase->addItem(QString::fromLatin1(item));
    cbTimeBase->setCurrentIndex(0);
    sbAutoXAchse = ScopeSpeedButton(QStringLiteral("Auto"), this);
    sbAutoset = ScopeSpeedButton(QStringLiteral("Autoset"), this);
    sbAutoset->setObjectName(QStringLiteral("sbAutoset"));
    sbAutoset->setToolTip(QStringLiteral("Ctrl+A"));
    tbTimeBase = new QSlider(Qt::Horizontal, this);
    tbTimeBase->setObjectName(QStringLiteral("tbTimeBase"));
    tbTimeBase->setRange(0, TimebaseCount - 1);
    tbTimeBase->setPageStep(1);
    tbTimeBase->setTickPosition(QSlider::TicksBelow);
    tbTimeBase->setValue(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(lbTime);
    row->addWidget(cbTimeBase);
    row->addWidget(sbAutoXAchse);
    row->addWidget(sbAutoset);
    row->addWidget(tbTimeBase, 1);

    // Only the box's index signals, and an index set by code signals too; the slider is not
    // connected here.
    connect(cbTimeBase, &QComboBox::currentIndexChanged, this, &TTimebaseStrip::SettingsChanged);
    tbTimeBase->installEventFilter(this);
}

bool TTimebaseStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbTimeBase) {
        // A double-click counts as a press, since its release also follows.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            barPressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            barPressed_ = false;
            // After the bar has taken the release.
            if (waitingNotice_)
                QTimer::singleShot(0, this, [this] { showWaitingNotice(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTimebaseStrip::NoticeAfterStep(std::function<void()> show)
{
    if (waitingNotice_ || noticeShowing_)
        return;
    waitingNotice_ = std::move(show);
    // Even with no button down, the notice runs through a zero-delay timer, never inside the
    // caller.
    if (!barPressed_)
        QTimer::singleShot(0, this, [this] { showWaitingNotice(); });
}

void TTimebaseStrip::showWaitingNotice()
{
    // A press that began after queuing leaves the notice waiting; the next release queues it
    // again.
    if (!waitingNotice_ || barPressed_)
        return;
    // The callback is moved out and cleared before it runs, so a NoticeAfterStep made from inside
    // show is dropped by noticeShowing_.
    const std::function<void()> show = std::move(waitingNotice_);
    waitingNotice_ = nullptr;
    noticeShowing_ = true;
    // The guard clears noticeShowing_ even if show throws.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{noticeShowing_};
    show();
}

void TTimebaseStrip::WriteSettings(TScopeSettings& settings) const
{
    // An index of -1 (no selection) is written as is.
    settings.Timebase.Position = cbTimeBase->currentIndex();
}

void TTimebaseStrip::ShowTimebase(bool visible)
{
    cbTimeBase->setVisible(visible);
    tbTimeBase->setVisible(visible);
}
