#include "MovieFile.h"

#include <velmora/control/FlvPlayerMovie.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <span>

namespace velmora::control {

namespace {

constexpr std::uint16_t kTagExportAssets = 56;

// ExportAssets: "Count UI16, then Count times Tag UI16, Name STRING".
bool exportsFlvPlayer(std::span<const std::uint8_t> body)
{
    if (body.size() < 2)
        return false;
    std::size_t count = body[0] | (body[1] << 8);
    std::size_t pos = 2;
    for (std::size_t i = 0; i < count && pos + 2 <= body.size(); ++i) {
        pos += 2;
        std::size_t start = pos;
        while (pos < body.size() && body[pos] != 0)
            ++pos;
        if (pos >= body.size())
            return false;
        std::string_view name(reinterpret_cast<const char*>(body.data() + start), pos - start);
        if (name == kFlvPlayerExportName)
            return true;
        ++pos;
    }
    return false;
}

}

QString localPath(const QString& name)
{
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(name).toLocalFile();
    return name;
}

bool isMovieFile(const QString& name)
{
    QString path = localPath(name);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

Result<std::unique_ptr<swf::Player>> loadMovieFile(const QString& name, swf::PlayerHost* host, swf::FirstFrame firstFrame)
{
    // The idle marker and other names of nothing end here, as do folders.
    if (!isMovieFile(name))
        return Error::make("no such file");
    return swf::Player::loadFile(QFile::encodeName(localPath(name)).toStdString(), host, kMaxMovieFileSize, firstFrame);
}

bool isFlvPlayerMovie(const swf::Movie& movie)
{
    for (auto& tag : movie.unknownTags) {
        if (tag.code == kTagExportAssets && exportsFlvPlayer(tag.body))
            return true;
    }
    return false;
}

}
