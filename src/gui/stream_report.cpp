#include "gui/stream_report.h"

#include <utility>

#include "pipeline/core/locked_string.h"

namespace ombrix {
namespace {

std::string pidText(int pid) {
    return pid != 0 ? formatText("PID: 0x%x", pid) : "PID: N/A";
}

std::string nameText(const stream_table& table, int pid) {
    const stream_entry* stream = pid != 0 ? table.find(pid) : nullptr;
    return formatText("Stream name: %s", stream ? stream->name : "N/A");
}

std::string bitrateText(int bitsPerSecond) {
    return bitsPerSecond != -1 ? formatText("Bitrate [kbps]: %d", bitsPerSecond / 1000)
                               : "Bitrate [kbps]: N/A";
}

}  // namespace

StreamTexts StreamReport::read() {
    const std::lock_guard lock(tableLock);
    wasRead = true;
    return texts;
}

void StreamReport::chooseAudio(int pid) {
    const std::lock_guard lock(tableLock);
    const stream_entry* stream = tableIsComplete ? table->find(pid) : nullptr;
    if (stream && stream->isPlayableAudio()) table->audio_pid = pid;
}

void StreamReport::change(const std::function<void()>& edit) {
    std::unique_lock lock(tableLock);
    edit();
    const bool isWatched = std::exchange(wasRead, false);
    lock.unlock();
    if (isWatched) onChange();
}

void StreamReport::UpdatePrograms(stream_table* newTable, int programs, int parsedPrograms) {
    change([&] {
        if (newTable || programs == 0) table = newTable;
        if (newTable) texts.rows.clear();
        tableIsComplete = table && programs != 0 && parsedPrograms >= programs;
        if (tableIsComplete) describeTable(programs);
    });
}

void StreamReport::describeTable(int programs) {
    const int videoPid = table->video_pid;
    const int audioPid = table->audio_pid;
    texts.rows.clear();
    for (const auto& [pid, type, name] : table->listed()) {
        texts.rows.push_back({pid, type, name, pid == videoPid || pid == audioPid});
    }
    texts.programsText = formatText("Programs: %d", programs);
    texts.videoPidText = pidText(videoPid);
    texts.videoNameText = nameText(*table, videoPid);
    texts.actualBitrateText = "Actual bitrate [kbps]: N/A";
    texts.audioPidText = pidText(audioPid);
    texts.audioNameText = nameText(*table, audioPid);
    texts.audioBitrateText = bitrateText(-1);
    texts.frequencyText = "Frequency [hz]: N/A";
}

void StreamReport::SetVideoInfo(int width, int height, int bitsPerSecond, double aspect) {
    change([&] {
        texts.resolutionText = formatText("Resolution: %d x %d", width, height);
        texts.aspectText = formatText("AR: %f", aspect);
        texts.videoBitrateText = bitrateText(bitsPerSecond);
    });
}

void StreamReport::SetAudioInfo(int rateHz, int bitsPerSecond, float channels) {
    change([&] {
        texts.audioBitrateText = bitrateText(bitsPerSecond);
        texts.frequencyText = formatText("Frequency [hz]: %d, %.1f channel(s)", rateHz, channels);
    });
}

void StreamReport::SetActualBitrate(int bitsPerSecond) {
    change([&] {
        texts.actualBitrateText = formatText("Actual bitrate [kbps]: %d", bitsPerSecond / 1000);
    });
}

}  // namespace ombrix
