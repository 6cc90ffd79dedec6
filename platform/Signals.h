#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal of the user-interface thread. The handler does
// nothing but write the signal's number to a pipe (the self-pipe); the pipe's reading end wakes
// the event loop, which emits Received there. Each signal is handled once: its handler then
// gives way to the default again, so that a second one ends a program that does not end.

#include "platform/Posix.h"

#include <QObject>

#include <array>
#include <csignal>
#include <memory>

class QSocketNotifier;

class TTerminationSignals final : public QObject {
    Q_OBJECT

public:
    // Takes the three signals for this object; only one may exist at a time (throws otherwise).
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Gives the signals back to their earlier handling.
    ~TTerminationSignals() override;

signals:
    void Received(int signal);

private:
    void TakeOver();

    TFd FRead;
    TFd FWrite;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::array<struct sigaction, 3> FEarlier{}; // of SIGTERM, SIGINT, SIGHUP
};
