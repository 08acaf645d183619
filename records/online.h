// The world's table: a score server of the player's choosing (vorrakai-scores), which lists
// a game only once it has played its replay again itself. Nothing here is used, sent or
// shown until the player turns it on (`--scores-server URL`, kept in "online.opt").
//
// What the game sends is the replay of every finished game (the world's table ranks them
// all, and a player may look for where any game of theirs came): the player's inputs, the
// name typed and the score. Games wait as files in the folder "outbox" beside the other
// files (so that none is lost to a server that is down, or to the program ending) and go,
// oldest first, from a thread of their own; a game the server cannot take for now (down,
// busy, 5xx, 429) is tried again later, ever less often, across restarts; one it refuses
// with a reason (a replay it cannot read, another version) is said on stderr and dropped.
// The top of the world's table is asked for when the title shows, at most once a minute,
// and kept in "world-table.txt" for the next start. No frame waits on the network: a frame
// only hands requests over and takes the answers that have come (platform/http.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/replay_file.h"

// "online.opt": two text lines, "server URL" and "send on" or "send off". Missing, damaged
// or holding an address not fit to use: off.
class TOnlineSettings {
public:
    void Load();
    TWriteResult Save() const;
    bool Sending() const { return send && !server.empty(); }

    std::string server;  // e.g. "https://scores.example.org" (a path may follow)
    bool send = false;
    std::string fileName = "online.opt";
};

// The player's choice from the command line: `url` to send games there from now on, or
// "off" to stop. False with the reason in one line when the address cannot be used or the
// file cannot be written.
bool ChooseScoresServer(const std::string& url, std::string& reason);

// One entry of the world's table as the server gave it, its name filtered to the game's
// name rules (capitals, digits and spaces, at most 21 characters).
struct TWorldEntry {
    std::int64_t rank = 0;
    std::int32_t score = 0;
    std::string name;
};

struct TWorldTable {
    std::vector<TWorldEntry> entries;  // at most kWorldTableShown, best first
    std::int64_t fetchedMs = 0;        // wall clock, ms since 1970; 0: never fetched
};
constexpr int kWorldTableShown = 5;

// The table in a server's answer to GET /api/v1/table: only what fits the game (at most
// kWorldTableShown entries, ranks and scores in range, names filtered). False, with the
// reason, for an answer that is not such a table.
bool ParseWorldTable(const std::string& body, TWorldTable& table, std::string& reason);
// A name as the game shows it: letters as capitals, digits and spaces, nothing else, at
// most 21 characters.
std::string FilterPlayerName(const std::string& name);

// At start-up: the settings, and the world's table kept from the last run.
void StartOnline();
// Whether the player has turned the world's table on (in the browser: the page says).
bool OnlineOn();
// A game has ended: its replay goes into the outbox when sending is on.
void QueueGameForWorld(const TReplay& replay);
// Once a frame, at its end: answers taken, the next game sent, the world's table asked for
// while the title shows (`titleShown`).
void FollowOnline(bool titleShown);
// The world's table as last fetched (or kept from the last run).
const TWorldTable& WorldTable();
// Where the last game sent came in the world once the server has listed it ("Your last
// game: 12th of 340 in the world"), or "".
const std::string& LastGameInTheWorld();
// The program is ending: a game being sent is given up, and stays in the outbox.
void StopOnline();
// Back to the start of the program: nothing loaded, nothing under way (tests).
void ResetOnline();
// For tests and the pictures they compare with: the world's table as if fetched just now.
void SetWorldTableForTesting(const TWorldTable& table);
