// Property checks of the readers of outside input: the panel document, name cleaning, property lists
// and defaults files, the string catalog and its format markers, PNG, the scenario, the host script and
// imported picture files.
//
// Each check takes any bytes, runs its reader on them and checks what must hold for every input, not
// only that nothing crashes: a decoded document is already normalised and read, write, read is a fixed
// point; cleaning a name is idempotent; a corrupt defaults file is kept aside byte for byte; a save then
// a load keeps every value; no reader lets an exception out. It gives the first property that failed,
// or none. The libFuzzer targets (tests/fuzz/targets/) and the replay of the corpora in the tests call
// the same checks, so an input a fuzzer once found fails the ordinary test run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrix::fuzz {

// What went wrong, in words; none when every property held.
using Problem = std::optional<std::string>;
using Bytes = std::span<const uint8_t>;

Problem checkPanelDocumentText(Bytes bytes);
// The bytes choose a document field by field (`FuzzInput`), which is normalised and then stored.
Problem checkPanelDocumentFields(Bytes bytes);
Problem checkNameCleaning(Bytes bytes);
Problem checkPropertyList(Bytes bytes);
// The bytes are a defaults domain's file, read from a temporary folder.
Problem checkDefaultsFile(Bytes bytes);
Problem checkStringCatalog(Bytes bytes);
Problem checkPng(Bytes bytes);
Problem checkScenario(Bytes bytes);
Problem checkHostScript(Bytes bytes);
// The bytes are a picture file the person imports; a copy made of them is a 128 × 128 PNG with something
// visible, placed inside the square.
Problem checkIconImport(Bytes bytes);

struct Target {
    // Also the name of its fuzzer ("<name>_fuzzer") and of its corpus folder (tests/fuzz/corpus/<name>).
    std::string_view name;
    Problem (*check)(Bytes);
};

inline constexpr Target kTargets[] = {
    {"panel_document", checkPanelDocumentText},
    {"panel_document_fields", checkPanelDocumentFields},
    {"name_cleaning", checkNameCleaning},
    {"property_list", checkPropertyList},
    {"defaults_file", checkDefaultsFile},
    {"string_catalog", checkStringCatalog},
    {"png", checkPng},
    {"scenario", checkScenario},
    {"host_script", checkHostScript},
    {"icon_import", checkIconImport},
};

// Runs `check`, turning an exception that escapes it into a problem.
template <typename Check>
Problem guarded(Check&& check) {
    try {
        return check();
    } catch (const std::exception& error) {
        return std::string("an exception escaped: ") + error.what();
    } catch (...) {
        return std::string("an exception escaped");
    }
}

}  // namespace ombrix::fuzz
