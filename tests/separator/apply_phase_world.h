// A simulated Mac with the program's chevron and divider placed, apps with icons right of the divider
// and the synthetic drags installed, on which a test runs whole applies and reads what each phase did
// from the apply's one log line.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hid_state.h"
#include "separator/moves/separator_drag.h"
#include "separator/separator_mechanism.h"
#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix::testing {

class ApplyPhaseWorldTest : public SeparatorWorldTest {
protected:
    static constexpr Point kHome{700, 500};

    ~ApplyPhaseWorldTest() override { endWorld(); }

    // What one world leaves behind in the process, cleared before a test builds the next.
    void endWorld() { program = std::make_shared<ProgramContext>(); }

    // The default world: apps "com.example.a" (two icons) and "com.example.b" (one icon), Finder in
    // front, one 1440 pt display; the divider installed and placed.
    static WorldBuilder defaultWorld() {
        return WorldBuilder()
            .version(15, 4)
            .display(1440, 900)
            .app(AppBuilder("com.example.a", "A")
                     .item(ItemBuilder().autosaveName("a1"))
                     .item(ItemBuilder().autosaveName("a2")))
            .app(AppBuilder("com.example.b", "B").item(ItemBuilder().autosaveName("b1")));
    }

    // `adjust` changes the mechanism's neighbours before the divider is installed.
    void start(WorldBuilder builder = defaultWorld(),
               const std::function<void(SeparatorMechanism::Environment&)>& adjust = {}) {
        build(std::move(builder));
        if (adjust) {
            rebuildMechanism(adjust);
        }
        installDivider();
        world->movePointer(kHome);
        advance(seconds(2));  // past the own change of placing the divider
        world->clearQuartzRecords();
    }

    SimStatusItemView item(const std::string& autosaveName) const {
        const SimScreenState screen = world->screen();
        auto it = std::find_if(screen.items.begin(), screen.items.end(),
                               [&](const SimStatusItemView& i) { return i.autosaveName == autosaveName; });
        EXPECT_NE(it, screen.items.end()) << autosaveName;
        return it == screen.items.end() ? SimStatusItemView{} : *it;
    }

    static HidingTarget hidingApps(std::set<std::string> hidden, QuietRule rule = QuietRule::requested,
                                   bool quietNotes = false) {
        HidingTarget target;
        target.hiddenBundleIDs = std::move(hidden);
        target.quietRule = rule;
        target.quietNotes = quietNotes;
        return target;
    }

    // One apply that hides these apps, run to its end on virtual time; none when it did not end.
    std::optional<ApplyOutcome> applyHiding(std::set<std::string> hidden,
                                            QuietRule rule = QuietRule::requested, bool quietNotes = false) {
        return applyNow(hidingApps(std::move(hidden), rule, quietNotes), seconds(30));
    }

    // The newest apply's one log line; empty when none was logged.
    std::string applyLine() const {
        const std::vector<std::string> lines = log.lines();
        auto it = std::find_if(lines.rbegin(), lines.rend(),
                               [](const std::string& line) { return line.starts_with("apply "); });
        return it == lines.rend() ? std::string() : *it;
    }
    // The piece of the newest apply's line that starts with `start`; none when the line has none.
    std::optional<std::string> applyPiece(const std::string& start) const {
        const std::string line = applyLine();
        for (size_t begin = 0; begin < line.size();) {
            const size_t end = std::min(line.find("; ", begin), line.size());
            const std::string piece = line.substr(begin, end - begin);
            if (piece.starts_with(start)) {
                return piece;
            }
            begin = end + 2;
        }
        return std::nullopt;
    }
    // What the newest apply moved: "2 moves planned, 2 dragged, 0 unreachable, 2 not landed".
    std::optional<std::string> movesPiece() const {
        const std::string line = applyLine();
        const size_t planned = line.find(" moves planned, ");
        if (planned == std::string::npos) {
            return std::nullopt;
        }
        const size_t begin = line.rfind("; ", planned);
        const size_t from = begin == std::string::npos ? 0 : begin + 2;
        const size_t end = std::min(line.find("; ", planned), line.size());
        return line.substr(from, end - from);
    }
    bool narrowed() const { return applyPiece("narrowed, hidden icons not shown, settled ").has_value(); }
    bool collapsedBriefly() const { return applyPiece("collapse settled ").has_value(); }
    std::optional<std::string> interrupted() const {
        const std::optional<std::string> piece = applyPiece("interrupted: ");
        return piece ? std::optional<std::string>(piece->substr(13)) : std::nullopt;
    }

    // The Command presses the drags posted, by the point they pressed.
    int commandPresses() const {
        int count = 0;
        for (const SimQuartzRecord& r : world->quartzRecords()) {
            if (r.isPost() && r.tap == QuartzEventTap::hid && r.event.type == HIDEventType::leftMouseDown &&
                (r.event.flags & SimModifier::command)) {
                ++count;
            }
        }
        return count;
    }

    LogCapture log{true};
};

}  // namespace ombrix::testing
