// End-to-end runs of the headless program on the default scenario.
#include "host/headless_run.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace headless_run_test {

// Cap passed to every read in these tests: 64 << 20 is 67,108,864 bytes (64 MiB), far above any
// report or picture a run writes here.
constexpr std::size_t kMaxFile = 64 << 20;

// Reads and parses a JSON file, recording any failure as a non-fatal expectation naming the file.
// On failure it returns a null Json, so the caller's comparisons fail without crashing.
Json readJsonFile(const std::filesystem::path& file) {
    const ReadFileResult read = readFile(file, kMaxFile);
    EXPECT_TRUE(read.ok()) << file;
    auto json = parseJson(read.bytes.value_or(""));
    EXPECT_TRUE(json.has_value()) << file;
    return json.value_or(Json());
}

// Reads a PNG and decodes it with the given scale, flagging read or decode failures without
// stopping the test. A failed decode yields a default Image, whose size checks then fail in the
// caller.
Image readPng(const std::filesystem::path& file, double scale) {
    const ReadFileResult read = readFile(file, kMaxFile);
    EXPECT_TRUE(read.ok()) << file;
    const std::string bytes = read.bytes.value_or("");
    ImageResult decoded = decodePng(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), scale);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.image.value_or(Image());
}

// Sums the absolute differences of the red, green and blue channels and ignores alpha. Example:
// (10, 20, 30) against (40, 20, 0) gives 30 + 0 + 30 = 60.
int difference(Rgba8 a, Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Each test gets a fresh temporary folder, with the report and final picture under its out/
// folder. A test has no script until writeScript is called.
class HeadlessRunTest : public ::testing::Test {
protected:
    HeadlessRunTest() {
        options.mode = HostOptions::Mode::headless;
        options.scenario = SimScenario::defaultScenarioPath();
        options.report = folder.path() / "out" / "report.json";
        options.screenshot = folder.path() / "out" / "screen.png";
    }

    // Points the options at script.json and overwrites it. A later call in the same test replaces
    // the script that the next run reads. The temporary stream closes at the end of the statement,
    // so the file is complete before any run.
    void writeScript(const std::string& json) {
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << json;
    }

    testing::TempDir folder;
    HostOptions options;
};

TEST_F(HeadlessRunTest, TheDefaultScenarioReportsEveryItemAndShowsTheBarWithItsIcons) {
    // Runs with no script, so this is only the world as the default scenario starts it.
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json report = readJsonFile(*options.report);
    // The file on disk must hold exactly the report that the run returned.
    EXPECT_EQ(report, outcome.report);

    // Every item of every app of the scenario is listed, on screen or not.
    const auto scenario = std::get<SimScenario>(SimScenario::load(options.scenario));
    // Counts are keyed by app name, because each item's "owner" names the app. Apps that are not
    // running, or have no items, are left out because they put nothing in the bar.
    std::map<std::string, int> expected;
    for (const SimAppSpec& app : scenario.apps) {
        if (app.running && !app.items.empty()) {
            expected[app.name] = static_cast<int>(app.items.size());
        }
    }
    std::map<std::string, int> listed;
    // Collects every window number first, so each status item below can be checked to point at a
    // window the report lists.
    std::set<uint64_t> windowNumbers;
    for (const Json& window : report["windows"]) {
        windowNumbers.insert(window["number"].get<uint64_t>());
    }
    int offScreen = 0;
    for (const Json& item : report["statusItems"]) {
        ++listed[item["owner"].get<std::string>()];
        EXPECT_TRUE(windowNumbers.count(item["windowNumber"].get<uint64_t>())) << item.dump();
        offScreen += item["onScreen"].get<bool>() ? 0 : 1;
    }
    for (const auto& [name, count] : expected) {
        EXPECT_EQ(listed[name], count) << name;
    }
    // This is a lower bound. Each app in `expected` adds at least one item, and two more are
    // required beyond the system items.
    EXPECT_GE(report["statusItems"].size(), scenario.systemItems.size() + 2 + expected.size());
    EXPECT_EQ(offScreen, 0) << "the default scenario leaves room for every icon beside the menus";

    // The bar is a strip of its own over the wallpaper, and every drawn icon puts ink in it.
    const Image screen = readPng(*options.screenshot, 2);
    // 2880 x 1800 pixels at scale 2 is a 1440 x 900 point screen. Point coordinates from the
    // report are doubled below to reach pixels.
    ASSERT_EQ(screen.width(), 2880);
    ASSERT_EQ(screen.height(), 1800);
    // Row 2 lies inside the bar and row 100 (point 50) lies below it. Their summed channel
    // difference must exceed 60, or the bar does not stand apart from the wallpaper.
    EXPECT_GT(difference(screen.pixel(1000, 2), screen.pixel(1000, 100)), 60);
    for (const Json& item : report["statusItems"]) {
        // The divider draws nothing while it hides nothing.
        if (!item["onScreen"].get<bool>() || item["autosaveName"] == "OmbrixSeparator") {
            continue;
        }
        const Json& frame = item["frame"];
        // Turns the item's frame from points into a half-open range of pixel columns. Example: x
        // 1200 and width 22 give columns 2400 up to, but not including, 2444.
        const int minX = static_cast<int>(frame["x"].get<double>() * 2);
        const int maxX = static_cast<int>((frame["x"].get<double>() + frame["width"].get<double>()) * 2);
        int ink = 0;
        for (int x = minX; x < maxX; ++x) {
            const Rgba8 barAbove = screen.pixel(x, 2);
            // Rows 10 to 37 (points 5 to 19) are compared with row 2 of the same column, which is
            // the bar's own colour there. A pixel counts as ink only when it differs by more than
            // 90.
            for (int y = 10; y < 38; ++y) {
                ink += difference(screen.pixel(x, y), barAbove) > 90 ? 1 : 0;
            }
        }
        // More than 40 inked pixels inside the frame show the icon was actually drawn, not just
        // reserved space.
        EXPECT_GT(ink, 40) << item["owner"] << " " << item["autosaveName"];
    }
}

TEST_F(HeadlessRunTest, AScriptActsAsThePersonAndTheSameScriptGivesTheSameReport) {
    // The script clicks WeatherDrop's item, pictures the open menu, quits Peekshot and finally
    // sends the program SIGTERM.
    writeScript(R"({"actions": [
        {"do": "click", "item": "com.example.weatherdrop/weather"},
        {"do": "advance", "seconds": 0.5},
        {"do": "screenshot", "file": "menu.png"},
        {"do": "quit", "app": "Peekshot"},
        {"do": "advance", "seconds": 0.5},
        {"do": "signal", "signal": "SIGTERM"},
        {"do": "advance", "seconds": 1}
    ]})");
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json& report = outcome.report;

    // The click must have left at least one menu window on screen when the report was taken.
    bool menuOpen = false;
    for (const Json& window : report["windows"]) {
        menuOpen = menuOpen || (window["kind"] == "menu" && window["onScreen"].get<bool>());
    }
    EXPECT_TRUE(menuOpen);
    for (const Json& item : report["statusItems"]) {
        EXPECT_NE(item["owner"], "Peekshot");
    }
    // The scripted SIGTERM ended the program's own process within the final second.
    EXPECT_TRUE(report["ownProcessEnded"].get<bool>());
    // The script's picture lands beside the report.
    const auto menuShot = options.report->parent_path() / "menu.png";
    EXPECT_TRUE(std::filesystem::exists(menuShot));
    // The script's picture comes first, then the final screenshot that the options ask for.
    EXPECT_EQ(report["screenshots"], Json::array({menuShot.string(), options.screenshot->string()}));
    EXPECT_EQ(HeadlessRun::picturesText(report),
              "Picture: " + menuShot.string() + "\nPicture: " + options.screenshot->string() + "\n");

    // A second run with identical options rewrites the same files. Byte-equal dumps show the run
    // gives the same report every time.
    const HeadlessRun::Outcome again = HeadlessRun::run(options);
    EXPECT_EQ(again.report.dump(), outcome.report.dump());
}

