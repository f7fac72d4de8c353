/*
 * Tests isSessionActive over a simulated login session. A session counts as active unless its
 * dictionary marks it off the console or its screen as locked. A missing dictionary, a value that
 * is not a dictionary, missing keys and non-Boolean values all leave it active. The second test
 * drives the same result through the simulated lock and console setters.
 */
#include <gtest/gtest.h>

#include "menubar/session_activity.h"
#include "sim/sim_login_session.h"

namespace ombrix {
namespace {
namespace session_activity_test {

TEST(SessionActivityTest, ReadsTheConsoleAndTheLockFromTheDictionary) {
    struct Case {
        const char* name;
        std::optional<PropertyListValue> dictionary;
        bool expected;
    };
    const PropertyListDictionary empty;
    const Case cases[] = {
        {"no dictionary", std::nullopt, true},
        {"not a dictionary", PropertyListValue("session"), true},
        {"no keys", PropertyListValue(empty), true},
        {"on console", PropertyListValue(PropertyListDictionary{{LoginSessionKey::onConsole, true}}), true},
        {"another user on the console",
         PropertyListValue(PropertyListDictionary{{LoginSessionKey::onConsole, false}}), false},
        {"console as a number", PropertyListValue(PropertyListDictionary{{LoginSessionKey::onConsole, 0}}),
         true},
        {"locked", PropertyListValue(PropertyListDictionary{{LoginSessionKey::screenIsLocked, true}}), false},
        {"lock key false",
         PropertyListValue(PropertyListDictionary{{LoginSessionKey::screenIsLocked, false}}), true},
        {"lock key not a Boolean",
         PropertyListValue(PropertyListDictionary{{LoginSessionKey::screenIsLocked, "yes"}}), true},
        {"away and unlocked",
         PropertyListValue(PropertyListDictionary{{LoginSessionKey::onConsole, false},
                                                  {LoginSessionKey::screenIsLocked, false}}),
         false},
    };
    // A fresh session for each case, so nothing set in one case carries into the next.
    for (const Case& c : cases) {
        SimLoginSession session;
        session.setDictionary(c.dictionary);
        EXPECT_EQ(isSessionActive(session), c.expected) << c.name;
    }
}

// A new simulated session starts unlocked and on the console.
TEST(SessionActivityTest, FollowsTheSimulatedLockAndUserSwitch) {
    SimLoginSession session;
    EXPECT_TRUE(isSessionActive(session));
    session.setScreenLocked(true);
    EXPECT_FALSE(isSessionActive(session));
    session.setScreenLocked(false);
    // Unlock first, so that the inactive result below comes from the console alone.
    session.setOnConsole(false);
    EXPECT_FALSE(isSessionActive(session));
    session.setOnConsole(true);
    EXPECT_TRUE(isSessionActive(session));
}

}  // namespace session_activity_test
}  // namespace
}  // namespace ombrix
