/*
 * Answers a codec that explores the graph above its input pin, handing out counted references to
 * filters and pins and copies of the media type.
 */
#include "pipeline/dshow/source_filter.h"

#include <algorithm>

#include "pipeline/dshow/enumerators.h"

namespace ombrix::dshow {
namespace {

/// What a codec may ask the filter at the head of the graph for.
constexpr GUID kPeerFilterIids[] = {
    IID_IBaseFilter,
    {0x76C61A30, 0xEBE1, 0x11CF, {0x89, 0xF9, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}},
    {0xAAE7E4E2, 0x6388, 0x11D1, {0x8D, 0x93, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2}},
    {0x02EF04DD, 0x7580, 0x11D1, {0xBE, 0xCE, 0x00, 0xC0, 0x4F, 0xB6, 0xE9, 0x37}},
};

}  // namespace

HRESULT FilterPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_INVALIDARG;
    // The caller of QueryPinInfo() releases the filter in the record, so it needs a reference of
    // its own.
    filter.AddRef();
    *info = {&filter, direction};
    return S_OK;
}

IUnknown* DS_PeerFilter::partFor(const GUID& iid) {
    return std::ranges::count(kPeerFilterIids, iid) ? this : nullptr;
}

HRESULT DS_PeerFilter::EnumPins(IEnumPins** out) {
    return answer(out, make<DS_EnumPins>(std::vector{getPin()}));
}

HRESULT DS_SourcePin::ConnectionMediaType(AM_MEDIA_TYPE* out) {
    return out ? DS_CopyMediaType(out, type.get()) : E_INVALIDARG;
}

HRESULT DS_SourceFilter::EnumPins(IEnumPins** out) {
    // The source pin comes first, then the input pin, whose ConnectedTo() leads on to the peer
    // filter.
    return answer(out, make<DS_EnumPins>(std::vector{getPin(), Ptr<IPin>::share(&peerPin)}));
}

}  // namespace ombrix::dshow
