// Kept apart from the rest of the window support, so that the programs that
// never open the real window do not link it.
#include "bench/window_support.h"
#include "gui/main_window.h"

namespace korvane::bench {

std::unique_ptr<KorvaneGUI> open_seeded_window(const QString &home, const QStringList &sites,
                                               const store::Settings &settings, std::string &error)
{
    seed_store(home, sites, settings);
    use_home(home);
    try {
        return std::make_unique<KorvaneGUI>();
    } catch (const std::exception &failure) {
        error = std::string("the window did not open: ") + failure.what();
        return nullptr;
    }
}

} // namespace korvane::bench
