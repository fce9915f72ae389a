#include "tests/support/test_http_server.h"
// STUB: to be written
