/*
 * Wraps the software-update framework. It checks the bundle's update address and key, starts the
 * framework's updater and user driver, and exposes their state as observables. `start` creates
 * both framework objects and passes them this object, held weakly, as their delegate; after that
 * the framework calls the delegate methods here. The install callbacks notify the prepare
 * observers, an aborted cycle notifies the ended observers, and a scheduled find is kept as
 * `pendingVersion_` until user attention or the end of the session clears it. Channel and
 * automatic-check changes are persisted or forwarded only when the observed value actually
 * changes.
 */
#include "settings/app_updater.h"

#include <string_view>

#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Spaces and tabs at both ends go; a line break stays and makes the address unusable.
std::string trimmedOfSpacesAndTabs(const std::optional<PropertyListValue>& value) {
    // A missing entry or one that is not a string counts as empty, which `configurationProblem`
    // rejects.
    const std::optional<std::string> text = value ? value->asString() : std::nullopt;
    if (!text) {
        return {};
    }
    const auto first = text->find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text->find_last_not_of(" \t");
    // For "\t ab \t": first is 2 and last is 3, so the substring of length 2 is "ab".
    return text->substr(first, last - first + 1);
}

std::optional<PropertyListValue> entry(const PropertyListDictionary& info, const char* key) {
    const auto found = info.find(key);
    return found == info.end() ? std::nullopt : std::optional(found->second);
}

// A character a URL may hold as written: the unreserved and reserved characters and the percent sign.
bool isURLCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// The scheme and the host of an absolute URL, or none when the text is no URL.
struct URLParts {
    std::string scheme;
    std::string host;
};

// Any character outside `isURLCharacter` rejects the whole text, so an embedded space or line
// break yields no URL.
std::optional<URLParts> urlParts(std::string_view text) {
    for (char c : text) {
        if (!isURLCharacter(c)) {
            return std::nullopt;
        }
    }
    const auto colon = text.find(':');
    // A text with no colon, or one that starts with a colon, has no scheme.
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    URLParts parts;
    parts.scheme = std::string(text.substr(0, colon));
    for (std::size_t i = 0; i < parts.scheme.size(); ++i) {
        const char c = parts.scheme[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The scheme's first character must be a letter; later ones may also be digits, '+', '-'
        // or '.'.
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return std::nullopt;
        }
    }
    std::string_view rest = text.substr(colon + 1);
    // Without "//" there is no authority, so the host stays empty, which `configurationProblem`
    // treats as unusable.
    if (!rest.starts_with("//")) {
        return parts;
    }
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information up to the last '@' is dropped, so for "u@h:443" the authority becomes
    // "h:443".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // A bracketed IPv6 host keeps its brackets; an opening bracket with no closing one rejects the
    // text.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        parts.host = std::string(authority.substr(0, close + 1));
        return parts;
    }
    // The port is dropped, so "h:443" gives the host "h".
    parts.host = std::string(authority.substr(0, authority.find(':')));
    return parts;
}

}  // namespace

std::shared_ptr<AppUpdater> AppUpdater::make(Services services) {
    // The constructor is private, so `make_shared` cannot reach it; owning the object through a
    // `shared_ptr` is also what lets `weak_from_this` in `start` work.
    return std::shared_ptr<AppUpdater>(new AppUpdater(std::move(services)));
}

AppUpdater::AppUpdater(Services services)
    : services_(std::move(services)),
      log_("com.velmorn.ombrix", "updates"),
      receivesBetaUpdates_(services_.defaults && services_.defaults->boolValue(kBetaKey).value_or(false)) {}

std::optional<std::string> AppUpdater::configurationProblem(const PropertyListDictionary& info) {
    const std::string feed = trimmedOfSpacesAndTabs(entry(info, UpdateInfoKey::feedURL));
    const std::string key = trimmedOfSpacesAndTabs(entry(info, UpdateInfoKey::publicKey));
    bool usable = !feed.empty() && !key.empty();
    if (usable) {
        const std::optional<URLParts> url = urlParts(feed);
        // The scheme is compared lowercased, so "HTTPS" passes; a non-https scheme or an empty
        // host fails.
        usable = url && unicode::lowercased(url->scheme) == "https" && !url->host.empty();
    }
    if (usable) {
        return std::nullopt;
    }
    return localized("This copy has no valid update address.");
}

