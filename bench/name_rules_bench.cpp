#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "config/personalise_name_rules.h"
#include "runtime/thread_cpu_time.h"

namespace {
namespace name_rules_bench {

// One walk over the text's characters with ICU's grapheme break iterator (made once, outside the
// timing): what any rule that looks at every pasted character costs at the least.
std::size_t graphemeWalk(icu::BreakIterator& breaks, const std::string& text) {
    breaks.setText(icu::UnicodeString::fromUTF8(text));
    std::size_t count = 0;
    for (int32_t at = breaks.next(); at != icu::BreakIterator::DONE; at = breaks.next()) {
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
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no grapheme break iterator");
        return;
    }
    std::chrono::nanoseconds overflowTime{};
    std::chrono::nanoseconds walkTime{};
    for (auto _ : state) {
        const std::chrono::nanoseconds start = ombrix::threadCpuTime();
        const std::optional<ombrix::PersonaliseNameRules::Overflow> result =
            ombrix::PersonaliseNameRules::overflow(kept, typed);
        const std::chrono::nanoseconds overflowed = ombrix::threadCpuTime();
        const std::size_t walked = graphemeWalk(*breaks, typed);
        walkTime += ombrix::threadCpuTime() - overflowed;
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

}  // namespace name_rules_bench
}  // namespace
