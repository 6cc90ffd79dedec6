#pragma once
// The message of the error that a call raises, or NoError.

#include <exception>
#include <functional>
#include <string>

inline const std::string NoError = "(no error)";

inline std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return NoError;
}
