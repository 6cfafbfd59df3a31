/*
 * Wraps every event delivery so that an exception escaping a handler is reported and the event
 * counts as handled; construction installs the dialogs and driver panels.
 */
#include "application.h"

#include "dialogs.h"
#include "driverpanels.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    InstallWidgetDialogs();
    InstallWidgetDriverPanels();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return true;
    }
}
