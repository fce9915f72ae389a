#include "ui/tone.h"
// STUB: to be written
