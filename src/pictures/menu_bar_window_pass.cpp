/*
 * Runs one pass of picturing menu bar icons from whole-bar captures. It reads where items are
 * drawn, matches the job's targets to them, and drops targets that are stacked, too near
 * never-pictured items, outside every bar or behind the notch. It then pictures each remaining
 * display's bar once through MenuBarCapturer. After that it re-reads the drawn items and crop
 * wrappers and cuts a glyph only for matches still in place and still clear of unsafe neighbours.
 * Each skip goes into the Report with its reason; each glyph goes into report.glyphs under its
 * target's key. run waits job.settle, then calls picture synchronously.
 */
#include "pictures/menu_bar_window_pass.h"

#include <map>
#include <set>

#include "menubar/drawn_items_reader.h"
#include "menubar/system_item_units.h"
#include "pictures/capture_matching.h"
#include "pictures/glyph_extractor.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix::MenuBarWindowPass {

namespace {

using Report = CaptureCoordinator::Report;
using Match = CaptureMatching::Match;

// The owner under which wrapper identifiers are checked against SystemItemUnits' never-captured
// list.
constexpr const char* kAgentOwner = "com.apple.MenuBarAgent";
// A bar holds a frame whose centre lies in it grown this much above and below...
constexpr double kBarVerticalSlack = 2;
// ...and whose sides stay within this much of the bar's.
constexpr double kBarHorizontalSlack = 1;
// A display-strip glyph must leave this share of its tile free to be told from its neighbours.
constexpr double kStripMaxCoverage = 0.8;
// With at least one free pixel on each side, a tile narrower than three pixels leaves no room for
// even one glyph column.
constexpr int kStripMinTileWidth = 3;
// A glyph may be this much wider than its item before it is taken for more than the item.
constexpr double kWiderSlack = 2;

Point centreOf(const Rect& rect) {
    return Point{rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2};
}

// The first display whose bar holds the frame.
const CaptureCoordinator::DisplayBar* displayHolding(
    const std::vector<CaptureCoordinator::DisplayBar>& displays, const Rect& frame) {
    // The first display in job order wins when bars overlap. For example, with a bar at (0, 0,
    // 1440, 24), a frame at (1400, 23, 40, 4) has its centre at y 25, which is under 24 + 2, and
    // its right edge at 1440, within 1441, so it is held.
    const Point centre = centreOf(frame);
    for (const CaptureCoordinator::DisplayBar& display : displays) {
        const Rect& bar = display.bar;
        const bool centreIn = centre.x >= bar.minX() && centre.x < bar.maxX() &&
                              centre.y >= bar.minY() - kBarVerticalSlack &&
                              centre.y < bar.maxY() + kBarVerticalSlack;
        if (centreIn && frame.minX() >= bar.minX() - kBarHorizontalSlack &&
            frame.maxX() <= bar.maxX() + kBarHorizontalSlack) {
            return &display;
        }
    }
    return nullptr;
}

// A display without a notch never hides a frame. Otherwise, the frame's horizontal middle must
// fall inside the notch's width and the frame must overlap the notch vertically.
bool isBehindNotch(const CaptureCoordinator::DisplayBar& display, const Rect& frame) {
    if (!display.notch) {
        return false;
    }
    const Rect& notch = *display.notch;
    const double middle = frame.minX() + frame.size.width / 2;
    return middle >= notch.minX() && middle < notch.maxX() && frame.maxY() > notch.minY() &&
           frame.minY() < notch.maxY();
}

bool isUnsafe(const Rect& frame, const std::optional<CropWrapperRead>& read) {
    // A missing read counts as unsafe, so a failed wrapper read skips every match instead of
    // letting it through.
    if (!read) {
        return true;
    }
    return CaptureCropRules::isUnsafe(frame, read->wrappers, read->overflowButtonFrames, read->hasEveryFrame);
}

// A template glyph clear of its tile's edges and narrow enough to be told from its neighbours.
bool isClearOnStrip(const GlyphExtractor::Glyph& glyph) {
    // For example, with a tile 20 pixels wide, bounds at x 2 with width 16 end at 18, within 19,
    // and 16 ≤ 0.8 × 20, so the glyph is clear. A width of 17 fails the coverage test.
    if (!glyph.isTemplate || glyph.tileWidth < kStripMinTileWidth || glyph.bounds.isEmpty()) {
        return false;
    }
    const int maxX = glyph.bounds.x + glyph.bounds.width;
    return glyph.bounds.x >= 1 && maxX <= glyph.tileWidth - 1 &&
           glyph.bounds.width <= kStripMaxCoverage * glyph.tileWidth;
}

Rect mainDisplayBounds(const Displays& displays) {
    return displays.displayBounds(displays.mainDisplayID());
}

}  // namespace

