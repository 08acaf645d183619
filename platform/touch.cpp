// The taps on the field and the set of touch controls told to the page; the page's pad
// itself lives with the other pads (platform/gamepad.cpp).
#include "platform/touch.h"

#ifdef __EMSCRIPTEN__
extern "C" {
// platform/web_page.js
void vorrakai_show_touch_controls(int controls);
}
#endif

namespace {

bool tapped = false;
TTap lastTap;
TTouchControls shown = TTouchControls::None;
bool told = false;
bool controlsShown = false;

}  // namespace

void ShowTouchControls(TTouchControls controls) {
    if (told && controls == shown) return;
    shown = controls;
    told = true;
#ifdef __EMSCRIPTEN__
    vorrakai_show_touch_controls(static_cast<int>(controls));
#endif
}

bool TakeTap(TTap& tap) {
    if (!tapped) return false;
    tap = lastTap;
    tapped = false;
    return true;
}

void NoteTap(int x, int y) {
    lastTap = {x, y};
    tapped = true;
}

void ForgetTap() { tapped = false; }

void NoteTouchControlsShown(bool shown) { controlsShown = shown; }

bool TouchControlsShown() { return controlsShown; }