// Matches a log line's message exactly. logHas below instead searches each whole serialized line.
bool logged(const Json& report, const std::string& message) {
    for (const Json& line : report["log"]) {
        if (line["message"] == message) {
            return true;
        }
    }
    return false;
}

// Counts the recorded unclean exits, taking a missing key as zero.
std::size_t uncleanExits(const Json& report) {
    const Json& defaults = report["defaults"];
    return defaults.contains("ox.session.uncleanExits") ? defaults["ox.session.uncleanExits"].size() : 0;
}

TEST_F(HeadlessRunTest, AScriptedQuitEndsTheProgramThroughItsOwnTermination) {
    // The trailing advance gives the quit time to run through the program's termination.
    writeScript(R"({"actions": [{"do": "quit"}, {"do": "advance", "seconds": 1}]})");
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json& report = outcome.report;
    EXPECT_TRUE(report["ownProcessEnded"].get<bool>());
    EXPECT_EQ(report["ownExitStatus"], 0);
    // The delegate agreed and the exit paths ran: hiding released, the session recorded clean.
    EXPECT_TRUE(logged(report, "quit asked: quitting now"));
    EXPECT_TRUE(logged(report, "terminating: released, session recorded clean"));
    EXPECT_EQ(report["defaults"]["ox.session.cleanExit"], true);
    // After the quit, none of the remaining status items belong to the program.
    for (const Json& item : report["statusItems"]) {
        EXPECT_FALSE(item["own"].get<bool>()) << item.dump();
    }

    // Once ended, the program cannot be quit again.
    writeScript(R"({"actions": [{"do": "quit"}, {"do": "quit"}]})");
    const HeadlessRun::Outcome twice = HeadlessRun::run(options);
    EXPECT_EQ(twice.exitCode, kExitRunFailed);
    EXPECT_NE(twice.failure.find("action 1"), std::string::npos) << twice.failure;
}

