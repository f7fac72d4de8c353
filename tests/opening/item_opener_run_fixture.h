// The opener's requests and runs over a simulated Mac on the virtual clock: the holds' world, a catalog
// whose snapshot a test sets, and strategies scripted step by step (how long each takes, the lease it
// takes, parks or hands on, and what it answers).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "item_opener_holds_fixture.h"
#include "opening/opener_geometry.h"
#include "runtime/observation.h"

namespace ombrix::testing {

using Outcome = ItemOpener::OpenOutcome;
using OutcomeKind = ItemOpener::OpenOutcome::Kind;
using ResultKind = StrategyResult::Kind;

// What one scripted strategy does.
struct ScriptedStep {
    Duration takes{0};
    ResultKind answers = ResultKind::failed;
    std::string reason = "nothing opened";
    bool handsOnLease = false;          // takes a lease and hands it on in an answer that carries one
    bool parksLease = false;            // takes a lease and parks it for the strategies that follow
    bool ignoresCancel = false;         // answers as scripted even when the open was cancelled meanwhile
    bool leavesPress = false;           // leaves a press that showed nothing yet
    bool provesUndrawn = false;         // finds that the icon does not draw with everything shown
    std::optional<OpenStrategy> by;     // whose press opened it, when another's
    bool appWindow = false;             // what opened is the app's own window
    bool notesPlacedAndPeeked = false;  // placed the icon alone and pressed it beside the chevron
    std::function<MenuSessionMonitor::Evidence()> opens;  // what opened, when a menu really opens
};

class ScriptedStrategies final : public StrategyRunner {
public:
    explicit ScriptedStrategies(std::shared_ptr<HidingController> hiding) : hiding_(std::move(hiding)) {}

    Task<StrategyResult> run(OpenStrategy strategy, OpenAttempt& attempt) override {
        return play(strategy, attempt);
    }
    std::optional<UnitPlan> plan(const MenuBarItem&, const std::string& label, bool) override {
        if (!plansWithLease) {
            return std::nullopt;
        }
        planLease = lease(label);
        return UnitPlan{.identifier = "system:test", .lease = planLease};
    }
    Task<OpenRunResult> runPlan(UnitPlan plan, std::string, std::string, Instant) override {
        plan.lease->end("the plan ran");
        co_return OpenRunResult{Outcome::of(OutcomeKind::cancelled), std::nullopt};
    }

    std::map<OpenStrategy, ScriptedStep> steps;  // a strategy without a step fails at once
    std::vector<OpenStrategy> tried;
    std::vector<std::shared_ptr<RevealLease>> leases;
    bool plansWithLease = false;
    std::shared_ptr<RevealLease> planLease;
    // The windows on screen before a press that leaves it unanswered are read here.
    std::shared_ptr<MenuSessionMonitor> sessions;

private:
    std::shared_ptr<RevealLease> lease(const std::string& label) {
        auto made =
            std::make_shared<RevealLease>(hiding_, RevealLease::Reveal{.showsEverything = true}, label,
                                          Logger(std::string(kLogSubsystem), "open"), false, seconds(60));
        leases.push_back(made);
        return made;
    }

    Task<StrategyResult> play(OpenStrategy strategy, OpenAttempt& attempt) {
        tried.push_back(strategy);
        const ScriptedStep step = steps.contains(strategy) ? steps.at(strategy) : ScriptedStep{};
        std::shared_ptr<RevealLease> taken;
        if (step.handsOnLease || step.parksLease) {
            taken = lease(attempt.label);
        }
        if (step.parksLease) {
            attempt.placedLease = taken;
        }
        const Instant pressedAt = Runtime::current().clock().now();
        std::set<uint32_t> before;
        if (step.leavesPress && sessions) {
            before = co_await sessions->onScreenWindowIDs();
        }
        if (step.takes > Duration{0}) {
            co_await sleepFor(step.takes);
        }
        StrategyResult result;
        if (!step.ignoresCancel && co_await isCancelled()) {
            if (step.handsOnLease) {
                taken->end("cancelled");
            }
            result.kind = ResultKind::cancelled;
            co_return result;
        }
        if (step.leavesPress) {
            attempt.unansweredPress = UnansweredPress{strategy, std::move(before), pressedAt};
        }
        attempt.isProvenUndrawn = attempt.isProvenUndrawn || step.provesUndrawn;
        if (step.notesPlacedAndPeeked) {
            attempt.placed = true;
            attempt.peeked = true;
        }
        result.kind = step.answers;
        result.reason = step.reason;
        result.by = step.by.value_or(strategy);
        if (step.answers == ResultKind::opened) {
            MenuSessionMonitor::Evidence evidence;
            evidence.openedAt = Runtime::current().clock().now();
            evidence.hasAppWindow = step.appWindow;
            result.evidence = step.opens ? step.opens() : evidence;
        }
        if (step.answers == ResultKind::awaitingClick) {
            result.deadline = Runtime::current().clock().now() + seconds(8);
        }
        if (step.handsOnLease) {
            result.lease = taken;
        }
        co_return result;
    }

