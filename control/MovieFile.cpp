/*
 * Takes a movie name to a local path, judges the file there and hands it to the SWF player.
 * checkMediaFile reads no more than three bytes and gives a reason for refusal, while
 * loadMovieFile leaves the full parse to swf::Player. isFlvPlayerMovie works on a movie already
 * parsed, searching its unknown tags for the export that marks the FLV player.
 */
#include "MovieFile.h"

#include <cstdlib>
#include <filesystem>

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
    // Little-endian: the bytes 03 01 give 259.
    std::size_t count = body[0] | (body[1] << 8);
    std::size_t pos = 2;
    // The count comes from the file, so the bytes left bound the loop too; a count of 500 over a
    // short body ends with the body.
    for (std::size_t i = 0; i < count && pos + 2 <= body.size(); ++i) {
        pos += 2;
        std::size_t start = pos;
        while (pos < body.size() && body[pos] != 0)
            ++pos;
        // The name ran to the end without its zero byte, so neither it nor anything after it can
        // be read.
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
    // A file: URL that Qt cannot map to a local file gives an empty path, which isMovieFile
    // rejects.
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(name).toLocalFile();
    return name;
}

std::string sharedObjectRoot()
{
    // A relative XDG_DATA_HOME is passed over like an unset or empty one, and HOME is tried next.
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && std::filesystem::path(data).is_absolute())
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    return (base / "velmora" / "shared-objects").string();
}

bool namesAPlace(const QString& name)
{
    return name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || name.contains(u'/');
}

std::optional<StageMessage> checkMediaFile(const QString& path, MediaKind expected)
{
    QFileInfo info(path);
    if (!info.exists())
        return StageMessage::FileNotFound;
    if (!info.isFile())
        return StageMessage::NotAMovie;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StageMessage::Unreadable;
    // A file of exactly the limit passes. Videos have no size check here.
    if (expected == MediaKind::Movie && static_cast<std::size_t>(file.size()) > kMaxMovieFileSize)
        return StageMessage::TooLarge;
    const QByteArray head = file.read(3);
    // A file cut to nothing, or to less than its signature, is damaged as
    // long as what is left agrees with the kind it claims to be.
    const QByteArray signature = expected == MediaKind::Video ? QByteArrayLiteral("FLV") : head.left(1) + "WS";
    // For movies the expected signature is built from the file's own first letter, so that letter
    // is checked separately. "CW" is a prefix of "CWS" and counts as Damaged; "CX" is NotAMovie;
    // an empty file is Damaged for either kind.
    const bool knownStart = expected == MediaKind::Video || head.isEmpty() || QByteArrayLiteral("FCZ").contains(head[0]);
    if (head.size() < 3)
        return knownStart && signature.startsWith(head) ? StageMessage::Damaged : StageMessage::NotAMovie;
    if (!knownStart || head != signature)
        return StageMessage::NotAMovie;
    return std::nullopt;
}

StageNotice noticeFor(StageMessage kind, const QString& path) { return StageNotice { kind, QFileInfo(path).fileName() }; }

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
    // The name is still in its original form, so it is converted again here, then encoded to the
    // bytes the file system uses.
    return swf::Player::loadFile(QFile::encodeName(localPath(name)).toStdString(), host, kMaxMovieFileSize, firstFrame,
        sharedObjectRoot());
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
