#include "separator/moves/separator_wait.h"

#include "separator/moves/detail/number_text.h"

namespace ombrix {

namespace {

std::string secondsText(Duration duration) {
    return detail::oneDecimalText(toSeconds(duration));
}

}  // namespace

std::string SeparatorWait::summary(Instant now) const {
    if (now - last > kCurrentFor) {
        return "no; the last wait, for " + reason + ", ended " + secondsText(now - last) + " s ago after " +
               secondsText(last - since) + " s";
    }
    return reason + ", for " + secondsText(now - reasonSince) + " s; waiting " + secondsText(now - since) +
           " s in all, " + std::to_string(changes) + " changes, last asked " + secondsText(now - last) +
           " s ago";
}

}  // namespace ombrix
