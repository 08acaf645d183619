// Sound over SDL2_mixer: WAVs decoded from the embedded bytes, played fire-and-forget on a
// pool of channels that grows when a busy moment needs more. With no audio device the
// sounds still load (and are checked) and plays are only recorded.
#include "platform/sound.h"

#include "platform/resources.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMixChannels = 2;  // stereo
constexpr int kFirstChannelCount = 8;

bool audioOpen = false;
// Raised each time the device opens: a chunk is converted to the device's format, so one
// made for an earlier opening (or before any) is made again before it is played.
int audioGeneration = 0;

// The master volume, 0..1; the mixer takes it as 0..MIX_MAX_VOLUME.
float volumeLevel = 1.0f;

bool recording = false;
std::vector<std::string> played;

struct TChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using TChunkHandle = std::unique_ptr<Mix_Chunk, TChunkDeleter>;

struct TWavDeleter {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

// Only RIFF WAVE files count as sounds; the mixer would also take Ogg or MP3 bytes when the
// device is open, and then a file would load or not depending on whether there is a device.
bool LooksLikeWav(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// SDL's own decoder, the one the mixer uses for WAVs, so both modes accept the same files.
bool DecodesAsWav(std::span<const std::uint8_t> bytes) {
    SDL_AudioSpec format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return false;
    if (!SDL_LoadWAV_RW(stream, 1, &format, &buffer, &length)) return false;
    std::unique_ptr<Uint8, TWavDeleter> owned(buffer);
    return true;
}

TChunkHandle ConvertForDevice(std::span<const std::uint8_t> bytes) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return nullptr;
    return TChunkHandle(Mix_LoadWAV_RW(stream, 1));
}

// The mixer's master volume scales every channel alike, those opened later too, so the
// sounds keep their loudness relative to each other.
void ApplyVolume() {
    if (!audioOpen) return;
    Mix_MasterVolume(static_cast<int>(std::lround(volumeLevel * MIX_MAX_VOLUME)));
}

// Mix_PlayChannel answers -1 when every channel is busy. The game never waits for a sound
// to end, so a busy moment (many rocks breaking at once) is met with more channels.
void StartOnFreeChannel(Mix_Chunk* chunk) {
    if (Mix_PlayChannel(-1, chunk, 0) != -1) return;
    const int channels = Mix_AllocateChannels(-1);
    if (channels >= kMaxSoundChannels) return;
    Mix_AllocateChannels(std::clamp(channels * 2, kFirstChannelCount, kMaxSoundChannels));
    Mix_PlayChannel(-1, chunk, 0);
}

}  // namespace

struct TSound::Impl {
    std::string name;
    std::span<const std::uint8_t> bytes;  // the resource's bytes, which live as long as the program
    TChunkHandle chunk;
    int generation = 0;
};

TSound::TSound() = default;
TSound::~TSound() = default;
TSound::TSound(TSound&&) noexcept = default;
TSound& TSound::operator=(TSound&&) noexcept = default;

bool TSound::IsEmpty() const { return !impl_; }

const std::string& TSound::Name() const {
    static const std::string noName;
    return impl_ ? impl_->name : noName;
}

bool InitAudio() {
    if (audioOpen) return true;
    // Leave Ctrl+C and SIGTERM to end the program, as they do before SDL starts; the audio
    // subsystem brings up SDL's event handling, which would otherwise catch them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kSoundMixRate, MIX_DEFAULT_FORMAT, kMixChannels, kSoundMixBlockSamples) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kFirstChannelCount);
    audioOpen = true;
    ++audioGeneration;
    ApplyVolume();
    return true;
}

void ShutdownAudio() {
    if (!audioOpen) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioOpen = false;
}

TSound LoadSound(std::string_view location) {
    TSound sound;
    const std::span<const std::uint8_t> bytes = FindResource(location);
    if (!LooksLikeWav(bytes)) return sound;

    auto impl = std::make_unique<TSound::Impl>();
    impl->name = std::string(ResourceName(location));
    impl->bytes = bytes;
    if (audioOpen) {
        // Converted once, here, so that playing costs nothing but the mixing.
        impl->chunk = ConvertForDevice(bytes);
        if (!impl->chunk) return sound;
        impl->generation = audioGeneration;
    } else if (!DecodesAsWav(bytes)) {
        return sound;
    }
    sound.impl_ = std::move(impl);
    return sound;
}

void PlaySound(const TSound& sound) {
    if (!sound.impl_) return;
    TSound::Impl& impl = *sound.impl_;
    if (recording) played.push_back(impl.name);
    if (!audioOpen) return;
    if (!impl.chunk || impl.generation != audioGeneration) {
        impl.chunk = ConvertForDevice(impl.bytes);
        impl.generation = audioGeneration;
        if (!impl.chunk) return;
    }
    StartOnFreeChannel(impl.chunk.get());
}

void SetSoundVolume(float level) {
    // Also catches NaN, which no comparison lets through.
    volumeLevel = level >= 0.0f ? std::min(level, 1.0f) : 0.0f;
    ApplyVolume();
}

float SoundVolume() { return volumeLevel; }

void RecordPlayedSounds(bool on) { recording = on; }
const std::vector<std::string>& PlayedSounds() { return played; }
void ClearPlayedSounds() { played.clear(); }
