#include "render/shortcuts.h"

namespace gfx {

Shortcuts shortcuts;

}  // namespace gfx
