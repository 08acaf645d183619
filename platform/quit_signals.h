// Ctrl+C and SIGTERM (a logout, a system shutting down, `kill`) end the game as they end any
// program, but through its own way out first: a high score still waiting for its table is
// saved, or the reason it cannot be is said. A second signal ends it at once.
#pragma once

// From now on, SIGINT and SIGTERM are noted rather than ending the program there and then.
void CatchQuitSignals();
// True once either arrived.
bool QuitSignalled();
// Ends the program the way the signal that arrived would have (its exit status says so).
[[noreturn]] void EndByQuitSignal();
