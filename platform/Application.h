#pragma once
// The application object: title, the default error report, terminate, pending events, and the
// guard that keeps every exception out of Qt's event loop.

#include "platform/Dialogs.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

class TApplication {
public:
    explicit TApplication(IDialogs& dialogs) : Dialogs(dialogs) {}

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& title);

    // The default error report: the message with a full stop appended unless it already ends in a
    // full stop or in a character with a lower code.
    void ShowException(const std::exception& error);
    static std::string ReportText(const std::string& message);

    // Asks the message loop to end.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    void ProcessMessages();

    // Runs fn; an exception that leaves it goes to the default error report.
    template <class Fn>
    void Guard(Fn&& fn) noexcept
    {
        try {
            std::forward<Fn>(fn)();
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("Unknown error"));
        }
    }

private:
    IDialogs& Dialogs;
    std::string FTitle;
    bool FTerminated = false;
};
