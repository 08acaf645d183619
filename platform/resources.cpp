// The table of embedded resources, looked up by exact name.
#include "platform/resources.h"

#include <string>
#include <unordered_map>

namespace {

// Maps names to views of bytes it does not own; a lookup strips the prefix, then needs an exact
// match, case included.
constexpr std::string_view kIncbinPrefix = "incbin::";

std::unordered_map<std::string, std::span<const std::uint8_t>>& Table() {
    // Built on first call, so registering from another file's static constructor works whatever
    // the initialization order.
    static std::unordered_map<std::string, std::span<const std::uint8_t>> table;
    return table;
}

}  // namespace

void RegisterResource(std::string_view name, std::span<const std::uint8_t> bytes) {
    Table()[std::string(name)] = bytes;
}

std::string_view ResourceName(std::string_view location) {
    if (!location.starts_with(kIncbinPrefix)) return {};
    return location.substr(kIncbinPrefix.size());
}

std::span<const std::uint8_t> FindResource(std::string_view location) {
    const std::string_view name = ResourceName(location);
    // Covers a missing prefix and a bare "incbin::" alike.
    if (name.empty()) return {};
    const auto found = Table().find(std::string(name));
    if (found == Table().end()) return {};
    return found->second;
}
