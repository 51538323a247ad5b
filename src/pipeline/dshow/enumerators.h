/*
 * Lets a codec walk the pins of a filter, by an index that runs to the end of a list, or the media
 * types of a pin, where one stored type is copied afresh at every call.
 */
#pragma once

#include <vector>

#include "pipeline/dshow/host_object.h"
#include "pipeline/dshow/media_type.h"

namespace ombrix::dshow {

/// Gives one pin a call, however many are asked for.
class DS_EnumPins final : public Object<IEnumPins> {
public:
    explicit DS_EnumPins(std::vector<Ptr<IPin>> pins) : pins(std::move(pins)) {}

    HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override;
    HRESULT Reset() override { return answer(&position, 0); }

private:
    IUnknown* partFor(const GUID& iid) override { return iid == IID_IEnumPins ? this : nullptr; }

    const std::vector<Ptr<IPin>> pins;
    // Equals pins.size() once the last pin is out; Next() then finds none until Reset() sets it
    // back to 0.
    std::size_t position = 0;
};

/// Gives the same type at every call.
class DS_EnumMediaTypes final : public Object<IEnumMediaTypes> {
public:
    explicit DS_EnumMediaTypes(const AM_MEDIA_TYPE& type) : type(type) {}

    HRESULT Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override;
    HRESULT Reset() override { return S_OK; }

private:
    IUnknown* partFor(const GUID& iid) override {
        return iid == IID_IEnumMediaTypes ? this : nullptr;
    }

    const MediaType type;
};

}  // namespace ombrix::dshow
