#pragma once
// A virtual X display (Xvfb) for the tests that need real keys, focus and fonts, and a way to run
// one test again in a child process on it.

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

// Xvfb on a display number that it picks itself; ended with the object.
class TVirtualDisplay {
public:
    TVirtualDisplay() = default;
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // Starts the server and waits (bounded) until a client can talk to it; false with a reason.
    bool Start(std::string& reason);
    bool Running() const { return FServer.state() == QProcess::Running; }
    // Ends the server (its clients lose their connection) and waits for it.
    void Stop();
    const std::string& Display() const { return FDisplay; }
    std::string ServerErrors();

    // The environment of a program on this display: DISPLAY, the xcb platform, no Wayland.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    bool Answers();
    QProcess FServer;
    std::string FDisplay;
};

// Ends a started process and waits for it, whatever the test did.
struct TProcessGuard {
    QProcess Process;
    ~TProcessGuard();
};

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
