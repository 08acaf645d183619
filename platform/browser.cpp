// The page around the browser build (see browser.h and internal/web_page.h); the page's
// side is platform/web_page.js and web/page.js.
#include "platform/browser.h"

#ifdef __EMSCRIPTEN__
#include "platform/internal/web_page.h"
#include "platform/keyboard.h"
#include "platform/touch.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

extern "C" {
// platform/web_page.js
void vorrakai_offer_download(const char* name, const std::uint8_t* bytes, std::size_t size);
void vorrakai_show_end_page();
int vorrakai_storage_error();
void vorrakai_persist_file(const char* path);
void vorrakai_change_file(const char* path, int ticket);
int vorrakai_save_pending(const char* path);
int vorrakai_save_error(const char* path);
void vorrakai_full_screen_on_next_key();
void vorrakai_note_frame_shown();
char* vorrakai_page_scores_server();
int vorrakai_page_sends_scores();
}

namespace {

// A change of a file (ChangeFileAlone) from the moment it is asked for until the storage's
// transaction for it has ended.
struct TChangeInFlight {
    std::string path;
    std::function<TWriteResult(TFileFound)> change;
    bool ran = false;
    // Asked for after `change` ran, while the transaction was still being written: the
    // file is changed once more, in a transaction of its own, right after.
    std::function<TWriteResult(TFileFound)> next;
};
// By the ticket the page's side hands back.
std::map<int, TChangeInFlight> changesInFlight;
int lastTicket = 0;

void StartChange(const std::string& path, const std::function<TWriteResult(TFileFound)>& change) {
    const int ticket = ++lastTicket;
    changesInFlight[ticket] = {path, change, false, nullptr};
    vorrakai_change_file(path.c_str(), ticket);
}

// The names this page has downloaded: the browser may put a second file of the same name
// over the first, or drop it.
std::set<std::string> namesDownloaded;

}  // namespace

// Called by the page inside the storage's transaction, with the stored file in the page's
// folder (or none there): runs the change. 0, or why its write failed.
extern "C" EMSCRIPTEN_KEEPALIVE int vorrakai_run_file_change(int ticket, int found) {
    const auto inFlight = changesInFlight.find(ticket);
    if (inFlight == changesInFlight.end() || !inFlight->second.change) return EIO;
    inFlight->second.ran = true;
    const TWriteResult result = inFlight->second.change(static_cast<TFileFound>(found));
    if (result) return 0;
    return result.error != 0 ? result.error : EIO;
}

// Called by the page when the change's transaction has ended, kept or not.
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_file_change_ended(int ticket) {
    const auto inFlight = changesInFlight.find(ticket);
    if (inFlight == changesInFlight.end()) return;
    const TChangeInFlight ended = std::move(inFlight->second);
    changesInFlight.erase(inFlight);
    if (ended.next) StartChange(ended.path, ended.next);
}

// The page's touch controls (web/page.js), between frames, like the keyboard's events: the
// game reads them through the pads and the key table, as it reads every other input.
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_touch_pad(unsigned buttons, float stickX, float stickY) {
    SetTouchPad(buttons, stickX, stickY);
}

// The page shows its touch controls, or hides them again.
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_touch_shown(int shown) { NoteTouchControlsShown(shown != 0); }

// A tap on the field, in the canvas's pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_touch_tap(int x, int y) { NoteTap(x, y); }

// What the phone's own keyboard typed into the page's text field: the text as typed, and
// Backspace and Enter as presses of those keys.
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_touch_type(const char* text) { TypeText(text); }
extern "C" EMSCRIPTEN_KEEPALIVE void vorrakai_touch_key(int code) {
    if (code == VK_BACK || code == VK_RETURN) HitKey(code);
}

bool RunsInBrowser() { return true; }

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

TWriteResult ChangeInBrowserStorage(const std::string& path, const std::function<TWriteResult(TFileFound)>& change) {
    if (BrowserStorageError() != 0) {
        // No storage: no other tab shares this page's folder, and the change's write fails
        // there as on a bad disk.
        struct stat there {};
        return change(stat(path.c_str(), &there) == 0 ? TFileFound::Held : TFileFound::Missing);
    }
    for (auto& [ticket, inFlight] : changesInFlight) {
        if (inFlight.path != path) continue;
        (inFlight.ran ? inFlight.next : inFlight.change) = change;
        return {false, kErrorSaveUnderWay};
    }
    StartChange(path, change);
    return {false, kErrorSaveUnderWay};
}

TWriteResult BrowserSaveOutcome(const std::string& path) {
    if (vorrakai_save_pending(path.c_str())) return {false, kErrorSaveUnderWay};
    const int error = vorrakai_save_error(path.c_str());
    return {error == 0, error};
}

TWriteResult OfferDownload(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!namesDownloaded.insert(name).second) return {false, EEXIST};
    vorrakai_offer_download(name.c_str(), bytes.data(), bytes.size());
    return {true, 0};
}

void AskPageForFullScreen() { vorrakai_full_screen_on_next_key(); }

const std::string& PageScoresServer() {
    // The page finds its server once, a moment after it loads, and it never changes after
    // that: asked every frame, it is asked of the page only until it is known.
    static std::string known;
    if (!known.empty()) return known;
    char* const address = vorrakai_page_scores_server();
    if (address) known = address;
    std::free(address);
    return known;
}

bool PageSendsScores() { return vorrakai_page_sends_scores() != 0; }

#else

bool RunsInBrowser() { return false; }
void RunBrowserLoop(void (*)()) {}
void StopBrowserLoop() {}
void NoteFrameShown() {}
void ShowEndOfPlayPage() {}
const std::string& PageScoresServer() {
    static const std::string none;
    return none;
}
bool PageSendsScores() { return false; }

#endif
