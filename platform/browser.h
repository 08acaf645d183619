// What the game asks of the page around it when it runs in a browser. On the desktop
// there is no page: these do nothing there, or say no.
#pragma once

#include <string>

// True in the browser build.
bool RunsInBrowser();

// The browser calls `step` once for every picture the screen shows, from the moment this
// returns (which it does at once) until StopBrowserLoop. Not used on the desktop, whose
// program runs its own loop.
void RunBrowserLoop(void (*step)());
void StopBrowserLoop();

// Tells the page a game frame has been shown: it keeps the count and the time of the first
// (its start-up figure), which the browser tests and the benchmark page read.
void NoteFrameShown();

// The page shown once the game has ended: a "Play again" button, which loads it anew.
void ShowEndOfPlayPage();

// The score server the page was served by, when it was (the page asks its own site for one
// as it loads): the page's own address ("http://host:port"), or "" when the page found none,
// and on the desktop. PageSendsScores says whether the player lets the page send games
// there (the page's checkbox).
const std::string& PageScoresServer();
bool PageSendsScores();
