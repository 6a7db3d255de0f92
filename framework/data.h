#pragma once

#include <climits>
#include <cstring>

#include "framework/base.h"

namespace Tovask {

// A growable buffer of T that owns its array. Size and capacity count elements.
template <class T, template <class, class> class ThreadingModel = Loki::SingleThreaded>
class Data : public Base<_NoCountPolicy, Loki::SingleThreaded> {
public:
    Data() = default;
    ~Data() override { delete[] m_pBuffer; }

    // Lengthens the buffer by n elements (left uninitialised); a full buffer is reallocated at
    // twice the new size, keeping the old content.
    void Grow(int n)
    {
        if (n <= 0)
            return;
        const long long newSize = static_cast<long long>(m_size) + n;
        if (newSize > INT_MAX)
            throw std::length_error("Data::Grow size overflow");
        if (newSize > m_capacity) {
            const long long doubled = newSize * 2;
            const int capacity = doubled > INT_MAX ? INT_MAX : static_cast<int>(doubled);
            T* buffer = new T[capacity];
            if (m_size > 0)
                std::memcpy(buffer, m_pBuffer, sizeof(T) * m_size);
            delete[] m_pBuffer;
            m_pBuffer = buffer;
            m_capacity = capacity;
        }
        m_size = static_cast<int>(newSize);
    }

    // Replaces the content with a copy of n elements.
    void Assign(const T* elements, int n)
    {
        m_size = 0;
        if (n <= 0 || !elements)
            return;
        Grow(n);
        std::memcpy(m_pBuffer, elements, sizeof(T) * n);
    }

    // Shrinks the size (never beyond the capacity); the buffer is kept.
    void SetSize(int n)
    {
        if (n < 0)
            n = 0;
        m_size = n < m_capacity ? n : m_capacity;
    }

    void Clear() { m_size = 0; }

    T* Buffer() const { return m_pBuffer; }
    int Size() const { return m_size; }
    int Capacity() const { return m_capacity; }

private:
    T* m_pBuffer = nullptr;
    int m_capacity = 0;
    int m_size = 0;
};

} // namespace Tovask
