// Property lists and the defaults files that hold them.
#include <filesystem>
#include <string>

#include <unistd.h>

#include "fuzz/checks/fuzz_checks.h"
#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/property_list.h"
#include "runtime/user_defaults.h"

namespace ombrix::fuzz {

namespace {

// Names the domain. The files checked are this name plus ".json", and the set-aside copies take
// numbered suffixes after it.
constexpr const char* kDomain = "com.velmorn.ombrix.fuzz";
// A 1 MiB cap on each file read back.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::optional<std::string> fileText(const std::filesystem::path& path) {
    // Gives the bytes that readFile reads, or none. A missing value compares unequal to any
    // string, so the checks below fail when a file that should be there cannot be read.
    return readFile(path, kMaxFileBytes).bytes;
}

// The defaults files of one input, in a temporary folder removed afterwards.
Problem checkDomainFile(const std::filesystem::path& folder, const std::string& stored) {
    const std::filesystem::path file = folder / (std::string(kDomain) + ".json");
    const std::filesystem::path aside = folder / (std::string(kDomain) + ".json.corrupt-1");
    if (!writeFileAtomically(file, stored)) {
        return std::nullopt;  // the machine, not the reader
    }
    // Building a UserDefaults reads the domain from the folder. The checks that follow expect an
    // unreadable file to be moved to ".json.corrupt-1".
    UserDefaults defaults(kDomain, folder);
    // Whether the file was set aside decides which properties apply. A set-aside copy must hold
    // the original bytes with the domain starting empty, and a kept file must be left untouched by
    // reading it.
    const bool keptAside = std::filesystem::exists(aside);
    if (keptAside && fileText(aside) != stored) {
        return "a file kept aside is not the file that was there";
    }
    if (keptAside && !defaults.keys().empty()) {
        return "a domain whose file was kept aside does not start empty";
    }
    if (!keptAside && fileText(file) != stored) {
        return "reading a domain changed its file";
    }

    // Setting a key makes the domain save. This is the write the next checks examine.
    defaults.set("fuzz.added", PropertyListValue("added"));
    if (keptAside && fileText(aside) != stored) {
        return "a file kept aside was overwritten";
    }
    // A second instance reads the file just saved. Its values must match the first instance's
    // in-memory dictionary.
    UserDefaults reloaded(kDomain, folder);
    if (reloaded.dictionaryRepresentation() != defaults.dictionaryRepresentation()) {
        return "a save then a load does not keep every value";
    }
    // A second set-aside copy would mean that the file this code saved was itself judged
    // unreadable on reload.
    if (std::filesystem::exists(folder / (std::string(kDomain) + ".json.corrupt-2"))) {
        return "a saved domain file could not be read back";
    }
    return std::nullopt;
}

}  // namespace

Problem checkPropertyList(Bytes bytes) {
    return guarded([&]() -> Problem {
        const std::optional<Json> json =
            parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Inputs that are not JSON, or not a property list, have no properties to check.
        if (!json) {
            return std::nullopt;
        }
        const std::optional<PropertyListValue> value = propertyListFromJson(*json);
        if (!value) {
            return std::nullopt;
        }
        // Sorted, compact output makes the text deterministic. That is why two writes of equal
        // values can be compared byte for byte.
        const std::string written = dumpCompactSorted(toJson(*value));
        const std::optional<Json> rereadJson = parseJson(written);
        if (!rereadJson) {
            return "a written property list is not JSON that reads back";
        }
        const std::optional<PropertyListValue> reread = propertyListFromJson(*rereadJson);
        if (!reread || !(*reread == *value)) {
            return "read, write, read changes a property list";
        }
        // The second write must equal the first, so read, write, read reaches a fixed point after
        // one pass.
        if (dumpCompactSorted(toJson(*reread)) != written) {
            return "writing a property list read back gives other text";
        }
        // storedForm must leave a freshly read value unchanged, so reading already gives the
        // stored form.
        if (!(storedForm(*value) == *value)) {
            return "a value read is not in its stored form";
        }
        return std::nullopt;
    });
}

Problem checkDefaultsFile(Bytes bytes) {
    return guarded([&]() -> Problem {
        std::error_code error;
        // The error_code overload reports failure instead of throwing. With no temporary
        // directory, the input is skipped.
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            return std::nullopt;
        }
        // The process id in the folder name keeps fuzzer processes running side by side out of
        // each other's files.
        const std::filesystem::path folder = base / ("ombrix-fuzz-defaults-" + std::to_string(::getpid()));
        // Clears anything left in the folder by an earlier run before the input's file is written.
        // Errors here go into `error` and are not checked.
        std::filesystem::remove_all(folder, error);
        std::filesystem::create_directories(folder, error);
        const Problem problem = checkDomainFile(folder, std::string(bytes.begin(), bytes.end()));
        std::filesystem::remove_all(folder, error);
        return problem;
    });
}

}  // namespace ombrix::fuzz
