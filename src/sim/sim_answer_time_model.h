// How fast the apps of a crowded Mac answer Accessibility, for worlds that need a realistic spread
// rather than hand-picked latencies: most apps answer each message in a few milliseconds, some take
// tens, and a few never answer at all.
//
// The assignment is deterministic: an app's answer time is picked from a fixed table by a hash of its
// bundle identifier (its name when it has none) mixed with a seed, so the same scenario and seed give
// the same world on every machine and run, and another seed reshuffles which apps are slow.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sim/sim_scenario.h"

namespace ombrix::SimAnswerTimeModel {

// One entry of the table: the cost of each message, or an app that never answers.
struct AnswerTime {
    Duration latency{0};
    bool hung = false;
};

// The table the assignment picks from, each entry equally likely.
std::span<const AnswerTime> table();

// The answer time of the app known by `key` (its bundle identifier, or its name) under `seed`.
AnswerTime answerTimeFor(std::string_view key, uint64_t seed);

// Sets every app's message latency and hung state from the table; per-attribute latencies and the
// extras menu bar stay as they are.
void assign(SimScenario& scenario, uint64_t seed);

}  // namespace ombrix::SimAnswerTimeModel
