// Replay files: the encoding of the frame records, the whole file, and reading it back
// with every field checked, so that a damaged, cut or foreign file is one clear line.
#include "records/replay_file.h"

#include <algorithm>

#include "records/options_screen.h"

namespace {

constexpr char kKind[8] = {'V', 'R', 'K', 'R', 'E', 'P', 'L', 'Y'};
constexpr std::size_t kMostVersionLength = 32;
constexpr std::size_t kMostNameLength = 255;
// More clock readings than this in one frame are not a frame the game played (a frame
// reads the clock a handful of times, a few more for each saucer).
constexpr std::uint64_t kMostReadingsPerFrame = 4096;

enum : std::uint8_t {
    kHeldChanged = 1,
    kHits = 2,
    kTyped = 4,
    kPadLastUsed = 8,
    kPausedOutside = 16,
    kClock = 32,
    kClockSteady = 64,
};
constexpr std::uint8_t kKnownFlags = 127;

void PutU8(std::vector<std::uint8_t>& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
void PutU16(std::vector<std::uint8_t>& out, unsigned value) {
    PutU8(out, value & 0xFF);
    PutU8(out, (value >> 8) & 0xFF);
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) PutU8(out, (value >> shift) & 0xFF);
}
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        PutU8(out, static_cast<unsigned>(value & 0x7F) | 0x80);
        value >>= 7;
    }
    PutU8(out, static_cast<unsigned>(value));
}
std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t most) {
    const std::size_t length = std::min(text.size(), most);
    PutU8(out, static_cast<unsigned>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Reads fields from a span; any read past the end sets `cut` and gives zeros.
class TByteReader {
public:
    explicit TByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    std::uint8_t U8() {
        if (!Has(1)) {
            cut = true;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint16_t U16() {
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
    const auto differ =
        std::mismatch(before.typedText.begin(), before.typedText.end(), now.typedText.begin(), now.typedText.end());
    frame.textKept = static_cast<std::size_t>(differ.first - before.typedText.begin());
    frame.textAdded.assign(differ.second, now.typedText.end());
    frame.padLastUsed = now.padLastUsed;
}

TKeyTable KeysOf(const TReplayFrame& frame, const TKeyTable& before) {
    TKeyTable table;
    table.down = frame.down;
    table.hits = before.hits;
    for (const auto& [code, presses] : frame.hitChanges) table.hits[code] = presses;
    table.typedText = before.typedText.substr(0, std::min(frame.textKept, before.typedText.size())) + frame.textAdded;
    table.padLastUsed = frame.padLastUsed;
    return table;
}

void TReplayTapeWriter::Append(const TReplayFrame& frame, std::vector<std::uint8_t>& out) {
    std::vector<int> flipped;
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (frame.down[code] != down_[code]) flipped.push_back(code);
    }
    const bool typed = frame.textKept != 0 || !frame.textAdded.empty();
    // Within a frame the clock rarely moves on: then one value stands for all its readings.
    const bool steady = std::all_of(frame.clockReadings.begin(), frame.clockReadings.end(),
                                    [&frame](int reading) { return reading == frame.clockReadings.front(); });
    std::uint8_t flags = 0;
    if (!flipped.empty()) flags |= kHeldChanged;
    if (!frame.hitChanges.empty()) flags |= kHits;
    if (typed) flags |= kTyped;
    if (frame.padLastUsed) flags |= kPadLastUsed;
    if (frame.pausedOutside) flags |= kPausedOutside;
    if (!frame.clockReadings.empty()) flags |= steady ? kClockSteady : kClock;
    PutU8(out, flags);
    if (!flipped.empty()) {
        PutVarint(out, flipped.size());
        for (const int code : flipped) PutU8(out, static_cast<unsigned>(code));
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
            PutVarint(out, ZigZag(static_cast<std::int64_t>(reading) - lastReading_));
            lastReading_ = reading;
            if (steady) break;
        }
    }
    down_ = frame.down;
}

bool TReplayTapeReader::Next(TReplayFrame& frame) {
    if (damaged_ || AtEnd()) return false;
    TByteReader in(data_.subspan(at_));
    const std::uint8_t flags = in.U8();
    if ((flags & ~kKnownFlags) != 0 || ((flags & kClock) && (flags & kClockSteady))) return Fail();
    frame.hitChanges.clear();
    frame.textKept = 0;
    frame.textAdded.clear();
    frame.clockReadings.clear();
    std::uint64_t count = 0;
    if (flags & kHeldChanged) {
        if (!in.Varint(count) || count == 0 || count > kKeyCodeCount) return Fail();
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t code = in.U8();
            down_[code] = !down_[code];
        }
    }
    if (flags & kHits) {
        if (!in.Varint(count) || count == 0 || count > kKeyCodeCount) return Fail();
        std::array<bool, kKeyCodeCount> seen{};
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t code = in.U8();
            const std::uint8_t presses = in.U8();
            if (seen[code]) return Fail();
            seen[code] = true;
            frame.hitChanges.emplace_back(code, presses);
        }
    }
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
        if (!in.Varint(count) || count == 0 || count > kMostReadingsPerFrame) return Fail();
        const std::uint64_t differences = (flags & kClockSteady) ? 1 : count;
        frame.clockReadings.reserve(count);
        for (std::uint64_t i = 0; i < differences; ++i) {
            std::uint64_t step = 0;
            if (!in.Varint(step)) return Fail();
            const std::int64_t reading = lastReading_ + UnZigZag(step);
            if (reading < INT32_MIN || reading > INT32_MAX) return Fail();
            lastReading_ = static_cast<int>(reading);
            frame.clockReadings.push_back(lastReading_);
        }
        frame.clockReadings.resize(count, lastReading_);
    }
    if (in.cut) return Fail();
    frame.down = down_;
    frame.padLastUsed = (flags & kPadLastUsed) != 0;
    frame.pausedOutside = (flags & kPausedOutside) != 0;
    at_ += in.At();
    return true;
}

