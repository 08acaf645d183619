// Embedded resources: files built into the executable and found by name.
// A loader names a resource by its location, "incbin::" followed by the exact registered
// name ("incbin::res/ship.png", "incbin::res/play-regular.ttf"). Nothing here reads the disk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Makes `bytes` findable under `name`. The bytes must outlive the program (they are the
// executable's own data). Registering a name again replaces the earlier bytes.
void RegisterResource(std::string_view name, std::span<const std::uint8_t> bytes);

// Registers every file that the build embedded (the generated table of res/).
void RegisterEmbeddedResources();

// The bytes of a location: "incbin::" + a registered name. Anything else, or an unknown
// name, gives an empty span.
std::span<const std::uint8_t> FindResource(std::string_view location);

// The registered name of a location, without the "incbin::" prefix (empty when the prefix
// is missing). Used to label sounds and images for tests.
std::string_view ResourceName(std::string_view location);
