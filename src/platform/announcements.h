// Announcements: a text that VoiceOver speaks, with how urgently it should interrupt.
//
// Main thread. The system posts an announcement when something changes that the person would not
// otherwise hear of (an item was hidden, a shortcut was recorded). A high-priority announcement
// interrupts what VoiceOver is saying, a low one waits for silence. Posting never fails and never
// waits; with VoiceOver off the announcement is dropped by the system, not by the caller.
#pragma once

#include <string>

namespace ombrix {

// The values the announcement's priority attribute carries.
enum class AnnouncementPriority : int { low = 10, medium = 50, high = 90 };

class Announcements {
public:
    virtual ~Announcements() = default;
    virtual void announce(const std::string& text, AnnouncementPriority priority) = 0;
};

// Speaks `text` at once, interrupting what VoiceOver says: the form every refusal, limit and
// confirmation the person must hear takes. No announcer (a test or a mode without one) drops it.
inline void postAccessibilityAnnouncement(Announcements* announcements, const std::string& text) {
    if (announcements != nullptr) {
        announcements->announce(text, AnnouncementPriority::high);
    }
}

}  // namespace ombrix
