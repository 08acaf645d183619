// Replay files: the encoding of the frame records, the whole file, and reading it back
// with every field checked, so that a damaged, cut or foreign file is one clear line.
#include "records/replay_file.h"

#include <algorithm>

#include "records/options_screen.h"

namespace {

// Turns a recorded game into bytes and back. EncodeReplay lays the header fields before frame data
// that is already encoded and closes with a CRC-32; DecodeReplay reads the header through
// TByteReader, tests layout and checksum, then runs a TReplayTapeReader over the records before
// handing the frame data on. TReplayTapeWriter and TReplayTapeReader each carry the held keys, the
// last clock reading and the table floor from record to record, so records make sense only in
// order from the first. NoteKeys and KeysOf do the same for the key table, as a difference and its
// undoing.
constexpr char kKind[8] = {'V', 'R', 'K', 'R', 'E', 'P', 'L', 'Y'};
// Applied on writing only: ReadHeader takes whatever length the u8 before the text gives.
constexpr std::size_t kMostVersionLength = 32;
// The largest length the single byte in front of a text can hold; PutText with a higher limit
// would write a wrong length.
constexpr std::size_t kMostNameLength = 255;
// More clock readings than this in one frame are not a frame the game played (a frame
// reads the clock a handful of times, a few more for each saucer).
constexpr std::uint64_t kMostReadingsPerFrame = 4096;

// More values of "game.opt" than this in one frame are not a frame the game played (a save
// reads back seven).
constexpr std::uint64_t kMostOptionsReadingsPerFrame = 64;

// The first flags byte.
enum : std::uint8_t {
    kHeldChanged = 1,
    kHits = 2,
    kTyped = 4,
    kPadLastUsed = 8,
    kPausedOutside = 16,
    kClock = 32,
    kClockSteady = 64,
    kMoreFlags = 128,
};
// The second, present when the first has kMoreFlags.
enum : std::uint8_t {
    kPadActions = 1,
    kTableFloor = 2,
    kOptionsRead = 4,
};
// The three flags above together (1 + 2 + 4). Next refuses a record with a bit outside this mask,
// so a new flag in the second byte has to be added here too.
constexpr std::uint8_t kKnownMoreFlags = 7;

// Where the format number stands: right after the kind.
constexpr std::size_t kFormatAt = sizeof kKind;

void PutU8(std::vector<std::uint8_t>& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
void PutU16(std::vector<std::uint8_t>& out, unsigned value) {
    PutU8(out, value & 0xFF);
    PutU8(out, (value >> 8) & 0xFF);
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) PutU8(out, (value >> shift) & 0xFF);
}
// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02
// (44 with the top bit, then 2). Values below 128 take one byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        PutU8(out, static_cast<unsigned>(value & 0x7F) | 0x80);
        value >>= 7;
    }
    PutU8(out, static_cast<unsigned>(value));
}
// Folds the sign into the lowest bit so that small differences of either sign stay short as
// varints: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift gives all ones for a negative value and
// zero otherwise.
std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
// The lowest bit chooses between all ones and zero to flip the rest: 3 gives 1 ^ -1 = -2, and 2
// gives 1 ^ 0 = 1.
std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}
void PutZigZag(std::vector<std::uint8_t>& out, std::int64_t value) { PutVarint(out, ZigZag(value)); }
// A longer text is cut to its first `most` bytes, without a mark that it was.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t most) {
    const std::size_t length = std::min(text.size(), most);
    PutU8(out, static_cast<unsigned>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Reads fields from a span; any read past the end sets `cut` and gives zeros.
class TByteReader {
public:
    explicit TByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Subtracts instead of adding `count` to the position, which could wrap for a huge count from
    // a damaged file. The subtraction itself cannot wrap, since at_ never passes the end.
    bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    // `cut` stays set once it is set, so a caller may read a run of fixed fields and test it once
    // at the end instead of after each one.
    std::uint8_t U8() {
        if (!Has(1)) {
            cut = true;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint16_t U16() {
        // The low byte is read in its own statement because the two sides of `|` may be evaluated
        // in either order, and the bytes could then be swapped.
        const unsigned low = U8();
        return static_cast<std::uint16_t>(low | U8() << 8);
    }
    std::uint32_t U32() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= static_cast<std::uint32_t>(U8()) << shift;
        return value;
    }
    // False for a varint longer than 64 bits' worth.
    bool Varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t byte = U8();
            if (cut) return false;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        if (!Has(count)) {
            cut = true;
            // Moves to the end so that later reads fail too, instead of taking the bytes of the
            // short field for the next ones.
            at_ = bytes_.size();
            return {};
        }
        const auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    std::string Text() {
        const auto part = Bytes(U8());
        return std::string(part.begin(), part.end());
    }
    std::size_t At() const { return at_; }
    bool cut = false;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Notes each changed count as its new value, not as a step, so a key whose presses were used up is
// noted with 0. Text is split at the first byte that differs: "AB" before and "ABC" now gives 2
// kept and "C" added, while "AB" before and "B" now gives 0 kept and "B" added.
void NoteKeys(TReplayFrame& frame, const TKeyTable& before, const TKeyTable& now) {
    frame.down = now.down;
    frame.hitChanges.clear();
    for (int code = 0; code < kKeyCodeCount; ++code) {
        // Nobody presses a key 256 times within a frame.
        const int presses = std::min(now.hits[code], 255);
        if (presses != before.hits[code]) {
            frame.hitChanges.emplace_back(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(presses));
        }
    }
    frame.padActionChanges.clear();
    for (int slot = 0; slot < kPadActionCount; ++slot) {
        const int presses = std::min(now.padActions[slot], 255);
        if (presses != before.padActions[slot]) {
            frame.padActionChanges.emplace_back(static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(presses));
        }
    }
    const auto differ =
        std::mismatch(before.typedText.begin(), before.typedText.end(), now.typedText.begin(), now.typedText.end());
    frame.textKept = static_cast<std::size_t>(differ.first - before.typedText.begin());
    frame.textAdded.assign(differ.second, now.typedText.end());
    frame.padLastUsed = now.padLastUsed;
}

// Undoes NoteKeys, and gives the right table only from the same `before`. Keys and pad slots
// without a change keep the count they had there; held keys and the pad flag come from the frame
// alone.
TKeyTable KeysOf(const TReplayFrame& frame, const TKeyTable& before) {
    TKeyTable table;
    table.down = frame.down;
    table.hits = before.hits;
    for (const auto& [code, presses] : frame.hitChanges) table.hits[code] = presses;
    table.padActions = before.padActions;
    for (const auto& [slot, presses] : frame.padActionChanges) table.padActions[slot] = presses;
    table.typedText = before.typedText.substr(0, std::min(frame.textKept, before.typedText.size())) + frame.textAdded;
    table.padLastUsed = frame.padLastUsed;
    return table;
}

// Writes one record against the state left by the record before it, then takes this frame as the
// new state. One writer therefore serves one recording from its start; skipping a frame or mixing
// two games would shift every later difference.
void TReplayTapeWriter::Append(const TReplayFrame& frame, std::vector<std::uint8_t>& out) {
    // The keys whose held state flips, counted first: the count goes before them.
    int flips = 0;
    for (int code = 0; code < kKeyCodeCount; ++code) flips += frame.down[code] != down_[code] ? 1 : 0;
    // Text that is still pending unchanged counts as typed here: "AB" kept whole is written as 2
    // kept, 0 added. Without the flag the reader sets both to nothing, which means the pending
    // text is gone.
    const bool typed = frame.textKept != 0 || !frame.textAdded.empty();
    // Within a frame the clock rarely moves on: then one value stands for all its readings.
    const bool steady = std::all_of(frame.clockReadings.begin(), frame.clockReadings.end(),
                                    [&frame](int reading) { return reading == frame.clockReadings.front(); });
    // Worked out before the first byte, because kMoreFlags there depends on whether any of these
    // is set.
    std::uint8_t more = 0;
    if (!frame.padActionChanges.empty()) more |= kPadActions;
    if (frame.tableFloor != tableFloor_) more |= kTableFloor;
    if (!frame.optionsReadings.empty()) more |= kOptionsRead;
    std::uint8_t flags = 0;
    if (flips != 0) flags |= kHeldChanged;
    if (!frame.hitChanges.empty()) flags |= kHits;
    if (typed) flags |= kTyped;
    if (frame.padLastUsed) flags |= kPadLastUsed;
    if (frame.pausedOutside) flags |= kPausedOutside;
    if (!frame.clockReadings.empty()) flags |= steady ? kClockSteady : kClock;
    if (more != 0) flags |= kMoreFlags;
    PutU8(out, flags);
    if (more != 0) PutU8(out, more);
    if (flips != 0) {
        PutVarint(out, static_cast<std::uint64_t>(flips));
        for (int code = 0; code < kKeyCodeCount; ++code) {
            if (frame.down[code] != down_[code]) PutU8(out, static_cast<unsigned>(code));
        }
    }
    if (!frame.hitChanges.empty()) {
        PutVarint(out, frame.hitChanges.size());
        for (const auto& [code, presses] : frame.hitChanges) {
            PutU8(out, code);
            PutU8(out, presses);
        }
    }
    if (typed) {
        PutVarint(out, frame.textKept);
        PutVarint(out, frame.textAdded.size());
        out.insert(out.end(), frame.textAdded.begin(), frame.textAdded.end());
    }
    if (!frame.clockReadings.empty()) {
        PutVarint(out, frame.clockReadings.size());
        for (const int reading : frame.clockReadings) {
            // With a last reading of 990, the readings 1000, 1000, 1016 are written as differences
            // 10, 0, 16, which zigzag to 20, 0, 32, one byte each. If all three were 1000, the
            // count 3 and the single 20 would do.
            PutZigZag(out, static_cast<std::int64_t>(reading) - lastReading_);
            lastReading_ = reading;
            if (steady) break;
        }
    }
    if (more & kPadActions) {
        PutVarint(out, frame.padActionChanges.size());
        for (const auto& [slot, presses] : frame.padActionChanges) {
            PutU8(out, slot);
            PutU8(out, presses);
        }
    }
    if (more & kTableFloor) {
        PutZigZag(out, static_cast<std::int64_t>(frame.tableFloor) - tableFloor_);
        tableFloor_ = frame.tableFloor;
    }
    if (more & kOptionsRead) {
        PutVarint(out, frame.optionsReadings.size());
        // These are written as they are, not as differences; the reader uses 0 as the base to
        // match.
        for (const int value : frame.optionsReadings) PutZigZag(out, value);
    }
    // The start's record has no state to check yet; every frame's has.
    if (started_) PutU32(out, frame.checksum);
    started_ = true;
    down_ = frame.down;
}

namespace {

// A zigzag varint that must come back as a 32-bit value.
bool ReadInt32(TByteReader& in, std::int64_t base, int& value) {
    std::uint64_t step = 0;
    if (!in.Varint(step)) return false;
    const std::int64_t wide = base + UnZigZag(step);
    // The file can hold a difference that leads outside an int, so the sum is tested before it is
    // narrowed. `value` is untouched on failure.
    if (wide < INT32_MIN || wide > INT32_MAX) return false;
    value = static_cast<int>(wide);
    return true;
}

// A count of (u8, u8) changes, each to a distinct slot below `slots`, into `changes`.
bool ReadChanges(TByteReader& in, int slots, std::vector<std::pair<std::uint8_t, std::uint8_t>>& changes) {
    std::uint64_t count = 0;
    // Zero is refused because the writer leaves the flag out when nothing changed. More changes
    // than slots could not all be distinct.
    if (!in.Varint(count) || count == 0 || count > static_cast<std::uint64_t>(slots)) return false;
    std::array<bool, kKeyCodeCount> seen{};
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t slot = in.U8();
        const std::uint8_t presses = in.U8();
        // The range test comes first, as it guards the index into `seen`. Past the end of the data
        // the slots read as 0: a second 0 is refused here, a single one by the caller's test of
        // `cut`.
        if (slot >= slots || seen[slot]) return false;
        seen[slot] = true;
        changes.emplace_back(slot, presses);
    }
    return true;
}

}  // namespace

// Reads in the order Append writes. A failure may leave the frame and the carried state half
// changed, but damaged_ then stops every later call, so nothing is decoded from that state. The
// position moves on only after a whole record.
bool TReplayTapeReader::Next(TReplayFrame& frame) {
    if (damaged_ || AtEnd()) return false;
    TByteReader in(data_.subspan(at_));
    const std::uint8_t flags = in.U8();
    const std::uint8_t more = (flags & kMoreFlags) ? in.U8() : 0;
    // Refuses flag bytes Append cannot produce: both clock forms at once, an unknown second flag,
    // or a second byte announced and then empty.
    if (((flags & kClock) && (flags & kClockSteady)) || (more & ~kKnownMoreFlags) != 0 ||
        ((flags & kMoreFlags) && more == 0)) {
        return Fail();
    }
    // The caller may pass the same frame again and again, as DecodeReplay does, so lists from the
    // last record must go first.
    frame.hitChanges.clear();
    frame.padActionChanges.clear();
    frame.textKept = 0;
    frame.textAdded.clear();
    frame.clockReadings.clear();
    frame.optionsReadings.clear();
    frame.checksum = 0;
    std::uint64_t count = 0;
    if (flags & kHeldChanged) {
        if (!in.Varint(count) || count == 0 || count > kKeyCodeCount) return Fail();
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t code = in.U8();
            // The record names keys that change state, so each is turned over from what earlier
            // records left.
            down_[code] = !down_[code];
        }
    }
    if ((flags & kHits) && !ReadChanges(in, kKeyCodeCount, frame.hitChanges)) return Fail();
    if (flags & kTyped) {
        std::uint64_t kept = 0, length = 0;
        if (!in.Varint(kept) || !in.Varint(length) || kept > kMostPendingText || length > kMostPendingText) {
            return Fail();
        }
        const auto added = in.Bytes(length);
        frame.textKept = kept;
        frame.textAdded.assign(added.begin(), added.end());
        if (kept == 0 && length == 0) return Fail();
    }
    if (flags & (kClock | kClockSteady)) {
        // Bounded before the reserve below, so that a damaged count cannot ask for a huge amount
        // of memory.
        if (!in.Varint(count) || count == 0 || count > kMostReadingsPerFrame) return Fail();
        const std::uint64_t differences = (flags & kClockSteady) ? 1 : count;
        frame.clockReadings.reserve(count);
        for (std::uint64_t i = 0; i < differences; ++i) {
            // The base is passed by value, so the same variable can take the result: each reading
            // becomes the base of the next, across frames as well.
            if (!ReadInt32(in, lastReading_, lastReading_)) return Fail();
            frame.clockReadings.push_back(lastReading_);
        }
        // Fills in the repeats of a steady frame: count 3 with one reading of 1000 becomes three.
        // With kClock the list already has `count` entries and this changes nothing.
        frame.clockReadings.resize(count, lastReading_);
    }
    if ((more & kPadActions) && !ReadChanges(in, kPadActionCount, frame.padActionChanges)) return Fail();
    if ((more & kTableFloor) && !ReadInt32(in, tableFloor_, tableFloor_)) return Fail();
    if (more & kOptionsRead) {
        if (!in.Varint(count) || count == 0 || count > kMostOptionsReadingsPerFrame) return Fail();
        for (std::uint64_t i = 0; i < count; ++i) {
            int value = 0;
            if (!ReadInt32(in, 0, value)) return Fail();
            frame.optionsReadings.push_back(value);
        }
    }
    if (started_) frame.checksum = in.U32();
    // One test for all the fixed-size reads above, which gave zeros if the record ran out; without
    // it those zeros would pass as data.
    if (in.cut) return Fail();
    started_ = true;
    frame.down = down_;
    frame.tableFloor = tableFloor_;
    frame.padLastUsed = (flags & kPadLastUsed) != 0;
    frame.pausedOutside = (flags & kPausedOutside) != 0;
    at_ += in.At();
    return true;
}

// The field order must stay that of ReadHeader, which has no tags to find a field by.
std::vector<std::uint8_t> EncodeReplay(const TReplay& replay) {
    std::vector<std::uint8_t> out;
    out.reserve(replay.frameData.size() + 128);
    for (const char letter : kKind) PutU8(out, static_cast<unsigned char>(letter));
    PutU16(out, replay.format);
    PutText(out, replay.gameVersion, kMostVersionLength);
    PutU32(out, static_cast<std::uint32_t>(replay.seed));
    PutU32(out, static_cast<std::uint32_t>(replay.seed >> 32));
    for (const std::int32_t code : replay.bindings.codes) PutU32(out, static_cast<std::uint32_t>(code));
    PutU8(out, static_cast<unsigned>(replay.optionsRow));
    PutU32(out, replay.frameCount);
    PutU32(out, static_cast<std::uint32_t>(replay.score));
    PutU8(out, static_cast<unsigned>(replay.ending));
    PutText(out, replay.name, kMostNameLength);
    PutU32(out, static_cast<std::uint32_t>(replay.frameData.size()));
    out.insert(out.end(), replay.frameData.begin(), replay.frameData.end());
    // The checksum is computed before its own four bytes are appended, so it covers everything in
    // front of them.
    PutU32(out, Crc32(out));
    return out;
}

namespace {

// IsOtherRulesError recognizes these texts at the start of an error, so anything added to the
// message has to follow them.
constexpr const char* kOtherRules = "recorded by an older version of the rules";
constexpr const char* kNewerRules = "recorded by a newer version of the rules";

// The fields before the frame data; false with `error` set when they cannot be what this
// game's rules wrote.
bool ReadHeader(TByteReader& in, TReplay& replay, std::uint8_t& ending, std::string& error) {
    replay.format = in.U16();
    // Tested before any other field is read, since the layout after it is known only for this
    // format. A file cut within the number is left to the caller's test of `in.cut`.
    if (!in.cut && replay.format != kReplayFormat) {
        error = replay.format < kReplayFormat ? kOtherRules : kNewerRules;
        error += " (replay format " + std::to_string(replay.format) + "; this game plays format " +
                 std::to_string(kReplayFormat) + ")";
        return false;
    }
    replay.gameVersion = in.Text();
    replay.seed = in.U32();
    replay.seed |= static_cast<std::uint64_t>(in.U32()) << 32;
    for (std::int32_t& code : replay.bindings.codes) code = static_cast<std::int32_t>(in.U32());
    replay.optionsRow = in.U8();
    replay.frameCount = in.U32();
    replay.score = static_cast<std::int32_t>(in.U32());
    ending = in.U8();
    replay.name = in.Text();
    return true;
}

bool StartsLikeAReplay(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() < sizeof kKind || !std::equal(std::begin(kKind), std::end(kKind), bytes.begin())) {
        error = "not a Vorrakai replay";
        return false;
    }
    return true;
}

}  // namespace

