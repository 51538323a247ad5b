/*
 * Changes the sound and picture settings of what plays, one step or one choice at a time. Sound
 * controls write to the audio state and end in showAudio, which brings the caption into line.
 * Picture controls such as the aspect and the crop hand a function to the renderer's
 * changeSettings, which gives it the settings to alter.
 */
#include "app/controls.h"

#include <algorithm>
#include <cmath>

#include "pipeline/core/log.h"

namespace ombrix {
namespace {

/// Counted in whole steps, so that rounding neither leaves 0 and 1 nor stops short of them.
float stepped(float volume, Step step) {
    // A step is 0.05: 0.52 going up is 10.4, rounds to 10, becomes 11 and gives 0.55.
    constexpr float kSteps = 20;
    return std::clamp(std::round(volume * kSteps) + static_cast<int>(step), 0.0F, kSteps) / kSteps;
}

struct AspectChoice {
    double aspect;
    int cropFlag;
};

// In the order of the aspect texts.
constexpr std::array<AspectChoice, 5> kAspectChoices = {
    {{0, 0}, {16.0 / 9, 0}, {16.0 / 9, CROP_TO_16_9}, {1.6, CROP_TO_16_10}, {4.0 / 3, 0}}};

void stepCropPixels(int& crop, Step step) {
    // Clamped before the flag bits are put back: down from 0 is -1, which has all bits set and
    // would otherwise overwrite the flags.
    const int pixels = (crop & kCropPixelsMask) + static_cast<int>(step);
    crop = (crop & ~kCropPixelsMask) | std::clamp(pixels, 0, kCropPixelsMask);
}

}  // namespace

void showAudio(Player& player) {
    // Taken from the level that is heard, so nudging down to 0 counts as muted too.
    player.muted = player.audioState->volume == 0;
    player.titleInfo.updateAudio(*player.audioState);
    player.titleInfo.refresh();
}

void stepVolume(Player& player, Step step) {
    if (!player.audioState) return;
    sdl_audio_state& audio = *player.audioState;
    // At either end nothing changes, so a mute stays.
    if (const float level = stepped(audio.saved_volume, step); level != audio.saved_volume) {
        // Both levels move together, so a step ends a mute: with 0.5 saved and 0 heard, one up
        // makes both 0.55.
        audio.volume = audio.saved_volume = level;
    }
    showAudio(player);
    logLine("Events: Volume is %.2f", audio.volume.load());
}

void nudgeVolume(Player& player, Step step) {
    if (!player.audioState) return;
    player.audioState->volume = stepped(player.audioState->volume, step);
    showAudio(player);
}

void toggleMute(Player& player) {
    if (!player.audioState) return;
    player.audioState->sdl_audio_toggle_mute();
    showAudio(player);
}

void cycleAudioChannel(Player& player) {
    if (!player.audioState || !player.audioState->stereo) return;
    auto& mode = player.audioState->channel_mode;
    mode = static_cast<ChannelMode>((static_cast<int>(mode.load()) + 1) % 3);
    showAudio(player);
}

void applyDeinterlacer(Player& player) {
    if (player.renderer) player.renderer->setDeinterlacer(player.options.deinterlace);
    player.titleInfo.setDeinterlacerName(player.options.deinterlace);
    player.titleInfo.refresh();
}

void cycleDeinterlacer(Player& player) {
    player.options.deinterlace = static_cast<DeinterlaceMode>((player.options.deinterlace + 1) % 4);
    applyDeinterlacer(player);
}

void cycleAspect(Player& player) {
    if (!player.renderer) return;
    const int index = player.renderer->changeSettings([](DisplaySettings& settings) {
        // The crop pixels share cropV with the flag, so they are set aside here and joined to the
        // next choice's flag.
        const int pixels = settings.cropV & kCropPixelsMask;
        const auto current = std::ranges::find_if(kAspectChoices, [&](const AspectChoice& choice) {
            return choice.aspect == settings.aspect && (choice.cropFlag | pixels) == settings.cropV;
        });
        // If no choice matches, the index is 5 and (5 + 1) % 5 picks choice 1. Exact comparison of
        // the aspects works for values set here, as they are copies of the table's.
        const std::size_t next = (current - kAspectChoices.begin() + 1) % kAspectChoices.size();
        settings.aspect = kAspectChoices[next].aspect;
        settings.cropV = kAspectChoices[next].cropFlag | pixels;
        settings.changed = true;
        return static_cast<int>(next);
    });
    player.titleInfo.setAspectText(index);
}

void stepCrop(Player& player, Step step) {
    if (!player.renderer) return;
    player.renderer->changeSettings([step](DisplaySettings& settings) {
        stepCropPixels(settings.cropH, step);
        stepCropPixels(settings.cropV, step);
        settings.changed = true;
    });
}

void stepPictureOffset(Player& player, Step step) {
    if (!player.renderer) return;
    player.renderer->changeSettings(
        [step](DisplaySettings& settings) { settings.pan += static_cast<int>(step); });
}

void toggleSurfing(Player& player) {
    // The start time decides and both flags are derived from it, so the three agree.
    player.surfingStart = player.surfingStart ? std::nullopt : std::optional(SDL_GetTicks());
    player.titleInfo.surfing = player.surfing = player.surfingStart.has_value();
    player.titleInfo.refresh();
}

}  // namespace ombrix
