#pragma once

#include <cassert>
#include <string>
#include <utility>

struct StoryError;

// A value or the reason there is none (a StoryError), in one return: new code returns this
// instead of a code that makes the caller ask LastError() afterwards. (Error is a parameter only
// so that story.h can declare StoryError and this in either order.)
//     const StoryResult<std::string> text = story.ReadChapterText(key);
//     if (!text.ok())
//         return report(text.error().message);
template <class T, class Error = StoryError> class StoryResult {
public:
    StoryResult(T value)
        : m_value(std::move(value))
    {
    }
    // error.fault must not be None.
    StoryResult(Error error)
        : m_error(std::move(error))
    {
        assert(m_error.fault != Error::None);
    }
    static StoryResult Failure(typename Error::Fault fault, std::string message)
    {
        return StoryResult(Error { fault, std::move(message) });
    }

    bool ok() const { return m_error.fault == Error::None; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const&
    {
        assert(ok());
        return m_value;
    }
    T value() &&
    {
        assert(ok());
        return std::move(m_value);
    }
    // Fault None when ok().
    const Error& error() const { return m_error; }

private:
    T m_value {};
    Error m_error;
};