bool IsOtherRulesError(const std::string& error) {
    return error.starts_with(kOtherRules) || error.starts_with(kNewerRules);
}

bool PeekReplayHeader(std::span<const std::uint8_t> bytes, TReplay& header) {
    header = TReplay{};
    std::string error;
    if (!StartsLikeAReplay(bytes, error)) return false;
    TByteReader in(bytes.subspan(sizeof kKind));
    std::uint8_t ending = 0;
    if (!ReadHeader(in, header, ending, error) || in.cut) return false;
    // Unlike DecodeReplay, does not refuse an unknown ending: any value but 1 shows as GameOver.
    header.ending = ending == 1 ? TReplayEnding::ExitGame : TReplayEnding::GameOver;
    return true;
}

bool DecodeReplay(std::vector<std::uint8_t>&& bytes, TReplay& replay, std::string& error) {
    replay = TReplay{};
    if (!StartsLikeAReplay(bytes, error)) return false;
    TByteReader in(std::span<const std::uint8_t>(bytes).subspan(sizeof kKind));
    std::uint8_t ending = 0;
    if (!ReadHeader(in, replay, ending, error)) return false;
    // Room for kind, format and checksum, 14 bytes in all; the indexing and the subtraction of 4
    // below rely on it.
    if (bytes.size() < kFormatAt + 2 + 4) {
        error = "the replay is cut short";
        return false;
    }
    const std::uint32_t stored = static_cast<std::uint32_t>(bytes[bytes.size() - 4]) |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 3]) << 8 |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 2]) << 16 |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 1]) << 24;
    const std::uint32_t actual = Crc32(std::span<const std::uint8_t>(bytes).first(bytes.size() - 4));
    const std::uint32_t frameBytes = in.cut ? 0 : in.U32();
    const std::size_t framesAt = sizeof kKind + in.At();
    in.Bytes(frameBytes);
    // What is left is the file checksum, and nothing more.
    if (in.cut || sizeof kKind + in.At() + 4 != bytes.size()) {
        // A matching checksum means the bytes are as they were summed, so the lengths themselves
        // disagree; otherwise bytes were lost or changed.
        error = actual == stored ? "the replay's fields do not add up" : "the replay is cut short or damaged";
        return false;
    }
    if (actual != stored) {
        error = "the replay is damaged (its checksum does not match)";
        return false;
    }
    if (replay.optionsRow < 1 || replay.optionsRow > kOptionsRowCount) {
        error = "the replay's options row is not one of the screen's";
        return false;
    }
    if (replay.seed == 0) {
        error = "the replay has no seed";
        return false;
    }
    if (ending > static_cast<std::uint8_t>(TReplayEnding::ExitGame)) {
        error = "the replay ends in a way this game does not know";
        return false;
    }
    replay.ending = static_cast<TReplayEnding>(ending);
    // Every record must read, and there is one for the start and one per frame.
    const auto frames = std::span<const std::uint8_t>(bytes).subspan(framesAt, frameBytes);
    TReplayTapeReader tape(frames);
    TReplayFrame frame;
    std::uint64_t records = 0;
    while (tape.Next(frame)) ++records;
    // Widened to 64 bits before adding 1, or a stored count of 4294967295 would wrap to 0.
    if (tape.Damaged() || records != std::uint64_t{replay.frameCount} + 1) {
        error = "the replay's frames are damaged";
        return false;
    }
    // The frame data stays where it was read: the header before it moves out of its room.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(framesAt + frameBytes), bytes.end());
    // The tail had to go first: its position counts from the front of the file, and this erase
    // shifts everything down. The tape reader's span points into these bytes, so it must be
    // finished by now.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(framesAt));
    replay.frameData = std::move(bytes);
    return true;
}

bool DecodeReplay(std::span<const std::uint8_t> bytes, TReplay& replay, std::string& error) {
    return DecodeReplay(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), replay, error);
}

bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error, std::size_t most) {
    TFileReader reader;
    if (!reader.Open(path)) {
        error = "no replay file to read there";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!reader.ReadRest(bytes, most)) {
        error = "the file is too big to be a replay, or cannot be read";
        return false;
    }
    return DecodeReplay(std::move(bytes), replay, error);
}

// The whole file is encoded in memory before the writer is opened, and what Close returns is the
// caller's report of how the write went.
TWriteResult WriteReplayFile(const std::string& path, const TReplay& replay, TWriteMode mode) {
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    TFileWriter writer;
    writer.Open(path, mode);
    writer.WriteBytes(bytes.data(), bytes.size());
    return writer.Close();
}
