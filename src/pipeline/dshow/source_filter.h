/*
 * Gives a codec a small graph to inspect: two filters whose pins describe a stream but move no
 * data. Each pin is a member of its filter and shares its count, so a reference to a pin keeps the
 * filter alive. The source filter's input pin in turn holds the peer's pin, so one reference to
 * the source pin holds the whole chain. These references run upstream only and form no cycle.
 */
#pragma once

#include "pipeline/dshow/host_object.h"
#include "pipeline/dshow/media_type.h"

// What a codec finds when it follows the connections upstream from its input pin:
//
//     DS_PeerFilter [DS_PeerFilterPin] -> [DS_PeerPin] DS_SourceFilter [DS_SourcePin] -> codec

namespace ombrix::dshow {

/// A pin that can name its filter.
class FilterPin : public Member<IPin> {
public:
    // The filter serves twice: as the owner whose count the pin shares, and as the interface that
    // QueryPinInfo() hands out.
    FilterPin(IBaseFilter& filter, PIN_DIRECTION direction)
        : Member(filter), direction(direction), filter(filter) {}

    HRESULT QueryPinInfo(PIN_INFO* info) override;

protected:
    const PIN_DIRECTION direction;

private:
    IBaseFilter& filter;
};

using DS_PeerFilterPin = FilterPin;

class DS_PeerFilter final : public Object<IBaseFilter> {
public:
    Ptr<IPin> getPin() { return Ptr<IPin>::share(&pin); }

    HRESULT EnumPins(IEnumPins** out) override;

private:
    IUnknown* partFor(const GUID& iid) override;

    DS_PeerFilterPin pin{*this, PINDIR_OUTPUT};
};

class DS_PeerPin final : public FilterPin {
public:
    DS_PeerPin(IBaseFilter& filter, Ptr<IPin> upstream)
        : FilterPin(filter, PINDIR_INPUT), upstream(std::move(upstream)) {}

    HRESULT ConnectedTo(IPin** out) override { return answer(out, upstream); }
    HRESULT QueryDirection(PIN_DIRECTION* out) override { return answer(out, direction); }

private:
    // Keeps the peer filter alive as well, because the pin counts on its filter.
    const Ptr<IPin> upstream;
};

/// Stands for the compressed stream.
class DS_SourcePin final : public FilterPin {
public:
    DS_SourcePin(IBaseFilter& filter, const AM_MEDIA_TYPE& type)
        : FilterPin(filter, PINDIR_OUTPUT), type(type) {}

    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    HRESULT QueryDirection(PIN_DIRECTION* out) override { return answer(out, direction); }

private:
    // A copy, so the codec reads the type as it was at construction even if the source changes
    // later.
    const MediaType type;
};

class DS_SourceFilter final : public Object<IBaseFilter> {
public:
    // Taking the peer's pin adds a reference to the peer, so the caller may drop its own after
    // construction.
    DS_SourceFilter(const AM_MEDIA_TYPE& type, DS_PeerFilter& peer)
        : sourcePin(*this, type), peerPin(*this, peer.getPin()) {}

    Ptr<IPin> getPin() { return Ptr<IPin>::share(&sourcePin); }

    HRESULT EnumPins(IEnumPins** out) override;

private:
    IUnknown* partFor(const GUID& iid) override { return iid == IID_IBaseFilter ? this : nullptr; }

    DS_SourcePin sourcePin;
    DS_PeerPin peerPin;
};

}  // namespace ombrix::dshow