TEST_F(HeadlessRunTest, ARelaunchStartsTheProgramAgainInTheSameWorldWithItsDefaults) {
    writeScript(R"({"actions": [{"do": "quit"}]})");
    // This run ends with a quit and no relaunch. Its PID is the baseline that each relaunched
    // program must differ from.
    const Json firstRun = HeadlessRun::run(options).report;
    const pid_t firstPID = firstRun["ownPID"].get<pid_t>();

    struct Case {
        const char* exit;
        std::size_t uncleanExits;  // what the relaunched program found of the exit before it
    };
    // A clean quit leaves no unclean exit for the relaunch to find. SIGKILL ends the program
    // without its termination path, so exactly one unclean exit is found.
    const Case cases[] = {
        {R"({"do": "quit"})", 0},
        {R"({"do": "signal", "signal": "SIGKILL"})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit);
        // Builds the script as the exit, one second, the relaunch, then one more second.
        writeScript(
            std::string(R"({"actions": [)") + c.exit +
            R"(, {"do": "advance", "seconds": 1}, {"do": "relaunch"}, {"do": "advance", "seconds": 1}]})");
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
        const Json& report = outcome.report;
        // The relaunched program is still running when the report is taken.
        EXPECT_FALSE(report["ownProcessEnded"].get<bool>());
        const pid_t pid = report["ownPID"].get<pid_t>();
        EXPECT_NE(pid, firstPID);
        bool listed = false;
        // The new PID must appear among the processes as the program's own.
        for (const Json& process : report["processes"]) {
            listed = listed || (process["own"].get<bool>() && process["pid"] == pid);
        }
        EXPECT_TRUE(listed);
        // The new run read the defaults the old one left: a clean quit, or none.
        EXPECT_EQ(uncleanExits(report), c.uncleanExits);
        // cleanExit reads false because the relaunched program is still running.
        EXPECT_EQ(report["defaults"]["ox.session.cleanExit"], false);
        // Both runs launched as the app does.
        int launches = 0;
        for (const Json& line : report["log"]) {
            launches += line["message"].get<std::string>().starts_with("launched as an agent app") ? 1 : 0;
        }
        // The log counts two launches: the first program's and the relaunched one's.
        EXPECT_EQ(launches, 2);
    }

    // A program that still runs is not relaunched.
    writeScript(R"({"actions": [{"do": "relaunch"}]})");
    const HeadlessRun::Outcome running = HeadlessRun::run(options);
    EXPECT_EQ(running.exitCode, kExitRunFailed);
    EXPECT_NE(running.failure.find("still runs"), std::string::npos) << running.failure;
}

TEST_F(HeadlessRunTest, AFailingActionEndsTheRunButStillWritesTheReport) {
    writeScript(
        R"({"actions": [{"do": "advance", "seconds": 0.1}, {"do": "launch", "app": "com.example.nothing"}]})");
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.failure.find("action 1"), std::string::npos) << outcome.failure;
    // Both outputs are written even though the script failed partway.
    EXPECT_TRUE(std::filesystem::exists(*options.report));
    EXPECT_TRUE(std::filesystem::exists(*options.screenshot));
}

