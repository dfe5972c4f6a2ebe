// The background picture, read from the executable's resources by the system's
// picture loader.
#pragma once

#include "win.h"

namespace winsys {

// A brush that paints the window's background: the button face colour with the
// JPEG resource drawn at its own size (scaled with the DPI) from the top-left
// corner. The caller deletes it. Null when the picture cannot be loaded.
HBRUSH BackgroundBrush(int resourceId, SIZE client, int dpi);

}  // namespace winsys
