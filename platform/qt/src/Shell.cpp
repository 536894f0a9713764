#include <velmora/platform/Shell.h>

#include <QProcess>
#include <QUrl>

#include <utility>

namespace velmora::platform {

namespace {

// xdg-open finds the desktop's handler of web addresses; started detached, it
// outlives nothing of ours and never makes the caller wait.
void LaunchWithXdgOpen(const QUrl& url)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
}

UrlLauncher& Launcher()
{
    static UrlLauncher launcher = LaunchWithXdgOpen;
    return launcher;
}

}

void ShellExecuteOpen(QWidget* /*owner*/, const QString& address)
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return;
    QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    if (auto& launcher = Launcher())
        launcher(url);
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher)
{
    return std::exchange(Launcher(), std::move(launcher));
}

}
