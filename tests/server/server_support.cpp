// The score server's test helpers: processes, files, HTTP and a private PostgreSQL.
#include "server_support.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <httplib.h>
#include <libpq-fe.h>

namespace server_test {

// Runs the programs under test as real processes and hands the tests what they print. Command
// quotes the words of a shell command for std::system, popen or a script, while the score server
// is forked and executed directly, so its pid can be signalled. TServer's reader thread fills the
// log under a mutex while the constructor polls that log for the port; stopping reaps the process
// first and then joins the reader. The PostgreSQL helper starts one server per test program and
// creates fresh databases on it.
TScratch::TScratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorrakai-server-test-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs this writable buffer. On failure path
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TScratch::~TScratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed and flushed at the end of this statement, before a caller
    // can hand the path to another process.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Fixture(const std::string& name) { return std::string(VORRAKAI_SOURCE_DIR) + "/tests/replays/" + name; }

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // Nothing is special to the shell inside single quotes except the quote itself, which closes
    // the string, is escaped and reopens it: it's becomes 'it'\''s'.
    for (const char byte : text) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
    return quoted + "'";
}

std::string Command(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += Quoted(word) + " ";
    return line;
}

}  // namespace

bool Craft(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {VORRAKAI_REPLAY_CRAFT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return std::system(Command(words).c_str()) == 0;
}

std::string VerifierDouble(const std::string& folder, const std::string& mode, const std::string& log) {
    const std::string path = folder + "/verifier-" + mode;
    // An empty log is still quoted as '', so the double's arguments keep their positions. exec
    // replaces the shell, so a signal sent to the script's pid reaches the double itself.
    std::ofstream(path) << "#!/bin/sh\nexec " << Command({VORRAKAI_VERIFIER_DOUBLE, mode, VORRAKAI_GAME, log})
                        << "\"$@\"\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string GameVersion() {
    std::unique_ptr<std::FILE, decltype(&::pclose)> pipe(::popen(Command({VORRAKAI_GAME, "--version"}).c_str(), "r"),
                                                         ::pclose);
    char line[128] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe.get())) return "";
    std::string text = line;
    // The version starts after the nine characters of "vorrakai ": in "vorrakai 1.0.0\n" the
    // newline is at 14, so 14 - 9 = 5 characters are taken.
    return text.substr(9, text.find('\n') - 9);
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // The condition is tested before the deadline, so it runs at least once, even with a bound
        // of zero.
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TServer::TServer(const std::string& folder, const std::vector<std::string>& arguments) {
    int errors[2];
    // O_CLOEXEC keeps both ends out of programs started later. The dup2 below clears the flag on
    // the copy, so the server keeps just its stderr.
    if (::pipe2(errors, O_CLOEXEC) != 0) return;
    std::vector<std::string> words = {VORRAKAI_SCORES, "--listen", "127.0.0.1:0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The argument array is built before the fork, because a child forked from a threaded process
    // should not allocate memory. It points into words, which must not change after this.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(errors[1], 2);
        // Relative paths, such as the default database scores.db, now resolve inside the test's
        // folder. A failed child leaves by _exit, which skips the parent's atexit handlers, among
        // them the one that stops PostgreSQL.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(errors[1]);
    const int readEnd = errors[0];
    reader_ = std::thread([this, readEnd] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(mutex_);
            log_.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(readEnd);
    });
    // The wait ends early when the server dies, for instance on a refused option. Then, or after
    // 30 s of silence, port_ stays 0 and Started() is false.
    WaitFor(
        [&] {
            const std::string log = Log();
            const std::size_t at = log.find("listening on http://127.0.0.1:");
            // The searched text is 30 characters long, so the port's digits begin at at + 30.
            if (at != std::string::npos) port_ = std::atoi(log.c_str() + at + 30);
            return port_ > 0 || !Running();
        },
        std::chrono::seconds(30));
}

TServer::~TServer() {
    if (Running()) Kill();
    // Destroying a thread that is still joinable ends the program, so the reader is joined here
    // unless Terminate or Kill already did it.
    if (reader_.joinable()) reader_.join();
}

std::string TServer::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// Also reaps the process, so the first call after its end records the exit status. pid_ and
// exitStatus_ are not under the mutex: just one thread at a time may call this, Terminate or Kill.
bool TServer::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal is reported as shells do, 128 plus its number: SIGKILL (9) gives 137.
        // Clearing pid_ prevents later signals to a reused pid.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return true;
}

int TServer::Terminate(std::chrono::seconds bound) {
    if (!Running()) return exitStatus_;
    ::kill(pid_, SIGTERM);
    // Past the bound the process is left running, for the destructor to kill. Otherwise joining
    // the reader below makes the log complete before the caller looks at it.
    if (!WaitFor([&] { return !Running(); }, bound)) return -1;
    if (reader_.joinable()) reader_.join();
    return exitStatus_;
}

