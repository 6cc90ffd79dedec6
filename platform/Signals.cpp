/*
 * Carries an ending signal from its handler to Received: the constructor readies pipe and notifier
 * before it installs the handlers, OnEndingSignal writes, and TakeOver reads and emits.
 */
#include "platform/Signals.h"

#include "platform/Types.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGINT, SIGHUP}; // as FEarlier

// The writing end of the self-pipe. A signal handler can reach nothing else, so this one value
// lives outside any object; -1 while no TTerminationSignals exists.
std::atomic<int> PipeForHandler{-1};

extern "C" void OnEndingSignal(int signal)
{
    // A failed write changes errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int pipe = PipeForHandler.load();
    if (pipe >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        (void)!::write(pipe, &number, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and TakeOver's loop ends
    // once the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception("Could not watch for the signals that end the program");
    FRead.Reset(ends[0]);
    FWrite.Reset(ends[1]);
    int none = -1;
    // Succeeds only from -1; a throw here skips the destructor, so the first object's pipe and
    // handlers stay.
    if (!PipeForHandler.compare_exchange_strong(none, FWrite.Get()))
        throw Exception("The signals that end the program are watched already");
    FNotifier = std::make_unique<QSocketNotifier>(FRead.Get(), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { TakeOver(); });
    for (size_t i = 0; i < EndingSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(EndingSignals[i], &action, &FEarlier[i]);
    }
}

TTerminationSignals::~TTerminationSignals()
{
    // Withdrawing the pipe first would lose a signal that arrives in between.
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &FEarlier[i], nullptr);
    PipeForHandler.store(-1);
    FNotifier.reset();
}

void TTerminationSignals::TakeOver()
{
    unsigned char number = 0;
    // One byte per signal: SIGTERM then SIGINT gives Received(15), then Received(2).
    while (::read(FRead.Get(), &number, 1) == 1)
        emit Received(number);
}
