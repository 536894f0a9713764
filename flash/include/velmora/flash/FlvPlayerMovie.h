#pragma once
// What the player says to the FLV player movie ("Flash10i.dll" beside the
// program): the variable that names the video, and the ExternalInterface
// requests it understands, sent as these exact texts through CallFunction.

#include <QString>
#include <QStringView>

namespace velmora::flash {

inline constexpr const char16_t* kFlvPlayerMovieName = u"Flash10i.dll";
inline constexpr const char16_t* kFlvUrlVariable = u"flv_url";

inline constexpr const char16_t* kPauseVideoRequest
    = u"<invoke name=\"pauseVideo\" returntype=\"xml\"><arguments></arguments></invoke>";
inline constexpr const char16_t* kStopVideoRequest
    = u"<invoke name=\"stopVideo\" returntype=\"xml\"><arguments></arguments></invoke>";
// The requests with a number carry a "%d" placeholder for a decimal integer.
inline constexpr const char16_t* kFastBackVideoRequest
    = u"<invoke name=\"fastBackVideo\" returntype=\"xml\"><arguments><number>%d</number></arguments></invoke>";
inline constexpr const char16_t* kFastPlayVideoRequest
    = u"<invoke name=\"fastPlayVideo\" returntype=\"xml\"><arguments><number>%d</number></arguments></invoke>";
inline constexpr const char16_t* kSeekVideoRequest
    = u"<invoke name=\"seekVideo\" returntype=\"xml\"><arguments><number>%d</number></arguments></invoke>";

// Notification commands the movie raises through FSCommand.
inline constexpr char16_t kPositionNotification = u'1';
inline constexpr char16_t kDurationNotification = u'2';

// The request with its "%d" replaced by `number` in decimal.
QString FormatRequest(QStringView request, int number);

}
