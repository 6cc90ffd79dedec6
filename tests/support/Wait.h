#pragma once
// Waiting on a condition while events are processed, with a bound; never a plain sleep.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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
// The polling timer belongs to the application and deletes itself once the check has run, the
// time is up or the test that arranged it has ended.
inline void WhenModal(std::function<void(QWidget*)> check, std::function<bool(QWidget*)> ready = {},
                      int timeoutMs = 20000)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(
        poll, &QTimer::timeout, poll,
        [poll, test, check = std::move(check), ready = std::move(ready), deadline = QDeadlineTimer(timeoutMs)] {
            if (::testing::UnitTest::GetInstance()->current_test_info() != test) {
                poll->stop();
                poll->deleteLater();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            const bool isReady = modal && (!ready || ready(modal));
            if (!isReady && !deadline.hasExpired()) {
                poll->setInterval(5);
                return;
            }
            poll->stop();
            poll->deleteLater();
            if (modal)
                check(modal);
        });
    poll->start(0);
}

// Clicks the button as a user would; whether a modal window came up during the click (it is
// closed at once).
inline bool ClickShowsAModalWindow(QAbstractButton& button)
{
    bool shown = false;
    WhenModal(
        [&shown](QWidget* modal) {
            shown = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        },
        {}, 1);
    button.click();
    QCoreApplication::processEvents();
    return shown;
}
