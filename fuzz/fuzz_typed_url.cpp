// What the site input makes of any typed text: nothing for blanks only,
// otherwise one trimmed http or https URL that keeps the user's own text.
#include "fuzz/fuzz_support.h"
#include "ui/text_format.h"

namespace {

using korvane::fuzz::visible;

bool has_web_prefix(const QString &url)
{
    return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString typed = korvane::fuzz::text_of(data, size);
    const QString url = korvane::text::normalise_url(typed);
    const QString trimmed = typed.trimmed();
    const QByteArray detail = "typed \"" + visible(typed) + "\" gave \"" + visible(url) + "\"";

    REQUIRE(url.isEmpty() == trimmed.isEmpty(), detail);
    if (url.isEmpty())
        return 0;
    REQUIRE(has_web_prefix(url), detail);
    REQUIRE(url == url.trimmed(), detail);
    if (has_web_prefix(trimmed))
        REQUIRE(url == trimmed, detail);
    else
        REQUIRE(url == QLatin1String("https://") + trimmed, detail);
    // Typing the stored form again gives the same URL, so it cannot be added twice.
    REQUIRE(korvane::text::normalise_url(url) == url, detail);
    return 0;
}
