/*
 * Maps each BarChange case to its case name and back. Parsing tries the three cases in turn and
 * compares exactly, so "Layout" or "" give no value.
 */
#include "hiding/bar_change.h"

namespace ombrix {

std::string_view rawValue(BarChange change) {
    switch (change) {
        case BarChange::session:
            return "session";
        case BarChange::hiding:
            return "hiding";
        case BarChange::layout:
            return "layout";
    }
    return {};
}

std::optional<BarChange> parseBarChange(std::string_view raw) {
    for (BarChange change : {BarChange::session, BarChange::hiding, BarChange::layout}) {
        if (rawValue(change) == raw) {
            return change;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix
