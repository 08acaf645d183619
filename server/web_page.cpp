// The page's files, from memory, with validators so that a reload costs nothing.
#include "server/web_page.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "server/api.h"

namespace {

// Loads the browser build into memory and adds a route for each file it keeps. ServeWebPage reads
// the list line by line, drops the names PlainName refuses, and stores each body, its type from
// TypeOf and a tag made from its hash under the request path. Loading and checking come before the
// first route is added, so a failed load leaves no routes behind. The handlers share one map that
// nothing changes afterwards, so a rebuilt folder shows only after a restart.
constexpr std::size_t kMostPageBytes = 64u << 20;  // every file of the page together

struct TPageFile {
    std::string body;
    std::string type;
    std::string etag;
};

std::string TypeOf(const std::string& name) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
    };
    // The last dot decides: "app.min.js" gives ".js". A name without a dot skips the lookup, since
    // substr would throw on npos. Case counts, so ".PNG" gets the octet-stream default.
    const std::size_t dot = name.rfind('.');
    const auto found = dot == std::string::npos ? kTypes.end() : kTypes.find(name.substr(dot));
    return found == kTypes.end() ? "application/octet-stream" : found->second;
}

// A listed name is a plain relative path: no climbing out, no hidden or absolute names.
bool PlainName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/") ==
           std::string::npos;
}

}  // namespace

bool ServeWebPage(TGuardedServer& server, const std::string& folder, std::string& error) {
    std::ifstream list(folder + "/served-files.txt");
    if (!list) {
        error = folder + " holds no browser build (no served-files.txt; ./play --web makes one in build-web)";
        return false;
    }
    auto files = std::make_shared<std::map<std::string, TPageFile>>();
    std::size_t total = 0;
    for (std::string name; std::getline(list, name);) {
        if (!PlainName(name)) continue;
        std::ifstream file(folder + "/" + name, std::ios::binary);
        if (!file) continue;
        TPageFile page;
        page.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        total += page.body.size();
        // The total may reach 67,108,864 bytes exactly. A name listed twice counts twice, though
        // its later reading replaces the earlier one.
        if (total > kMostPageBytes) {
            error = "the browser build in " + folder + " is larger than expected";
            return false;
        }
        page.type = TypeOf(name);
        const std::string digest = Sha256Hex(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(page.body.data()), page.body.size()));
        page.etag = "\"" + digest.substr(0, 32) + "\"";
        (*files)["/" + name] = std::move(page);
    }
    if (files->find("/index.html") == files->end()) {
        error = folder + " holds no index.html to serve";
        return false;
    }
    for (const auto& [path, page] : *files) {
        auto handler = [files, path = path](const httplib::Request& request, httplib::Response& response) {
            // The key is the route's own path, not the request's, so at() finds its entry.
            const TPageFile& file = files->at(path);
            response.set_header("ETag", file.etag);
            // A new build is picked up at the next load, and an unchanged one costs nothing.
            response.set_header("Cache-Control", "no-cache");
            // The stored tag includes its quotes and must match whole. A request without the
            // header gives an empty string, which no quoted tag equals, so it gets the body.
            if (request.get_header_value("If-None-Match") == file.etag) {
                response.status = 304;
                return;
            }
            response.set_content(file.body, file.type);
        };
        server.Get(path, handler);
        if (path == "/index.html") server.Get("/", handler);
    }
    return true;
}
