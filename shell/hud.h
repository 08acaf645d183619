// The heads-up text at the top of the play field: score and level on the left, the
// ship's meter and spare ships on the right; the volume notice at the bottom right while it
// shows.
#pragma once

void DrawHud();

// While the game has paused itself (the window lost the focus, the pad was pulled out): what
// happened and how to go on, in the middle of the field, in the words of the device used
// last. A pause the player made with the Pause key shows no text.
void DrawOutsidePauseNotice();
// Its words now.
const char* OutsidePauseNoticeText();
