#include "menubar/menu_bar_snapshot.h"

namespace ombrix {

const MenuBarSnapshot& MenuBarSnapshot::empty() {
    static const MenuBarSnapshot snapshot;
    return snapshot;
}

}  // namespace ombrix
