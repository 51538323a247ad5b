#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/stream_observer.h"

namespace ombrix {

/// All that the Stream Info dialog shows.
struct StreamTexts {
    struct Row {
        int pid;
        int type;
        std::string name;
        bool active;

        bool operator==(const Row&) const = default;
    };

    std::vector<Row> rows;
    std::string videoPidText = "PID:";
    std::string videoNameText = "Stream name:";
    std::string resolutionText = "Resolution:";
    std::string aspectText = "AR:";
    std::string videoBitrateText = "Bitrate:";
    std::string actualBitrateText = "Actual bitrate:";
    std::string audioPidText = "PID:";
    std::string audioNameText = "Stream name:";
    std::string audioBitrateText = "Bitrate:";
    std::string frequencyText = "Frequency:";
    std::string programsText = "Programs:";
};

/// Keeps what the pipeline reports, whether or not a dialog exists to show it. Any thread may call.
class StreamReport : public StreamObserver {
public:
    /// `onChange` is called at the first change after each read(), on the reporting thread. So
    /// nobody is woken while nobody is looking.
    explicit StreamReport(std::function<void()> onChange) : onChange(std::move(onChange)) {}

    StreamTexts read();

    /// Does nothing unless the playing program has an audio stream on that PID that can be played.
    void chooseAudio(int pid);

    void UpdatePrograms(stream_table* newTable, int programs, int parsedPrograms) override;
    void SetVideoInfo(int width, int height, int bitsPerSecond, double aspect) override;
    void SetAudioInfo(int rateHz, int bitsPerSecond, float channels) override;
    void SetActualBitrate(int bitsPerSecond) override;

private:
    void change(const std::function<void()>& edit);
    void describeTable(int programs);

    const std::function<void()> onChange;
    std::mutex tableLock;           // guards the rest
    stream_table* table = nullptr;  // the demultiplexer's
    bool tableIsComplete = false;   // before that the demultiplexer still writes it
    StreamTexts texts;
    bool wasRead = false;
};

}  // namespace ombrix
