#pragma once

#include "app/player.h"

/// What the keys, the mouse, the tray and the Settings dialog do to a playing picture and sound.
/// Main thread only. Each does nothing where its renderer or audio output does not exist.
namespace ombrix {

enum class Step { Down = -1, Up = 1 };

/// Moves the level that unmuting restores, and plays at it. At the end of its range it changes
/// nothing.
void stepVolume(Player& player, Step step);

/// Moves only the level that is heard.
void nudgeVolume(Player& player, Step step);

void toggleMute(Player& player);
void cycleAudioChannel(Player& player);

/// Puts the audio output's state into the caption.
void showAudio(Player& player);

/// Puts Options::deinterlace to work and into the caption.
void applyDeinterlacer(Player& player);
void cycleDeinterlacer(Player& player);

void cycleAspect(Player& player);
void stepCrop(Player& player, Step step);
void stepPictureOffset(Player& player, Step step);

void toggleSurfing(Player& player);

}  // namespace ombrix
