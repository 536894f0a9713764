#pragma once
// Opening a web address with the desktop's handler of web addresses (the
// user's browser), as the shell's "open" verb does.

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace velmora::platform {

// Asks the desktop to open `address` and returns at once; the outcome is not
// reported. Only absolute http and https addresses with a host are passed on;
// anything else is ignored, so that no other kind of file or program can be
// started this way. `owner` may be null.
void ShellExecuteOpen(QWidget* owner, const QString& address);

// What starts the handler: by default xdg-open, started detached. Tests put
// their own in place; returns the one it replaces.
using UrlLauncher = std::function<void(const QUrl&)>;
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

}
