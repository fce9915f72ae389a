#include "app/layout_direction.h"

namespace korvane::desktop {

void follow_language_direction() {}

} // namespace korvane::desktop
