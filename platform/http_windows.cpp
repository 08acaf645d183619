// HTTP on Windows: not there yet. The Windows build has no HTTP library linked in (libcurl
// is not among the libraries it is built with), so a score server cannot be chosen there:
// the address is refused with the reason, and with none chosen nothing is ever sent.
#include "platform/http.h"

namespace {
int lastId = 0;
}  // namespace

int StartHttpRequest(THttpRequest) { return ++lastId; }

bool TakeHttpAnswer(THttpAnswer&) { return false; }

bool HttpBusy() { return false; }

void StopHttpRequests() {}

bool CheckServerAddress(const std::string&, std::string& reason) {
    reason = "the Windows version of the game cannot send games to a score server yet";
    return false;
}
