/*
 * Mediates between the Theme settings views and the stored main theme. Reads start from
 * storedTheme() and lay unsaved drafts on top: draft_ for the Custom values and adjustmentDraft_
 * for the current preset's tuning. choice() and resolved() combine both to draw any preset. Every
 * write goes through commit(), commitAdjustment() or select(), and each ends in setMainTheme().
 * Slider drags keep edits as drafts until setDraggingStrength(false); colour edits wait in draft_
 * for a delayed write that a later edit restarts; Blend point drags hold their draft until the
 * drag ends. Strength warnings are held still during drags and announced once each afterwards. The
 * model also runs the preview panel, the menu bar background flag and the preview pictures.
 */
#include "settings/theme/theme_settings_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "config/ombrix.h"
#include "config/stored_enum.h"
#include "menubar/os_version_flags.h"
#include "runtime/main_thread.h"
#include "settings/theme/theme_preview_rules.h"
#include "settings/theme/theme_text.h"
#include "themes/freeform_field.h"

namespace ombrix {

namespace {

using PanelTheme::Preset;
using PanelTheme::StrengthWarning;

// A slider value closer than this to its neutral value stores nothing.
constexpr double kNeutralBand = 0.0005;
// Blend points: at most this many, at least this many remain after a removal.
constexpr std::size_t kMaxPoints = 5;
constexpr std::size_t kMinPointsAfterRemoval = 2;
// `addPoint()` looks for room on a grid of this many steps per side.
constexpr int kRoomGridSteps = 8;
// Where the seed colours of a new Blend go, in order.
constexpr std::array<std::pair<double, double>, 3> kSeedPositions{{{0.2, 0.2}, {0.8, 0.8}, {0.8, 0.2}}};
// Alpha is compared in steps of 1/255, the resolution of the hexadecimal field.
constexpr double kByteScale = 255;
// Tint fractions are compared as whole percentages.
constexpr double kPercent = 100;

// Callers reject non-finite values before clamping.
double clampedUnit(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// Adjustments are stored in a map keyed by the preset's stored name.
std::string key(Preset preset) {
    return std::string(storedName(preset));
}

bool isFinite(const RGBAColor& color) {
    return std::isfinite(color.red) && std::isfinite(color.green) && std::isfinite(color.blue) &&
           std::isfinite(color.alpha);
}

// Colours the person cannot tell apart in the colour panel's hexadecimal field count as the same.
bool sameColor(const RGBAColor& a, const RGBAColor& b) {
    // RGB is compared through its hex text and alpha rounded to bytes: alpha 0.500 gives
    // lround(127.5) = 128 and 0.501 gives lround(127.755) = 128, so the two count as equal.
    return PanelTheme::hexText(a.red, a.green, a.blue) == PanelTheme::hexText(b.red, b.green, b.blue) &&
           std::lround(a.alpha * kByteScale) == std::lround(b.alpha * kByteScale);
}

}  // namespace

// The model is made only as a shared_ptr, because weak_from_this() in the delayed tasks and the
// activation callback needs that ownership.
std::shared_ptr<ThemeSettingsModel> ThemeSettingsModel::make(Services services,
                                                             std::vector<PreviewPicture> previewPictures) {
    // The preview pictures are set before the first announcement check.
    std::shared_ptr<ThemeSettingsModel> model(new ThemeSettingsModel(std::move(services)));
    model->previewPictures_.setIfChanged(std::move(previewPictures));
    // A warning already showing when Settings opens is not news.
    model->announcedWarning_ = model->strengthWarning();
    return model;
}

ThemeSettingsModel::ThemeSettingsModel(Services services) : services_(std::move(services)) {}

// Pending writes and announcements are cancelled with the model; their tasks hold only weak
// pointers to it.
ThemeSettingsModel::~ThemeSettingsModel() {
    colorWrite_.cancel();
    warningAnnouncement_.cancel();
}

// ---- reading

std::optional<ThemeChoice> ThemeSettingsModel::storedTheme() const {
    // The main Ombrix's own theme takes precedence; otherwise the document-wide theme applies.
    const PanelConfig& document = services_.preferences->panelConfig();
    if (std::optional<Ombrix> main = document.ombrix(Ombrix::kMainID); main && main->theme) {
        return main->theme;
    }
    return document.theme;
}

PanelTheme::CustomValues ThemeSettingsModel::custom() const {
    // An unsaved draft (a colour awaiting its write or a drag in progress) shadows the stored
    // Custom values.
    if (const std::optional<PanelTheme::CustomValues>& pending = draft_.get()) {
        return *pending;
    }
    return PanelTheme::customValues(storedTheme());
}

Preset ThemeSettingsModel::preset() const {
    return PanelTheme::preset(storedTheme());
}

// Falls back to System when the stored preset is not offered on this OS version, which matches how
// the preview draws it.
Preset ThemeSettingsModel::selectedSwatch() const {
    const Preset stored = preset();
    const std::vector<Preset> offered = PanelTheme::presetsOffered(services_.environment->osVersion());
    return std::ranges::find(offered, stored) != offered.end() ? stored : Preset::system;
}

PanelTheme::Glass ThemeSettingsModel::customGlass() const {
    const PanelTheme::Glass glass = custom().glass;
    const std::vector<PanelTheme::Glass> offered =
        PanelTheme::customGlassChoices(services_.environment->osVersion());
    // Falls back to Frosted for a glass this OS cannot draw, so both the pop-up and the slider
    // rows treat it as Frosted.
    return std::ranges::find(offered, glass) != offered.end() ? glass : PanelTheme::Glass::frosted;
}

ThemeSettingsModel::SliderRows ThemeSettingsModel::sliderRows() const {
    const Preset selected = preset();
    SliderRows rows;
    // System and Clear have no Strength slider.
    rows.showsStrength = selected != Preset::system && selected != Preset::clear;
    rows.showsGlassLevel = selected == Preset::frost || selected == Preset::graphite ||
                           selected == Preset::ombrix ||
                           (selected == Preset::custom && customGlass() != PanelTheme::Glass::solid);
    return rows;
}

// Builds the theme as it would be stored if `preset` were chosen now, including any drafts, so a
// swatch previews unsaved edits.
std::optional<ThemeChoice> ThemeSettingsModel::choice(Preset preset) const {
    const std::optional<ThemeChoice> stored = storedTheme();
    std::optional<ThemeChoice> result;
    if (preset == Preset::custom) {
        // Custom is rebuilt from custom(), so a pending draft is included, while the other
        // presets' stored tuning is kept.
        ThemeChoice values = custom().themeChoice();
        values.adjustments = stored ? stored->adjustments : std::nullopt;
        result = std::move(values);
    } else {
        result = PanelTheme::choosing(preset, stored);
    }
    const std::optional<ThemeAdjustment>& pending = adjustmentDraft_.get();
    // The adjustment draft belongs to the current preset only; the other swatches draw their
    // stored tuning.
    if (pending && preset == this->preset()) {
        if (!result) {
            // A preset with no choice of its own gets a bare one, so the draft has somewhere to
            // go.
            result = ThemeChoice{.preset = key(preset)};
        }
        std::map<std::string, ThemeAdjustment> adjustments =
            result->adjustments.value_or(std::map<std::string, ThemeAdjustment>{});
        // A neutral adjustment removes the preset's entry. Removing the last entry turns the map
        // into nullopt instead of leaving it empty.
        if (pending->isNeutral()) {
            adjustments.erase(key(preset));
        } else {
            adjustments[key(preset)] = *pending;
        }
        result->adjustments = adjustments.empty()
                                  ? std::nullopt
                                  : std::optional<std::map<std::string, ThemeAdjustment>>(adjustments);
    }
    return result;
}

// Returns the draft if there is one, else the stored entry for the current preset, else a
// default-constructed adjustment.
ThemeAdjustment ThemeSettingsModel::adjustment() const {
    if (const std::optional<ThemeAdjustment>& pending = adjustmentDraft_.get()) {
        return *pending;
    }
    const std::optional<ThemeChoice> stored = storedTheme();
    if (stored && stored->adjustments) {
        if (auto found = stored->adjustments->find(key(preset())); found != stored->adjustments->end()) {
            return found->second;
        }
    }
    return ThemeAdjustment{};
}

double ThemeSettingsModel::baseStrength() const {
    // The preset's base look with no tuning, taken for the Mac's appearance; presets without a
    // look count as 0. Strength offsets are stored relative to this value.
    const std::optional<PanelTheme::Look> look = PanelTheme::look(preset(), {});
    if (!look) {
        return 0;
    }
    return services_.environment->macAppearance() == PanelTheme::Appearance::dark ? look->darkStrength
                                                                                  : look->lightStrength;
}

// Resolves `preset` for the panel surface from choice(), including drafts, and from the current
// environment.
PanelTheme::Resolved ThemeSettingsModel::resolved(Preset preset) const {
    const PanelThemeEnvironment& environment = *services_.environment;
    PanelTheme::Input input(environment.osVersion());
    input.theme = choice(preset);
    input.surface = PanelTheme::Surface::panel;
    input.macAppearance = environment.macAppearance();
    input.reduceTransparency = environment.reduceTransparency();
    input.increaseContrast = environment.increaseContrast();
    input.accent = environment.accent();
    input.dotColor = services_.preferences->panelConfig().inForce().notificationSettings().color;
    // During either kind of drag the resolver is told to hold its warning.
    input.holdsWarning = isDraggingStrength_.get() || isDraggingPoint_.get();
    return PanelTheme::resolve(input);
}

StrengthWarning ThemeSettingsModel::strengthWarning() const {
    // While a drag is in progress the warning stays as it was at the drag's start, so it does not
    // flicker as the value passes thresholds.
    if (isDraggingStrength_.get() || isDraggingPoint_.get()) {
        return heldWarning_;
    }
    return resolved(preset()).strengthWarning;
}

// The Clear caption warns about legibility only for Clear with Liquid Glass in effect, and only
// while the tint is below 100%.
std::optional<ThemeSettingsModel::ClearTintCaption> ThemeSettingsModel::clearTintCaption() const {
    const PanelThemeEnvironment& environment = *services_.environment;
    if (preset() != Preset::clear ||
        !PanelTheme::isLiquidGlassEffective(environment.osVersion(), environment.reduceTransparency(),
                                            environment.increaseContrast())) {
        return std::nullopt;
    }
    const double tint = clearTintValue();
    // The tint is capped at 1 and then rounded: 0.996 rounds to 100 and hides the caption, 0.994
    // rounds to 99 and keeps it, and 0 always keeps it.
    if (tint > 0 && std::round(std::min(tint, 1.0) * kPercent) >= kPercent) {
        return std::nullopt;
    }
    // On clear glass a light Mac's dark labels fade over dark backgrounds, a dark Mac's light ones over
    // light backgrounds.
    return environment.macAppearance() == PanelTheme::Appearance::light ? ClearTintCaption::overDark
                                                                        : ClearTintCaption::overLight;
}

std::optional<ThemeSettingsModel::Footer> ThemeSettingsModel::footer() const {
    const PanelThemeEnvironment& environment = *services_.environment;
    // Reduce Transparency wins over the OS reason because it makes every panel solid.
    if (environment.reduceTransparency()) {
        return Footer::reduceTransparency;
    }
    if (!environment.osVersion().hasLiquidGlass()) {
        // Before Liquid Glass, a stored Clear gets its own explanation.
        return preset() == Preset::clear ? Footer::macOS15StoredClear : Footer::macOS15;
    }
    return std::nullopt;
}

double ThemeSettingsModel::strengthValue() const {
    const Preset selected = preset();
    // Custom keeps its strength as an absolute value; the other presets report the resolved
    // strength, base plus offset.
    return selected == Preset::custom ? custom().strength : resolved(selected).strength;
}

// Reports glass level as 1 − frost for the current preset. A frost of 0.25 shows 0.75; a missing
// or non-finite frost shows 1.
double ThemeSettingsModel::glassLevelValue() const {
    const Preset selected = preset();
    const std::optional<ThemeChoice> drawn = choice(selected);
    double frost = 0;
    if (drawn && drawn->adjustments) {
        if (auto found = drawn->adjustments->find(key(selected)); found != drawn->adjustments->end()) {
            const std::optional<double>& stored = found->second.frost;
            frost = stored && std::isfinite(*stored) ? clampedUnit(*stored) : 0;
        }
    }
    return 1 - frost;
}

double ThemeSettingsModel::clearTintValue() const {
    return PanelTheme::clearTint(choice(Preset::clear));
}

// ---- the three writers

void ThemeSettingsModel::commit(const PanelTheme::CustomValues& values) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The commit supersedes any pending colour write, whose values are already part of `values`
    // when they came from custom().
    colorWrite_.cancel();
    colorWrite_ = TaskHandle();
    // The draft is cleared before the write, so custom() then reads the stored values.
    draft_.setIfChanged(std::nullopt);
    ThemeChoice theme = values.themeChoice();
    // The other presets' tuning survives an edit of the Custom values.
    const std::optional<ThemeChoice> stored = storedTheme();
    theme.adjustments = stored ? stored->adjustments : std::nullopt;
    services_.preferences->setMainTheme(theme);
}

// Writes one preset's tuning, making that preset the stored choice and leaving the other presets'
// entries in place.
void ThemeSettingsModel::commitAdjustment(const ThemeAdjustment& adjustment, Preset preset) {
    OMBRIX_ASSERT_MAIN_THREAD();
    adjustmentDraft_.setIfChanged(std::nullopt);
    // choosing() builds the stored choice for `preset` from the current theme; the result may be
    // empty, and a bare choice is made below.
    std::optional<ThemeChoice> theme = PanelTheme::choosing(preset, storedTheme());
    if (!theme) {
        theme = ThemeChoice{.preset = key(preset)};
    }
    std::map<std::string, ThemeAdjustment> adjustments =
        theme->adjustments.value_or(std::map<std::string, ThemeAdjustment>{});
    // Neutral tuning is removed rather than stored, and an empty map is stored as nullopt.
    if (adjustment.isNeutral()) {
        adjustments.erase(key(preset));
    } else {
        adjustments[key(preset)] = adjustment;
    }
    theme->adjustments = adjustments.empty()
                             ? std::nullopt
                             : std::optional<std::map<std::string, ThemeAdjustment>>(adjustments);
    services_.preferences->setMainTheme(theme);
}

// Stores `preset` as the main theme.
void ThemeSettingsModel::select(Preset preset) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // A colour still waiting for its delayed write is stored before the preset changes, so it is
    // not lost with the draft.
    flushColorWrite();
    // Custom values and every preset's tuning stay stored, for the next time they are chosen.
    services_.preferences->setMainTheme(PanelTheme::choosing(preset, storedTheme()));
}

// ---- sliders

void ThemeSettingsModel::editAdjustment(ThemeAdjustment adjustment) {
    // During a strength drag the edit only updates the draft, and only when it differs. The drag's
    // end commits it and announces.
    if (isDraggingStrength_.peek()) {
        if (adjustment != this->adjustment()) {
            adjustmentDraft_.setIfChanged(std::move(adjustment));
        }
        return;
    }
    // Outside a drag the edit is written at once, and the warning is announced after
    // kAnnouncementDelay; a later edit restarts that delay.
    commitAdjustment(adjustment, preset());
    scheduleWarningAnnouncement(kAnnouncementDelay);
}

void ThemeSettingsModel::editCustom(const PanelTheme::CustomValues& values) {
    if (isDraggingStrength_.peek()) {
        if (values != custom()) {
            draft_.setIfChanged(values);
        }
        return;
    }
    commit(values);
    scheduleWarningAnnouncement(kAnnouncementDelay);
}

void ThemeSettingsModel::setStrength(double value) {
    // Custom's strength is absolute, so it takes its own path, which does its own finiteness
    // check.
    if (preset() == Preset::custom) {
        setCustomStrength(value);
        return;
    }
    if (!std::isfinite(value)) {
        return;
    }
    // With a base of 0.6, a value of 0.8 stores an offset of 0.2, while 0.6002 gives 0.0002, which
    // is inside the neutral band and stores nothing.
    const double offset = clampedUnit(value) - baseStrength();
    ThemeAdjustment changed = adjustment();
    changed.strengthOffset = std::abs(offset) < kNeutralBand ? std::nullopt : std::optional<double>(offset);
    editAdjustment(std::move(changed));
}

void ThemeSettingsModel::setCustomStrength(double value) {
    // A strength that is no number would wipe the Custom tint; it is ignored like every other slider's.
    if (!std::isfinite(value)) {
        return;
    }
    PanelTheme::CustomValues values = custom();
    values.strength = clampedUnit(value);
    editCustom(values);
}

void ThemeSettingsModel::setFrost(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    const double frost = clampedUnit(value);
    ThemeAdjustment changed = adjustment();
    // A frost below 0.0005 is stored as no frost at all.
    changed.frost = frost < kNeutralBand ? std::nullopt : std::optional<double>(frost);
    editAdjustment(std::move(changed));
}

void ThemeSettingsModel::setGlassLevel(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    // Inverts the slider: a level of 0.75 gives frost 0.25, a level of 0 or less gives frost 1,
    // and a level above 1 gives frost 0.
    setFrost(value <= 0 ? 1 : 1 - std::min(value, 1.0));
}

void ThemeSettingsModel::setClearTint(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    const double tint = clampedUnit(value);
    ThemeAdjustment changed = adjustment();
    // A tint below 0.0005 is stored as no tint.
    changed.tint = tint < kNeutralBand ? std::nullopt : std::optional<double>(tint);
    editAdjustment(std::move(changed));
}

void ThemeSettingsModel::setDraggingStrength(bool dragging) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (dragging) {
        // The warning is captured only when no other drag is already holding it.
        if (!isDragging()) {
            heldWarning_ = strengthWarning();
        }
        isDraggingStrength_.setIfChanged(true);
        // Pending announcements are dropped while the drag lasts.
        warningAnnouncement_.cancel();
        return;
    }
    isDraggingStrength_.setIfChanged(false);
    warningAnnouncement_.cancel();
    // At the drag's end the Custom draft is written before the adjustment draft; then the warning
    // is announced at once rather than after a delay.
    if (const std::optional<PanelTheme::CustomValues> pending = draft_.peek()) {
        commit(*pending);
    }
    if (const std::optional<ThemeAdjustment> pending = adjustmentDraft_.peek()) {
        commitAdjustment(*pending, preset());
    }
    warningAnnouncement_.cancel();
    announceWarning();
}

