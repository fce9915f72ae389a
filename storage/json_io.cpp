#include "storage/json_io.h"
// STUB: to be written