std::optional<CropWrapperRead> readCropWrappers(const std::shared_ptr<Accessibility>& accessibility,
                                                std::optional<pid_t> agentPID) {
    // Without the agent's process ID nothing is read, and isUnsafe then treats every frame as
    // unsafe.
    if (!agentPID) {
        return std::nullopt;
    }
    std::optional<IdentifiedRead> read =
        DrawnItemsReader::identifiedRead(accessibility, *agentPID, DrawnItemsReader::kTimeout);
    if (!read) {
        return std::nullopt;
    }
    CropWrapperRead result;
    for (std::size_t i = 0; i < read->wrappers.size(); ++i) {
        const IdentifiedWrapper& wrapper = read->wrappers[i];
        // Wrappers without an identifier are keyed as "pid" followed by their process ID, so two
        // such wrappers of one process share a key.
        const std::string key = wrapper.identifier.value_or("pid" + std::to_string(wrapper.pid));
        // An identifier that could not be read counts as never captured, keeping its neighbours
        // out of the crop.
        const bool neverCaptured = wrapper.identifierUnread ||
                                   (wrapper.identifier && SystemItemUnits::isNeverCaptured(
                                                              std::string(kAgentOwner), wrapper.identifier));
        // The index records each wrapper's position in the read order.
        result.wrappers.emplace_back(key, wrapper.frame, neverCaptured, static_cast<int64_t>(i));
    }
    result.overflowButtonFrames = read->overflowButtonFrames;
    result.hasEveryFrame = read->hasEveryFrame;
    if (read->firstFailure) {
        result.firstFailure = static_cast<int32_t>(*read->firstFailure);
    }
    return result;
}

// True only when an item of the same process is drawn at the same frame, as CaptureMatching judges
// it.
bool isStillDrawn(pid_t pid, const Rect& frame, const std::vector<DrawnItem>& drawn) {
    for (const DrawnItem& item : drawn) {
        if (item.pid == pid && CaptureMatching::isSameFrame(item.frame, frame)) {
            return true;
        }
    }
    return false;
}