TEST_F(HeadlessRunTest, AReportMidScriptShowsTheWorldAsItWasThen) {
    // Relative to the run's report, as pictures are.
    writeScript(R"({"actions": [{"do": "report", "file": "steps/before.json"}, {"do": "quit"},
                                {"do": "report", "file": "steps/after.json"}]})");
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json before = readJsonFile(folder.path() / "out" / "steps" / "before.json");
    const Json after = readJsonFile(folder.path() / "out" / "steps" / "after.json");
    EXPECT_FALSE(before["ownProcessEnded"].get<bool>());
    EXPECT_TRUE(after["ownProcessEnded"].get<bool>());
    // The quit adds log lines, so the later report's log is strictly longer.
    EXPECT_LT(before["log"].size(), after["log"].size());

    // A report that could not be written is refused before the world starts.
    std::filesystem::create_directories(folder.path() / "out" / "steps" / "taken.json");
    writeScript(R"({"actions": [{"do": "report", "file": "steps/taken.json"}]})");
    const HeadlessRun::Outcome refused = HeadlessRun::run(options);
    EXPECT_EQ(refused.exitCode, kExitRunFailed);
    EXPECT_NE(refused.failure.find("action 0"), std::string::npos) << refused.failure;
    EXPECT_TRUE(refused.report.is_null());
}

TEST_F(HeadlessRunTest, ADragThatEndsOffScreenCannotBeCarriedOut) {
    // So many one-icon apps that the divider, left of them all, lies past the screen's left edge.
    Json apps = Json::array();
    // Seventy apps with one titled item each overfill the 1440-point bar.
    for (int i = 0; i < 70; ++i) {
        const std::string n = std::to_string(i);
        apps.push_back(Json{{"bundleIdentifier", "com.example.app" + n},
                            {"name", "App" + n},
                            {"kind", "agent"},
                            {"items", Json::array({Json{{"title", "A" + n}}})}});
    }
    options.scenario = folder.path() / "crowded.json";
    // The scenario gives only a display and apps. Every other part is left to the scenario's
    // defaults.
    std::ofstream(options.scenario) << Json{
        {"displays", Json::array({Json{{"width", 1440}, {"height", 900}}})},
        {"apps", apps}}.dump();
    // Two seconds let the bar settle before the drag, which is action 1.
    writeScript(R"({"actions": [{"do": "advance", "seconds": 2},
        {"do": "commandDrag", "fromItem": "com.example.app0/Item-0",
         "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"}]})");
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, kExitRunFailed);
    // The failure names the drop point and the divider side, and says the point is off screen.
    EXPECT_NE(outcome.failure.find("action 1: cannot drop at ("), std::string::npos) << outcome.failure;
    EXPECT_NE(outcome.failure.find(R"(just left of "com.velmorn.ombrix/OmbrixSeparator": it is off screen)"),
              std::string::npos)
        << outcome.failure;
    // Even this failing run still writes its report.
    EXPECT_TRUE(std::filesystem::exists(*options.report)) << "the report is still written";
}

TEST_F(HeadlessRunTest, AClickMoveOrScrollOffScreenCannotBeCarriedOut) {
    const struct {
        const char* action;
        const char* says;
    } cases[] = {
        {R"({"do": "click", "at": [99999, 5]})", "action 1: cannot click at (99999, 5): it is off screen"},
        {R"({"do": "click", "at": [700, -3], "button": "right"})",
         "action 1: cannot click at (700, -3): it is off screen"},
        {R"({"do": "move", "to": [-1, 5]})", "action 1: cannot put the pointer at (-1, 5): it is off screen"},
        {R"({"do": "scroll", "at": [5, 99999], "dy": -60})",
         "action 1: cannot scroll at (5, 99999): it is off screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Every script starts with a one-second advance, so the off-screen action is always action
        // 1.
        writeScript(std::string(R"({"actions": [{"do": "advance", "seconds": 1}, )") + c.action + "]}");
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, kExitRunFailed);
        EXPECT_NE(outcome.failure.find(c.says), std::string::npos) << outcome.failure;
        EXPECT_TRUE(std::filesystem::exists(*options.report)) << "the report is still written";
    }
}

TEST_F(HeadlessRunTest, OutputsRespectWhatStandsAtTheirPaths) {
    // The report goes through a link into the file it names; a folder is never replaced by a picture.
    std::filesystem::create_directories(folder.path() / "kept");
    std::filesystem::create_directories(folder.path() / "out");
    std::filesystem::create_symlink(folder.path() / "kept" / "report.json", *options.report);
    std::filesystem::create_directories(*options.screenshot);

    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    // The run fails, exit code 1, because the picture cannot replace the folder.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.failure.find("is a directory"), std::string::npos) << outcome.failure;
    EXPECT_TRUE(std::filesystem::is_directory(*options.screenshot));
    // The link itself is kept, and the report is written to the file it names.
    EXPECT_TRUE(std::filesystem::is_symlink(*options.report));
    EXPECT_EQ(readJsonFile(folder.path() / "kept" / "report.json"), outcome.report);
}

