// What the pad's buttons do where no key of the keyboard stands for them: the steps of the
// name entry's letter picker, and leaving an options row that waits for a key (where every
// key would be taken as the answer). They reach the screens through the key table's pad
// actions (platform/keyboard.h), like the keys, so a recorded game keeps them.
#pragma once

#include "platform/keyboard.h"

enum class TPadAction { LetterUp, LetterDown, CursorLeft, CursorRight, CancelKeyWait, Count };
static_assert(static_cast<int>(TPadAction::Count) <= kPadActionCount);

inline void HitPadAction(TPadAction action) { HitPadAction(static_cast<int>(action)); }
// Presses since it was last asked; asking clears them.
inline int PadActionHit(TPadAction action) { return PadActionHit(static_cast<int>(action)); }