Report picture(const CaptureCoordinator::Job& job, MenuBarCapturer& capturer, const Services& services) {
    Report report;
    // Before the pictures: where everything is drawn now.
    std::optional<DrawnSnapshot> first = DrawnItemsReader::read(services.accessibility, *services.workspace,
                                                                false, DrawnItemsReader::kTimeout);
    // Without this first read there is nothing to match against, so the pass ends before any
    // picture is taken.
    if (!first) {
        report.problem = "MenuBarAgent could not be read";
        return report;
    }
    CaptureMatching::LiveFrames live;
    if (job.useLiveFrames) {
        // Live frames are read only for the processes that matching needs them for.
        live = CaptureMatching::readLiveFrames(
            services.accessibility, CaptureMatching::pidsNeedingLiveFrames(job.targets, first->items));
    }
    const std::vector<Match> matches =
        CaptureMatching::match(job.targets, first->items, live, mainDisplayBounds(*services.displays));
    for (const CaptureCoordinator::Target& target : job.targets) {
        const bool matched = std::any_of(matches.begin(), matches.end(),
                                         [&](const Match& m) { return m.target.key == target.key; });
        // Targets with no match are reported here, once, before any other filtering.
        if (!matched) {
            report.skip(target.key, " not drawn", false);
        }
    }

    // The frames drawn over each other or over an overflow button.
    std::vector<Rect> drawnFrames;
    for (const DrawnItem& item : first->items) {
        drawnFrames.push_back(item.frame);
    }
    std::vector<Rect> stackFrames;
    for (std::size_t index : DrawnItemsReader::overlappingIndices(drawnFrames, first->overflowButtonFrames)) {
        stackFrames.push_back(drawnFrames[index]);
    }

    const std::optional<CropWrapperRead> wrappers = readCropWrappers(services.accessibility, job.agentPID);
    // An incomplete wrapper read ends the whole pass, because isUnsafe could not rule out
    // never-pictured neighbours. Any failure code from the read is still kept.
    if (!wrappers || !wrappers->hasEveryFrame) {
        report.axErrorCode = wrappers ? wrappers->firstFailure : std::nullopt;
        report.problem = "where the items never pictured are could not be read";
        return report;
    }
    report.axErrorCode = wrappers->firstFailure;

    // The map keeps displays in ID order; that order is used again when cutting.
    std::map<uint32_t, std::vector<Match>> byDisplay;
    for (const Match& match : matches) {
        if (std::any_of(stackFrames.begin(), stackFrames.end(), [&](const Rect& stack) {
                return CaptureMatching::isSameFrame(stack, match.frame);
            })) {
            report.skip(match.target.key, " stacked where the menu bar overflows", true);
            continue;
        }
        // Tested before display placement, so a match that is both unsafe and off every bar is
        // reported as unsafe.
        if (isUnsafe(match.frame, wrappers)) {
            report.skip(match.target.key, " too near an item never pictured, or a stack", true);
            continue;
        }
        const CaptureCoordinator::DisplayBar* display = displayHolding(job.displays, match.frame);
        if (!display) {
            report.skip(match.target.key, " outside every menu bar", false);
            continue;
        }
        if (isBehindNotch(*display, match.frame)) {
            report.skip(match.target.key, " behind the notch", false);
            continue;
        }
        byDisplay[display->displayID].push_back(match);
    }
    if (byDisplay.empty()) {
        return report;
    }

    // One picture per display, one after the other.
    std::map<uint32_t, BarCapture> pictures;
    // Pictures are taken in job.displays order. A failing display records its error but does not
    // stop the others, and a later failure overwrites an earlier one's problem text.
    for (const CaptureCoordinator::DisplayBar& display : job.displays) {
        if (!byDisplay.contains(display.displayID)) {
            continue;
        }
        MenuBarCapturer::BarResult result = capturer.captureBar(display.displayID, display.barHeight);
        if (auto* capture = std::get_if<BarCapture>(&result)) {
            report.methods.push_back("display " + std::to_string(display.displayID) + " by " +
                                     std::string(BarCapture::rawValue(capture->method)) + " in " +
                                     std::to_string(roundedMilliseconds(capture->duration)) + " ms");
            pictures.emplace(display.displayID, std::move(*capture));
        } else {
            report.problem = "display " + std::to_string(display.displayID) + ": " +
                             std::get<MenuBarCapturer::CaptureError>(result).text();
        }
    }
    if (pictures.empty()) {
        return report;
    }
    // A pass that ends past its deadline reports a problem and returns no glyphs, however many
    // pictures succeeded.
    if (job.discardAfter && Runtime::current().clock().now() > *job.discardAfter) {
        report.problem = "the capture ended too late to trust";
        return report;
    }

    // After the pictures: only what stayed where it was and stayed safe is cut.
    std::optional<DrawnSnapshot> second = DrawnItemsReader::read(services.accessibility, *services.workspace,
                                                                 false, DrawnItemsReader::kTimeout);
    if (!second) {
        report.problem = "MenuBarAgent could not be read after the capture";
        return report;
    }
    const std::optional<CropWrapperRead> wrappersAfter =
        readCropWrappers(services.accessibility, job.agentPID);
    // The first failure code is kept; the second read's code fills it only when the first had
    // none.
    if (!report.axErrorCode) {
        report.axErrorCode = wrappersAfter ? wrappersAfter->firstFailure : std::nullopt;
    }
    const Date capturedAt = Runtime::current().clock().date();

    if (job.useLiveFrames) {
        // Live frames are read now only for matched processes the first read did not cover, so
        // those targets also get live frames when cutting.
        std::set<pid_t> unread;
        for (const auto& [displayID, list] : byDisplay) {
            for (const Match& match : list) {
                if (!live.contains(match.target.pid)) {
                    unread.insert(match.target.pid);
                }
            }
        }
        for (auto& [pid, frames] : CaptureMatching::readLiveFrames(services.accessibility, unread)) {
            live.emplace(pid, std::move(frames));
        }
    }

    for (const auto& [displayID, list] : byDisplay) {
        auto picture = pictures.find(displayID);
        // A display whose picture failed is passed over silently; its error is already in
        // report.problem.
        if (picture == pictures.end()) {
            continue;
        }
        const BarCapture& bar = picture->second;
        const bool fromStrip = bar.method == BarCapture::Method::displayStrip;
        for (const Match& match : list) {
            const CaptureCoordinator::Target& target = match.target;
            if (!isStillDrawn(target.pid, match.frame, second->items)) {
                report.skip(target.key, " moved", true);
                continue;
            }
            // Here a failed wrapper read skips only the matches still left at this point, unlike
            // the first read, which ends the pass.
            if (isUnsafe(match.frame, wrappersAfter)) {
                // Also when that read failed: the crops it was read for cannot be trusted, and those
                // icons (only those: not the ones refused or left unpictured before) go into the back-off.
                report.skip(target.key, " too near an item never pictured, or a stack", true);
                continue;
            }
            std::optional<GlyphExtractor::Glyph> glyph =
                GlyphExtractor::extract(bar.image, true, match.frame, bar.axRect, bar.scale);
            if (!glyph) {
                report.skip(target.key, " empty, highlighted or under glass", true);
                continue;
            }
            if (fromStrip && !isClearOnStrip(*glyph)) {
                report.skip(target.key, " unclear on the display strip", true);
                continue;
            }
            GlyphFingerprint fingerprint = target.fingerprint;
            // When the target's live frame is known, the fingerprint is rebuilt from the number of
            // live frames (at least 1) and that frame's size.
            auto frames = live.find(target.pid);
            const std::vector<CaptureMatching::LiveFrame>* list =
                frames == live.end() ? nullptr : &frames->second;
            if (std::optional<CaptureMatching::LiveFrame> own = CaptureMatching::liveFrame(target, list);
                own && own->frame) {
                fingerprint = GlyphFingerprint::make(std::max<int>(1, static_cast<int>(list->size())),
                                                     own->frame->size);
            }
            // For example, at scale 2 a glyph 44 pixels wide is 22 points; against a fingerprint
            // width of 18, 22 > 18 + 2, so it is skipped. A missing or sub-point width skips the
            // test.
            if (fingerprint.width && *fingerprint.width >= 1 && bar.scale > 0 &&
                glyph->image.width() / bar.scale > *fingerprint.width + kWiderSlack) {
                report.skip(target.key, " wider than the item", true);
                continue;
            }
            // A target key already in the report is overwritten by the later cut.
            report.glyphs.insert_or_assign(
                target.key, CachedGlyph::cut(*glyph, bar.scale, capturedAt, fingerprint, fromStrip));
        }
    }
    return report;
}

Task<CaptureCoordinator::Report> run(CaptureCoordinator::Job job, MenuBarCapturer& capturer,
                                     Services services) {
    // A zero or negative settle time skips the wait entirely.
    if (job.settle > Duration{0}) {
        // Cancellation only ends the wait early; the pass still runs to its end.
        (void)co_await sleepFor(job.settle);
    }
    co_return picture(job, capturer, services);
}

}  // namespace ombrix::MenuBarWindowPass
