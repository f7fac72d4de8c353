// The tool `ombrix-bar-strips`: stacks the menu bar strips of screenshots into one picture (bar_strips.h).
//
//   ombrix-bar-strips --height PIXELS [--left PIXELS] OUTPUT.png PICTURE.png...
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/bar_strips.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: ombrix-bar-strips --height PIXELS [--left PIXELS] OUTPUT.png PICTURE.png...\n"
    "Stacks the top PIXELS rows of each picture (from --left pixels in) into OUTPUT.png.\n";

// Accepts only text that is entirely a non-negative decimal int. "12px", "", "-3" and values
// beyond int all give none.
std::optional<int> pixels(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    ombrix::BarStrips::Request request;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--height" || argument == "--left") {
            // A flag given as the last argument has no value and is a usage error.
            std::optional<int> value = i + 1 < argc ? pixels(argv[i + 1]) : std::nullopt;
            if (!value) {
                std::fprintf(stderr, "ombrix-bar-strips: %s needs a whole number of pixels\n\n%s", argv[i],
                             kUsage);
                return kExitUsage;
            }
            (argument == "--height" ? request.height : request.left) = *value;
            // Skips the value just consumed so it is not taken as a file.
            ++i;
        } else {
            // Any other argument, including an unknown flag, is taken as a file name.
            files.emplace_back(argument);
        }
    }
    // Needs the output plus at least one picture, and a height that was given and is above 0.
    // --left may stay at its default of 0.
    if (files.size() < 2 || request.height <= 0) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The first file is the output; all the others are the pictures, kept in the order given.
    request.pictures.assign(files.begin() + 1, files.end());
    if (auto failure = ombrix::BarStrips::write(request, files.front())) {
        std::fprintf(stderr, "ombrix-bar-strips: %s\n", failure->c_str());
        return kExitFailed;
    }
    std::printf("Picture: %s\n", files.front().c_str());
    return kExitSuccess;
}
