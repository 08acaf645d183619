// The quit signals on Windows: Ctrl+C and Ctrl+Break in the console the game was started
// from count as SIGINT, the console closing, a logoff or a shutdown as SIGTERM, and each
// ends the game through its own way out first, as the signals do on Linux.
#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "platform/quit_signals.h"

namespace {

volatile LONG arrived = 0;  // the signal's number, 0 before one came

// How long the console's closing waits for the game's own way out: the system ends the
// program itself a few seconds after the console has gone (five, on Windows 10).
constexpr DWORD kCloseWaitMs = 4500;

BOOL WINAPI NoteControl(DWORD event) {
    const LONG number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    // Once only: a second one finds the system's own handling, which ends the program at once.
    if (InterlockedCompareExchange(&arrived, number, 0) != 0) return FALSE;
    if (number == SIGTERM) {
        // The program ends as soon as this returns: the frame loop ends it first (the wait
        // ends with the process, when EndByQuitSignal exits).
        Sleep(kCloseWaitMs);
    }
    return TRUE;
}

}  // namespace

void CatchQuitSignals() { SetConsoleCtrlHandler(NoteControl, TRUE); }

bool QuitSignalled() { return arrived != 0; }

void EndByQuitSignal() {
    const LONG number = arrived != 0 ? arrived : SIGTERM;
    // Windows has no ending by a signal: the exit status says which one it was, as a shell
    // on Linux shows it (130 for Ctrl+C, 143 for SIGTERM).
    ExitProcess(static_cast<UINT>(128 + number));
}
