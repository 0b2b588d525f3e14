// SPDX-License-Identifier: MIT
#pragma once

// A smart pointer for host interfaces: it holds one reference and releases it on every path.

#include "kcom.h"

#include <utility>

template <class T> class KComPtr
{
public:
    KComPtr() = default;
    KComPtr(std::nullptr_t) {}
    // Takes a new reference on p.
    explicit KComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    KComPtr(const KComPtr& other) : KComPtr(other.m_p) {}
    KComPtr(KComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~KComPtr() { reset(); }

    KComPtr& operator=(const KComPtr& other)
    {
        if (this != &other)
            KComPtr(other).swap(*this);
        return *this;
    }
    KComPtr& operator=(KComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }

    // Adopts a reference the caller already owns (an out parameter's result, say).
    static KComPtr adopt(T* p)
    {
        KComPtr r;
        r.m_p = p;
        return r;
    }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // For out parameters: drops the current reference and hands out the slot.
    T** put()
    {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(m_p, nullptr); }
    void swap(KComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // QueryInterface for U; null when the object does not offer it.
    template <class U> KComPtr<U> query() const
    {
        KComPtr<U> r;
        if (m_p && kFailed(m_p->QueryInterface(kiidOf<U>(), r.putVoid())))
            r.put();
        return r;
    }

private:
    T* m_p = nullptr;
};

// QueryInterface on a raw pointer.
template <class U, class T> KComPtr<U> kQuery(T* p)
{
    KComPtr<U> r;
    if (p && kFailed(p->QueryInterface(kiidOf<U>(), r.putVoid())))
        r.put();
    return r;
}
