// The window (or full screen) that shows the canvas, the paced Flip, and the system event
// pump that feeds the key table.
#include "platform/display.h"

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

#include <SDL.h>

#include <cstring>
#include <memory>

namespace {

struct TWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct TRendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TTextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

struct TDisplay {
    // Declared window first so that it is destroyed last: the texture and the renderer
    // belong to it.
    std::unique_ptr<SDL_Window, TWindowDeleter> window;
    std::unique_ptr<SDL_Renderer, TRendererDeleter> renderer;
    std::unique_ptr<SDL_Texture, TTextureDeleter> texture;
    int width = 0, height = 0;
};

std::string windowTitle;
std::unique_ptr<TDisplay> display;
TFramePacer pacer;

void SetSdlHints() {
    // Ctrl+C and SIGTERM must still end the game; SDL would otherwise turn them into a quit
    // event, which the game ignores like the close button.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
    // Desktop full screen scales the picture up; smooth scaling hides the uneven pixels.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The software renderer copies straight into the window's own buffer. Left to itself,
    // SDL would put a GL texture behind that buffer, which without a GPU costs a quarter of
    // a second at start-up and several milliseconds every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// A real mode of exactly width × height at 32 bits, at the desktop's refresh rate. Wayland
// only pretends to change modes (it scales a surface), so there the desktop is used as is.
bool FindExactMode(int width, int height, SDL_DisplayMode& mode) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "wayland") == 0) return false;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.format = SDL_PIXELFORMAT_RGB888;
    wanted.refresh_rate = 0;  // the desktop's own rate
    if (!SDL_GetClosestDisplayMode(0, &wanted, &mode)) return false;
    return mode.w == width && mode.h == height && SDL_BYTESPERPIXEL(mode.format) == 4;
}

std::unique_ptr<SDL_Window, TWindowDeleter> CreateFullScreenWindow(int width, int height) {
    SDL_DisplayMode mode{};
    if (FindExactMode(width, height, mode)) {
        std::unique_ptr<SDL_Window, TWindowDeleter> window(SDL_CreateWindow(
            windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
            SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN));
        if (window && SDL_SetWindowDisplayMode(window.get(), &mode) == 0) {
            SDL_ShowWindow(window.get());
            if (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) return window;
        }
    }
    // No usable mode: cover the desktop and let the renderer scale and letterbox.
    return std::unique_ptr<SDL_Window, TWindowDeleter>(SDL_CreateWindow(
        windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_FULLSCREEN_DESKTOP));
}

std::unique_ptr<TDisplay> CreateDisplay(int width, int height, bool fullScreen) {
    auto created = std::make_unique<TDisplay>();
    created->width = width;
    created->height = height;
    if (fullScreen) {
        created->window = CreateFullScreenWindow(width, height);
    } else {
        created->window.reset(SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN));
    }
    if (!created->window) return nullptr;

    // The canvas is drawn in software; at its own size the renderer only copies it to the
    // window, which the software renderer does fastest. Scaled up to a desktop in full
    // screen, a GPU renderer does the scaling better where there is one.
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(created->window.get(), &windowWidth, &windowHeight);
    const bool scaled = windowWidth != width || windowHeight != height;
    if (scaled)
        created->renderer.reset(SDL_CreateRenderer(created->window.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!created->renderer)
        created->renderer.reset(SDL_CreateRenderer(created->window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!created->renderer) return nullptr;
    // Keeps the picture's shape when the output is larger (desktop full screen): scaled
    // evenly and centred, the rest black.
    if (SDL_RenderSetLogicalSize(created->renderer.get(), width, height) != 0) return nullptr;

    created->texture.reset(SDL_CreateTexture(created->renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!created->texture) return nullptr;
    return created;
}

void Present() {
    const std::span<const std::uint32_t> pixels = CanvasPixels();
    // The canvas is made with the display; should someone have made it anew at another
    // size, showing nothing is better than reading past its end.
    if (pixels.size() == static_cast<std::size_t>(display->width) * display->height) {
        SDL_UpdateTexture(display->texture.get(), nullptr, pixels.data(),
                          display->width * static_cast<int>(sizeof(std::uint32_t)));
    }
    SDL_SetRenderDrawColor(display->renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(display->renderer.get());
    SDL_RenderCopy(display->renderer.get(), display->texture.get(), nullptr, nullptr);
    SDL_RenderPresent(display->renderer.get());
}

}  // namespace

void SetWindowTitle(const std::string& title) {
    windowTitle = title;
    if (display) SDL_SetWindowTitle(display->window.get(), windowTitle.c_str());
}

bool OpenDisplay(int width, int height, bool fullScreen) {
    CloseDisplay();
    if (width <= 0 || height <= 0) return false;
    SetSdlHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without X or Wayland, SDL falls back on its own to drivers that show nothing, and the
    // game would run unseen until someone killed it. Those count as no display, unless they
    // were asked for by name (SDL_VIDEODRIVER), as the tests do. ("evdev" is the dummy
    // driver reading the console's keys.)
    const char* const chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* const driver = SDL_GetCurrentVideoDriver();
    if ((chosen == nullptr || *chosen == '\0') && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    display = CreateDisplay(width, height, fullScreen);
    if (!display) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    CreateCanvas(width, height);
    ResetDrawState();
    pacer.Reset();
    // Whatever was pressed before the window existed did not happen in the game.
    FlushKeys();
    return true;
}

void CloseDisplay() {
    if (!display) return;
    display.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DisplayIsOpen() { return display != nullptr; }

void Flip() {
    if (display) {
        // Wait first, then show: a frame ready early appears when it is due, a late one at once.
        SleepMillisecs(pacer.NextWait(Millisecs()));
        Present();
    }
    PollSystem();
}

void PollSystem() {
    // Events exist only once SDL has started (the display or the audio start them).
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN: {
            const int code = KeyCodeFromScancode(event.key.keysym.scancode);
            // A key without a code must not show up as code 0, which the options screen
            // would take as a key to bind.
            if (code != 0 && !event.key.repeat) PressKey(code);
            break;
        }
        case SDL_KEYUP: {
            const int code = KeyCodeFromScancode(event.key.keysym.scancode);
            if (code != 0) ReleaseKey(code);
            break;
        }
        case SDL_WINDOWEVENT:
            // Keys pressed or released while another program had the keyboard never reach
            // us; forgetting them all avoids a ship that keeps turning on its own.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                FlushKeys();
            break;
        default:
            // SDL_QUIT and the close button are deliberately ignored: the game ends only
            // from its own menus.
            break;
        }
    }
}
