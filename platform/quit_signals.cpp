// The quit signals, caught once and then handed back to the system.
#include "platform/quit_signals.h"

#include <csignal>
#include <cstdlib>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#endif

namespace {
volatile std::sig_atomic_t arrived = 0;  // the signal's number, 0 before one came

#ifndef __EMSCRIPTEN__
void NoteSignal(int number) { arrived = number; }
#endif
}  // namespace

void CatchQuitSignals() {
#ifndef __EMSCRIPTEN__
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Once only: a second signal finds the system's own handling back, which ends the
    // program at once, whatever it is doing.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool QuitSignalled() { return arrived != 0; }

void EndByQuitSignal() {
    const int number = arrived != 0 ? static_cast<int>(arrived) : SIGTERM;
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}