TEST_F(HeadlessRunTest, AScreenTooLargeToDrawIsNamedWithItsSizeAndTheLimit) {
    options.scenario = folder.path() / "wide.json";
    // 9000 x 900 points at scale 2 is 18000 x 1800 pixels. The width exceeds the 16384-pixel limit
    // the failure names.
    std::ofstream(options.scenario) << R"({"displays": [{"width": 9000, "height": 900, "scale": 2}]})";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, kExitRunFailed);
    EXPECT_NE(
        outcome.failure.find("the screen of 9000 x 900 points at scale 2 is 18000 x 1800 pixels, over the "
                             "limit of 16384 x 16384"),
        std::string::npos)
        << outcome.failure;
    EXPECT_TRUE(std::filesystem::exists(*options.report)) << "the report is still written";
}

TEST_F(HeadlessRunTest, ABadScenarioOrScriptStopsBeforeTheWorldStarts) {
    // A scenario file that does not exist stops the run with no world, so the report stays null.
    options.scenario = folder.path() / "missing.json";
    HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.failure.find("missing.json"), std::string::npos) << outcome.failure;
    EXPECT_TRUE(outcome.report.is_null());

    options.scenario = SimScenario::defaultScenarioPath();
    // An unknown action is caught while the script is checked, before any output is written.
    writeScript(R"({"actions": [{"do": "teleport"}]})");
    outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.failure.find("action 0: unknown action"), std::string::npos) << outcome.failure;
    EXPECT_FALSE(std::filesystem::exists(*options.report));

    // A picture the script would write into a folder is refused with its action, before the run.
    std::filesystem::create_directories(folder.path() / "out" / "shot.png");
    writeScript(
        R"({"actions": [{"do": "advance", "seconds": 1}, {"do": "screenshot", "file": "shot.png"}]})");
    outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.failure.find("action 1: " + (folder.path() / "out" / "shot.png").string() +
                                   " cannot be written: it is a folder"),
              std::string::npos)
        << outcome.failure;
    EXPECT_TRUE(outcome.report.is_null());
    EXPECT_FALSE(std::filesystem::exists(*options.report));
}

}  // namespace headless_run_test
}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {
namespace headless_run_test {

// Whether the hiding log holds `first` and, after it, `then` (whole messages).
bool hidingLogFollows(const Json& report, const std::string& first, const std::string& then) {
    // Looks only at lines of the hiding category. Once `first` is seen, every later line is
    // checked against `then`. If `then` equals `first`, a second occurrence is needed.
    bool seenFirst = false;
    for (const Json& line : report["log"]) {
        if (line["category"] != "hiding") {
            continue;
        }
        const std::string message = line["message"].get<std::string>();
        if (!seenFirst) {
            seenFirst = message == first;
        } else if (message == then) {
            return true;
        }
    }
    return false;
}

// Searches each log line's whole JSON dump. It matches on any field, and quotes in a message must
// be given as the dump escapes them.
bool logHas(const Json& report, const std::string& message) {
    for (const Json& line : report["log"]) {
        if (line.dump().find(message) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class HeadlessProgramTest : public ::testing::Test {
protected:
    // Runs headless with no report or picture path. A non-zero exit is recorded, but the report is
    // still returned. Each call overwrites the folder's script.json.
    Json run(const std::string& script, std::optional<std::filesystem::path> scenario = std::nullopt) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = scenario.value_or(SimScenario::defaultScenarioPath());
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << script;
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    testing::TempDir folder;
};

TEST_F(HeadlessProgramTest, StatusWindowsWithoutAnAppItemAreLoggedOncePerChange) {
    // The default scenario has one such window, which stays where it is scan after scan.
    const Json report = run(R"({"actions": [{"do": "advance", "seconds": 60}]})");
    std::vector<std::string> lines;
    for (const Json& line : report["log"]) {
        const std::string message = line["message"].get<std::string>();
        if (message.starts_with("status windows without an app item on a stable read: ")) {
            lines.push_back(message);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << report["log"].dump();
    // It is Stallwatch's icon, which Control Center draws for it while Stallwatch does not answer.
    EXPECT_TRUE(
        lines[0].starts_with("status windows without an app item on a stable read: "
                             "com.example.stallwatch (did not answer; drawn by "
                             "com.apple.controlcenter) at x "))
        << lines[0];
}

TEST_F(HeadlessProgramTest, TheProgramStartsAsAnAgentAndSigtermEndsItCleanly) {
    const Json running = run(R"({"actions": [{"do": "advance", "seconds": 1}]})");
    EXPECT_FALSE(running["ownProcessEnded"].get<bool>());
    EXPECT_EQ(running["defaults"]["ox.session.cleanExit"], false);
    // A fresh run stores an empty list of unclean exits rather than leaving the key out.
    EXPECT_EQ(running["defaults"]["ox.session.uncleanExits"], Json::array());

    const Json ended =
        run(R"({"actions": [{"do": "signal", "signal": "SIGTERM"}, {"do": "advance", "seconds": 2}]})");
    EXPECT_TRUE(ended["ownProcessEnded"].get<bool>());
    EXPECT_EQ(ended["ownExitStatus"], 0);
    EXPECT_EQ(ended["defaults"]["ox.session.cleanExit"], true);
    EXPECT_TRUE(logHas(ended, "terminating: released, session recorded clean"));
}

TEST_F(HeadlessProgramTest, OptionHeldAtLaunchStartsSafe) {
    // The modifier is held as the program launches, so this first launch is the safe one.
    const Json report = run(R"({"actions": [{"do": "holdAtLaunch", "modifiers": ["option"]}]})");
    EXPECT_TRUE(logHas(report, "starting safe: Option is held"));
    EXPECT_TRUE(logHas(report, "launched as an agent app: safe start"));
    EXPECT_EQ(report["defaults"]["ox.session.cleanExit"], false);
    // The hiding log must say "started in safe mode" and, later, the inactive safeMode state.
    EXPECT_TRUE(hidingLogFollows(report, "started in safe mode", "state: inactive (safeMode)"));
}

TEST_F(HeadlessProgramTest, OptionHeldBeforeARelaunchStartsThatLaunchSafeOnly) {
    // The modifier is held only after the quit, so only the relaunch sees it.
    const Json report = run(R"({"actions": [{"do": "quit"}, {"do": "holdAtLaunch", "modifiers": ["option"]},
                                             {"do": "relaunch"}]})");
    std::vector<std::string> launches;
    for (const Json& line : report["log"]) {
        const std::string message = line["message"].get<std::string>();
        if (message.starts_with("launched as an agent app: ")) {
            launches.push_back(message);
        }
    }
    EXPECT_EQ(launches, (std::vector<std::string>{"launched as an agent app: normal start",
                                                  "launched as an agent app: safe start"}));
}

TEST_F(HeadlessProgramTest, ADamagedDefaultsFileOrPanelDocumentIsKeptAside) {
    // Each case's defaults file is JSON text that becomes a string value inside the scenario. The
    // first is cut off before its value, so it is not JSON. The second is valid JSON, but its
    // panel config is a plain string.
    const struct {
        const char* defaultsFile;
        const char* logged;     // none: the reading says nothing
        const char* keptUnder;  // the key of the report's defaults that holds what was kept; none: a file
    } cases[] = {
        {R"({\"ox.newAppPolicy\": )",
         "defaults domain com.velmorn.ombrix could not be read (it is not JSON); the file is kept as "
         "com.velmorn.ombrix.json.corrupt-1 and the domain starts empty",
         nullptr},
        {R"({\"ox.panel.config\": \"not a document\"})", nullptr, "ox.panel.config.unreadable"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path scenario = folder.path() / "scenario.json";
        // The raw strings' backslash-quotes become JSON escapes. Example: the first case writes
        // {"own": {"defaultsFile": "{\"ox.newAppPolicy\": "}}.
        std::ofstream(scenario) << R"({"own": {"defaultsFile": ")" << c.defaultsFile << R"("}})";
        const Json report = run(R"({"actions": [{"do": "advance", "seconds": 1}]})", scenario);
        // Names the case in failure messages.
        const std::string what = c.logged ? c.logged : c.keptUnder;
        if (c.logged) {
            EXPECT_TRUE(logHas(report, c.logged)) << what;
        } else {
            // For the unreadable panel document, the log must not mention the key at all.
            EXPECT_FALSE(logHas(report, "ox.panel.config")) << report["log"].dump();
        }
        // The program runs on its defaults from there and saves them afresh.
        EXPECT_EQ(report["defaults"]["ox.session.cleanExit"], false) << what;
        if (c.keptUnder) {
            // The unreadable value is kept aside under the case's key in the saved defaults.
            EXPECT_TRUE(report["defaults"].contains(c.keptUnder)) << what;
        }
    }
}

TEST_F(HeadlessProgramTest, OnMacOS27WithoutAccessibilityHidingWaitsForThePermission) {
    const std::filesystem::path scenario = folder.path() / "untrusted27.json";
    // Version 27.0 with the accessibility permission denied.
    std::ofstream(scenario) << R"({"version": "27.0", "permissions": {"accessibility": false},
                                  "displays": [{"width": 1440, "height": 900, "scale": 2}]})";
    const Json report = run(R"({"actions": [{"do": "advance", "seconds": 1}]})", scenario);
    EXPECT_TRUE(hidingLogFollows(report, "started", "state: inactive (accessibilityMissing)"))
        << report["log"].dump();
}

TEST_F(HeadlessProgramTest, OnMacOS27TheRestrictionServiceHidesTheAppThePersonHides) {
    const std::filesystem::path scenario = folder.path() / "hidden27.json";
    // Version 27.2, with WeatherDrop's only item hidden through the stored hidden-owners list.
    std::ofstream(scenario) << R"({"version": "27.2",
        "displays": [{"width": 1440, "height": 900, "scale": 2}],
        "apps": [{"bundleIdentifier": "com.example.weatherdrop", "name": "WeatherDrop", "kind": "agent",
                  "items": [{"title": "72°"}]}],
        "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.hiddenOwners",
                     "value": ["com.example.weatherdrop"]}]})";
    const Json report = run(R"({"actions": [{"do": "advance", "seconds": 3}]})", scenario);
    int weatherItems = 0;
    for (const Json& item : report["statusItems"]) {
        if (item["ownerBundleIdentifier"] == "com.example.weatherdrop") {
            ++weatherItems;
            EXPECT_FALSE(item["onScreen"].get<bool>()) << item.dump();
        }
    }
    // Exactly one WeatherDrop item appears, and it is off screen.
    EXPECT_EQ(weatherItems, 1);
    bool applied = false;
    for (const Json& line : report["log"]) {
        const std::string message = line["message"].get<std::string>();
        // The "applied … ms, hiding" line shows that the hiding was carried out, not just planned.
        applied = applied || (message.starts_with("applied") &&
                              message.find(" ms, hiding com.example.weatherdrop (") != std::string::npos);
    }
    EXPECT_TRUE(applied) << report["log"].dump();
    EXPECT_TRUE(logHas(report, "state: active, hiding com.example.weatherdrop"));
}