void AppUpdater::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Counted before any early return, so `started` is true after any call, including one that
    // left updates off.
    ++startCalls_;
    if (updater_.peek()) {
        return;
    }
    // Without bundles the information dictionary is empty, so the configuration check below
    // reports a problem.
    const BundleInfo bundle = services_.bundles ? services_.bundles->mainBundle() : BundleInfo{};
    if (std::optional<std::string> problem = configurationProblem(bundle.infoDictionary)) {
        unavailableReason_.setIfChanged(problem);
        log_.notice("updates are off: {}", *problem);
        return;
    }
    // Without a framework nothing is made and `unavailableReason_` keeps whatever it held before.
    if (!services_.framework) {
        return;
    }
    std::shared_ptr<UpdateUserDriver> driver =
        services_.framework->makeStandardUserDriver(bundle, weak_from_this());
    std::shared_ptr<Updater> updater =
        services_.framework->makeUpdater(bundle, bundle, driver, weak_from_this());
    if (std::optional<std::string> error = updater->start()) {
        // Both objects go; a later start makes new ones.
        unavailableReason_.setIfChanged(error);
        log_.error("the update framework did not start: {}", *error);
        return;
    }
    userDriver_ = std::move(driver);
    // Read before the move below, since `updater` is empty after `updater_.set`.
    const bool automatic = updater->automaticallyChecksForUpdates();
    updater_.set(std::move(updater));
    unavailableReason_.setIfChanged(std::nullopt);
    // Mirrors the framework's stored setting, overwriting any value set through
    // `setChecksAutomatically` before start.
    checksAutomatically_.setIfChanged(automatic);
    log_.notice("updates started: channel {}, automatic {}", receivesBetaUpdates_.peek() ? "beta" : "stable",
                automatic);
}

void AppUpdater::setReceivesBetaUpdates(bool receives) {
    // `setIfChanged` reports whether the value changed; the same channel again stores nothing and
    // leaves the cycle running.
    if (!receivesBetaUpdates_.setIfChanged(receives)) {
        return;
    }
    if (services_.defaults) {
        services_.defaults->set(kBetaKey, receives);
    }
    // The cycle under way was for the other channel.
    if (const std::shared_ptr<Updater>& updater = updater_.peek()) {
        updater->resetUpdateCycle();
    }
}

void AppUpdater::setChecksAutomatically(bool checks) {
    // Without an updater only the mirror changes; the framework is called only when its own value
    // differs.
    if (!checksAutomatically_.setIfChanged(checks)) {
        return;
    }
    if (const std::shared_ptr<Updater>& updater = updater_.peek();
        updater && updater->automaticallyChecksForUpdates() != checks) {
        updater->setAutomaticallyChecksForUpdates(checks);
    }
}

void AppUpdater::clearPendingVersion() {
    pendingVersion_.setIfChanged(std::nullopt);
}

void AppUpdater::checkForUpdates() {
    if (const std::shared_ptr<Updater>& updater = updater_.peek()) {
        updater->checkForUpdates();
    }
}

Subscription AppUpdater::addPrepareForUpdateObserver(std::function<void()> observer, Executor executor) {
    return prepareObservers_.add(std::move(observer), std::move(executor));
}

Subscription AppUpdater::addUpdateEndedObserver(std::function<void()> observer, Executor executor) {
    return endedObservers_.add(std::move(observer), std::move(executor));
}

std::set<std::string> AppUpdater::allowedChannels() {
    // Read on each call, so the channel in force is the one stored when the framework asks.
    if (receivesBetaUpdates_.peek()) {
        return {kBetaChannel};
    }
    return {};
}

void AppUpdater::willInstallUpdate(const UpdateItem& item) {
    log_.notice("update {} will install: preparing to quit", item.displayVersion);
    prepareObservers_.notify();
}

bool AppUpdater::shouldRelaunchApplication() {
    // Always allows the relaunch; this is one of the three places that notify the prepare
    // observers around an install.
    prepareObservers_.notify();
    return true;
}

void AppUpdater::willRelaunchApplication() {
    log_.notice("the update framework will relaunch Ombrix");
    prepareObservers_.notify();
}

void AppUpdater::updateCycleAborted(const UpdateCycleError& error) {
    log_.info("update cycle ended: {} {}", error.domain, error.code);
    endedObservers_.notify();
}

void AppUpdater::willHandleShowingUpdate(bool handlesShowing, const UpdateItem& item) {
    // When the driver shows the update itself there is nothing to offer in the menu.
    if (handlesShowing) {
        return;
    }
    pendingVersion_.setIfChanged(item.displayVersion);
    log_.notice("update {} found by a scheduled check; offered in the menu", item.displayVersion);
}

void AppUpdater::didReceiveUserAttention(const UpdateItem& /*item*/) {
    clearPendingVersion();
}

void AppUpdater::willFinishUpdateSession() {
    clearPendingVersion();
}

}  // namespace ombrix
