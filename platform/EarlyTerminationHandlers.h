#pragma once

// Included by a program's main.cpp, once per program: a TERM, INT, HUP or
// PIPE that comes while the libraries are still initialising, before main,
// ends the program as one that comes later does (see TerminationSignals.h).
// The handlers are installed from the executable's pre-initialisation
// array, which runs before any library's initialisers.

#include "TerminationSignals.h"

namespace {

void InstallTerminationHandlersFirst(int, char**, char**)
{
    InstallTerminationHandlers();
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const TerminationHandlersFirst)(int, char**, char**) =
    InstallTerminationHandlersFirst;

} // namespace
