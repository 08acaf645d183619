// Sounds against the dummy audio driver and in silent mode: loading from resources,
// rejecting damaged WAVs, recording plays, and the channel pool growing under load.
#include "platform/resources.h"
#include "platform/sound.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace {

// A PCM WAV of silence, 8 kHz, 8-bit mono. Long enough that every play is still going
// when the test looks, however slow the machine.
std::vector<std::uint8_t> MakeWav(int seconds = 30) {
    const std::uint32_t rate = 8000, dataSize = rate * seconds;
    std::vector<std::uint8_t> bytes;
    auto put = [&](const void* data, std::size_t size) {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    auto put32 = [&](std::uint32_t value) { AppendInt(bytes, static_cast<std::int32_t>(value)); };
    auto put16 = [&](std::uint16_t value) {
        bytes.push_back(std::uint8_t(value));
        bytes.push_back(std::uint8_t(value >> 8));
    };
    put("RIFF", 4);
    put32(36 + dataSize);
    put("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate);  // bytes per second
    put16(1);     // block align
    put16(8);     // bits per sample
    put("data", 4);
    put32(dataSize);
    bytes.insert(bytes.end(), dataSize, 0x80);
    return bytes;
}

// Registered bytes must outlive every load; a deque never moves what it already holds.
std::string Register(const std::string& name, std::vector<std::uint8_t> bytes) {
    static std::deque<std::vector<std::uint8_t>> kept;
    kept.push_back(std::move(bytes));
    RegisterResource(name, kept.back());
    return "incbin::" + name;
}

// A one-second WAV with `patch` written over it at `offset`, then cut to `keep` bytes.
std::vector<std::uint8_t> Damaged(std::size_t keep, std::size_t offset = 0, std::string_view patch = {}) {
    std::vector<std::uint8_t> bytes = MakeWav(1);
    std::copy(patch.begin(), patch.end(), bytes.begin() + offset);
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

class SoundTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // ctest sets these; running the binary by hand should not need a real device either.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        ShutdownAudio();
        if (WithDevice()) {
            ASSERT_TRUE(InitAudio());
        }
        RecordPlayedSounds(true);
        ClearPlayedSounds();
    }
    void TearDown() override {
        RecordPlayedSounds(false);
        ClearPlayedSounds();
        ShutdownAudio();
    }
    bool WithDevice() const { return GetParam(); }
    int ChannelsPlaying() const { return WithDevice() ? Mix_Playing(-1) : 0; }
};

TEST_P(SoundTest, WavFromResourceLoadsPlaysAndIsRecorded) {
    const TSound sound = LoadSound(Register("res/test-shot.wav", MakeWav()));
    ASSERT_FALSE(sound.IsEmpty());
    EXPECT_EQ(sound.Name(), "res/test-shot.wav");
    PlaySound(sound);
    PlaySound(sound);
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"res/test-shot.wav", "res/test-shot.wav"}));
    // Each play is a playback of its own, not a restart of the first.
    if (WithDevice()) {
        EXPECT_EQ(ChannelsPlaying(), 2);
    }
}

TEST_P(SoundTest, DamagedOrMissingWavGivesAnEmptySoundThatPlaysNothing) {
    struct TCase {
        const char* what;
        std::string location;
    };
    const TCase cases[] = {
        {"unknown name", "incbin::res/not-registered.wav"},
        {"no incbin prefix", "res/test-shot.wav"},
        {"empty", Register("res/empty.wav", {})},
        {"header only", Register("res/header.wav", Damaged(12))},
        {"not a wav", Register("res/text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'})},
        {"unknown encoding", Register("res/encoding.wav", Damaged(100000, 20, "\x34\x12"))},
        {"no channels", Register("res/channels.wav", Damaged(100000, 22, std::string_view("\0\0", 2)))},
        {"cut in the format chunk", Register("res/cut.wav", Damaged(30))},
        {"ogg bytes", Register("res/ogg.wav", Damaged(100000, 0, "OggS"))},
    };
    for (const TCase& c : cases) {
        const TSound sound = LoadSound(c.location);
        EXPECT_TRUE(sound.IsEmpty()) << c.what;
        EXPECT_EQ(sound.Name(), "") << c.what;
        PlaySound(sound);
    }
    EXPECT_TRUE(PlayedSounds().empty());
    EXPECT_EQ(ChannelsPlaying(), 0);
}

TEST_P(SoundTest, ManyPlaysAtOnceGrowTheChannelPoolUpToItsBound) {
    const TSound sound = LoadSound(Register("res/test-rock.wav", MakeWav()));
    ASSERT_FALSE(sound.IsEmpty());
    for (int play = 0; play < 100; ++play) PlaySound(sound);
    if (WithDevice()) {
        EXPECT_EQ(ChannelsPlaying(), 100);
    }
    // Past the bound plays are dropped without a fuss; they are still recorded as asked for.
    for (int play = 0; play < kMaxSoundChannels * 2; ++play) PlaySound(sound);
    if (WithDevice()) {
        EXPECT_EQ(ChannelsPlaying(), kMaxSoundChannels);
        EXPECT_EQ(Mix_AllocateChannels(-1), kMaxSoundChannels);
    }
    EXPECT_EQ(PlayedSounds().size(), std::size_t(100 + kMaxSoundChannels * 2));
}

TEST_P(SoundTest, NothingIsRecordedUnlessAskedFor) {
    const TSound sound = LoadSound(Register("res/test-thrust.wav", MakeWav(1)));
    RecordPlayedSounds(false);
    PlaySound(sound);
    RecordPlayedSounds(true);
    EXPECT_TRUE(PlayedSounds().empty());
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DummyDevice" : "Silent"; });

TEST(SoundDevice, SoundLoadedBeforeTheDeviceOpensStillPlaysOnIt) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    ShutdownAudio();
    const TSound sound = LoadSound(Register("res/test-early.wav", MakeWav()));
    ASSERT_FALSE(sound.IsEmpty());
    ASSERT_TRUE(InitAudio());
    PlaySound(sound);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // And again after the device is closed and opened anew.
    ShutdownAudio();
    ASSERT_TRUE(InitAudio());
    PlaySound(sound);
    EXPECT_EQ(Mix_Playing(-1), 1);
    ShutdownAudio();
}

// The volume is the mixer's master volume: every channel alike, clamped to silence and to
// each sound as made, and kept while the device is closed for when it opens again.
TEST(SoundVolume, SetsTheMixersMasterVolumeAndIsKeptAcrossAClosedDevice) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    const struct {
        const char* what;
        float level;
        int mixer;  // 0..MIX_MAX_VOLUME
        float kept;
    } cases[] = {
        {"half", 0.5f, MIX_MAX_VOLUME / 2, 0.5f},
        {"three tenths", 0.3f, 38, 0.3f},
        {"silent", 0.0f, 0, 0.0f},
        {"past the top", 2.0f, MIX_MAX_VOLUME, 1.0f},
        {"below silence", -1.0f, 0, 0.0f},
        {"not a number", std::nanf(""), 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShutdownAudio();
        SetSoundVolume(c.level);
        EXPECT_EQ(SoundVolume(), c.kept);
        ASSERT_TRUE(InitAudio());
        EXPECT_EQ(Mix_MasterVolume(-1), c.mixer) << "applied as the device opens";
        SetSoundVolume(1.0f);
        EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME) << "and at once while it is open";
        SetSoundVolume(c.level);
        EXPECT_EQ(Mix_MasterVolume(-1), c.mixer);
    }
    SetSoundVolume(1.0f);
    ShutdownAudio();
}

}  // namespace
