#pragma once
// Private window message of the results window, numbered from WM_APP + 1.

#include <QEvent>

// Posted by the results window to itself when it is shown with a command line set.
constexpr QEvent::Type CM_RUNCONSOLEAPP = QEvent::Type(0x8001);
