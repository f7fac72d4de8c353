// The simulated Mac's scenario and the host's script.
#include <filesystem>
#include <string_view>
#include <variant>

#include "fuzz/checks/fuzz_checks.h"
#include "host/script/host_script.h"
#include "sim/sim_scenario.h"

namespace ombrix::fuzz {

namespace {

// Relative picture and screenshot paths resolve here; nothing is written by reading.
const std::filesystem::path kNowhere = "/nonexistent/ombrix-fuzz";

// Views the fuzzer's bytes as text without copying them or checking their encoding, so the view is
// only valid while the bytes are, and each caller here parses it at once.
std::string_view textOf(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Passes when a refused scenario carries a non-empty reason and a second parse of the same bytes
// equals the first, which makes parsing deterministic; the body runs inside guarded.
Problem checkScenario(Bytes bytes) {
    return guarded([&]() -> Problem {
        const auto first = SimScenario::parse(textOf(bytes), kNowhere);
        // A refusal is the std::string alternative of the result; an empty one is reported as a
        // problem.
        if (const auto* error = std::get_if<std::string>(&first); error != nullptr && error->empty()) {
            return "a refused scenario gives no reason";
        }
        // Comparing the whole variants means an error has to repeat with the same text and a world
        // has to repeat equal.
        if (SimScenario::parse(textOf(bytes), kNowhere) != first) {
            return "reading the same scenario twice gives different worlds";
        }
        return std::nullopt;
    });
}

// Checks the same two properties for host scripts, but here an error is its own HostScript::Error
// type whose text() is compared, rather than the variants themselves.
Problem checkHostScript(Bytes bytes) {
    return guarded([&]() -> Problem {
        const auto first = HostScript::parse(textOf(bytes), kNowhere);
        if (const auto* error = std::get_if<HostScript::Error>(&first);
            error != nullptr && error->message.empty()) {
            return "a refused script gives no reason";
        }
        const auto second = HostScript::parse(textOf(bytes), kNowhere);
        const auto* firstScript = std::get_if<HostScript>(&first);
        const auto* secondScript = std::get_if<HostScript>(&second);
        // Two parsed scripts must be equal, and two refusals must have the same text; one parse
        // and one refusal is never the same. The && reaches the std::get calls only after
        // secondScript has been found null.
        const bool same = firstScript != nullptr
                              ? secondScript != nullptr && *firstScript == *secondScript
                              : secondScript == nullptr && std::get<HostScript::Error>(first).text() ==
                                                               std::get<HostScript::Error>(second).text();
        if (!same) {
            return "reading the same script twice gives different scripts";
        }
        return std::nullopt;
    });
}

}  // namespace ombrix::fuzz
