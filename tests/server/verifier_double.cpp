// A stand-in for the game as the score server's verifier, for the tests: it answers
// `--version` and `--verify-replay FILE --format json` as the game does, in one of a few
// ways chosen by its first arguments, and notes each verification in a log, so a test can
// count how often each replay was checked.
//
//   verifier_double MODE GAME LOG [what the server passes...]
//
//   game     the game's own verdict: GAME itself runs with what the server passed
//   header   trusts the file's header at once: the load tests' fast verifier
//   slow     as header, a second later (checks in flight when a server is killed)
//   crash    dies of SIGSEGV
//   hang     never answers
//   garbage  prints what is not JSON
//   name     as header, with the name given as "<b>x</b>\u0001 n4me longer than twenty-one"
//
// LOG gets a line "FILE-SHA256 pid" per verification (an empty LOG: none).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "records/replay_file.h"

namespace {

using nlohmann::json;

std::string RunAndRead(const std::string& command, int& status) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int result = ::pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char byte : text) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
    return quoted + "'";
}

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int index = 0; index < length; ++index) {
        std::snprintf(hex, sizeof hex, "%02x", digest[index]);
        text += hex;
    }
    return text;
}

int Print(const json& answer, int status) {
    std::printf("%s\n", answer.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: verifier_double MODE GAME LOG --version | --verify-replay FILE --format json\n");
        return 2;
    }
    const std::string mode = argv[1], game = argv[2], log = argv[3], action = argv[4];
    int status = 0;
    const std::string versionLine = RunAndRead(Quoted(game) + " --version", status);
    const std::string verifierVersion = versionLine.substr(9, versionLine.find('\n') - 9);  // after "vorrakai "
    if (action == "--version") {
        std::fputs(versionLine.c_str(), stdout);
        return status;
    }
    if (action != "--verify-replay" || argc != 8 || std::string(argv[6]) != "--format" ||
        std::string(argv[7]) != "json") {
        std::fprintf(stderr, "verifier_double: not the command line the server gives\n");
        return 2;
    }
    const std::string file = argv[5];
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!log.empty()) {
        std::ofstream(log, std::ios::app) << Sha256Hex(bytes) + " " + std::to_string(::getpid()) + "\n" << std::flush;
    }
    if (mode == "crash") ::raise(SIGSEGV);
    if (mode == "hang") {
        for (;;) ::pause();
    }
    if (mode == "garbage") {
        std::printf("segmentation fault? <html>\n");
        return 0;
    }
    TReplay replay;
    std::string error;
    if (!DecodeReplay(bytes, replay, error)) {
        return Print({{"verdict", "unreadable"},
                      {"reason", error},
                      {"version", ""},
                      {"verifierVersion", verifierVersion},
                      {"firstDifferingFrame", nullptr}},
                     2);
    }
    json answer = {{"verdict", "same"},
                   {"reason", ""},
                   {"score", replay.score},
                   {"frames", replay.frameCount},
                   {"name", replay.name},
                   {"recorded", {{"score", replay.score}, {"frames", replay.frameCount}, {"name", replay.name}}},
                   {"version", replay.gameVersion},
                   {"verifierVersion", verifierVersion},
                   {"firstDifferingFrame", nullptr}};
    if (mode == "slow") std::this_thread::sleep_for(std::chrono::seconds(1));
    if (mode == "name") answer["name"] = "<b>x</b>\x01 n4me longer than twenty-one";
    if (mode != "game") return Print(answer, 0);
    // The game's own verdict: the game itself, as the server would run it.
    argv[3] = argv[2];  // the game's own name first, then what the server passed
    ::execv(game.c_str(), argv + 3);
    std::fprintf(stderr, "verifier_double: cannot run %s\n", game.c_str());
    return 127;
}