void ThemeSettingsModel::reset() {
    // Drops any draft and writes a default adjustment for the current preset.
    adjustmentDraft_.setIfChanged(std::nullopt);
    commitAdjustment(ThemeAdjustment{}, preset());
}

// ---- colours and Blend points

void ThemeSettingsModel::draftColorChange(PanelTheme::CustomValues values) {
    // Each colour change cancels the pending write and starts a new one, so a run of changes is
    // written once, kColorWriteDelay after the last.
    draft_.setIfChanged(std::move(values));
    colorWrite_.cancel();
    colorWrite_ = spawn(writeColorLater(weak_from_this()));
}

Task<void> ThemeSettingsModel::writeColorLater(std::weak_ptr<ThemeSettingsModel> weak) {
    // A false result from sleepFor ends the task without writing.
    if (!co_await sleepFor(kColorWriteDelay)) {
        co_return;
    }
    if (const std::shared_ptr<ThemeSettingsModel> model = weak.lock()) {
        model->flushColorWrite();
    }
}

void ThemeSettingsModel::flushColorWrite() {
    colorWrite_.cancel();
    colorWrite_ = TaskHandle();
    // During a slider drag the drag's end writes the draft.
    if (isDraggingStrength_.peek()) {
        return;
    }
    if (const std::optional<PanelTheme::CustomValues> pending = draft_.peek()) {
        commit(*pending);
    }
}

