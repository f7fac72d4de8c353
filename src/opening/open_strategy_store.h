// OpenStrategyStore: what the opener learns about opening icons, kept across launches.
//
// For each key (an owning app's bundle identifier, or a macOS system item's identifier such as
// "system:spotlight") it remembers:
// - the strategy that last opened it (`learned`), tried first next time;
// - whether its menus open away from the icon by themselves (`selfPlacing`), so that the opener leaves
//   them where they open;
// - on macOS 27, that macOS did not draw its icon even while every hidden icon was allowed (`undrawn`),
//   so that the opener can say at once that the icon cannot open instead of trying in vain. A record
//   proves it only after two launches within a week on the same screens; this run's own sighting
//   (`sessionUndrawn`, never stored) proves it for the same process and screens.
//
// Keys are lower-cased on the way in (only `forgetUndrawn` takes its key as given: its callers pass it
// lower-cased), and an empty key is ignored. The stored values live in the standard defaults under the
// keys of the running `HidingSystem`; the two sets never mix.
//
// Owner and thread. The application environment makes one at start-up and keeps it for the life of the
// process; the opener reads and writes it, Settings and the diagnostics read it. Main thread only.
//
// Guarantees.
// - Every change is written at once, and only a change: nothing is saved at exit.
// - `learned`, `selfPlacing` and `undrawn` are observable and notify only when they change.
// - A stored value that cannot be read (wrong type, a strategy that is not text, undecodable undrawn
//   data) counts as absent and is left as stored until the next change or format upgrade writes over
//   it; a strategy name that is none of the three is skipped alone.
// - Undrawn records whose last sighting is `kUndrawnKept` old, or lies in the future (the clock was set
//   back), are dropped when the store loads; a record from the future never proves anything.
#pragma once

#include <sys/types.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "opening/hiding_system.h"
#include "opening/open_strategy.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/observation.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class OpenStrategyStore {
public:
    // Where and when an icon was seen undrawn, across launches.
    struct UndrawnRecord {
        // The launches that saw it, oldest first, at most `kUndrawnLaunches`.
        std::vector<std::string> launches;
        Date lastSeen;
        // The screen arrangement then, as the opener writes it.
        std::string screens;

        bool operator==(const UndrawnRecord&) const = default;

        // {"launches": [...], "lastSeen": <seconds since 2001-01-01 UTC>, "screens": "..."}.
        Json toJson() const;
        // None unless all three are there with their types; other members are ignored.
        static std::optional<UndrawnRecord> fromJson(const Json& json);
    };

    // This run's sighting of an undrawn icon.
    struct Sighting {
        pid_t pid = 0;
        std::string screens;

        bool operator==(const Sighting&) const = default;
    };

    // The format of the stored values. Below 5 only `pressHidden` entries are kept.
    static constexpr int64_t kVersion = 5;
    // Records this old are dropped when the store loads.
    static constexpr Duration kUndrawnKept = std::chrono::hours(24 * 14);
    // A stored record proves an icon undrawn while it is younger than this.
    static constexpr Duration kUndrawnProof = std::chrono::hours(24 * 7);
    // A record keeps this many launches, and proves only with this many.
    static constexpr size_t kUndrawnLaunches = 2;

    static constexpr const char* kStrategiesKey = "ox.openStrategy";
    static constexpr const char* kSeparatorStrategiesKey = "ox.openStrategy.separator";
    static constexpr const char* kUndrawnKey = "ox.openStrategy.undrawn";

    // Loads at once; a stored format below `kVersion` is upgraded and written.
    OpenStrategyStore(std::shared_ptr<UserDefaults> defaults, HidingSystem system);
    OpenStrategyStore(const OpenStrategyStore&) = delete;
    OpenStrategyStore& operator=(const OpenStrategyStore&) = delete;

    // ---- Learned strategies ----
    std::optional<OpenStrategy> learned(const std::string& key) const;
    // A strategy that worked becomes the key's learned one; one that failed is forgotten only when it
    // is the learned one.
    void record(OpenStrategy strategy, bool worked, const std::string& key);

    // ---- Self-placing keys ----
    // A menu that opened at its icon removes the key; one that opened away from it inserts the key.
    void setSelfPlacing(bool placedAtIcon, const std::string& key);

    // ---- Undrawn icons (macOS 27; nothing below) ----
    bool isProvenUndrawn(const std::string& key, pid_t pid, const std::string& screens, Date now) const;
    // Notes a sighting: this run's, and the stored record's (a new screen arrangement starts it afresh).
    void noteUndrawn(const std::string& key, pid_t pid, const std::string& screens, const std::string& launch,
                     Date now);
    bool hasUndrawnRecord(const std::string& key) const;
    // Takes the key as given.
    void forgetUndrawn(const std::string& key);

    // Forgets everything; the format version stays.
    void reset();
    // The keys of every kind of record together.
    std::set<std::string> rememberedKeys() const;

    // ---- Observable reads ----
    const std::map<std::string, OpenStrategy>& learned() const { return learned_.get(); }
    const std::set<std::string>& selfPlacing() const { return selfPlacing_.get(); }
    const std::map<std::string, UndrawnRecord>& undrawn() const { return undrawn_.get(); }
    const std::map<std::string, Sighting>& sessionUndrawn() const { return sessionUndrawn_; }

    HidingSystem system() const { return system_; }
    const std::string& strategiesKey() const { return strategiesKey_; }
    const std::string& selfPlacingKey() const { return selfPlacingKey_; }
    const std::string& versionKey() const { return versionKey_; }

private:
    void load();
    void loadUndrawn();
    void saveLearned() const;
    void saveSelfPlacing() const;
    void saveUndrawn() const;

    Observable<std::map<std::string, OpenStrategy>> learned_;
    Observable<std::set<std::string>> selfPlacing_;
    Observable<std::map<std::string, UndrawnRecord>> undrawn_;
    std::map<std::string, Sighting> sessionUndrawn_;
    std::shared_ptr<UserDefaults> defaults_;
    HidingSystem system_;
    std::string strategiesKey_;
    std::string selfPlacingKey_;
    std::string versionKey_;
};

}  // namespace ombrix
