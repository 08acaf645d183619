// The page around the browser build (see browser.h and internal/web_page.h); the page's
// side is platform/web_page.js and web/page.js.
#include "platform/browser.h"

#ifdef __EMSCRIPTEN__
#include "platform/internal/web_page.h"

#include <emscripten.h>

extern "C" {
// platform/web_page.js
void vorrakai_offer_download(const char* path);
void vorrakai_show_end_page();
int vorrakai_storage_error();
void vorrakai_persist_file(const char* path);
int vorrakai_refresh_file(const char* path);
void vorrakai_full_screen_on_next_key();
void vorrakai_note_frame_shown();
}

bool RunsInBrowser() { return true; }

void HandFileToPlayer(const std::string& path) { vorrakai_offer_download(path.c_str()); }

void RunBrowserLoop(void (*step)()) {
    // Frames per second 0: once per screen refresh (requestAnimationFrame); the frame
    // pacer decides which refreshes get a game frame. No simulated endless loop: this
    // returns, and so does main.
    emscripten_set_main_loop(step, 0, 0);
}

void StopBrowserLoop() { emscripten_cancel_main_loop(); }

void ShowEndOfPlayPage() { vorrakai_show_end_page(); }

void NoteFrameShown() { vorrakai_note_frame_shown(); }

int BrowserStorageError() { return vorrakai_storage_error(); }

void PersistToBrowserStorage(const std::string& path) { vorrakai_persist_file(path.c_str()); }

bool RefreshFromBrowserStorage(const std::string& path) { return vorrakai_refresh_file(path.c_str()) != 0; }

void AskPageForFullScreen() { vorrakai_full_screen_on_next_key(); }

#else

bool RunsInBrowser() { return false; }
void HandFileToPlayer(const std::string&) {}
void RunBrowserLoop(void (*)()) {}
void StopBrowserLoop() {}
void NoteFrameShown() {}
void ShowEndOfPlayPage() {}

#endif
