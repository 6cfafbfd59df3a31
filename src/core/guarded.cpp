#include "guarded.h"

#include "notices.h"

#include <QString>
#include <stdexcept>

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