void ThemeSettingsModel::setColor(const RGBAColor& color, std::size_t index) {
    if (!isFinite(color)) {
        return;
    }
    const PanelTheme::CustomValues values = custom();
    // An index out of range, or a colour the hex field cannot tell apart from the current one,
    // changes nothing and leaves the write timer running.
    if (index >= values.colors.size() || sameColor(values.colors[index], color)) {
        return;
    }
    draftColorChange(values.settingColour(index, color));
}

void ThemeSettingsModel::setPointColor(const RGBAColor& color, std::size_t index) {
    if (!isFinite(color)) {
        return;
    }
    PanelTheme::CustomValues values = custom();
    if (index >= values.freeform.size()) {
        return;
    }
    RGBAColor clamped = color;
    // A point's alpha is clamped to the unit range before the comparison, so 1.2 and 1.0 count as
    // the same.
    clamped.alpha = clampedUnit(color.alpha);
    if (sameColor(values.freeform[index].color, clamped)) {
        return;
    }
    values.freeform[index].color = clamped;
    draftColorChange(std::move(values));
}

void ThemeSettingsModel::removeColor(std::size_t index) {
    PanelTheme::CustomValues values = custom();
    // The last colour is never removed. The commit happens even when nothing is removed, which
    // also writes any pending colour draft.
    if (values.colors.size() > 1 && index < values.colors.size()) {
        values.colors.erase(values.colors.begin() + static_cast<std::ptrdiff_t>(index));
    }
    commit(values);
}

void ThemeSettingsModel::setTintStyle(PanelTheme::TintStyle style) {
    PanelTheme::CustomValues values = custom();
    if (style == values.tintStyle) {
        return;
    }
    // Switching to Blend with one point or none seeds points from the colours, adding the first
    // palette colour when there is only one. With colours [A], the points become A at (0.2, 0.2)
    // and palette[0] at (0.8, 0.8).
    if (style == PanelTheme::TintStyle::freeform && values.freeform.size() <= 1) {
        std::vector<RGBAColor> seeds = values.colors;
        if (seeds.size() <= 1) {
            seeds.push_back(PanelTheme::kAddedColourPalette[0]);
        }
        std::vector<FreeformPoint> points;
        // At most three seeds are used, one for each seed position; further colours are left out.
        for (std::size_t k = 0; k < std::min(seeds.size(), kSeedPositions.size()); ++k) {
            points.push_back(
                {.color = seeds[k], .x = kSeedPositions[k].first, .y = kSeedPositions[k].second});
        }
        values.freeform = std::move(points);
    }
    values.tintStyle = style;
    commit(values);
}

// Refuses a sixth point and non-finite coordinates, takes the new point's colour from
// FreeformField::radialColor at that place, and returns the new point's index.
std::optional<std::size_t> ThemeSettingsModel::appendPoint(PanelTheme::CustomValues values, double x,
                                                           double y) {
    if (values.freeform.size() >= kMaxPoints || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    const double px = clampedUnit(x);
    const double py = clampedUnit(y);
    values.freeform.push_back(
        {.color = FreeformField::radialColor(values.freeform, px, py), .x = px, .y = py});
    commit(values);
    return values.freeform.size() - 1;
}

std::optional<std::size_t> ThemeSettingsModel::addPoint(double x, double y) {
    return appendPoint(custom(), x, y);
}

// Places the new point where the squared distance to the nearest existing point is greatest, on a
// 9 × 9 grid from 0 to 1 in steps of 1/8.
std::optional<std::size_t> ThemeSettingsModel::addPoint() {
    const PanelTheme::CustomValues values = custom();
    double bestRoom = -std::numeric_limits<double>::infinity();
    std::pair<double, double> best{0, 0};
    // Rows outer, columns inner: on equal room the place met first wins.
    for (int i = 0; i <= kRoomGridSteps; ++i) {
        for (int j = 0; j <= kRoomGridSteps; ++j) {
            const double x = static_cast<double>(j) / kRoomGridSteps;
            const double y = static_cast<double>(i) / kRoomGridSteps;
            double room = std::numeric_limits<double>::infinity();
            for (const FreeformPoint& point : values.freeform) {
                room = std::min(room, (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y));
            }
            // The comparison is strict, so ties keep the earlier place. With no points every room
            // is infinite, so (0, 0) wins.
            if (room > bestRoom) {
                bestRoom = room;
                best = {x, y};
            }
        }
    }
    return appendPoint(values, best.first, best.second);
}

void ThemeSettingsModel::movePoint(std::size_t index, double x, double y, bool ended) {
    PanelTheme::CustomValues moved = custom();
    if (index >= moved.freeform.size() || !std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    moved.freeform[index].x = clampedUnit(x);
    moved.freeform[index].y = clampedUnit(y);
    // The first move of a drag captures the warning to hold.
    if (!ended && !isDragging()) {
        heldWarning_ = strengthWarning();
    }
    // The flag is updated before the draft or the commit, so strengthWarning() reads the held
    // value while dragging and the live one at the end.
    isDraggingPoint_.setIfChanged(!ended);
    if (!ended) {
        if (moved != custom()) {
            draft_.setIfChanged(std::move(moved));
        }
        return;
    }
    // Releasing the point commits the moved point and announces at once.
    commit(moved);
    warningAnnouncement_.cancel();
    announceWarning();
}

// Removes a point only when at least two would remain; any call ends a point drag.
void ThemeSettingsModel::removePoint(std::size_t index) {
    isDraggingPoint_.setIfChanged(false);
    PanelTheme::CustomValues values = custom();
    if (index < values.freeform.size() && values.freeform.size() > kMinPointsAfterRemoval) {
        values.freeform.erase(values.freeform.begin() + static_cast<std::ptrdiff_t>(index));
        commit(values);
        return;
    }
    // Nothing removed: a drag that ended here still leaves its draft settled.
    const std::optional<PanelTheme::CustomValues> pending = draft_.peek();
    // Without a draft there is nothing to settle.
    if (!pending) {
        return;
    }
    // A draft that matches the stored values is dropped; one that differs is written.
    if (*pending == PanelTheme::customValues(storedTheme())) {
        draft_.setIfChanged(std::nullopt);
    } else {
        commit(*pending);
    }
}

// ---- announcements

void ThemeSettingsModel::announceWarning() {
    // Announces a strength warning once; a return to none re-arms it, so the same warning is
    // announced again if it comes back later.
    const StrengthWarning warning = strengthWarning();
    if (warning == StrengthWarning::none) {
        announcedWarning_ = StrengthWarning::none;
        return;
    }
    if (warning == announcedWarning_) {
        return;
    }
    const std::optional<std::string> text = ThemeText::warningText(warning);
    // A warning without text is not announced and is not recorded as announced.
    if (!text) {
        return;
    }
    announcedWarning_ = warning;
    // Without an announcements service the warning is recorded but not spoken.
    if (services_.announcements) {
        services_.announcements->announce(*text, AnnouncementPriority::low);
    }
}

void ThemeSettingsModel::scheduleWarningAnnouncement(Duration delay) {
    // Only the latest scheduled announcement survives.
    warningAnnouncement_.cancel();
    warningAnnouncement_ = spawn(announceLater(weak_from_this(), delay));
}

// Waits for the delay and then announces, unless the sleep reports false or the model is gone.
Task<void> ThemeSettingsModel::announceLater(std::weak_ptr<ThemeSettingsModel> weak, Duration delay) {
    if (!co_await sleepFor(delay)) {
        co_return;
    }
    if (const std::shared_ptr<ThemeSettingsModel> model = weak.lock()) {
        model->announceWarning();
    }
}

// ---- lifecycle

void ThemeSettingsModel::showPreviewPanel() {
    // Marks the panel shown and re-reads the menu bar flag on every call, but builds the preview
    // panel only once, until hidePreviewPanel() drops it.
    isPreviewPanelShown_.setIfChanged(true);
    refreshMenuBarBackground();
    if (previewPanel_.peek() || !services_.makePreviewPanel) {
        return;
    }
    std::shared_ptr<PanelViewModel> panel = services_.makePreviewPanel();
    if (!panel) {
        return;
    }
    // The preview panel is read-only, shows a sample notification dot, and is rebuilt before it is
    // published.
    panel->setReadOnly(true);
    panel->setShowsSampleDot(true);
    panel->rebuild();
    previewPanel_.setIfChanged(std::move(panel));
}

void ThemeSettingsModel::togglePreviewPanel() {
    isPreviewPanelShown_.setIfChanged(!isPreviewPanelShown_.peek());
}

Subscription ThemeSettingsModel::refreshMenuBarBackgroundOnActivation() {
    if (!services_.application) {
        // Without an application service an empty subscription is returned.
        return Subscription();
    }
    // The callback holds the model weakly, so an activation that arrives after the model is gone
    // does nothing.
    return services_.application->observeDidBecomeActive([weak = weak_from_this()] {
        if (const std::shared_ptr<ThemeSettingsModel> self = weak.lock()) {
            self->refreshMenuBarBackground();
        }
    });
}

std::optional<ChevronPicture> ThemeSettingsModel::chevronPicture() const {
    if (!services_.chevronPicture || !services_.preferences) {
        return std::nullopt;
    }
    // Draws the chevron for the menu bar symbol currently chosen in preferences.
    return services_.chevronPicture(services_.preferences->menuBarSymbol());
}

void ThemeSettingsModel::hidePreviewPanel() {
    // The next showPreviewPanel() makes a new panel.
    previewPanel_.setIfChanged(nullptr);
}

void ThemeSettingsModel::refreshMenuBarBackground() {
    std::optional<PropertyListValue> stored;
    if (services_.preferencesDomains) {
        // Reads the menu bar blur key from the global domain for any host.
        stored =
            services_.preferencesDomains->copyValue(kMenuBarBlurKey, kGlobalDomain, PreferencesHost::anyHost);
    }
    // A missing value reads as false.
    showsMenuBarBackground_.setIfChanged(ThemePreviewRules::defaultsFlag(stored));
}

void ThemeSettingsModel::endEditing() {
    // The order matters: the colour flush skips while a strength drag runs, so ending that drag
    // next commits both drafts; then a cut-short Blend drag is settled.
    flushColorWrite();
    if (isDraggingStrength_.peek()) {
        setDraggingStrength(false);
    }
    // A Blend point's drag cut short by the section leaving ends as a release would.
    if (isDraggingPoint_.peek()) {
        isDraggingPoint_.setIfChanged(false);
        if (const std::optional<PanelTheme::CustomValues> pending = draft_.peek()) {
            commit(*pending);
        }
        announceWarning();
    }
    warningAnnouncement_.cancel();
    // No announcement outlives the section.
    warningAnnouncement_ = TaskHandle();
}

// ---- preview pictures

std::vector<ThemeSettingsModel::PreviewPicture> ThemeSettingsModel::makePreviewPictures(
    const std::vector<MenuBarItem>& items, const std::set<std::string>& hiddenOwners,
    const PictureSource& images, pid_t ownPID) {
    // Lists hidden owners' items first and then the rest, leaving out this process's own items and
    // repeated ids. It stops at kMaxPreviewPictures pictures; items without a picture use up no
    // place.
    std::vector<PreviewPicture> pictures;
    if (!images) {
        return pictures;
    }
    std::vector<const MenuBarItem*> ordered;
    // Two passes over the items put the hidden owners' items first while keeping the catalog's
    // order within each group.
    for (bool hidden : {true, false}) {
        for (const MenuBarItem& item : items) {
            if (item.pid != ownPID && hiddenOwners.contains(item.owner.ownerID()) == hidden) {
                ordered.push_back(&item);
            }
        }
    }
    std::unordered_set<MenuBarItemKey> seen;
    for (const MenuBarItem* item : ordered) {
        if (pictures.size() == kMaxPreviewPictures) {
            break;
        }
        // A repeated id is skipped before its picture is requested.
        if (!seen.insert(item->id).second) {
            continue;
        }
        if (std::optional<PreviewPicture> picture = images(*item, kPreviewPictureSize)) {
            pictures.push_back(std::move(*picture));
        }
    }
    return pictures;
}

std::vector<ThemeSettingsModel::PreviewPicture> ThemeSettingsModel::makePreviewPictures(
    const MenuBarCatalog& catalog, const std::set<std::string>& hiddenOwners,
    const std::shared_ptr<CapturedImageProvider>& images, pid_t ownPID) {
    // Without a provider `source` stays empty, and the overload above returns no pictures.
    PictureSource source;
    if (images) {
        // Only pictures already stored: the preview never takes a screenshot.
        source = [images](const MenuBarItem& item, double pointSize) -> std::optional<PreviewPicture> {
            std::optional<Image> image = images->capturedImage(item, pointSize);
            if (!image) {
                return std::nullopt;
            }
            const std::optional<CachedGlyph> glyph = images->cachedGlyph(item, false);
            // The picture counts as a template only when a cached glyph says so; without a glyph
            // it does not.
            return PreviewPicture{std::move(*image), glyph && glyph->isTemplate};
        };
    }
    return makePreviewPictures(catalog.snapshot().items, hiddenOwners, source, ownPID);
}

}  // namespace ombrix
