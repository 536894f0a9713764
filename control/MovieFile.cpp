#include "MovieFile.h"

#include <velmora/control/FlvPlayerMovie.h>
#include <velmora/swf/TagStream.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <span>
#include <vector>

namespace velmora::control {

namespace {

constexpr std::uint16_t kTagSetBackgroundColor = 9;
constexpr std::uint16_t kTagExportAssets = 56;

QString localPath(const QString& name)
{
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(name).toLocalFile();
    return name;
}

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

Result<swf::UncompressedMovie> readMovieFile(const QString& name)
{
    QString path = localPath(name);
    QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Error::make("no such file");
    if (info.size() > kMaxMovieFileSize)
        return Error::make("file too large");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::make("cannot open the file");
    QByteArray bytes = file.read(kMaxMovieFileSize + 1);
    if (bytes.size() > kMaxMovieFileSize)
        return Error::make("file too large");
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    return swf::decodeMovie(data);
}

MovieFacts scanMovieFacts(const swf::UncompressedMovie& movie)
{
    MovieFacts facts;
    if (movie.firstTagOffset > movie.bytes.size())
        return facts;
    swf::TagStream tags(std::span(movie.bytes).subspan(movie.firstTagOffset));
    while (auto tag = tags.next()) {
        if (tag->code == 0)
            break;
        if (tag->code == kTagSetBackgroundColor && tag->body.size() >= 3 && !facts.background)
            facts.background = (tag->body[0] << 16) | (tag->body[1] << 8) | tag->body[2];
        else if (tag->code == kTagExportAssets && exportsFlvPlayer(tag->body))
            facts.isFlvPlayer = true;
    }
    return facts;
}

}
