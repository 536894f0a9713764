#pragma once
// How the player meets the desktop: the file named on its command line, the
// folder the open dialog starts in (kept between runs in the user's
// configuration folder), and Qt's own words (dialog buttons, labels) in the
// interface's language.

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::ui {

// The file to open from the program's arguments (the program's name first,
// Qt's own options already taken out): the first argument, as an absolute
// path, a file: URL made local. Nothing when there is none.
std::optional<QString> FileFromArguments(const QStringList& arguments, const QString& currentFolder);

// The folder of the last file opened, in an INI file of the user's
// configuration: $XDG_CONFIG_HOME/velmora/velmora.conf, or
// ~/.config/velmora/velmora.conf when the variable is unset.
class TRecentFolder {
public:
    explicit TRecentFolder(QString settingsFile = DefaultSettingsFile());

    // The folder remembered, when it still exists; empty otherwise.
    QString Folder() const;
    // Remembers the folder of `filePath` when that folder exists.
    void Remember(const QString& filePath);

    static QString DefaultSettingsFile();

private:
    QString m_settingsFile;
};

// Loads Qt's own translations into Traditional Chinese, the language of the
// whole interface, from where the system keeps them. False when they are not
// installed; the dialogs then keep Qt's English words.
bool InstallQtTranslations();

}
