// A recorded game: the seed, the bindings, what the rules read from outside the game's
// state in every frame (the key table, the clock's readings, the high-score table's lowest
// score, the options read back after a save) with the state's checksum after each frame,
// and how the game ended. A small binary file, little-endian throughout:
//
//   "VRKREPLY"        8 bytes, the file's kind
//   format            u16, kReplayFormat: the rules the game was played by (a change of the
//                     rules that plays a recorded game differently is a new format)
//   game version      u8 length, then the bytes ("1.1.0")
//   seed              u64, the random generator's state as the new game began (not 0)
//   bindings          6 × i32, the ship controls when the game began (in TControl order)
//   options row       u8, the options screen's highlighted row then (1..10; it is kept
//                     between visits, and the player may visit in the middle of a game)
//   frames            u32, the frames played, the last one ending the game
//   score             i32, the score at the end
//   ending            u8, 0 game over (left with ENTER), 1 Exit Game from the in-game menu
//   name              u8 length, then the bytes: the high-score name typed, or none
//   frame data        u32 length, then the start's record and one record per frame (below)
//   file checksum     u32, CRC-32 of every byte before it
//
// The start (the new game's set-up) and each frame are a record of what the rules read
// from outside (TReplayFrame): a flags byte, a second flags byte when the first has
// kMoreFlags, then, in this order, what the flags say is there (any other flag: a damaged
// file), and, for a frame but not the start, the state checksum after the frame (u32):
//   1 kHeldChanged  varint count (1..256), the key codes whose held state flips from the last record
//   2 kHits         varint count (1..256), then per key: code u8, presses u8 (0..255), for
//                   each key whose pending presses differ from what the last frame left
//   4 kTyped        varint bytes kept of the text left pending, varint length, the bytes
//                   typed after them
//   8 kPadLastUsed  (no data) the pad, not the keyboard, was the device used last
//  16 kPausedOutside (no data) the window lost the focus or the pad was pulled out in play
//  32 kClock        varint count, then each reading as a zigzag varint difference from the
//                   reading before it (the first of the game from 0)
//  64 kClockSteady  in place of kClock when the frame's readings are all the same: varint
//                   count, then the one reading as a difference
// and in the second byte:
//   1 kPadActions   varint count (1..8), then per slot: slot u8, presses u8, for each pad
//                   action whose pending presses differ from what the last frame left
//   2 kTableFloor   the high-score table's lowest score as a zigzag varint difference from
//                   the last record's (the first from 0), when it changed
//   4 kOptionsRead  varint count (1..64), then each value of "game.opt" read back, as a
//                   zigzag varint
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "state/bindings.h"

// The rules a replay is played by. Format 1 was the first release's rules (the C library's
// trigonometry, a checksum each second); its replays play differently now and are refused.
constexpr std::uint16_t kReplayFormat = 2;
// A replay bigger than this is not one the game wrote (an hour of play takes about 1.3 MB).
constexpr std::size_t kMostReplayBytes = 64u << 20;
// No game lasts this long: a replay of more frames is refused before it is played.
constexpr std::uint32_t kMostReplayFrames = 12u * 60 * 60 * 60;  // 12 hours at 60 frames a second

enum class TReplayEnding : std::uint8_t { GameOver = 0, ExitGame = 1 };

// What the rules read from outside in one frame (or at the new game's set-up), and the
// state's checksum after the frame. The key table is kept as what changed since the last
// frame's handler finished with it: presses nobody asked for stay pending from frame to
// frame (a Pause hit on the title acts in the first frame of play), and need not be written
// again every frame.
struct TReplayFrame {
    std::array<bool, kKeyCodeCount> down{};                               // held now (the tape keeps the flips)
    std::vector<std::pair<std::uint8_t, std::uint8_t>> hitChanges;        // code, presses pending now
    std::vector<std::pair<std::uint8_t, std::uint8_t>> padActionChanges;  // slot, presses pending now
    std::size_t textKept = 0;                                             // bytes of the pending text still there
    std::string textAdded;                                                // and what was typed after them
    bool padLastUsed = false;
    bool pausedOutside = false;
    std::vector<int> clockReadings;
    int tableFloor = 0;  // the high-score table's lowest score (the tape keeps the changes)
    std::vector<int> optionsReadings;
    std::uint32_t checksum = 0;  // the state after the frame (not kept for the start)
};

