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

} // namespace korvane::build
