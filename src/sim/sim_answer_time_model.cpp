#include "sim/sim_answer_time_model.h"

#include <array>

namespace ombrix::SimAnswerTimeModel {

namespace {

constexpr AnswerTime ms(int64_t value) {
    return AnswerTime{milliseconds(value), false};
}
constexpr AnswerTime kNever{Duration{0}, true};

// 32 entries: three in four answer within 5 ms, about one in six takes tens of milliseconds, and one in
// sixteen never answers (an app stuck in a modal loop or a long synchronous job).
constexpr std::array kTable{
    ms(1), ms(1), ms(1),  ms(1),  ms(2),  ms(2),  ms(2),  ms(2),  ms(2),  ms(2),  ms(3),
    ms(3), ms(3), ms(3),  ms(3),  ms(4),  ms(4),  ms(4),  ms(5),  ms(5),  ms(1),  ms(2),
    ms(3), ms(4), ms(10), ms(15), ms(20), ms(30), ms(45), ms(70), kNever, kNever,
};

// FNV-1a: stable across platforms and standard libraries, unlike std::hash.
uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// splitmix64's finaliser, so that neighbouring seeds give unrelated picks.
uint64_t mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

}  // namespace

std::span<const AnswerTime> table() {
    return kTable;
}

AnswerTime answerTimeFor(std::string_view key, uint64_t seed) {
    return kTable[mix(fnv1a(key) ^ mix(seed)) % kTable.size()];
}

void assign(SimScenario& scenario, uint64_t seed) {
    for (SimAppSpec& app : scenario.apps) {
        AnswerTime time = answerTimeFor(app.bundleIdentifier ? *app.bundleIdentifier : app.name, seed);
        app.accessibility.latency = time.latency;
        app.accessibility.hung = time.hung;
    }
}

}  // namespace ombrix::SimAnswerTimeModel
