/*
 * Builds the fixed owner table once and answers lookups over it, matching identifiers without
 * regard to case. Helpers decide which answering process to try next and which active process
 * appeared in two sets. The std::hash specialisations fold every field of each type into one
 * value, so equal values hash alike.
 */
#include "menubar/curated_owners.h"

#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix::CuratedOwners {

namespace {

// Shared by every signing pin in the row, so all of them require the same team.
constexpr const char* kSetappTeam = "MEHY5QF425";

// bundleID is the process that draws the icon; opensInstead and answeringApps both point at the
// separately signed app that answers for it.
std::vector<Entry> rows() {
    // The Setapp launcher draws the icon; the main Setapp app answers for it.
    SigningPin setapp{"com.setapp.DesktopClient", kSetappTeam};
    Entry launcher;
    launcher.bundleID = "com.setapp.DesktopClient.SetappLauncher";
    launcher.signing = SigningPin{"com.setapp.DesktopClient.SetappLauncher", kSetappTeam};
    launcher.displayName = "Setapp";
    launcher.glyph = Glyph{"status-icon", true};
    launcher.opensInstead = OpensInstead{"com.setapp.DesktopClient", "Setapp", setapp};
    launcher.answeringApps = {AnsweringApp{"com.setapp.DesktopClient", setapp}};
    return {launcher};
}

}  // namespace

// Both fields are spliced verbatim between quotes into the requirement text.
std::string SigningPin::requirement() const {
    return "identifier \"" + identifier +
           "\" and anchor apple generic and certificate leaf[subject.OU] = \"" + teamID + "\"";
}

std::optional<AnsweringApp> Entry::answeringApp(const std::optional<std::string>& id) const {
    // A null or empty identifier matches nothing.
    if (!id || id->empty()) {
        return std::nullopt;
    }
    // Both sides are lower-cased for each comparison, so "COM.Example.App" matches
    // "com.example.app".
    std::string lowered = unicode::lowercased(*id);
    for (const AnsweringApp& app : answeringApps) {
        if (unicode::lowercased(app.bundleID) == lowered) {
            return app;
        }
    }
    return std::nullopt;
}

const std::map<std::string, Entry>& entries() {
    // A function-local static, built once and safely on the first call from any thread.
    static const std::map<std::string, Entry> map = [] {
        std::map<std::string, Entry> m;
        for (Entry& row : rows()) {
            std::string key = unicode::lowercased(row.bundleID);
            // insert_or_assign lets a later row replace an earlier one with the same lower-cased
            // identifier.
            m.insert_or_assign(std::move(key), std::move(row));
        }
        return m;
    }();
    return map;
}

std::optional<Entry> entry(const std::optional<std::string>& bundleID) {
    if (!bundleID || bundleID->empty()) {
        return std::nullopt;
    }
    // The key is lower-cased the same way as the table's keys, and the row is returned as a copy.
    auto it = entries().find(unicode::lowercased(*bundleID));
    return it == entries().end() ? std::nullopt : std::optional<Entry>(it->second);
}

std::string displayName(const std::optional<std::string>& bundleID,
                        const std::optional<std::string>& preferred, const std::string& fallback) {
    // Only a curated row with a display name overrides preferred; an empty preferred name still
    // beats fallback.
    if (std::optional<Entry> row = entry(bundleID); row && row->displayName) {
        return *row->displayName;
    }
    return preferred ? *preferred : fallback;
}

std::optional<pid_t> pickAnsweringProcess(const std::vector<AnsweringProcess>& processes,
                                          const std::set<pid_t>& tried, const std::set<pid_t>& activeTried) {
    // The first pass takes any untried pid in list order, and the second gives active ones one
    // extra try. For example, with 10 inactive, 11 active and tried {10,11}, an empty activeTried
    // gives 11, while activeTried {11} gives none.
    for (const AnsweringProcess& p : processes) {
        if (tried.count(p.pid) == 0) {
            return p.pid;
        }
    }
    for (const AnsweringProcess& p : processes) {
        if (p.isActive && activeTried.count(p.pid) == 0) {
            return p.pid;
        }
    }
    return std::nullopt;
}

std::optional<pid_t> activeAnsweringProcess(const std::vector<AnsweringProcess>& processes,
                                            const std::set<pid_t>& first, const std::set<pid_t>& second) {
    // Inactive pids are ignored even when they appear in both sets; among the rest, list order
    // decides.
    for (const AnsweringProcess& p : processes) {
        if (p.isActive && first.count(p.pid) != 0 && second.count(p.pid) != 0) {
            return p.pid;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix::CuratedOwners

namespace {

// Each field's hash is folded into the seed from left to right, so the same values in another
// order give another result.
template <typename... Fields>
std::size_t hashFields(const Fields&... fields) {
    std::size_t seed = 0;
    (ombrix::ValueHash::combine(seed, ombrix::ValueHash::of(fields)), ...);
    return seed;
}

}  // namespace

std::size_t std::hash<ombrix::CuratedOwners::SigningPin>::operator()(
    const ombrix::CuratedOwners::SigningPin& v) const noexcept {
    return hashFields(v.identifier, v.teamID);
}

std::size_t std::hash<ombrix::CuratedOwners::Glyph>::operator()(
    const ombrix::CuratedOwners::Glyph& v) const noexcept {
    return hashFields(v.resource, v.isTemplate);
}

std::size_t std::hash<ombrix::CuratedOwners::OpensInstead>::operator()(
    const ombrix::CuratedOwners::OpensInstead& v) const noexcept {
    return hashFields(v.bundleID, v.displayName, v.signing);
}

std::size_t std::hash<ombrix::CuratedOwners::AnsweringApp>::operator()(
    const ombrix::CuratedOwners::AnsweringApp& v) const noexcept {
    return hashFields(v.bundleID, v.signing);
}

std::size_t std::hash<ombrix::CuratedOwners::AnsweringProcess>::operator()(
    const ombrix::CuratedOwners::AnsweringProcess& v) const noexcept {
    return hashFields(v.pid, v.isActive);
}

std::size_t std::hash<ombrix::CuratedOwners::Entry>::operator()(
    const ombrix::CuratedOwners::Entry& v) const noexcept {
    // Optional fields and the answeringApps vector are passed whole to ValueHash::of, like the
    // plain fields.
    return hashFields(v.bundleID, v.signing, v.displayName, v.glyph, v.opensInstead, v.answeringApps);
}
