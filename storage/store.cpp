#include "storage/store.h"
// STUB: to be written
