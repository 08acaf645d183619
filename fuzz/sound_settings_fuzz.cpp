// Fuzzes the reading of "sound.opt": any bytes give a volume of 0 to 10 and sound on or off
// (the defaults for anything that is not the two lines), and what Save writes reads back as
// the same settings.
#include <string>

#include "fuzz/fuzz_support.h"
#include "records/sound_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TSoundSettings settings;
    settings.fileName = WriteScratchFile("sound.opt", data, size);
    settings.Load();
    FUZZ_CHECK(settings.volume >= 0 && settings.volume <= kVolumeSteps);
    const float loudness = settings.Loudness();
    FUZZ_CHECK(loudness >= 0.0f && loudness <= 1.0f);
    FUZZ_CHECK(!settings.muted || loudness == 0.0f);

    TSoundSettings copy = settings;
    copy.fileName = settings.fileName + ".saved";
    copy.Save();
    TSoundSettings again;
    again.fileName = copy.fileName;
    again.Load();
    FUZZ_CHECK(again.volume == settings.volume && again.muted == settings.muted);
    return 0;
}
