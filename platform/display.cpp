// The window (or full screen) that shows the canvas, the paced present, and the system event
// pump that feeds the key table.
#include "platform/display.h"

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/internal/gamepad_events.h"
#include "platform/internal/keymap.h"
#include "platform/keyboard.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "platform/internal/web_page.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
std::function<void()> frameEndHook;      // see SetFrameEndHook
std::function<void()> frameOverlayHook;  // see SetFrameOverlayHook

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
    bool fullScreen = false;
    SDL_ScaleMode scaleMode = SDL_ScaleModeLinear;
};

// The window's drawing area is held at this many canvases each way at most, or at the
// largest screen when that is larger: every pixel of the window costs memory in the
// renderer, and a window dragged (or set by a tool) to an absurd size would take gigabytes.
constexpr int kLargestWindowInCanvases = 8;

constexpr float kOrdinaryDotsPerInch = 96.0f;
// Screens up to half again the ordinary density keep the window at the canvas's size.
constexpr float kHighDensityDotsPerInch = 1.5f * kOrdinaryDotsPerInch;

std::string windowTitle;
std::string failureReason;  // why the last OpenDisplay failed
std::unique_ptr<TDisplay> display;
TFramePacer pacer;

// How late the frames came, for a developer who asks: with VORRAKAI_FRAME_REPORT=N in the
// environment, a line on stderr for every N frames shown, and one for them all when the
// window closes. The end-to-end tests read them to see that nothing the game waits for
// outside (a score server that never answers) costs frames.
constexpr std::int64_t kLateUs = 50000;
struct TLateness {
    std::int64_t shown = 0, late = 0, latestUs = 0;
};
TLateness allFrames, theseFrames;

void Report(const char* what, const TLateness& frames) {
    std::fprintf(stderr, "vorrakai: %s: %lld frames shown, %lld late by more than %lld ms, the latest by %lld ms\n",
                 what, static_cast<long long>(frames.shown), static_cast<long long>(frames.late),
                 static_cast<long long>(kLateUs / 1000), static_cast<long long>(frames.latestUs / 1000));
}

[[maybe_unused]] void NoteLateness(std::int64_t latenessUs) {
    static const char* const every = std::getenv("VORRAKAI_FRAME_REPORT");
    if (every == nullptr) return;
    for (TLateness* frames : {&allFrames, &theseFrames}) {
        ++frames->shown;
        if (latenessUs > kLateUs) ++frames->late;
        frames->latestUs = std::max(frames->latestUs, latenessUs);
    }
    if (theseFrames.shown >= std::max(1, std::atoi(every))) {
        Report("lately", theseFrames);
        theseFrames = TLateness{};
    }
}

void ReportLateness() {
    if (std::getenv("VORRAKAI_FRAME_REPORT") != nullptr) Report("in all", allFrames);
}

bool focusLost = false;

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

// The largest drawing area a window may have: the largest screen's size or, when that is
// smaller, 8 canvases each way.
void LargestWindowSize(int canvasWidth, int canvasHeight, int& largestWidth, int& largestHeight) {
    largestWidth = canvasWidth * kLargestWindowInCanvases;
    largestHeight = canvasHeight * kLargestWindowInCanvases;
    for (int index = 0; index < SDL_GetNumVideoDisplays(); ++index) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(index, &bounds) != 0) continue;
        largestWidth = std::max(largestWidth, bounds.w);
        largestHeight = std::max(largestHeight, bounds.h);
    }
}

// Full screen is asked of the window manager, and without one (a kiosk, a cabinet, a bare
// X server) nobody acts on it: the window would stay at its windowed place and size while
// the picture is drawn for the whole screen, and cut. So the window is made borderless,
// already at the screen's corner and size; a window manager then makes it full screen
// properly (above panels), and without one it covers the screen all the same.
std::unique_ptr<SDL_Window, TWindowDeleter> CreateFullScreenWindow(int width, int height) {
    SDL_Rect bounds{0, 0, width, height};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_DisplayMode mode{};
    if (FindExactMode(width, height, mode)) {
        std::unique_ptr<SDL_Window, TWindowDeleter> window(
            SDL_CreateWindow(windowTitle.c_str(), bounds.x, bounds.y, width, height,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS));
        if (window && SDL_SetWindowDisplayMode(window.get(), &mode) == 0) return window;
    }
    // No usable mode: cover the desktop; the picture is scaled and letterboxed.
    return std::unique_ptr<SDL_Window, TWindowDeleter>(
        SDL_CreateWindow(windowTitle.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS));
}

