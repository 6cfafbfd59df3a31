#include "application.h"

#include "core/notices.h"

#include <QString>
#include <stdexcept>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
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

void ReportCurrentException() noexcept
{
    QString text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    try {
        ShowDefaultError(text);
    } catch (...) {
        // A failing error box must not take the program down with it.
    }
}
