// What the platform's own files ask of the page in the browser build (its side is
// platform/web_page.js): the working folder is the page's storage (IndexedDB), written
// through at each save, and full screen is the browser's.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/files.h"

// 0 while the page has its storage, or an errno value when the browser refused the page
// any (some private windows): saves then fail, as on a bad disk.
int BrowserStorageError();

// Writes the file just saved at `path` through to the page's storage. It ends a moment
// later; BrowserSaveOutcome says how.
void PersistToBrowserStorage(const std::string& path);

// ChangeFileAlone in the browser: `change` runs inside one transaction of the page's storage
// that reads the stored file into the page's folder first and writes what the change wrote.
TWriteResult ChangeInBrowserStorage(const std::string& path, const std::function<TWriteResult(TFileFound)>& change);

// SaveOutcome in the browser: kErrorSaveUnderWay while the storage has not answered the last
// save of `path`, then {true} when it kept the file, or why it did not.
TWriteResult BrowserSaveOutcome(const std::string& path);

// GiveNewFileToPlayer in the browser: a download of `bytes` named after `path`'s last part,
// or EEXIST when this page has downloaded a file of that name before.
TWriteResult OfferDownload(const std::string& path, std::span<const std::uint8_t> bytes);

// The browser goes full screen only on the player's own gesture: the page does it at the
// next key press.
void AskPageForFullScreen();