// The window, at the canvas's size times the screen's density multiple, resizable but
// never smaller than the canvas.
std::unique_ptr<SDL_Window, TWindowDeleter> CreateResizableWindow(int width, int height) {
    float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0) horizontal = vertical = 0.0f;
    SDL_Rect usable{0, 0, width, height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = WindowScaleFor(std::max(horizontal, vertical), usable.w, usable.h, width, height);
#ifdef __EMSCRIPTEN__
    // In the browser the page scales the canvas itself (evenly, centred); a resizable
    // window would have SDL follow the page's size and scale every frame in software.
    constexpr Uint32 kResizable = 0;
#else
    constexpr Uint32 kResizable = SDL_WINDOW_RESIZABLE;
#endif
    std::unique_ptr<SDL_Window, TWindowDeleter> window(
        SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                         height * scale, SDL_WINDOW_HIDDEN | kResizable));
    if (window) {
        SDL_SetWindowMinimumSize(window.get(), width, height);
        int largestWidth = 0, largestHeight = 0;
        LargestWindowSize(width, height, largestWidth, largestHeight);
        SDL_SetWindowMaximumSize(window.get(), largestWidth, largestHeight);
    }
    return window;
}

// A window resized past its largest size (no window manager heeds the limit, or a tool set
// the size) is put back to it.
void HoldWindowSize(SDL_Window* window, int width, int height) {
    if (!display || window != display->window.get() || display->fullScreen) return;
    int largestWidth = 0, largestHeight = 0;
    LargestWindowSize(display->width, display->height, largestWidth, largestHeight);
    if (width > largestWidth || height > largestHeight)
        SDL_SetWindowSize(window, std::min(width, largestWidth), std::min(height, largestHeight));
}

// The renderer that copies the canvas to the window. See CreateDisplay.
SDL_Renderer* CreateRenderer(SDL_Window* window, bool scaled) {
    SDL_Renderer* renderer = nullptr;
    if (scaled) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    // Some systems give a window no buffer of its own to copy into (Wayland, with the GL
    // buffer turned off above): there any renderer SDL has serves. The picture is the same,
    // since the canvas is only copied (and scaled evenly) into the window.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    return renderer;
}

