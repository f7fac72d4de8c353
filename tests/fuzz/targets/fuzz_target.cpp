// One libFuzzer target: the check named by OMBRIX_FUZZ_TARGET (one executable per check). A property
// that fails is reported and aborts, so libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/checks/fuzz_checks.h"

namespace {

const ombrix::fuzz::Target& chosenTarget() {
    for (const auto& target : ombrix::fuzz::kTargets) {
        if (target.name == std::string_view(OMBRIX_FUZZ_TARGET)) {
            return target;
        }
    }
    std::fprintf(stderr, "no fuzz check is named %s\n", OMBRIX_FUZZ_TARGET);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const ombrix::fuzz::Target& target = chosenTarget();
    if (auto problem = target.check(ombrix::fuzz::Bytes(data, size))) {
        std::fprintf(stderr, "%s: %s\n", OMBRIX_FUZZ_TARGET, problem->c_str());
        std::abort();
    }
    return 0;
}
