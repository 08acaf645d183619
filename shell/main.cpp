// The program's entry: start-up, then the frame loop until the game is quit.
#include "shell/game.h"

int main() { return RunGame(); }
