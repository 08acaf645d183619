// The heads-up text at the top of the play field: score and level on the left, the
// ship's meter and spare ships on the right; the volume notice at the bottom right while it
// shows.
#pragma once

void DrawHud();
