/*
 * Passes the title and error reports to the dialogs object, and requests to end or to handle
 * pending events to Qt.
 */
#include "platform/Application.h"

#include <QCoreApplication>
#include <QEventLoop>

void TApplication::SetTitle(const std::string& title)
{
    FTitle = title;
    Dialogs.SetApplicationTitle(title);
}

std::string TApplication::ReportText(const std::string& message)
{
    // The cast makes UTF-8 bytes count as high codes: "Done!" stays as it is, "Done?" gets a full
    // stop.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

void TApplication::ShowException(const std::exception& error)
{
    try {
        Dialogs.ShowErrorReport(ReportText(error.what()));
    } catch (...) {
        // A report that cannot be shown is dropped; nothing may leave the guard.
    }
}

void TApplication::Terminate()
{
    FTerminated = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
