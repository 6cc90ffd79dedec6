#pragma once
// Test helper: a system that gives a fixed answer to the version query.

#include "platform/OsInfo.h"

#include <utility>

class AnsweringOs final : public IOsInfo {
public:
    explicit AnsweringOs(TOsAnswer answer) : Answer(std::move(answer)) {}
    TOsAnswer Query() override { return Answer; }
    TOsAnswer Answer;
};
