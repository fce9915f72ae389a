#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One copy of the program per store: two would each write their own list
// over the other's. The first copy holds a lock file beside the store and
// listens on a local socket in the user's runtime folder; a later one asks
// it there to bring its window to the front, and ends. The socket is asked
// first and set up even without the lock: a full disk beside the store must
// not let a second window in.
namespace korvane::single_copy {

enum class Claim {
    owned,          // this copy owns the store
    held_elsewhere, // a running copy does
    unguarded,      // no lock file can be written (read-only folder, full disk)
};

QString lock_path(const QString &store_file);
// Why a copy gives up on `store_file`: a running copy holds it and does not
// answer.
QString unanswered_reason(const QString &store_file);
// The socket of the copy that owns `store_file`; its folder must exist.
QString server_name(const QString &store_file);

// Takes the lock, or one left behind by a copy that is gone.
Claim claim(QLockFile &lock);

// What the launcher that started this copy gave it to end its start-up
// with. A later copy hands it to the owner, whose window answers the start.
struct Launch {
    QByteArray startup_id;       // DESKTOP_STARTUP_ID (X11)
    QByteArray activation_token; // XDG_ACTIVATION_TOKEN (Wayland)
};

// This process's own, read before the application object is made: Qt
// takes both out of the environment for the windows it shows itself. A
// value that could not go on one line of the request is left out.
Launch launch_from_environment();

// Asks the owner to show its window, with the start's `launch`; true once
// it has answered. It may still be building the window, so the answer is
// waited for a while. An owner of an older version, which knows only the
// bare request, is asked again without the launch.
bool ask_owner_to_show(const QString &name, int timeout_ms, const Launch &launch = {});

// Whether a copy listens at `name`, answering or not.
bool is_listening(const QString &name);

// Listens for such requests and calls `show` with each one's launch. Empty while another
// copy listens there (that one is to be asked), or when the socket cannot be
// set up (a later copy then finds the lock but no answer).
std::unique_ptr<QLocalServer> listen(const QString &name,
                                     const std::function<void(const Launch &)> &show);

} // namespace korvane::single_copy
