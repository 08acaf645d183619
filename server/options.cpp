// The score server's command line: each option a whole word followed by its value.
#include "server/options.h"

#include <charconv>
#include <string_view>

namespace {

// Turns the argument list into a TServerCommandLine: an action, the option values and, on refusal,
// one line of error text. Arguments are read left to right, and the first bad one ends the parse.
// Numeric options go through a table of names, bounds and destinations; text options are assigned
// directly, except that the listen address is split and checked first. This short usage line ends
// each refusal and opens the full help.
constexpr std::string_view kUsage =
    "usage: vorrakai-scores [--listen ADDR:PORT] [--database PATH|postgresql://...] "
    "[--verifier PROGRAM] [--workers N] [more options: --help]";

// Accepts text only if all of it is one decimal number within low and high, both included.
// from_chars skips no spaces and takes no plus sign, and reports overflow as an error. "10s"
// parses as 10 but stops before the s, so the end check refuses it. On failure value is left
// untouched.
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// "127.0.0.1:8080" or "[::1]:8080"; the port may be 0 for any free one.
bool ParseListen(std::string_view text, std::string& host, int& port) {
    // The last colon splits off the port, because an IPv6 address has colons of its own:
    // "[::1]:8080" splits at index 5 into "[::1]" and "8080".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view hostPart = text.substr(0, colon);
    if (hostPart.front() == '[') {
        // At least one character must stand between the brackets, so "[]:8080" is refused. The
        // brackets are then dropped, leaving "::1" as the host.
        if (hostPart.size() < 3 || hostPart.back() != ']') return false;
        hostPart = hostPart.substr(1, hostPart.size() - 2);
    }
    std::int64_t number = 0;
    if (!ParseNumber(text.substr(colon + 1), 0, 65535, number)) return false;
    host = std::string(hostPart);
    port = static_cast<int>(number);
    return true;
}

}  // namespace

// A repeated option overwrites its earlier value. If nothing is refused and neither help nor
// version is asked for, action keeps the value it was created with.
TServerCommandLine ParseServerCommandLine(int argc, const char* const* argv) {
    TServerCommandLine result;
    TServerOptions& options = result.options;
    bool help = false, version = false;
    // Fills in the shared result and returns a copy, so each check can end the parse with a single
    // return. Options read before the bad argument stay set in that copy.
    auto refuse = [&](std::string what) {
        result.action = TServerAction::Refuse;
        result.error = "vorrakai-scores: " + what + " (" + std::string(kUsage) + ")";
        return result;
    };
    for (int index = 1; index < argc; ++index) {
        // A null argument is read as an empty word, which is then refused as an unexpected
        // argument.
        const std::string_view option = argv[index] ? argv[index] : "";
        if (option == "--help") {
            help = true;
            continue;
        }
        if (option == "--version") {
            version = true;
            continue;
        }
        if (option == "--behind-proxy") {
            options.behindProxy = true;
            continue;
        }
        // One row per numeric option, with inclusive bounds. Exactly one of wide and narrow is
        // set, and it says where the parsed number goes.
        struct TNumberOption {
            std::string_view name;
            std::int64_t low, high;
            std::int64_t* wide;
            int* narrow;
        };
        // Starts at -1 for each argument, below the option's lowest value of 0, so a value of 0 or
        // more later means that this very argument was --verify-memory.
        std::int64_t memoryMib = -1;
        const TNumberOption numbers[] = {
            {"--workers", 0, 256, nullptr, &options.workers},
            {"--connections", 1, 4096, nullptr, &options.connections},
            {"--verify-cpu", 1, 3600, nullptr, &options.verifyCpuSeconds},
            {"--verify-time", 1, 3600, nullptr, &options.verifyWallSeconds},
            {"--verify-memory", 0, 1 << 20, &memoryMib, nullptr},
            {"--lease", 1, 86400, nullptr, &options.leaseSeconds},
            {"--request-timeout", 1, 3600, nullptr, &options.requestSeconds},
            {"--idle-timeout", 1, 3600, nullptr, &options.idleSeconds},
            {"--submissions-per-minute", 1, 1000000, nullptr, &options.submissionsPerMinute},
        };
        const bool takesText =
            option == "--listen" || option == "--database" || option == "--verifier" || option == "--web";
        const TNumberOption* number = nullptr;
        for (const TNumberOption& candidate : numbers)
            if (candidate.name == option) number = &candidate;
        // Names must match as whole words, so "--workers=4" is an unknown option. A lone "-" is
        // reported as an unexpected argument.
        if (!takesText && number == nullptr) {
            const bool looksLikeOption = option.size() > 1 && option.front() == '-';
            return refuse((looksLikeOption ? "unknown option '" : "unexpected argument '") + std::string(option) + "'");
        }
        // An empty value is refused like a missing one. A value that looks like an option is still
        // taken as the value: "--database --help" names a database "--help" and shows no help.
        if (index + 1 >= argc || argv[index + 1] == nullptr || argv[index + 1][0] == '\0')
            return refuse("a value must follow '" + std::string(option) + "'");
        const std::string_view value = argv[++index];
        if (option == "--listen") {
            if (!ParseListen(value, options.listenHost, options.listenPort))
                return refuse("--listen wants ADDRESS:PORT, not '" + std::string(value) + "'");
        } else if (option == "--database") {
            options.database = value;
        } else if (option == "--verifier") {
            options.verifier = value;
        } else if (option == "--web") {
            options.webFolder = value;
        } else {
            // number can't be null here: a word that is neither a text option nor in the table was
            // refused above.
            std::int64_t parsed = 0;
            if (!ParseNumber(value, number->low, number->high, parsed))
                return refuse(std::string(option) + " wants a whole number from " + std::to_string(number->low) +
                              " to " + std::to_string(number->high) + ", not '" + std::string(value) + "'");
            // The cast loses nothing, since the largest bound of a narrow row is 1000000. A new
            // row with a bound beyond int must use wide instead.
            if (number->narrow) *number->narrow = static_cast<int>(parsed);
            if (number->wide) *number->wide = parsed;
            // MiB become bytes: 1024 << 20 is 1073741824. 0 stays 0, which the help describes as
            // no limit.
            if (memoryMib >= 0) options.verifyMemoryBytes = memoryMib << 20;
        }
    }
    // Decided only after the loop, so a bad argument anywhere is refused even beside --help. Help
    // wins when both are given.
    if (help)
        result.action = TServerAction::ShowHelp;
    else if (version)
        result.action = TServerAction::ShowVersion;
    return result;
}

