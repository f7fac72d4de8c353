#include "menubar/session_activity.h"

namespace ombrix {

bool isSessionActive(const LoginSession& session) {
    const std::optional<PropertyListValue> value = session.copyCurrentDictionary();
    if (!value) {
        return true;
    }
    const std::optional<PropertyListDictionary> dictionary = value->asDictionary();
    if (!dictionary) {
        return true;
    }
    if (auto onConsole = dictionary->find(LoginSessionKey::onConsole); onConsole != dictionary->end()) {
        if (onConsole->second.asBool() == false) {
            return false;
        }
    }
    if (auto locked = dictionary->find(LoginSessionKey::screenIsLocked); locked != dictionary->end()) {
        // Only a Boolean true locks; any other value under the key is not taken as a lock.
        return locked->second.asBool() != true;
    }
    return true;
}

}  // namespace ombrix
