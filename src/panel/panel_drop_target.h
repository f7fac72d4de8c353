// PanelDropTarget: where a dragged cell would land. For now its edges only: the sides of the panel's
// content a drag can press against to scroll or turn the page.
#pragma once

namespace ombrix::PanelDropTarget {

enum class Edge { leading, trailing, top, bottom };

}  // namespace ombrix::PanelDropTarget
