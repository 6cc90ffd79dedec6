#pragma once
// Waiting on a condition while events are processed, with a bound; never a plain sleep.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Arranges `check` to run inside the next modal window's own loop, once `ready` holds for it;
// the check closes the window itself when it wants to (or returns and leaves it to the caller).
inline void WhenModal(std::function<void(QWidget*)> check, std::function<bool(QWidget*)> ready = {},
                      int timeoutMs = 20000)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [check, ready, deadline, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!ready || ready(modal))) {
            check(modal);
            return;
        }
        if (deadline->hasExpired()) {
            if (modal)
                check(modal);
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}
