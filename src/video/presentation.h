#pragma once

#include <SDL.h>

#include <array>
#include <optional>

#include "pipeline/decode/picture_sink.h"
#include "video/output/output.h"

namespace ombrix {

enum class Verdict { Show, Wait, Drop };

/// A picture later than this is dropped, not shown.
inline constexpr int kMaxLateMs = 9;

struct Schedule {
    Verdict verdict;
    int waitMs = 0;
};

/// What to do now with the picture that is due then, when putting it up takes `leadMs`.
Schedule schedulePicture(StreamTime due, StreamTime now, int leadMs);

/// How long putting a picture up takes, judged by the latest pictures: from the moment the
/// renderer meant to begin one to the moment it was displayed.
class PutUpTime {
public:
    /// Until the output has been measured.
    static constexpr int kFirstGuessMs = 2;

    /// The most a picture is led by, whatever the output took. The renderer comes to a picture
    /// as the one before it goes up, so the queue holds it at least a picture ahead of its time,
    /// kShortestPictureMs. Led by more than that and kMaxLateMs, a picture that came in time
    /// would be dropped, and led by more than all the queue holds, every picture, so that no new
    /// reading could ever bring the lead down. Within this bound a stalled display is followed
    /// again within a second of pictures; an output slower than it shows its pictures late by
    /// the rest.
    static constexpr int kShortestPictureMs = 1000 / 60;  // the highest rate of television
    static constexpr int kMaxLeadMs = kShortestPictureMs + kMaxLateMs;

    void add(int ms);

    /// How far ahead of its time a picture should be begun: what a picture typically takes,
    /// within kMaxLeadMs.
    int leadMs() const;

    /// What a picture takes, typically; none while too few have been measured.
    std::optional<double> typicalMs() const;

private:
    // About a second of pictures: a new channel or window is followed within half of it, and it is
    // long enough for the whole milliseconds of the clock to average out.
    static constexpr std::size_t kReadings = 32;

    std::array<int, kReadings> readings{};
    std::size_t count = 0;
};

/// The parts of DisplaySettings::cropH and cropV.
inline constexpr int kCropPixelsMask = 63;
inline constexpr int CROP_TO_16_9 = 0xf00;
inline constexpr int CROP_TO_16_10 = 0xf000;

/// How the viewer wants pictures shown.
struct DisplaySettings {
    bool changed = false;  // the output must be opened anew
    int width = 0;         // of the window
    int height = 0;
    int cropH = 0;      // pixels cut from each side
    int cropV = 0;      // lines cut from top and bottom, and at most one CROP_TO flag
    double aspect = 0;  // 0: the stream's own
    int pan = 0;        // lines by which the visible part moves down, within what is cut
    std::uint32_t fourcc = SDL_IYUV_OVERLAY;
    SDL_Surface* screen = nullptr;
};

/// Which part of a picture goes where in the window.
struct Layout {
    double aspect = 0;
    int wantedWindowWidth = 0;  // for the picture to fill the window's height
    SDL_Rect rect{};            // inside the window and never empty
    int cropH = 0;
    int cropV = 0;
    int width = 0;  // what the crop leaves; not above 0 when it leaves nothing
    int height = 0;
};

Layout layOut(const DisplaySettings& settings, const PictureFormat& format);

/// The visible part of a picture. `pan` lies within the layout's vertical crop.
FramePlanes visiblePlanes(const Picture& picture, const Layout& layout, int pan);

}  // namespace ombrix
