#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "config/personalise_name_rules.h"

namespace {

using Clock = std::chrono::steady_clock;

// One walk over the text's characters with ICU's grapheme break iterator: what any rule that looks at
// every pasted character costs at the least.
std::size_t graphemeWalk(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return 0;
    }
    breaks->setText(icu::UnicodeString::fromUTF8(text));
    std::size_t count = 0;
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        ++count;
    }
    return count;
}

// A paste of `pasted` letters between the second and the third character of a 3-character name: the
// name field keeps the 37 that fit, in one pass however long the paste.
void BM_OverflowPaste(benchmark::State& state) {
    const auto pasted = static_cast<std::size_t>(state.range(0));
    const std::string kept = "abc";
    const std::string typed = "ab" + std::string(pasted, 'x') + "c";
    Clock::duration overflowTime{};
    Clock::duration walkTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::optional<ombrix::PersonaliseNameRules::Overflow> result =
            ombrix::PersonaliseNameRules::overflow(kept, typed);
        const Clock::time_point overflowed = Clock::now();
        const std::size_t walked = graphemeWalk(typed);
        walkTime += Clock::now() - overflowed;
        overflowTime += overflowed - start;
        if (!result || result->caret != 39 ||
            ombrix::PersonaliseNameRules::characterCount(result->text) != 40 || walked != typed.size()) {
            state.SkipWithError("the paste was not cut to the limit");
            return;
        }
    }
    // The floor is 1: no rule that judges each pasted character walks them faster than the break
    // iterator does once. A rule quadratic in the paste grows tenfold per step; this one stays flat.
    state.counters["walks_per_paste"] = std::chrono::duration<double>(overflowTime).count() /
                                        std::max(1e-12, std::chrono::duration<double>(walkTime).count());
}
BENCHMARK(BM_OverflowPaste)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
