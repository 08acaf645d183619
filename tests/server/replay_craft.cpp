// Makes the replays the score server's tests send, from the recorded fixtures, with the
// records floor's own encoder, so each file is what it says and nothing else: a header
// whose score was raised, an input edited in the middle of the game (the file's checksum
// is the encoder's, so only replaying it can tell), another game version, a given name,
// or a variant with its own name and score for the load tests.
//
//   replay_craft raise-score IN OUT          the header's score 1000 higher
//   replay_craft edit-input IN OUT           fire presses added through the middle
//   replay_craft set-version IN OUT VERSION  another game version in the header
//   replay_craft set-name IN OUT NAME        another name in the header
//   replay_craft variant IN OUT N            name "PLAYER N", score N * 37 % 1000 in the header
//   replay_craft header IN                   the header as one line of JSON
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/replay_file.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: replay_craft raise-score|edit-input|set-version|set-name|variant|header IN [OUT [VALUE]]\n");
    return 2;
}

bool Read(const char* path, TReplay& replay) {
    std::string error;
    if (ReadReplayFile(path, replay, error)) return true;
    std::fprintf(stderr, "replay_craft: %s: %s\n", path, error.c_str());
    return false;
}

bool Write(const char* path, const TReplay& replay) {
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Adds a press of the fire key in the frame halfway through the game: the frames are read
// with the tape reader and written again with the tape writer, as the game records them.
bool EditInput(TReplay& replay) {
    TReplayTapeReader reader(replay.frameData);
    std::vector<TReplayFrame> frames;
    TReplayFrame frame;
    while (reader.Next(frame)) frames.push_back(frame);
    if (reader.Damaged() || frames.size() < 4) return false;
    // A press now and then through the middle of the game: one of them lands in play.
    const auto fire = static_cast<std::uint8_t>(replay.bindings[TControl::Fire]);
    for (std::size_t index = frames.size() * 2 / 5; index < frames.size() * 3 / 5; index += 30) {
        bool found = false;
        for (auto& [code, presses] : frames[index].hitChanges) {
            if (code == fire) {
                presses = static_cast<std::uint8_t>(presses + 1);
                found = true;
            }
        }
        if (!found) frames[index].hitChanges.emplace_back(fire, 1);
    }
    TReplayTapeWriter writer;
    replay.frameData.clear();
    for (const TReplayFrame& each : frames) writer.Append(each, replay.frameData);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    TReplay replay;
    if (!Read(argv[2], replay)) return 1;
    if (command == "header") {
        const nlohmann::json header = {{"version", replay.gameVersion},
                                       {"score", replay.score},
                                       {"frames", replay.frameCount},
                                       {"name", replay.name}};
        std::printf("%s\n", header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return 0;
    }
    if (argc < 4) return Usage();
    if (command == "raise-score") {
        replay.score += 1000;
    } else if (command == "edit-input") {
        if (!EditInput(replay)) return 1;
    } else if (command == "set-version" && argc == 5) {
        replay.gameVersion = argv[4];
    } else if (command == "set-name" && argc == 5) {
        replay.name = argv[4];
    } else if (command == "variant" && argc == 5) {
        const int number = std::stoi(argv[4]);
        replay.name = "PLAYER " + std::to_string(number);
        replay.score = number * 37 % 1000;
    } else {
        return Usage();
    }
    return Write(argv[3], replay) ? 0 : 1;
}
