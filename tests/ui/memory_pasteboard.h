// A pasteboard in memory for view tests: what was last put on it and how often it was cleared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pasteboard.h"

namespace ombrix::ui {

class MemoryPasteboard final : public Pasteboard {
public:
    int64_t clearContents() override {
        contents.reset();
        return ++count;
    }
    void setString(std::string text) override { contents = std::move(text); }
    std::optional<std::string> string() const override { return contents; }
    int64_t changeCount() const override { return count; }

    std::optional<std::string> contents;
    int64_t count = 0;
};

}  // namespace ombrix::ui
