#include "pipeline/dshow/enumerators.h"

namespace ombrix::dshow {
namespace {

/// Answers a call of Next with the item that `take` gives, which is null at the end.
template <typename Item>
HRESULT fetchOne(ULONG count, Item** out, ULONG* fetched, auto take) {
    if (!out || (!fetched && count != 1)) return E_INVALIDARG;
    if (count == 0) return answer(fetched, 0);
    Item* const item = take();
    if (item) *out = item;
    if (fetched) *fetched = item ? 1 : 0;
    return item && count == 1 ? S_OK : S_FALSE;
}

}  // namespace

HRESULT DS_EnumPins::Next(ULONG count, IPin** out, ULONG* fetched) {
    return fetchOne(count, out, fetched, [this] {
        return position < pins.size() ? Ptr<IPin>(pins[position++]).detach() : nullptr;
    });
}

HRESULT DS_EnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) {
    return fetchOne(count, out, fetched, [this] { return DS_CreateMediaType(type.get()); });
}

}  // namespace ombrix::dshow
