// Below macOS 27: bringing a hidden icon into view and pressing it there, with a posted click as the
// last resort.
#include <utility>

#include "opening/item_opener.h"

namespace ombrix {

ItemOpener::StrategyResult ItemOpener::answerOf(StrategyResult::Kind kind, std::string reason) {
    StrategyResult result;
    result.kind = kind;
    result.reason = std::move(reason);
    return result;
}

ItemOpener::ItemOpener(Environment environment, HoldServices holds, RevealServices reveals)
    : ItemOpener(std::move(environment), std::move(holds)) {
    reveals_ = std::move(reveals);
}

}  // namespace ombrix
