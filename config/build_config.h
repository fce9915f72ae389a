#pragma once

#include <QString>
#include <QStringList>

// Values fixed when the program is built (see the README). The program and the
// test programs link different definitions of these.
namespace korvane::build {

QStringList default_websites();
QString maker_url();
QString maker_host();
QString version();
// The product and its maker as the About box names them.
QString product_name();
QString company_name();
// The folder whose .korvane holds the store: the user's home in the program;
// in the test builds the folder named by KORVANE_TEST_HOME, or else one fixed
// at build time, never the user's own.
QString store_home();
// Where the tone's audio module may be, in the order tried: beside the
// program or where it is installed; in the test builds, where the build put
// it.
QStringList tone_module();

} // namespace korvane::build
