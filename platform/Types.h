#pragma once
// Basic types shared by the whole program.

#include <stdexcept>
#include <string>

// Days since 30 December 1899, the time of day as fraction.
using TDateTime = double;

// A refusal or failure; its text is the user's message (bytes, UTF-8 for our own texts).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};
