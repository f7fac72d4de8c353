#include <benchmark/benchmark.h>

#include <string>

#include "runtime/files.h"
#include "runtime/user_defaults.h"

namespace {
namespace defaults_bench {

// A domain about as full as the program's own: a few dozen settings of every kind.
constexpr int kSettings = 40;

void fill(ombrix::UserDefaults& defaults) {
    for (int i = 0; i < kSettings; ++i) {
        std::string key = "ox.setting" + std::to_string(i);
        switch (i % 4) {
            case 0:
                defaults.set(key, i % 8 == 0);
                break;
            case 1:
                defaults.set(key, i);
                break;
            case 2:
                defaults.set(key, "com.example.app" + std::to_string(i));
                break;
            default:
                defaults.set(key,
                             ombrix::PropertyListArray{"com.example.a", "com.example.b", "com.example.c"});
                break;
        }
    }
}

// Every view that shows a setting reads it.
void BM_DefaultsRead(benchmark::State& state) {
    ombrix::TemporaryFolder folder("ombrix-bench");
    ombrix::UserDefaults defaults("com.velmorn.ombrix", folder.path());
    fill(defaults);
    for (auto _ : state) {
        benchmark::DoNotOptimize(defaults.stringArray("ox.setting3"));
        benchmark::DoNotOptimize(defaults.boolValue("ox.setting0"));
    }
}
BENCHMARK(BM_DefaultsRead);

// A changed setting saves the whole domain to the disk before the call returns.
void BM_DefaultsWriteChangedValue(benchmark::State& state) {
    ombrix::TemporaryFolder folder("ombrix-bench");
    ombrix::UserDefaults defaults("com.velmorn.ombrix", folder.path());
    fill(defaults);
    int64_t value = 0;
    for (auto _ : state) {
        defaults.set("ox.setting1", ++value);
    }
}
BENCHMARK(BM_DefaultsWriteChangedValue);

}  // namespace defaults_bench
}  // namespace