std::vector<std::uint8_t> EncodeReplay(const TReplay& replay) {
    std::vector<std::uint8_t> out;
    out.reserve(replay.frameData.size() + 4 * replay.checksums.size() + 128);
    for (const char letter : kKind) PutU8(out, static_cast<unsigned char>(letter));
    PutU16(out, kReplayFormat);
    PutText(out, replay.gameVersion, kMostVersionLength);
    PutU32(out, static_cast<std::uint32_t>(replay.seed));
    PutU32(out, static_cast<std::uint32_t>(replay.seed >> 32));
    for (const std::int32_t code : replay.bindings.codes) PutU32(out, static_cast<std::uint32_t>(code));
    PutU8(out, static_cast<unsigned>(replay.optionsRow));
    PutU32(out, replay.frameCount);
    PutU32(out, static_cast<std::uint32_t>(replay.score));
    PutU8(out, static_cast<unsigned>(replay.ending));
    PutText(out, replay.name, kMostNameLength);
    PutU16(out, replay.checksumInterval);
    PutU32(out, static_cast<std::uint32_t>(replay.checksums.size()));
    for (const std::uint32_t checksum : replay.checksums) PutU32(out, checksum);
    PutU32(out, static_cast<std::uint32_t>(replay.frameData.size()));
    out.insert(out.end(), replay.frameData.begin(), replay.frameData.end());
    PutU32(out, Crc32(out));
    return out;
}

bool DecodeReplay(std::span<const std::uint8_t> bytes, TReplay& replay, std::string& error) {
    replay = TReplay{};
    if (bytes.size() < sizeof kKind || !std::equal(std::begin(kKind), std::end(kKind), bytes.begin())) {
        error = "not a Vorrakai replay";
        return false;
    }
    TByteReader in(bytes.subspan(sizeof kKind));
    const std::uint16_t format = in.U16();
    if (!in.cut && format != kReplayFormat) {
        error = "a replay of format " + std::to_string(format) + ", which this version of the game cannot read";
        return false;
    }
    if (bytes.size() < sizeof kKind + 6) {
        error = "the replay is cut short";
        return false;
    }
    const std::uint32_t stored = static_cast<std::uint32_t>(bytes[bytes.size() - 4]) |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 3]) << 8 |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 2]) << 16 |
                                 static_cast<std::uint32_t>(bytes[bytes.size() - 1]) << 24;
    const auto body = bytes.first(bytes.size() - 4);
    replay.gameVersion = in.Text();
    replay.seed = in.U32();
    replay.seed |= static_cast<std::uint64_t>(in.U32()) << 32;
    for (std::int32_t& code : replay.bindings.codes) code = static_cast<std::int32_t>(in.U32());
    replay.optionsRow = in.U8();
    replay.frameCount = in.U32();
    replay.score = static_cast<std::int32_t>(in.U32());
    const std::uint8_t ending = in.U8();
    replay.name = in.Text();
    replay.checksumInterval = in.U16();
    const std::uint32_t checksumCount = in.U32();
    // Each count is checked against what is left before anything is reserved for it.
    if (!in.cut && in.Has(std::size_t{4} * checksumCount)) {
        replay.checksums.reserve(checksumCount);
        for (std::uint32_t i = 0; i < checksumCount; ++i) replay.checksums.push_back(in.U32());
    } else {
        in.cut = true;
    }
    const std::uint32_t frameBytes = in.cut ? 0 : in.U32();
    const auto frames = in.Bytes(frameBytes);
    // What is left is the file checksum, and nothing more.
    if (in.cut || sizeof kKind + in.At() + 4 != bytes.size()) {
        error = Crc32(body) == stored ? "the replay's fields do not add up" : "the replay is cut short or damaged";
        return false;
    }
    if (Crc32(body) != stored) {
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
    const std::uint64_t expectedChecksums =
        replay.checksumInterval == 0 ? 0 : replay.frameCount / replay.checksumInterval + 1;
    if (replay.checksumInterval == 0 || replay.checksums.size() != expectedChecksums) {
        error = "the replay's state checksums do not match its frames";
        return false;
    }
    replay.frameData.assign(frames.begin(), frames.end());
    // Every record must read, and there is one for the start and one per frame.
    TReplayTapeReader tape(replay.frameData);
    TReplayFrame frame;
    std::uint64_t records = 0;
    while (tape.Next(frame)) ++records;
    if (tape.Damaged() || records != std::uint64_t{replay.frameCount} + 1) {
        error = "the replay's frames are damaged";
        return false;
    }
    return true;
}

bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error) {
    TFileReader reader;
    if (!reader.Open(path)) {
        error = "no replay file to read there";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!reader.ReadRest(bytes, kMostReplayBytes)) {
        error = "the file is too big to be a replay, or cannot be read";
        return false;
    }
    return DecodeReplay(bytes, replay, error);
}

TWriteResult WriteReplayFile(const std::string& path, const TReplay& replay) {
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    TFileWriter writer;
    writer.Open(path);
    writer.WriteBytes(bytes.data(), bytes.size());
    return writer.Close();
}
