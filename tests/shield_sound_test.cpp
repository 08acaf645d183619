// The held shield as the player hears it. The ship starts the shield sound again on every
// frame the shield is up, so a held shield is some ninety copies of it at once, each a frame
// behind the last. Here those copies are mixed the way the mixer does it: the sound
// converted by the mixer itself to the output format, every copy starting at the block
// after its frame, the copies added up. The sum must neither clip nor drown the game.
#include "platform/display.h"
#include "platform/resources.h"
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

double DecibelsOfFullScale(double level) { return 20.0 * std::log10(level / 32768.0); }

class HeldShieldSound : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEmbeddedResources();
        if (!InitAudio()) GTEST_SKIP() << "no audio driver, not even the dummy one";
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(rate, kSoundMixRate);
        ASSERT_EQ(format, AUDIO_S16SYS);
        ASSERT_EQ(channels, 2);
    }
    void TearDown() override { ShutdownAudio(); }

    // The sound's samples in the mixer's own format, converted by the mixer.
    static std::vector<std::int16_t> MixerSamples(const char* location) {
        const std::span<const std::uint8_t> bytes = FindResource(location);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!chunk) return {};
        std::vector<std::int16_t> samples(chunk->alen / sizeof(std::int16_t));
        std::memcpy(samples.data(), chunk->abuf, samples.size() * sizeof(std::int16_t));
        Mix_FreeChunk(chunk);
        return samples;
    }
};

TEST_F(HeldShieldSound, TwoSecondsHeldStayBelowClippingAtTheLoudnessOfTheGame) {
    const std::vector<std::int16_t> shield = MixerSamples("incbin::res/whoosh03.wav");
    ASSERT_FALSE(shield.empty());

    // The frames of two seconds of play, paced as the game paces them; each starts a copy.
    constexpr int kHeldMilliseconds = 2000;
    std::vector<std::size_t> starts;  // in sample frames of the output
    TFramePacer pacer;
    for (std::int64_t nowUs = pacer.NextWait(0); nowUs < kHeldMilliseconds * 1000; nowUs += pacer.NextWait(nowUs)) {
        const std::size_t frameAt = static_cast<std::size_t>(nowUs) * kSoundMixRate / 1000000;
        starts.push_back((frameAt / kSoundMixBlockSamples + 1) * kSoundMixBlockSamples);
    }
    ASSERT_GT(starts.size(), 100u);

    const std::size_t soundFrames = shield.size() / 2;
    std::vector<std::int64_t> mix((starts.back() + soundFrames) * 2, 0);
    for (std::size_t start : starts)
        for (std::size_t i = 0; i < shield.size(); ++i) mix[start * 2 + i] += shield[i];

    std::int64_t peak = 0;
    for (std::int64_t sample : mix) peak = std::max(peak, sample < 0 ? -sample : sample);
    // The loudness while the shield is held: from half a second in, when the copies have
    // piled up, to the release.
    double sumOfSquares = 0;
    const std::size_t from = kSoundMixRate / 2 * 2, to = std::size_t{kSoundMixRate} * 2 * kHeldMilliseconds / 1000;
    for (std::size_t i = from; i < to; ++i) sumOfSquares += static_cast<double>(mix[i]) * mix[i];
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(to - from));

    EXPECT_LT(DecibelsOfFullScale(static_cast<double>(peak)), -1.0) << "the held shield clips";
    EXPECT_GT(DecibelsOfFullScale(rms), -21.0) << "the held shield is barely heard";
    EXPECT_LT(DecibelsOfFullScale(rms), -15.0) << "the held shield drowns the game";
}

}  // namespace
