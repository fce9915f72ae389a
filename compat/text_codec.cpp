/*
 * Decodes one whole buffer in a single call, with the decoder picked by Qt version at compile
 * time; its state is local, so nothing carries over between calls.
 */
#include "compat/text_codec.h"

#if QT_VERSION_MAJOR >= 6
#include <QByteArrayView>
#include <QStringDecoder>
#else
#include <QTextCodec>
#endif

namespace korvane::compat {

QString utf8_keeping_bom(const char *data, qsizetype size)
{
#if QT_VERSION_MAJOR >= 6
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
#else
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForMib(106)->toUnicode(data, int(size), &state);
#endif
}

} // namespace korvane::compat
