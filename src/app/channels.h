#pragma once

#include <ctime>
#include <string>

#include "app/player.h"

namespace ombrix {

/// Stops what plays and waits until its decoders are gone. It asks before it ends a recording;
/// false, with nothing changed, when the answer is No.
bool closeChannel(Player& player);

/// These are true when the new source was opened. A number that is no channel's, or an empty
/// path, changes nothing.
bool setChannel(Player& player, int number);
bool playFile(Player& player, const std::string& path);

/// Plays the start channel of the options. One that is not in the list is named, and the first
/// channel plays and is the start channel in its place.
bool setStartChannel(Player& player);

/// They go round at the ends of the list.
void nextChannel(Player& player);
void previousChannel(Player& player);

/// Records the network channel that plays to that file, or stops recording when the name is empty.
void setRecording(Player& player, const std::string& file);

/// Stops recording, or records to a file named after the time and the channel.
void toggleRecording(Player& player);

/// Clears the recording flag and its caption when the source turns out not to be recording.
void followRecordingState(Player& player);

/// Puts into the caption why the channel cannot play, or that it now can.
void followSourceFault(Player& player);

/// The name of a recording, safe to use in a directory whatever the channel is called.
std::string recordingFileName(const std::tm& start, int channelNumber, std::string channelName);

}  // namespace ombrix
