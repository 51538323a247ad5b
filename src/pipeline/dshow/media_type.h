#pragma once

#include "platform/com/media_type.h"

namespace ombrix::dshow {

using namespace com;

/// Overwrites `destination` with a copy that has its own format block.
HRESULT DS_CopyMediaType(AM_MEDIA_TYPE* destination, const AM_MEDIA_TYPE* source);

/// Frees what the record refers to, but not the record.
void DS_FreeMediaType(AM_MEDIA_TYPE* type);

/// A copy in a record from CoTaskMemAlloc, or null.
AM_MEDIA_TYPE* DS_CreateMediaType(const AM_MEDIA_TYPE* source);

/// Owns a copy of a media type. One that cannot be copied becomes the empty type.
class MediaType {
public:
    explicit MediaType(const AM_MEDIA_TYPE& source) { DS_CopyMediaType(&type, &source); }
    MediaType(const MediaType&) = delete;
    ~MediaType() { DS_FreeMediaType(&type); }

    MediaType& operator=(const AM_MEDIA_TYPE& source) {
        MediaType copy(source);
        std::swap(type, copy.type);
        return *this;
    }

    const AM_MEDIA_TYPE* get() const { return &type; }

private:
    AM_MEDIA_TYPE type{};
};

}  // namespace ombrix::dshow
