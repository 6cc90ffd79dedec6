#pragma once
// The program's own table of the names and fixed paths that the installation probes look for. They
// name games of the engine family that are never found on a real system.

#include "platform/InstallProbes.h"

TGameProbes DefaultGameProbes();