// The frame's keys: what differs between `before` (the table as the last frame's handler
// left it; empty for the first frame) and `now` (the table as this frame's handler finds it).
void NoteKeys(TReplayFrame& frame, const TKeyTable& before, const TKeyTable& now);
// The table the frame's handler found, from the one the last handler left.
TKeyTable KeysOf(const TReplayFrame& frame, const TKeyTable& before);

struct TReplay {
    std::uint16_t format = kReplayFormat;
    std::string gameVersion;
    std::uint64_t seed = 0;
    TBindings bindings{};
    int optionsRow = 1;
    std::uint32_t frameCount = 0;
    std::int32_t score = 0;
    TReplayEnding ending = TReplayEnding::GameOver;
    std::string name;
    std::vector<std::uint8_t> frameData;  // the start's record and then the frames', encoded
};

// Appends records to a replay's frame data, each as the difference from the last; the
// start's record first (without a checksum), then one per frame.
class TReplayTapeWriter {
public:
    void Append(const TReplayFrame& frame, std::vector<std::uint8_t>& out);

private:
    std::array<bool, kKeyCodeCount> down_{};
    int lastReading_ = 0;
    int tableFloor_ = 0;
    bool started_ = false;
};

// Reads the frame data back, record by record. Next is false at the end and when the
// data is damaged (Damaged says which).
class TReplayTapeReader {
public:
    explicit TReplayTapeReader(std::span<const std::uint8_t> data) : data_(data) {}
    bool Next(TReplayFrame& frame);
    bool AtEnd() const { return at_ == data_.size(); }
    bool Damaged() const { return damaged_; }

private:
    bool Fail() {
        damaged_ = true;
        return false;
    }
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    std::array<bool, kKeyCodeCount> down_{};
    int lastReading_ = 0;
    int tableFloor_ = 0;
    bool started_ = false;
    bool damaged_ = false;
};

std::vector<std::uint8_t> EncodeReplay(const TReplay& replay);

// The replay in `bytes`, checked whole: kind, format, file checksum, every field in its
// bounds and every frame record readable, with exactly one record more than frames (the
// start). False with one line in `error` saying what is wrong. The bytes are taken over:
// the replay keeps its frame data in their room, so that a long replay is not held twice.
bool DecodeReplay(std::vector<std::uint8_t>&& bytes, TReplay& replay, std::string& error);
// The same for bytes that stay the caller's (the embedded game, a test's), copied first.
bool DecodeReplay(std::span<const std::uint8_t> bytes, TReplay& replay, std::string& error);

// Whether DecodeReplay refused the file only because it was recorded by another format of
// the rules (the file may be whole, but this game cannot judge it).
bool IsOtherRulesError(const std::string& error);

// The header of the replay in `bytes` (everything but the frame data, which is left empty),
// read from the start of a file without checking the rest: a quick look at what a file
// holds. False when the bytes do not begin like a replay of this game's rules.
bool PeekReplayHeader(std::span<const std::uint8_t> bytes, TReplay& header);

// Reads and decodes the file at `path` (a regular file only, at most `most` bytes).
bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error, std::size_t most = kMostReplayBytes);
// Writes the replay to `path` as every save is written (a temporary file, then its name),
// but never in place: a replay is put at its name whole or not at all.
TWriteResult WriteReplayFile(const std::string& path, const TReplay& replay,
                             TWriteMode mode = TWriteMode::ReplaceWhole);
