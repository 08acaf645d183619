// Fuzzes sound loading: any bytes registered as a resource load as a sound or as the empty
// sound, the way the game loads its WAVs when there is no sound device, and play quietly.
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/sound.h"

// SDL's WAV reader reserves each chunk's declared length before it reads the bytes that are
// there, so a damaged header asks for up to 4 GB. Outside the sanitizer that memory is never
// touched and the sound loads, cut short; under it the reservation alone takes seconds.
// Refusing such requests, as a machine without that much memory would, keeps the run on
// what the game's own code does with the bytes.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=512"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RegisterResource("fuzz/sound.wav", std::span<const std::uint8_t>(data, size));
    const TSound sound = LoadSound("incbin::fuzz/sound.wav");
    if (!sound.IsEmpty()) FUZZ_CHECK(sound.Name() == "fuzz/sound.wav");
    PlaySound(sound);
    return 0;
}
