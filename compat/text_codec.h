#pragma once

// UTF-8 decoding that keeps a leading U+FEFF as a character: QTextCodec with
// IgnoreHeader in Qt 5 (QString::fromUtf8 drops it there), QStringDecoder
// with ConvertInitialBom in Qt 6, where QTextCodec is gone from Qt Core.
// Invalid sequences become U+FFFD in both.

#include <QString>

namespace korvane::compat {

QString utf8_keeping_bom(const char *data, qsizetype size);

} // namespace korvane::compat
