// The opener over a simulated Mac, with its Accessibility and window list counted so that a test can
// tell whether a wait read again.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "opening/item_opener.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// The pid of the app whose item a test opens.
inline constexpr pid_t kApp = 501;

// Every call goes to the world's; `copies` counts attribute reads.
class CountingAccessibility final : public Accessibility {
public:
    explicit CountingAccessibility(std::shared_ptr<Accessibility> inner) : inner_(std::move(inner)) {}

    bool isProcessTrusted() const override { return inner_->isProcessTrusted(); }
    bool isProcessTrustedWithOptions(bool prompt) override {
        return inner_->isProcessTrustedWithOptions(prompt);
    }
    AXUIElement createApplication(pid_t pid) override { return inner_->createApplication(pid); }
    AXUIElement createSystemWide() override { return inner_->createSystemWide(); }
    std::optional<pid_t> pid(AXUIElement element) const override { return inner_->pid(element); }
    AXError setMessagingTimeout(AXUIElement element, float seconds) override {
        return inner_->setMessagingTimeout(element, seconds);
    }
    AXCopyResult copyAttributeValue(AXUIElement element, const std::string& attribute) override {
        ++copies;
        return inner_->copyAttributeValue(element, attribute);
    }
    AXCopyResult copyMultipleAttributeValues(AXUIElement element, const std::vector<std::string>& attributes,
                                             bool stopOnError) override {
        ++copies;
        return inner_->copyMultipleAttributeValues(element, attributes, stopOnError);
    }
    AXCopyResult copyActionNames(AXUIElement element) override { return inner_->copyActionNames(element); }
    AXError performAction(AXUIElement element, const std::string& action) override {
        return inner_->performAction(element, action);
    }
    std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(pid_t pid,
                                                                      AXObserverCallback callback) override {
        return inner_->createObserver(pid, std::move(callback));
    }

    std::atomic<int> copies{0};

private:
    std::shared_ptr<Accessibility> inner_;
};

class CountingWindowList final : public WindowList {
public:
    explicit CountingWindowList(std::shared_ptr<WindowList> inner) : inner_(std::move(inner)) {}

    std::optional<PropertyListValue> copyWindowInfoList(WindowListOption option,
                                                        WindowNumber relativeTo) const override {
        ++reads;
        return inner_->copyWindowInfoList(option, relativeTo);
    }
    int windowLevel(WindowLevelKey key) const override { return inner_->windowLevel(key); }

    mutable std::atomic<int> reads{0};

private:
    std::shared_ptr<WindowList> inner_;
};

class ItemOpenerTest : public WorldTest {
protected:
    // Builds the world and an opener over it. Items whose owner is in `systemOwners` are system items.
    void make(const WorldBuilder& builder) {
        world = build(builder);
        Platform platform = world->platform();
        accessibility = std::make_shared<CountingAccessibility>(platform.accessibility);
        windowList = std::make_shared<CountingWindowList>(platform.windowList);
        program = std::make_shared<ProgramContext>();
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        displays = [geometry] {
            std::vector<MenuPlacement::Display> displays;
            for (const ScreenInfo& screen : geometry->screens()) {
                const Rect frame = geometry->toAX(screen.frame);
                const double bar = geometry->menuBarHeight(screen);
                displays.push_back({frame, Rect(frame.minX(), frame.minY(), frame.width(), bar)});
            }
            return displays;
        };
        ItemOpener::Environment env{
            accessibility,
            platform.workspace,
            windowList,
            platform.displays,
            platform.screens,
            platform.statusBar,
            platform.quartzEvents,
            platform.windows,
            program,
            displays,
            [this](const MenuBarItem& item) -> std::optional<std::string> {
                if (item.owner.bundleID && systemOwners.contains(*item.owner.bundleID)) {
                    return "system:" + item.axIdentifier.value_or("unnamed");
                }
                return std::nullopt;
            },
        };
        opener = std::make_unique<ItemOpener>(std::move(env));
    }

    // The item of the app with `pid` at `index` among its items, as a reading gives it.
    MenuBarItem item(pid_t pid, int64_t index, std::optional<std::string> bundleID = {}) const {
        MenuBarItem item;
        item.pid = pid;
        item.index = index;
        item.owner.bundleID = std::move(bundleID);
        if (std::optional<SimStatusItemView> v = view(pid, index)) {
            item.axIdentifier = v->identifier;
        }
        return item;
    }
    // The app's items in the order its Accessibility children list them.
    std::optional<SimStatusItemView> view(pid_t pid, int64_t index = 0) const {
        std::vector<SimStatusItemView> views;
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.ownerPID == pid) {
                views.push_back(v);
            }
        }
        std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        if (index < 0 || static_cast<size_t>(index) >= views.size()) {
            return std::nullopt;
        }
        return views[static_cast<size_t>(index)];
    }

    // Runs `task` as a detached task and keeps its value once it finishes.
    template <typename T>
    struct Running {
        std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
        std::shared_ptr<std::optional<Instant>> finishedAt = std::make_shared<std::optional<Instant>>();
        TaskHandle handle;
        bool finished() const { return value->has_value(); }
        const T& operator*() const { return **value; }
    };
    template <typename T>
    static Task<void> keep(Task<T> task, std::shared_ptr<std::optional<T>> value,
                           std::shared_ptr<std::optional<Instant>> finishedAt) {
        T result = co_await std::move(task);
        *finishedAt = Runtime::current().clock().now();
        value->emplace(std::move(result));
    }
    template <typename T>
    Running<T> run(Task<T> task) {
        Running<T> running;
        running.handle = spawn(keep(std::move(task), running.value, running.finishedAt));
        return running;
    }
    // Runs the task to its end on the virtual clock and gives its value.
    template <typename T>
    T await(Task<T> task, Duration limit = std::chrono::seconds(10)) {
        Running<T> running = run(std::move(task));
        runUntilIdle();
        const Instant end = now() + limit;
        while (!running.finished() && now() < end) {
            advance(milliseconds(1));
        }
        EXPECT_TRUE(running.finished());
        return running.finished() ? *running : T{};
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<CountingAccessibility> accessibility;
    std::shared_ptr<CountingWindowList> windowList;
    std::shared_ptr<ProgramContext> program;
    std::set<std::string> systemOwners;
    // Every screen with its menu bar strip, as the opener's geometry gives them.
    std::function<std::vector<MenuPlacement::Display>()> displays;
    std::unique_ptr<ItemOpener> opener;
};

}  // namespace ombrix::testing
