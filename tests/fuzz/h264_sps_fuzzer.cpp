/*
 * Checks the scan and the parser for sequence parameter sets against rules that hold for any
 * input, and aborts when one is broken. The scan must not pass a set that mustBeFound accepts, and
 * must stop right behind a set header. Each parse must leave sizes in multiples of 16 and finite,
 * non-negative timing values.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pipeline/decode/h264_sps.h"

namespace ombrix::test {
namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The mask drops the two reference bits, so 0x67 and 0x27 both give 0x07.
bool isSetHeader(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};
    return std::ranges::equal(bytes.first(4), kStartCode) &&
           (bytes[4] & 0x9F) == kNalSequenceParameterSet;
}

/// The scan may pass over a set in the last bytes, or one whose start code begins with the header
/// byte of another unit.
bool mustBeFound(std::span<const std::uint8_t> unit, std::size_t at) {
    // The length is tested first because isSetHeader reads five bytes unchecked.
    return at + 6 < unit.size() && isSetHeader(unit.subspan(at)) && (at == 0 || unit[at - 1] != 1);
}

void parseAt(std::span<const std::uint8_t> unit, int start) {
    SpsInfo info{unit, start};
    h264_parse_sps(info);
    for (const int side : {info.width, info.height}) require(side >= 0 && side % 16 == 0);
    for (const double value : {info.sar, info.duration})
        require(std::isfinite(value) && value >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span unit(data, size);
    const int start = h264_find_nal(unit, kNalSequenceParameterSet);
    // A start of 9 means a header at 4 to 8, so positions 0 to 3 were passed over.
    const std::size_t passedOver = start < 0 ? size : start - 5;
    for (std::size_t at = 0; at < passedOver; ++at) require(!mustBeFound(unit, at));
    if (start >= 0) {
        require(isSetHeader(unit.subspan(passedOver, 5)));
        parseAt(unit, start);
    }
    // Input without a start code reaches the parser this way too.
    parseAt(unit, 0);
    return 0;
}

}  // namespace ombrix::test
