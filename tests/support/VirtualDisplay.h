#pragma once
// A virtual X display (Xvfb) for the tests that need real keys, focus and fonts, and a way to run
// one test of this program in a child process on it.

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

// Ends a started process and waits for it: asked to end first (Xvfb then removes its socket),
// killed when it has not ended within a bound.
void EndProcess(QProcess& process);

// Ends a started process and waits for it, whatever the test did.
struct TProcessGuard {
    QProcess Process;
    ~TProcessGuard() { EndProcess(Process); }
};

// Xvfb on the first free display number, which it picks itself (no two servers can take one
// number); ended with the object. It runs with -noreset: a server that resets when its last
// client leaves drops every connection that came in meanwhile, so a program started just after
// an xdotool run could not connect to the display. It counts as started once xdotool talks to it
// and both sockets of its number (the abstract one and the file in /tmp/.X11-unix) lead to this
// server and no other.
class TVirtualDisplay {
public:
    explicit TVirtualDisplay(std::string screen = "1024x768x24") : FScreen(std::move(screen)) {}
    ~TVirtualDisplay() { Stop(); }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // Starts the server, or a new one in place of a running one, and waits (bounded) until it
    // counts as started; false with a reason.
    bool Start(std::string& reason);
    bool Running() const { return FServer.state() == QProcess::Running; }
    // Ends the server (its clients lose their connection) and waits for it.
    void Stop() { EndProcess(FServer); }
    const std::string& Display() const { return FDisplay; }
    // What the servers started so far printed on their error output.
    std::string ServerErrors();

    // The environment of a program on this display: DISPLAY, the xcb platform, no Wayland, no
    // platform theme or scaling of the user's.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // A socket connected to the display as a client's is, nothing sent yet; -1 when it fails.
    int Connect() const;

    // Whether a program's output says that it could not reach its display.
    static bool CouldNotConnect(const std::string& output);

private:
    bool Answers();
    bool OwnsItsSockets() const;
    std::string FScreen;
    QProcess FServer;
    std::string FDisplay;
    std::string FErrors;
};

// Runs the test `name` of this program in a child process on the display, with `extra` in its
// environment beside the display's, a runtime folder of its own and LC_ALL=C. True when the child
// ran that one test and it passed; `output` receives what the child printed. A child that could
// not reach the display is run again on a new one, a bounded number of times.
bool RunTestOnDisplay(TVirtualDisplay& display, const std::string& name, const QProcessEnvironment& extra,
                      std::string& output, int timeoutMs);

class QWidget;
// In a child on the virtual display: makes the window the active one (bounded wait) and types the
// keys with xdotool as a user would ("alt+c", "Down", "Return"); false when either fails.
bool TypeKeys(QWidget& window, const QString& keys);
// The same for a text typed character by character.
bool TypeText(QWidget& window, const QString& text);
// A click of the left button at a point of a widget, with the real pointer.
bool ClickAt(QWidget& widget, QPoint at);

// In a test's body: the first time (in the suite's own process) starts a virtual display, runs
// this same test in a child process on it and checks that the child passed, then gives false;
// in that child it gives true, and the body goes on there with the xcb platform.
bool RunThisTestOnX();
