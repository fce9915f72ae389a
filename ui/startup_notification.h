#pragma once

#include <QByteArray>

#include <cstdint>

// The texts of the X11 startup notification protocol, without any display:
// how a start a launcher began is ended, and the time it began.
namespace korvane::startup {

// The message that ends the start `id`: "remove: ID=<id>", the value quoted
// and escaped where it holds a blank, a quote or a backslash.
QByteArray remove_message(const QByteArray &id);

// The X server time a startup id carries after its last "_TIME", or 0
// where it carries none.
uint32_t time_of(const QByteArray &id);

} // namespace korvane::startup