// The defaults in brackets are typed by hand, not read from TServerOptions, so a changed default
// must be changed here as well.
std::string ServerHelpText() {
    return std::string(kUsage) +
           "\n"
           "\n"
           "Vorrakai's score server: takes recorded games over HTTP, plays each one again\n"
           "with the game's own --verify-replay, and lists only what that reaches.\n"
           "\n"
           "  --listen ADDR:PORT    where to listen (127.0.0.1:8080; port 0: any free\n"
           "                        port, printed on stderr)\n"
           "  --database PATH       the SQLite file (scores.db in the current folder), or\n"
           "                        postgresql://... to share one table between servers\n"
           "  --verifier PROGRAM    the game that checks the replays (the vorrakai\n"
           "                        installed beside this program)\n"
           "  --workers N           verifications at once (one per core)\n"
           "  --connections N       connections served at once (64); more wait in a short\n"
           "                        queue, then are answered 503\n"
           "  --verify-cpu S        CPU seconds a verification may take (60)\n"
           "  --verify-time S       seconds on the clock before a verifier is killed (60)\n"
           "  --verify-memory MIB   a verifier's address space in MiB (1024; 0: no limit)\n"
           "  --lease S             how long a claimed verification is held before another\n"
           "                        server takes it again (the verify time and 30 s more)\n"
           "  --request-timeout S   seconds a request may take to arrive, head and body (10)\n"
           "  --idle-timeout S      seconds a kept-alive connection may wait (5)\n"
           "  --submissions-per-minute N\n"
           "                        replays taken from one address (10, bursts of twice that)\n"
           "  --behind-proxy        the client's address is the last of X-Forwarded-For\n"
           "                        (set by the reverse proxy on this machine)\n"
           "  --web FOLDER          serve the game's browser build (./play --web makes it in\n"
           "                        build-web) at /: the page then sends its games here\n"
           "  --help, --version     show this help or the version and exit\n"
           "\n"
           "It logs a line per request and per verification on stderr, and stops on\n"
           "SIGTERM or Ctrl+C after the answers in flight; pending replays wait in the\n"
           "database for the next start.\n";
}
