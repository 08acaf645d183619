// The open pads, their presses counted from SDL's button events, and their sticks read
// as they stand.
#include "platform/gamepad.h"

#include "platform/internal/gamepad_events.h"
#include "platform/touch.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct TControllerDeleter {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using TController = std::unique_ptr<SDL_GameController, TControllerDeleter>;

// A quarter of the stick's travel: worn sticks rest well off the centre, and a resting
// stick must neither turn the ship nor move a menu.
constexpr float kStickDeadZone = 0.25f;
constexpr float kAxisFullScale = 32767.0f;

bool started = false;
std::vector<TController> pads;
TPadHits pendingHits{};
bool padRemoved = false;
// The page's touch pad (platform/touch.h): its buttons held, a bit per TPadButton, and its stick.
unsigned touchButtons = 0;
float touchStickX = 0.0f, touchStickY = 0.0f;

// clang-format off
constexpr SDL_GameControllerButton kSdlButtons[kPadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
// clang-format on

constexpr SDL_GameControllerAxis kSdlAxes[static_cast<int>(TPadAxis::Count)] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

bool IsOpen(SDL_JoystickID instance) {
    return std::any_of(pads.begin(), pads.end(), [instance](const TController& pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance;
    });
}

void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (IsOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    TController pad(SDL_GameControllerOpen(deviceIndex));
    if (pad) pads.push_back(std::move(pad));
}

void ClosePad(SDL_JoystickID instance) {
    const auto gone = std::remove_if(pads.begin(), pads.end(), [instance](const TController& pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance;
    });
    if (gone == pads.end()) return;
    pads.erase(gone, pads.end());
    padRemoved = true;
}

int ButtonIndex(Uint8 sdlButton) {
    for (int index = 0; index < kPadButtonCount; ++index)
        if (kSdlButtons[index] == sdlButton) return index;
    return -1;
}

}  // namespace

bool OpenPads() {
    if (started) return true;
    // The pads start SDL's events, which would otherwise take over Ctrl+C and SIGTERM and
    // turn them into a quit the game ignores, whichever part of SDL starts first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    started = true;
    // The pads already there also announce themselves with an "added" event; opening them
    // now lets the first frame read them, and the event then finds them open.
    for (int device = 0; device < SDL_NumJoysticks(); ++device) OpenPad(device);
    return true;
}

void ClosePads() {
    if (!started) return;
    pads.clear();
    FlushPads();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

int OpenPadCount() { return static_cast<int>(pads.size()); }

void HandleGamepadEvent(const SDL_Event& event) {
    if (!started) return;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: OpenPad(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN: {
            const int index = ButtonIndex(event.cbutton.button);
            if (index >= 0) ++pendingHits[index];
            break;
        }
        default: break;
    }
}

TPadHits TakePadHits() {
    const TPadHits hits = pendingHits;
    pendingHits.fill(0);
    return hits;
}

void SetTouchPad(unsigned buttons, float stickX, float stickY) {
    for (int index = 0; index < kPadButtonCount; ++index) {
        const unsigned bit = 1u << index;
        if ((buttons & bit) && !(touchButtons & bit)) ++pendingHits[index];
    }
    touchButtons = buttons;
    touchStickX = std::clamp(stickX, -1.0f, 1.0f);
    touchStickY = std::clamp(stickY, -1.0f, 1.0f);
}

bool PadButtonDown(TPadButton button) {
    const int index = static_cast<int>(button);
    if (index < 0 || index >= kPadButtonCount) return false;
    if (touchButtons & (1u << index)) return true;
    return std::any_of(pads.begin(), pads.end(), [index](const TController& pad) {
        return SDL_GameControllerGetButton(pad.get(), kSdlButtons[index]) != 0;
    });
}

float PadAxis(TPadAxis axis) {
    const int index = static_cast<int>(axis);
    if (index < 0 || index >= static_cast<int>(TPadAxis::Count)) return 0.0f;
    const bool trigger = axis == TPadAxis::LeftTrigger || axis == TPadAxis::RightTrigger;
    float strongest = axis == TPadAxis::LeftX ? touchStickX : (axis == TPadAxis::LeftY ? touchStickY : 0.0f);
    for (const TController& pad : pads) {
        const float value =
            std::clamp(SDL_GameControllerGetAxis(pad.get(), kSdlAxes[index]) / kAxisFullScale, -1.0f, 1.0f);
        if (std::fabs(value) > std::fabs(strongest)) strongest = value;
    }
    if (trigger) return std::max(strongest, 0.0f);
    return std::fabs(strongest) < kStickDeadZone ? 0.0f : strongest;
}

bool TakePadRemoved() {
    const bool removed = padRemoved;
    padRemoved = false;
    return removed;
}

void FlushPads() {
    pendingHits.fill(0);
    padRemoved = false;
}