std::unique_ptr<TDisplay> CreateDisplay(int width, int height, bool fullScreen) {
    auto created = std::make_unique<TDisplay>();
    created->width = width;
    created->height = height;
#ifdef __EMSCRIPTEN__
    // The browser allows full screen only on a gesture of the player's: the page takes it
    // at the next key press, and scales the canvas to the screen as it does in the page.
    if (fullScreen) AskPageForFullScreen();
    fullScreen = false;
#endif
    created->fullScreen = fullScreen;
    // Made hidden and shown once the renderer is there: a GPU renderer may have SDL make
    // the window anew, which the player (and any tool watching) should not see.
    created->window = fullScreen ? CreateFullScreenWindow(width, height) : CreateResizableWindow(width, height);
    if (!created->window) return nullptr;

    // The canvas is drawn in software; at its own size the renderer only copies it to the
    // window, which the software renderer does fastest. Scaled up (a desktop in full screen,
    // a window opened larger on a dense screen), a GPU renderer does the scaling better
    // where there is one. A window resized later keeps the renderer it has; the software
    // one still scales to 1600 × 1200 in a few milliseconds.
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(created->window.get(), &windowWidth, &windowHeight);
    const bool scaled = windowWidth != width || windowHeight != height;
    created->renderer.reset(CreateRenderer(created->window.get(), scaled));
    if (!created->renderer) return nullptr;

    created->texture.reset(SDL_CreateTexture(created->renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!created->texture) return nullptr;
    SDL_SetTextureScaleMode(created->texture.get(), created->scaleMode);
    SDL_ShowWindow(created->window.get());
    // A real mode that did not take on showing leaves a window: the desktop is used instead.
    if (fullScreen && !(SDL_GetWindowFlags(created->window.get()) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(created->window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    return created;
}

// Whole multiples keep every pixel square and sharp, and cost least; any other factor is
// smoothed, which hides the uneven pixel widths.
SDL_ScaleMode ScaleModeFor(const TPictureRect& picture, int width, int height) {
    const bool wholeMultiple =
        picture.width % width == 0 && picture.height % height == 0 && picture.width / width == picture.height / height;
    return wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

void Present() {
    const std::span<const std::uint32_t> pixels = CanvasPixels();
    // The canvas is made with the display; should someone have made it anew at another
    // size, showing nothing is better than reading past its end.
    if (pixels.size() == static_cast<std::size_t>(display->width) * display->height) {
        SDL_UpdateTexture(display->texture.get(), nullptr, pixels.data(),
                          display->width * static_cast<int>(sizeof(std::uint32_t)));
    }
    // The size the window really has now, never the size asked for: the player resizes the
    // window, and a window manager may place a full-screen window as it sees fit.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(display->renderer.get(), &outputWidth, &outputHeight) != 0) return;
    const TPictureRect picture = FitPicture(outputWidth, outputHeight, display->width, display->height);
    const SDL_ScaleMode mode = ScaleModeFor(picture, display->width, display->height);
    if (mode != display->scaleMode) {
        SDL_SetTextureScaleMode(display->texture.get(), mode);
        display->scaleMode = mode;
    }
    // The bars are cleared only where there are any: at the canvas's size the copy covers
    // every pixel.
    if (picture.width != outputWidth || picture.height != outputHeight) {
        SDL_SetRenderDrawColor(display->renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(display->renderer.get());
    }
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderCopy(display->renderer.get(), display->texture.get(), nullptr, &target);
    SDL_RenderPresent(display->renderer.get());
}

}  // namespace

TPictureRect FitPicture(int outputWidth, int outputHeight, int canvasWidth, int canvasHeight) {
    TPictureRect picture;
    if (outputWidth <= 0 || outputHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return picture;
    // Compared in 64 bits: which side limits the scale, without rounding a factor first.
    const long long wideOutput = static_cast<long long>(outputWidth) * canvasHeight;
    const long long tallOutput = static_cast<long long>(outputHeight) * canvasWidth;
    if (wideOutput >= tallOutput) {
        picture.height = outputHeight;
        picture.width = static_cast<int>(tallOutput / canvasHeight);
    } else {
        picture.width = outputWidth;
        picture.height = static_cast<int>(wideOutput / canvasWidth);
    }
    picture.x = (outputWidth - picture.width) / 2;
    picture.y = (outputHeight - picture.height) / 2;
    return picture;
}

int WindowScaleFor(float dotsPerInch, int usableWidth, int usableHeight, int canvasWidth, int canvasHeight) {
    if (!(dotsPerInch >= kHighDensityDotsPerInch) || canvasWidth <= 0 || canvasHeight <= 0) return 1;
    const int scale = std::min(usableWidth / canvasWidth, usableHeight / canvasHeight);
    return std::max(scale, 1);
}

void SetDisplayWindowSize(int width, int height) {
    if (!display || display->fullScreen || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(display->window.get(), width, height);
}

void DisplayOutputSize(int& width, int& height) {
    width = height = 0;
    if (display && SDL_GetRendererOutputSize(display->renderer.get(), &width, &height) != 0) width = height = 0;
}

bool ReadDisplayPixels(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    DisplayOutputSize(width, height);
    if (width <= 0 || height <= 0) return false;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return SDL_RenderReadPixels(display->renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                width * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

bool TakeFocusLost() {
    const bool lost = focusLost;
    focusLost = false;
    return lost;
}

void SetWindowTitle(const std::string& title) {
    windowTitle = title;
    if (display) SDL_SetWindowTitle(display->window.get(), windowTitle.c_str());
}

bool OpenDisplay(int width, int height, bool fullScreen) {
    CloseDisplay();
    failureReason.clear();
    if (width <= 0 || height <= 0) {
        failureReason = "no size";
        return false;
    }
    SetSdlHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failureReason = SDL_GetError();
        return false;
    }
    // Without X or Wayland, SDL falls back on its own to drivers that show nothing, and the
    // game would run unseen until someone killed it. Those count as no display, unless they
    // were asked for by name (SDL_VIDEODRIVER), as the tests do. ("evdev" is the dummy
    // driver reading the console's keys.)
    const char* const chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* const driver = SDL_GetCurrentVideoDriver();
    if ((chosen == nullptr || *chosen == '\0') && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        failureReason = std::string("no X or Wayland display could be reached (SDL fell back to its \"") + driver +
                        "\" driver, which shows nothing)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    display = CreateDisplay(width, height, fullScreen);
    if (!display) {
        failureReason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    CreateCanvas(width, height);
    ResetDrawState();
    pacer.Reset();
    focusLost = false;
    // Whatever was pressed before the window existed did not happen in the game.
    FlushKeys();
    return true;
}

const std::string& DisplayFailureReason() { return failureReason; }

void CloseDisplay() {
    if (!display) return;
    ReportLateness();
    display.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DisplayIsOpen() { return display != nullptr; }

void PresentFrame() {
    if (display) {
#ifndef __EMSCRIPTEN__
        // Wait first, then show: a frame ready early appears when it is due, a late one at once.
        WaitForDueFrame(pacer);
        NoteLateness(pacer.LastLateness());
#endif
        // (In the browser the frame was due before it began: see FrameDueNow.)
        Present();
    }
    PollSystem();
}

bool FrameDueNow() { return pacer.TakeFrameIfDue(ElapsedMicroseconds()); }

void EndFrame() {
    if (frameOverlayHook) frameOverlayHook();
    PresentFrame();
    if (frameEndHook) frameEndHook();
    ClearCanvas();
}

void SetFrameEndHook(std::function<void()> hook) { frameEndHook = std::move(hook); }

void SetFrameOverlayHook(std::function<void()> hook) { frameOverlayHook = std::move(hook); }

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
                if (code != 0 && event.key.repeat) RepeatKey(code);
                break;
            }
            case SDL_TEXTINPUT: TypeText(event.text.text); break;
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
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost = true;
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    HoldWindowSize(SDL_GetWindowFromID(event.window.windowID), event.window.data1, event.window.data2);
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN: HandleGamepadEvent(event); break;
            default:
                // SDL_QUIT and the close button are deliberately ignored: the game ends only
                // from its own menus.
                break;
        }
    }
}
