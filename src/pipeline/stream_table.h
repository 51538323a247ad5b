#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace ombrix {

inline constexpr int MAX_STREAMS = 14;
inline constexpr int MAX_PAT_ENTRIES = 4;

/// ISO/IEC 13818-1, table 2-34, and the values that stand for kinds of private data here.
enum StreamType : std::uint8_t {
    STREAM_MPEG1_VIDEO = 0x01,
    STREAM_MPEG2_VIDEO = 0x02,
    STREAM_MPEG1_AUDIO = 0x03,
    STREAM_MPEG2_AUDIO = 0x04,
    STREAM_PRIVATE_SECTIONS = 0x05,
    STREAM_PRIVATE_DATA = 0x06,
    STREAM_TELETEXT = 0x07,
    STREAM_AAC_ADTS = 0x0F,
    STREAM_AAC_LATM = 0x11,
    STREAM_H264 = 0x1B,
    STREAM_AC3 = 0x81,
    STREAM_DTS = 0xFE,
};

struct stream_entry {
    int pid = 0;
    std::uint8_t type = 0;
    const char* name = "";

    bool isPlayableVideo() const {
        return type == STREAM_MPEG1_VIDEO || type == STREAM_MPEG2_VIDEO || type == STREAM_H264;
    }
    bool isPlayableAudio() const {
        return type == STREAM_MPEG1_AUDIO || type == STREAM_MPEG2_AUDIO || type == STREAM_AC3;
    }
};

/// One program of a transport stream. The demultiplexer owns and writes it. Once the tables are
/// complete only the two wanted PIDs change, and another thread may then choose `audio_pid`.
struct stream_table {
    int program_number = 0;
    int pmt_pid = 0;
    int pcr_pid = 0;
    bool waiting = true;  // for its first PMT section
    std::array<stream_entry, MAX_STREAMS> streams;
    int count = 0;
    std::atomic<int> video_pid = 0;  // 0: none
    std::atomic<int> audio_pid = 0;

    std::span<const stream_entry> listed() const { return std::span(streams).first(count); }

    /// The first stream on that PID, or null.
    const stream_entry* find(int pid) const {
        const auto end = streams.begin() + count;
        const auto found =
            std::find_if(streams.begin(), end, [pid](auto& stream) { return stream.pid == pid; });
        return found == end ? nullptr : &*found;
    }
};

}  // namespace ombrix