// Below macOS 27 the divider hides: the chosen apps' icons go left of it and it grows to 10000 points.
class HeadlessDividerTest : public HeadlessProgramTest, public ::testing::WithParamInterface<const char*> {};

// Two of the three apps are stored as hidden. Tallytime is not, so it must stay on screen.
TEST_P(HeadlessDividerTest, TheDividerHidesTheAppsThePersonHides) {
    const std::filesystem::path scenario = folder.path() / "hidden.json";
    std::ofstream(scenario) << R"({"version": ")" << GetParam() << R"(",
        "displays": [{"width": 1440, "height": 900, "scale": 2}],
        "apps": [{"bundleIdentifier": "com.example.weatherdrop", "name": "WeatherDrop", "kind": "agent",
                  "items": [{"title": "72°"}]},
                 {"bundleIdentifier": "com.example.nudge", "name": "Nudge", "kind": "agent",
                  "items": [{"title": "N"}]},
                 {"bundleIdentifier": "com.example.tallytime", "name": "Tallytime", "kind": "agent",
                  "items": [{"title": "0:25"}]}],
        "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.hiddenOwners",
                     "value": ["com.example.nudge", "com.example.weatherdrop"]}]})";
    const Json report = run(R"({"actions": [{"do": "advance", "seconds": 8}]})", scenario);
    bool dividerExpanded = false;
    for (const Json& item : report["statusItems"]) {
        // item.value falls back to null, so items without these keys compare unequal instead of
        // failing.
        const Json owner = item.value("ownerBundleIdentifier", Json());
        if (item.value("autosaveName", Json()) == "OmbrixSeparator") {
            // The result reflects the last divider item seen, and is true only if its length is
            // exactly 10000.
            dividerExpanded = item["length"].get<double>() == 10000.0;
        } else if (owner == "com.example.weatherdrop" || owner == "com.example.nudge") {
            EXPECT_FALSE(item["onScreen"].get<bool>()) << item.dump();
        } else if (owner == "com.example.tallytime") {
            EXPECT_TRUE(item["onScreen"].get<bool>()) << item.dump();
        }
    }
    EXPECT_TRUE(dividerExpanded) << report["statusItems"].dump();
    EXPECT_TRUE(logHas(report, "apply activated in ")) << report["log"].dump();
    // The state line lists the hidden apps in the order of the stored list.
    EXPECT_TRUE(logHas(report, "state: active, hiding com.example.nudge, com.example.weatherdrop"));
}

