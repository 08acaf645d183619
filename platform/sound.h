// Sound: WAV files from resources, each play on a channel of its own, fire and forget.
// Without an audio device (tests, CI) everything still loads and plays silently, and the
// plays can be recorded for tests to read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSound {
public:
    TSound();
    ~TSound();
    TSound(TSound&&) noexcept;
    TSound& operator=(TSound&&) noexcept;

    bool IsEmpty() const;
    const std::string& Name() const;  // registered name, e.g. "res/shot.wav"

private:
    friend TSound LoadSound(std::string_view);
    friend void PlaySound(const TSound&);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The mixer's output: 44.1 kHz stereo, mixed in blocks of 1024 samples (about 23 ms, short
// enough to feel instant). A sound started during a block begins with the next one.
constexpr int kSoundMixRate = 44100;
constexpr int kSoundMixBlockSamples = 1024;

// The most channels the mixer is ever given. Each costs mixing time while it plays, and a
// pile of overlapping copies of one sound past this adds noise rather than anything heard.
constexpr int kMaxSoundChannels = 256;

// Opens the audio device and the mixer; false (and silent play) when there is none.
bool InitAudio();
void ShutdownAudio();

// Loads a WAV from a resource location, without looping. Empty when the resource is
// unknown or not a WAV the decoder accepts.
TSound LoadSound(std::string_view location);

// Starts the whole sound on a free channel (more channels are opened when all are busy, up
// to a bound past which the play is dropped). Nothing for an empty sound.
void PlaySound(const TSound& sound);

// The loudness of everything played, from 0 (silent) to 1 (each sound as it was made),
// the same for every sound so that their balance stays as it is. Kept while the device is
// closed and applied whenever it opens.
void SetSoundVolume(float level);
float SoundVolume();

// Test hooks: record the names of the sounds played (empty sounds are not recorded).
void RecordPlayedSounds(bool on);
const std::vector<std::string>& PlayedSounds();
void ClearPlayedSounds();
