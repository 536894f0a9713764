/*
 * Resolves the file named at start-up, keeps one folder in an INI file and loads Qt's
 * translations. TRecentFolder opens the settings anew for each read or write and holds just their
 * path. Remember stores an existing folder, and Folder tests it again, since it may have gone
 * between two runs.
 */
#include <velmora/ui/Desktop.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

namespace velmora::ui {

namespace {
const QString kFolderKey = QStringLiteral("OpenDialog/Folder");
}

std::optional<QString> FileFromArguments(const QStringList& arguments, const QString& currentFolder)
{
    if (arguments.size() < 2 || arguments[1].isEmpty())
        return std::nullopt;
    QString file = arguments[1];
    if (file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        file = QUrl(file).toLocalFile();
    // Tested again, because a URL without a local path turns into an empty text above.
    if (file.isEmpty())
        return std::nullopt;
    // An absolute path stays; a relative one is joined to currentFolder and its dots resolved:
    // "../a.swf" in "/x/y" gives "/x/a.swf".
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(file));
}

TRecentFolder::TRecentFolder(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
{
}

QString TRecentFolder::DefaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/velmora/velmora.conf");
}

QString TRecentFolder::Folder() const
{
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    const QString folder = settings.value(kFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void TRecentFolder::Remember(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(kFolderKey, folder);
}

bool InstallQtTranslations()
{
    // The application as parent frees the translator at the end; it must live as long as it is
    // installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}
