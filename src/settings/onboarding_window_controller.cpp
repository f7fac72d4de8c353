/*
 * Runs the one onboarding window. window() makes the AgentWindow on first use. show() builds a new
 * OnboardingModel and hosting view only when the window is not visible. windowWillClose() stops
 * and drops the model and removes the hosting view one main-loop turn later. The window observers,
 * the appearance observer, the model's callbacks and that deferred clean-up all capture the
 * controller through a weak_ptr, so none of them keeps it alive. weak_from_this() needs the
 * controller to be owned by a shared_ptr, which is why make() is the only way to build one.
 */
#include "settings/onboarding_window_controller.h"

#include "runtime/executor.h"
#include "runtime/log.h"
#include "runtime/string_catalog.h"
#include "settings/onboarding_view.h"

namespace ombrix {

namespace {

Logger onboardingLog() {
    return Logger("com.velmorn.ombrix", "settings");
}

}  // namespace

std::shared_ptr<OnboardingWindowController> OnboardingWindowController::make(
    std::optional<Services> services) {
    // Uses plain new because the constructor is private and make_shared cannot reach it; the
    // shared_ptr ownership is what lets weak_from_this() work later.
    return std::shared_ptr<OnboardingWindowController>(new OnboardingWindowController(std::move(services)));
}

OnboardingWindowController::OnboardingWindowController(std::optional<Services> services)
    : services_(std::move(services)) {}

std::shared_ptr<Window> OnboardingWindowController::window() {
    // Without services there is no window, so show() only counts.
    if (!services_) {
        return nullptr;
    }
    if (!window_) {
        makeWindow();
    }
    return window_->window();
}

void OnboardingWindowController::makeWindow() {
    // The window starts at the content size at the origin; each showing sets the content size
    // again and centres the window.
    window_ = std::make_unique<AgentWindow>(
        *services_->windows, Rect(0, 0, OnboardingView::kSize.width, OnboardingView::kSize.height),
        kStyleMask, services_->outside);
    const std::shared_ptr<Window>& window = window_->window();
    window->setTitle(localized("Welcome to Ombrix"));
    // Adds moveToActiveSpace to the existing behaviour, so the window joins the Space in use when
    // ordered front.
    window->setCollectionBehavior(window->collectionBehavior() | WindowCollectionBehavior::moveToActiveSpace);
    std::weak_ptr<OnboardingWindowController> weak = weak_from_this();
    // The Subscription fields keep both observers registered for as long as the controller lives.
    becameKey_ = window->observe(WindowNotification::didBecomeKey, [weak] {
        if (auto self = weak.lock()) {
            self->windowDidBecomeKey();
        }
    });
    willClose_ = window->observe(WindowNotification::willClose, [weak] {
        if (auto self = weak.lock()) {
            self->windowWillClose();
        }
    });
    if (services_->appearance) {
        appearance_ = std::make_unique<ui::AppearanceEnvironment>(services_->appearance);
        // Each appearance change passes the hosting view's current environment through
        // appearance_->values. A change that comes while no hosting view exists is skipped,
        // because show() applies the values when it makes one.
        appearanceChanged_ = appearance_->observe([weak] {
            auto self = weak.lock();
            if (self && self->hosting_) {
                self->hosting_->setEnvironment([&self](ui::EnvironmentValues& environment) {
                    environment = self->appearance_->values(std::move(environment));
                });
            }
        });
    }
}

void OnboardingWindowController::show() {
    // Counted before any check, so a show with no services, or one that fails, still counts.
    ++timesShown_;
    const std::shared_ptr<Window> shown = window();
    if (!shown) {
        onboardingLog().debug("onboarding window asked to show");
        return;
    }
    // A show while the window is on screen skips this block and only brings it forward, keeping
    // the model and its step.
    if (!shown->isVisible()) {
        std::shared_ptr<SettingsPermissions> permissions = services_->outside->onboardingPermissions();
        // With no permissions object the show stops after logging. The window stays hidden and the
        // count has already risen.
        if (!permissions) {
            onboardingLog().error("onboarding cannot show: the application is gone");
            return;
        }
        std::weak_ptr<OnboardingWindowController> weak = weak_from_this();
        OnboardingModel::Services modelServices{
            .permissions = std::move(permissions),
            .defaults = services_->defaults,
            .launchAtLogin = services_->launchAtLogin,
            .canHide = services_->outside->isAllowedLocation(),
            .locationProblem = services_->outside->locationProblem(),
            .moveToApplications = services_->moveToApplications,
            .makeAppList = services_->makeAppList,
        };
        OnboardingModel::Callbacks callbacks{
            .finish =
                [weak] {
                    // Finishing only closes the window; dropping the model is left to
                    // windowWillClose().
                    if (auto self = weak.lock(); self && self->window_) {
                        self->window_->window()->close();
                    }
                },
            .accessibilityGranted =
                [weak] {
                    if (auto self = weak.lock()) {
                        self->bringForward();
                    }
                },
        };
        model_ = OnboardingModel::make(std::move(modelServices), std::move(callbacks));
        // The previous hosting view is released before the new one is made over the same window.
        hosting_.reset();
        ui::HostingView::Options hosting = services_->hosting;
        if (appearance_) {
            // The appearance values go into the options from the start, so the first draw already
            // uses the system's appearance.
            hosting.environment = appearance_->values(std::move(hosting.environment));
        }
        hosting_ = std::make_unique<ui::HostingView>(OnboardingView{model_, services_->pages}, shown,
                                                     std::move(hosting));
        // Size and centring are applied on every new showing. start() runs only after the hosting
        // view holds the new model.
        shown->setContentSize(OnboardingView::kSize);
        shown->center();
        model_->start();
        onboardingLog().info("onboarding shown on step {}", static_cast<int>(model_->step()));
    }
    // Also reached when the window was already visible, in which case this is the only effect of
    // the call.
    bringForward();
}

void OnboardingWindowController::bringForward() {
    if (!window_) {
        return;
    }
    // Activates the application first, so making the window key also brings the application
    // forward.
    services_->application->activate();
    window_->window()->makeKeyAndOrderFront();
    // Forward even when another app keeps the front: the person granted a permission in System Settings.
    window_->window()->orderFront();
}

void OnboardingWindowController::windowDidBecomeKey() {
    // The Choose Apps page shows whether the login item waits for approval in System Settings.
    spawn(services_->launchAtLogin->refresh());
}

void OnboardingWindowController::windowWillClose() {
    // A close notice that arrives once the window shows again belongs to the showing before; the new
    // showing keeps its model.
    if (window_ && window_->window()->isVisible()) {
        return;
    }
    if (model_) {
        model_->windowWillClose();
    }
    // Drops the model even when there was none, so model() reports none while the window is
    // closed.
    model_.reset();
    // The hosting view is not released inside the close notice itself but on a later main-loop
    // turn, and only if the window is still hidden and no new model exists by then.
    Executor::mainLoop().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->window_ && !self->window_->window()->isVisible() && !self->model_) {
            // The hosting view holds the last showing's model; a show in between has its own content.
            self->hosting_.reset();
        }
    });
}

}  // namespace ombrix
