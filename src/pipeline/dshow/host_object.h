#pragma once

#include <type_traits>

#include "platform/com/directshow.h"

/// The host of a DirectShow codec. Its objects have no locks: they belong to one decoder thread
/// and to the calls that the codec makes on it.
namespace ombrix::dshow {

using namespace com;

/// Fills an out parameter that the caller may have left null.
template <typename T>
HRESULT answer(T* out, std::type_identity_t<T> value) {
    if (!out) return E_INVALIDARG;
    *out = value;
    return S_OK;
}

/// The same with a reference, which becomes the caller's.
template <typename T, typename Derived>
HRESULT answer(T** out, Ptr<Derived> object) {
    return out ? answer(out, object.detach()) : E_INVALIDARG;
}

/// An object that is a member of another and shares its count, so neither outlives the other.
template <typename Interface>
class Member : public Object<Interface> {
public:
    explicit Member(IUnknown& owner) : owner(owner) {}

    ULONG AddRef() override { return owner.AddRef(); }
    ULONG Release() override { return owner.Release(); }

private:
    IUnknown& owner;
};

}  // namespace ombrix::dshow
