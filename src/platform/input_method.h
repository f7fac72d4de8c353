// The input method: what turns key presses into text before a text view inserts it (dead keys, and
// the compositions of other scripts).
//
// A text view that holds the keyboard focus offers each key-down to the input method first, through
// `handleKeyDown`, as a `TextInputClient`. The input method may take the key and answer through the
// client: mark text (a composition under way, shown underlined in place of the selection), replace the
// marked text, commit it as inserted text, or take it away. A key it does not take goes on to the
// text view's own key handling; before such a key the input method commits what is marked, so that
// an arrow key or Return acts on committed text. Main thread; calls on the client are made inside
// `handleKeyDown` and `commitMarkedText`, never later.
#pragma once

#include <optional>
#include <string>

#include "platform/event.h"

namespace ombrix {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;

    // Replaces the marked text (none marked: the selection) by `text`, which is committed.
    virtual void insertText(const std::string& text) = 0;
    // Replaces the marked text (none marked: the selection) by `text`, shown marked; the empty text
    // takes the marked text away and ends marking.
    virtual void setMarkedText(const std::string& text) = 0;
    // Keeps the marked text as committed text and ends marking.
    virtual void unmarkText() = 0;
    // The text marked now; none when nothing is.
    virtual std::optional<std::string> markedText() const = 0;
};

class InputMethod {
public:
    virtual ~InputMethod() = default;

    // True when the input method took the key (nothing else should act on it).
    virtual bool handleKeyDown(const Event& event, TextInputClient& client) = 0;
    // The client stops editing (it loses the focus): what is marked is committed as it stands.
    virtual void commitMarkedText(TextInputClient& client) = 0;
};

}  // namespace ombrix
