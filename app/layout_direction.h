#pragma once

namespace korvane::desktop {

// Mirrors the program's windows where the user's language is written right
// to left (Hebrew, Arabic, Persian...), also while the program has no
// translation into it: the toolkit takes the direction only from a loaded
// translation and from -reverse, which it reads itself. A left-to-right
// language leaves the direction the toolkit chose.
void follow_language_direction();

} // namespace korvane::desktop
