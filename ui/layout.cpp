#include "app/korvane_gui.h"
// STUB: to be written
