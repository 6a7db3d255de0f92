#pragma once

#include <cstddef>
#include <list>

#include "framework/base.h"
#include "framework/waitpolicy.h"

namespace Tovask {

// A first-in first-out list of owned elements whose readers can wait with a time-out.
template <class Element, class WaitModel = WaitPolicy,
    template <class, class> class ThreadingModel = Loki::ObjectLevelLockable>
class Queue : public Base<_NoCountPolicy, Loki::SingleThreaded>,
              public ThreadingModel<Queue<Element, WaitModel, ThreadingModel>, Loki::Mutex>,
              public WaitModel {
public:
    typedef ThreadingModel<Queue<Element, WaitModel, ThreadingModel>, Loki::Mutex> Lockable;

    Queue() = default;

    ~Queue() override
    {
        for (Element* element : m_elements)
            delete element;
    }

    // Appends element and wakes one waiter. 3 for a null element.
    int Push(Element* element)
    {
        if (!element)
            return 3;
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        m_elements.push_back(element);
        this->SignalEvent();
        return 0;
    }

    // Waits at most timeout (relative; null: no wait) for the event, then takes the first
    // element, or returns null when there is none.
    Element* Pop(const ACE_Time_Value* timeout)
    {
        this->WaitFor(timeout);
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        Element* first = nullptr;
        if (!m_elements.empty()) {
            first = m_elements.front();
            m_elements.pop_front();
        }
        // Leave the event signalled while elements remain, so the next waiter wakes at once.
        if (m_elements.empty())
            this->ResetEvent();
        else
            this->SignalEvent();
        return first;
    }

    // Wakes a waiting reader without adding anything (used to stop a reader promptly).
    void Wake() { this->SignalEvent(); }

    std::size_t Count() const
    {
        typename Lockable::Lock guard(static_cast<const Lockable&>(*this));
        return m_elements.size();
    }

private:
    std::list<Element*> m_elements;
};

} // namespace Tovask