// Both versions are below 27, so the divider, not the restriction service, does the hiding.
INSTANTIATE_TEST_SUITE_P(Versions, HeadlessDividerTest, ::testing::Values("15.4", "26.1"));

}  // namespace headless_run_test
}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {
namespace headless_run_test {

// Three seconds cover the first scan and the storing of what it found.
TEST(HeadlessCatalogTest, TheFirstScanIsLoggedAndTheOwnersAndTheirOrderAreStored) {
    testing::TempDir folder;
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = SimScenario::defaultScenarioPath();
    options.script = folder.path() / "script.json";
    std::ofstream(*options.script) << R"({"actions": [{"do": "advance", "seconds": 3}]})";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    const Json& report = outcome.report;
    EXPECT_TRUE(logHas(report, "scan 1 (start): ")) << report["log"].dump();
    EXPECT_TRUE(logHas(report, "installed apps: "));
    EXPECT_TRUE(report["defaults"].contains("ox.knownOwners")) << report["defaults"].dump();
    ASSERT_TRUE(report["defaults"].contains("ox.menuBar.order")) << report["defaults"].dump();
    // The stored menu bar order must hold at least one entry.
    EXPECT_FALSE(report["defaults"]["ox.menuBar.order"].empty());
}

}  // namespace headless_run_test
}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {
namespace headless_run_test {

// Sets a final picture path but no report path. The run's report is read from the returned
// outcome.
class HeadlessChevronTest : public ::testing::Test {
protected:
    HeadlessRun::Outcome run(const std::string& script) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = SimScenario::defaultScenarioPath();
        options.script = folder.path() / "script.json";
        options.screenshot = folder.path() / "screen.png";
        std::ofstream(*options.script) << script;
        return HeadlessRun::run(options);
    }

    testing::TempDir folder;
};

// Returns the first own item named OmbrixChevron, or null. The pointer points into `report` and is
// valid only while that report lives.
const Json* chevronOf(const Json& report) {
    for (const Json& item : report["statusItems"]) {
        if (item["own"].get<bool>() && item["autosaveName"] == "OmbrixChevron") {
            return &item;
        }
    }
    return nullptr;
}

TEST_F(HeadlessChevronTest, TheChevronIsInTheBarItsMenuOpensAndQuitEndsTheProgram) {
    // The right-click opens the chevron's menu. The short advance lets the menu window appear
    // before the report.
    const HeadlessRun::Outcome shown = run(R"({"actions": [
        {"do": "advance", "seconds": 1},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "advance", "seconds": 0.1}
    ]})");
    ASSERT_EQ(shown.exitCode, 0) << shown.failure;
    const Json* chevron = chevronOf(shown.report);
    ASSERT_NE(chevron, nullptr) << shown.report["statusItems"].dump();
    EXPECT_TRUE((*chevron)["onScreen"].get<bool>());
    EXPECT_EQ((*chevron)["picture"]["image"], true);
    // The position is 200 on the item and also in the saved defaults under the preferred-position
    // key.
    EXPECT_EQ((*chevron)["preferredPosition"], 200.0);
    EXPECT_EQ(shown.report["defaults"]["NSStatusItem Preferred Position OmbrixChevron"], 200.0);
    std::vector<std::string> entries;
    // Takes the entries of the last window that has them. Only the open menu is expected to carry
    // any.
    for (const Json& window : shown.report["windows"]) {
        if (window.contains("menuEntries")) {
            entries = window["menuEntries"].get<std::vector<std::string>>();
        }
    }
    ASSERT_FALSE(entries.empty());
    // The first entry is the hiding controller's status line: below macOS 27 the divider hides.
    EXPECT_EQ(entries.front(), "No apps are hidden");
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Quit Ombrix"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Show All Icons"), entries.end());

    // The same opening as above, then "Quit Ombrix" from the menu, with one second for the program
    // to end.
    const HeadlessRun::Outcome quit = run(R"({"actions": [
        {"do": "advance", "seconds": 1},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "advance", "seconds": 0.1},
        {"do": "choose", "item": "Quit Ombrix"},
        {"do": "advance", "seconds": 1}
    ]})");
    ASSERT_EQ(quit.exitCode, 0) << quit.failure;
    EXPECT_TRUE(quit.report["ownProcessEnded"].get<bool>());
    // Choosing Quit ends the program with status 0, as the scripted quit does.
    EXPECT_EQ(quit.report["ownExitStatus"], 0);
}

}  // namespace headless_run_test
}  // namespace
}  // namespace ombrix