void TServer::Kill() {
    if (!Running()) return;
    ::kill(pid_, SIGKILL);
    WaitFor([&] { return !Running(); });
    if (reader_.joinable()) reader_.join();
}

TAnswer Get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    TAnswer answer;
    if (auto result = client.Get(path.c_str())) {
        answer.status = result->status;
        answer.body = result->body;
        answer.retryAfter = result->get_header_value("Retry-After");
    }
    return answer;
}

TAnswer Post(int port, const std::string& path, const std::vector<std::uint8_t>& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    client.set_write_timeout(30);
    TAnswer answer;
    if (auto result = client.Post(path.c_str(), std::string(body.begin(), body.end()), "application/octet-stream")) {
        answer.status = result->status;
        answer.body = result->body;
        answer.retryAfter = result->get_header_value("Retry-After");
    }
    return answer;
}

namespace {

std::string PostgresTool(const std::string& name) {
    glob_t found{};
    std::string path;
    // glob sorts its matches, so the last one is taken: 16 when 14 and 16 are installed.
    if (::glob(("/usr/lib/postgresql/*/bin/" + name).c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[found.gl_pathc - 1];
    ::globfree(&found);
    return path;
}

// The command as the database's own user: initdb and the server refuse to run as root.
std::string AsDatabaseUser(const std::vector<std::string>& words) {
    std::string prefix = ::getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return prefix + Command(words);
}

std::unique_ptr<TPostgres> shared;

}  // namespace

// The attempt is made once; later calls return the same server, or null with the same remembered
// reason.
TPostgres* TPostgres::Get(std::string& why) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        const std::string initdb = PostgresTool("initdb"), pgctl = PostgresTool("pg_ctl");
        if (initdb.empty() || pgctl.empty()) {
            failure = "PostgreSQL's server is not installed (tools/setup.sh installs it)";
            return;
        }
        auto postgres = std::make_unique<TPostgres>();
        // The socket lies below this folder, and a Unix socket's path is limited to roughly a
        // hundred bytes, so the folder's name has to stay short.
        std::string pattern = "/tmp/vorrakai-pg-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            failure = "no scratch folder";
            return;
        }
        postgres->folder_ = pattern;
        postgres->socket_ = pattern + "/socket";
        ::mkdir(postgres->socket_.c_str(), 0700);
        // mkdtemp's folder belongs to root with mode 0700, where the unprivileged database user
        // could not create its data, log and socket.
        if (::getuid() == 0) {
            [[maybe_unused]] int ignored = ::chown(pattern.c_str(), 65534, 65534);
            ignored = ::chown(postgres->socket_.c_str(), 65534, 65534);
            ::chmod(pattern.c_str(), 0755);
        }
        const std::string data = pattern + "/data";
        const std::string log = pattern + "/server.log";
        if (std::system(
                (AsDatabaseUser({initdb, "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8", "--no-sync"}) +
                 " >" + Quoted(pattern + "/initdb.log") + " 2>&1")
                    .c_str()) != 0) {
            failure = "initdb failed: see " + pattern + "/initdb.log";
            return;
        }
        // No TCP port is opened, so servers of parallel test programs cannot collide. fsync is off
        // because the data is thrown away.
        const std::string settings = "-k " + postgres->socket_ + " -c listen_addresses='' -c fsync=off";
        if (std::system((AsDatabaseUser({pgctl, "-D", data, "-o", settings, "-l", log, "-w", "-t", "60", "start"}) +
                         " >/dev/null 2>&1")
                            .c_str()) != 0) {
            failure = "pg_ctl start failed: see " + log;
            return;
        }
        postgres->started_ = true;
        shared = std::move(postgres);
        std::atexit([] { shared.reset(); });
    });
    why = failure;
    return shared.get();
}

std::string TPostgres::NewDatabase() {
    const std::string name = "scores" + std::to_string(++databases_);
    const std::string admin = "postgresql:///postgres?host=" + socket_ + "&user=postgres";
    PGconn* connection = PQconnectdb(admin.c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return "postgresql:///" + name + "?host=" + socket_ + "&user=postgres";
}

TPostgres::~TPostgres() {
    // The server has to be down before its files are removed; -w waits for that, and immediate
    // mode skips the closing checkpoint.
    if (started_) {
        [[maybe_unused]] const int status = std::system(
            (AsDatabaseUser({PostgresTool("pg_ctl"), "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}) +
             " >/dev/null 2>&1")
                .c_str());
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace server_test
