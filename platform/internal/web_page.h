// What the platform's own files ask of the page in the browser build (its side is
// platform/web_page.js): the working folder is the page's storage (IndexedDB), written
// through at each save, and full screen is the browser's.
#pragma once

#include <string>

// 0 while the page has its storage, or an errno value when the browser refused the page
// any (some private windows) or a write to it has failed: saves then fail, as on a bad disk.
int BrowserStorageError();

// Writes the file just saved at `path` through to the page's storage (it finishes in the
// background; a failure there makes BrowserStorageError say so from then on).
void PersistToBrowserStorage(const std::string& path);

// Whether the page's copy of the file at `path` is as fresh as the storage's, which
// another tab of the game may have written. The first call starts the fetch and says no;
// the calls after it say yes once the fetch is done (the page's copy then is the stored
// one, or stays as it was when the storage has none).
bool RefreshFromBrowserStorage(const std::string& path);

// The browser goes full screen only on the player's own gesture: the page does it at the
// next key press.
void AskPageForFullScreen();
