#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

/// The binary conventions of COM. An interface is a class without data whose virtual functions
/// stand in their standard slot order, so it has no virtual destructor and no overloads.
namespace ombrix::com {

using BOOL = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr auto E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr auto E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr auto E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr auto E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr auto E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr auto E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}

constexpr bool FAILED(HRESULT result) {
    return result < 0;
}

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    bool operator==(const GUID&) const = default;
};

inline constexpr GUID IID_IUnknown{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

/// Base of an object that implements `Interface`. It is made with one reference, by make(), and
/// deletes itself when the last is released.
template <typename Interface>
class Object : public Interface {
public:
    Object(const Object&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        IUnknown* const part = iid == IID_IUnknown ? this : partFor(iid);
        *out = part;
        if (!part) return E_NOINTERFACE;
        part->AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++references; }

    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0) lastReleased();
        return left;
    }

protected:
    explicit Object(ULONG references = 1) : references(references) {}
    virtual ~Object() = default;

    /// What answers an identifier other than IUnknown's, or null.
    virtual IUnknown* partFor(const GUID&) { return nullptr; }

    virtual void lastReleased() { delete this; }

private:
    std::atomic<ULONG> references;
};

/// Owns one reference to an object.
template <typename T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(const Ptr& other) : Ptr(share(other.object)) {}
    Ptr(Ptr&& other) noexcept : object(other.detach()) {}
    template <typename Derived>
    Ptr(Ptr<Derived> other) : object(other.detach()) {}
    ~Ptr() { reset(); }

    Ptr& operator=(Ptr other) noexcept {
        std::swap(object, other.object);
        return *this;
    }

    /// Takes over a reference that the caller holds.
    static Ptr adopt(T* object) {
        Ptr owner;
        owner.object = object;
        return owner;
    }

    /// Adds a reference of its own.
    static Ptr share(T* object) {
        if (object) object->AddRef();
        return adopt(object);
    }

    explicit operator bool() const { return object != nullptr; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* get() const { return object; }

    void reset() {
        if (T* const old = detach()) old->Release();
    }

    /// Hands the reference to the caller.
    [[nodiscard]] T* detach() { return std::exchange(object, nullptr); }

    /// Lets go of the object and offers its place to a function's out parameter.
    T** put() {
        reset();
        return &object;
    }

    /// The same for a function whose last parameter is `void**`: `call` is given that argument,
    /// and its result is returned.
    HRESULT receive(auto call) {
        void* out = nullptr;
        const HRESULT result = call(&out);
        *this = adopt(SUCCEEDED(result) ? static_cast<T*>(out) : nullptr);
        return result;
    }

    /// Asks `source` for the interface of which `iid` is the identifier.
    HRESULT query(IUnknown& source, const GUID& iid) {
        return receive([&](void** out) { return source.QueryInterface(iid, out); });
    }

private:
    T* object = nullptr;
};

template <typename T, typename... Arguments>
Ptr<T> make(Arguments&&... arguments) {
    return Ptr<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace ombrix::com
