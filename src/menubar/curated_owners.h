// CuratedOwners: the fixed table of apps whose menu bar icon is drawn by one process while another,
// separately signed app answers for it: the name to show, the signature that proves an installed copy
// genuine, a picture in the app's bundle, the app a click opens instead, and the apps whose windows
// count as the icon's answer.
//
// Pure lookups over a table built once on first use (thread-safe); any thread.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrix::CuratedOwners {

struct SigningPin {
    std::string identifier;  // the code-signing identifier
    std::string teamID;

    // The code-signing requirement a genuine copy satisfies:
    //   identifier "<identifier>" and anchor apple generic and certificate leaf[subject.OU] = "<teamID>"
    std::string requirement() const;

    bool operator==(const SigningPin&) const = default;
};

struct Glyph {
    std::string resource;  // an image resource in the owner's bundle showing its menu bar icon
    bool isTemplate = false;

    bool operator==(const Glyph&) const = default;
};

struct OpensInstead {
    std::string bundleID;
    std::string displayName;
    SigningPin signing;

    bool operator==(const OpensInstead&) const = default;
};

struct AnsweringApp {
    std::string bundleID;
    SigningPin signing;

    bool operator==(const AnsweringApp&) const = default;
};

struct AnsweringProcess {
    pid_t pid = 0;
    bool isActive = false;

    bool operator==(const AnsweringProcess&) const = default;
};

struct Entry {
    std::string bundleID;  // as the owner writes it
    SigningPin signing;
    std::optional<std::string> displayName;
    std::optional<Glyph> glyph;
    std::optional<OpensInstead> opensInstead;
    std::vector<AnsweringApp> answeringApps;  // lookups take the first match

    // The first answering app whose identifier equals `bundleID` without regard to case.
    std::optional<AnsweringApp> answeringApp(const std::optional<std::string>& bundleID) const;

    bool operator==(const Entry&) const = default;
};

// Every row by its lower-cased owner bundle identifier.
const std::map<std::string, Entry>& entries();

std::optional<Entry> entry(const std::optional<std::string>& bundleID);
// The row's display name for a curated owner, else `preferred` when present (even empty), else `fallback`.
std::string displayName(const std::optional<std::string>& bundleID,
                        const std::optional<std::string>& preferred, const std::string& fallback);
// The first process not yet tried; else the first active one not yet tried while active; else none.
std::optional<pid_t> pickAnsweringProcess(const std::vector<AnsweringProcess>& processes,
                                          const std::set<pid_t>& tried, const std::set<pid_t>& activeTried);
// The first active process whose pid is in both sets.
std::optional<pid_t> activeAnsweringProcess(const std::vector<AnsweringProcess>& processes,
                                            const std::set<pid_t>& first, const std::set<pid_t>& second);

}  // namespace ombrix::CuratedOwners

template <>
struct std::hash<ombrix::CuratedOwners::SigningPin> {
    std::size_t operator()(const ombrix::CuratedOwners::SigningPin& value) const noexcept;
};
template <>
struct std::hash<ombrix::CuratedOwners::Glyph> {
    std::size_t operator()(const ombrix::CuratedOwners::Glyph& value) const noexcept;
};
template <>
struct std::hash<ombrix::CuratedOwners::OpensInstead> {
    std::size_t operator()(const ombrix::CuratedOwners::OpensInstead& value) const noexcept;
};
template <>
struct std::hash<ombrix::CuratedOwners::AnsweringApp> {
    std::size_t operator()(const ombrix::CuratedOwners::AnsweringApp& value) const noexcept;
};
template <>
struct std::hash<ombrix::CuratedOwners::AnsweringProcess> {
    std::size_t operator()(const ombrix::CuratedOwners::AnsweringProcess& value) const noexcept;
};
template <>
struct std::hash<ombrix::CuratedOwners::Entry> {
    std::size_t operator()(const ombrix::CuratedOwners::Entry& value) const noexcept;
};
