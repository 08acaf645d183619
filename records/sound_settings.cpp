// The sound settings and their file "sound.opt".
#include "records/sound_settings.h"

#include <cstdio>
#include <string_view>

#include "platform/sound.h"

TSoundSettings soundSettings;

namespace {

constexpr std::string_view kVolumeLabel = "volume ";
constexpr std::string_view kSoundOn = "sound on";
constexpr std::string_view kSoundOff = "sound off";

// Set while saves fail, so that a run of failures is said only once.
bool saveFailing = false;

// The volume a line "volume N" gives, or -1 for any other line.
int VolumeFrom(std::string_view line) {
    if (!line.starts_with(kVolumeLabel)) return -1;
    const std::string_view digits = line.substr(kVolumeLabel.size());
    if (digits.empty() || digits.size() > 2) return -1;
    int volume = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return -1;
        volume = volume * 10 + (digit - '0');
    }
    return volume <= kVolumeSteps ? volume : -1;
}

}  // namespace

void TSoundSettings::SetDefaults() {
    volume = kVolumeSteps;
    muted = false;
}

void TSoundSettings::Load() {
    SetDefaults();
    TFileReader file;
    if (!file.Open(fileName)) return;
    const int readVolume = VolumeFrom(file.ReadLine());
    const std::string sound = file.ReadLine();
    file.Close();
    // Half a file is a damaged one: a volume without its on/off line is not trusted, since
    // a player who finds the game silent has no way to tell why.
    if (readVolume < 0 || (sound != kSoundOn && sound != kSoundOff)) return;
    volume = readVolume;
    muted = sound == kSoundOff;
}

TWriteResult TSoundSettings::Save() const {
    TFileWriter file;
    // A failed open shows in Close's answer; the writes before it do nothing then.
    file.Open(fileName);
    file.WriteLine(std::string(kVolumeLabel) + std::to_string(volume));
    file.WriteLine(muted ? kSoundOff : kSoundOn);
    return file.Close();
}

float TSoundSettings::Loudness() const {
    if (muted) return 0.0f;
    return static_cast<float>(volume) / static_cast<float>(kVolumeSteps);
}

void LoadSoundSettings() {
    soundSettings.Load();
    SetSoundVolume(soundSettings.Loudness());
}

void SaveSoundSettings() {
    SetSoundVolume(soundSettings.Loudness());
    const TWriteResult saved = soundSettings.Save();
    if (!saved && !saveFailing) {
        std::fprintf(stderr, "%s\n", DescribeWriteFailure(soundSettings.fileName, saved.error).c_str());
    }
    saveFailing = !saved;
}

void ResetSoundSettings() {
    soundSettings = TSoundSettings();
    saveFailing = false;
    SetSoundVolume(soundSettings.Loudness());
}
