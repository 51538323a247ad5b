/*
 * Copies and frees media types with their format blocks in COM task memory, so that a record
 * handed to a codec can be freed by the codec.
 */
#include "pipeline/dshow/media_type.h"

#include <algorithm>

namespace ombrix::dshow {

HRESULT DS_CopyMediaType(AM_MEDIA_TYPE* destination, const AM_MEDIA_TYPE* source) {
    if (!destination || !source) return E_POINTER;
    if (destination == source) return E_INVALIDARG;

    // Everything that can fail comes before the first write to the destination, which a failure
    // thus leaves as it was.
    std::uint8_t* format = nullptr;
    if (source->cbFormat != 0) {
        if (!source->pbFormat) return E_POINTER;
        format = static_cast<std::uint8_t*>(CoTaskMemAlloc(source->cbFormat));
        if (!format) return E_OUTOFMEMORY;
        std::copy_n(source->pbFormat, source->cbFormat, format);
    }
    *destination = *source;
    destination->pbFormat = format;
    // Both records now name the same object, and each needs a reference to release.
    if (destination->pUnk) destination->pUnk->AddRef();
    return S_OK;
}

void DS_FreeMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    CoTaskMemFree(std::exchange(type->pbFormat, nullptr));
    type->cbFormat = 0;
    if (type->pUnk) std::exchange(type->pUnk, nullptr)->Release();
}

AM_MEDIA_TYPE* DS_CreateMediaType(const AM_MEDIA_TYPE* source) {
    auto* const type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    // If the allocation failed, the copy answers E_POINTER for the null record, and CoTaskMemFree
    // ignores null.
    if (DS_CopyMediaType(type, source) == S_OK) return type;
    CoTaskMemFree(type);
    return nullptr;
}

}  // namespace ombrix::dshow
