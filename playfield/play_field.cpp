// The one play field. Each kind of object empties its own list in its reset.
#include "playfield/play_field.h"

TPlayField playField;
