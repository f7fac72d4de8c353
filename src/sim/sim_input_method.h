// The simulated Mac's input method: the US layout's dead keys (see platform/input_method.h).
//
// ⌥E, ⌥`, ⌥U, ⌥I and ⌥N mark their accent ("´", "`", "¨", "ˆ", "˜"). While an accent is marked, the
// next character key commits the character with the accent when Unicode has it as one character ("e"
// gives "é"), else the accent and then the character ("x" gives "´x"); Space commits the accent alone,
// Escape and Delete take it away, and another dead key commits the first accent and marks its own. Any
// other key (an arrow, Return, a key with Command or Control) commits the accent and goes on to the
// text view. Main thread; it keeps no state of its own: what is marked lives in the client.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/input_method.h"

namespace ombrix {

class SimInputMethod final : public InputMethod {
public:
    // The dead key (pressed with Option) that puts the combining mark `mark` on the next character;
    // none when the layout has none for it.
    static std::optional<uint16_t> deadKeyFor(char32_t mark);

    bool handleKeyDown(const Event& event, TextInputClient& client) override;
    void commitMarkedText(TextInputClient& client) override;
};

}  // namespace ombrix
