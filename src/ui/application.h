#pragma once
// The application object. Its notify() is the one place where an error that a
// handler raised and did not catch ends up: the handler has ended, the error
// is shown in the default error box, and the program goes on.

#include <QApplication>
#include <exception>
#include <utility>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of the exception currently being handled in the default
// error box. Call only from inside a catch block.
void ReportCurrentException() noexcept;

// Runs fn; an exception it raises is shown in the default error box instead
// of travelling on. For code that is not reached through an event (direct
// calls at start-up, for example) and for slots that must never let an
// exception pass into Qt.
template <typename Fn>
void RunGuarded(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        ReportCurrentException();
    }
}
