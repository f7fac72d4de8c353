#include "settings/theme/keyboardless_hosting_view.h"

namespace ombrix {

ui::View KeyboardlessHostingView::body() const {
    // Disabled content is never focusable and lets keys go on; without hit testing no press reaches it.
    return rootView.disabled().allowsHitTesting(false);
}

}  // namespace ombrix