    std::shared_ptr<HidingController> hiding_;
};

class OpenRunTest : public HoldsTest {
public:
    // The app "com.example.a" (pid 501, one item), hidden, with an opener whose strategies are scripted.
    // `builder` gives another world, which must hold that app.
    void makeRun(int major = 26, std::optional<WorldBuilder> builder = std::nullopt) {
        WorldBuilder world = builder.value_or(WorldBuilder().display(1000, 800).app(
            AppBuilder("com.example.a", "A").pid(kHeldApp).agent().items(1)));
        make({major, 2}, world.version(major));
        preferences->setHidden("com.example.a", true);
        mechanism->holdsAnything = true;
        start();
        scripted = std::make_shared<ScriptedStrategies>(controller);
        Platform platform = this->world->platform();
        ItemOpener::RequestServices requests;
        requests.catalog = catalog;
        requests.hiding = controller;
        requests.preferences = preferences;
        requests.processes = platform.processes;
        requests.codeSignatures = platform.codeSignatures;
        requests.fileSystem = platform.fileSystem;
        requests.systemItemName = [](const std::string& id) -> std::optional<std::string> {
            return id == "system:spotlight" ? std::optional<std::string>("Spotlight") : std::nullopt;
        };
        requests.strategies = [scripted = scripted](const StrategyKit&) { return scripted; };
        makeOpener(major, std::move(requests));
        scripted->sessions = sessions;
        // Every value `isBusy` takes after a change the observation heard of, in order.
        busyChanges.clear();
        busy = observeContinuously([this] { (void)opener->isBusy(); },
                                   [this] { busyChanges.push_back(opener->isBusy()); });
    }

    // The app's item as the catalog lists it, drawn at `x` when given.
    MenuBarItem listed(std::optional<double> x = std::nullopt,
                       InstallLocation location = InstallLocation::applications) const {
        MenuBarItem item = catalogItem("com.example.a", kHeldApp, 0, x, location);
        item.owner.name = "A";
        return item;
    }
    // The catalog publishes a snapshot of these items, and reads them again on every later scan.
    void publish(std::vector<MenuBarItem> items) {
        readings->script.assign(kRereads, reading(std::move(items)));
        catalog->requestScan("test", false);
        advance(seconds(1));
    }

    // An open started now; its outcome once it answered.
    struct Request {
        std::shared_ptr<std::optional<Outcome>> outcome = std::make_shared<std::optional<Outcome>>();
        TaskHandle handle;
    };
    Request request(MenuBarItem item, ItemOpener::Action action = ItemOpener::Action::primary,
                    bool quiet = false) {
        Request started;
        started.handle = spawn(opener->open(std::move(item), action, quiet),
                               [outcome = started.outcome](Outcome value) { *outcome = std::move(value); });
        return started;
    }
    // Opens the item and runs the virtual clock until the open answered.
    Outcome openNow(MenuBarItem item, ItemOpener::Action action = ItemOpener::Action::primary,
                    bool quiet = false) {
        Request started = request(std::move(item), action, quiet);
        for (int step = 0; step < 10000 && !started.outcome->has_value(); ++step) {
            advance(milliseconds(1));
        }
        EXPECT_TRUE(started.outcome->has_value());
        return started.outcome->value_or(Outcome::of(OutcomeKind::cancelled));
    }
    // The order line of the last run, from "order " on.
    std::string orderLine() const {
        std::string found;
        for (const LogEntry& entry : log.entries("open")) {
            if (entry.message.find("): order ") != std::string::npos) {
                found = entry.message;
            }
        }
        return found;
    }
    // Every "open" line, in order.
    Strings openLines() const {
        Strings lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    bool logged(const std::string& line) const {
        const Strings lines = openLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string screens() const { return OpenerGeometry::screensSignature(*world->platform().screens); }

    static constexpr size_t kRereads = 64;

    std::shared_ptr<ScriptedStrategies> scripted;
    std::vector<bool> busyChanges;
    Subscription busy;
};

}  // namespace ombrix::testing
