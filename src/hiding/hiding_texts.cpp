/*
 * Builds short English texts from sets of keys, counting the keys that carry the system unit
 * prefix instead of naming them.
 */
#include "hiding/hiding_texts.h"

#include <vector>

#include "menubar/system_item_units.h"

namespace ombrix {

namespace {

bool isUnitKey(const std::string& key) {
    // `rfind` started at position 0 can only match at the very start, so this is a prefix test: a
    // key with the prefix later inside it does not count.
    return key.rfind(SystemItemUnits::kUnitIDPrefix, 0) == 0;
}

}  // namespace

std::string keyListText(const std::set<std::string>& keys) {
    std::vector<std::string> elements;
    size_t unitCount = 0;
    for (const std::string& key : keys) {
        if (isUnitKey(key)) {
            ++unitCount;
        } else {
            elements.push_back(key);
        }
    }
    // The system items always come after the app keys. For example, {"a.app", "b.app", two
    // prefixed keys} gives "a.app, b.app, 2 system items".
    if (unitCount == 1) {
        elements.emplace_back("a system item");
    } else if (unitCount >= 2) {
        elements.push_back(std::to_string(unitCount) + " system items");
    }
    if (elements.empty()) {
        return "nothing";
    }
    std::string text;
    for (const std::string& element : elements) {
        if (!text.empty()) {
            text += ", ";
        }
        text += element;
    }
    return text;
}

std::string systemItemSuffix(const std::set<std::string>& unitIDs) {
    if (unitIDs.empty()) {
        return "";
    }
    if (unitIDs.size() == 1) {
        return " and 1 system item";
    }
    return " and " + std::to_string(unitIDs.size()) + " system items";
}

}  // namespace ombrix
