// The keys the Theme section's tiles act on: Return or Space press a tile (a colour well, a "+" tile, a
// Blend point's colour), Delete or Forward Delete remove what it shows.
#pragma once

#include "ui/key_press.h"

namespace ombrix::TileKeys {

inline bool isReturnOrSpace(const ui::KeyPress& press) {
    return press.specialKey() == ui::SpecialKey::carriageReturn || press.keyCode == ui::KeyCode::space ||
           press.characters == " ";
}

inline bool isDelete(const ui::KeyPress& press) {
    return press.keyCode == ui::KeyCode::deleteKey || press.keyCode == ui::KeyCode::forwardDelete;
}

}  // namespace ombrix::TileKeys
