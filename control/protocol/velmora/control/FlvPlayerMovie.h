#pragma once
// How the FLV player movie ("Flash10i.dll", written by flvmovie/) tells the
// control that it wants the control's built-in video player: its
// ExportAssets tag exports its video character (a DefineVideoStream that
// fills the stage) under this name. A movie that exports this name is
// played by the control's own FLV player, driven through the variable
// `flv_url` and the ExternalInterface requests below; any other movie plays
// as a SWF movie.

#include <string_view>

namespace velmora::control {

inline constexpr std::string_view kFlvPlayerExportName = "velmora.FlvPlayer";

// The movie's stage, in pixels.
inline constexpr int kFlvPlayerStageWidth = 640;
inline constexpr int kFlvPlayerStageHeight = 480;

// Variable that names the video to play.
inline constexpr std::u16string_view kFlvUrlVariable = u"flv_url";

// ExternalInterface requests that the movie understands.
inline constexpr std::u16string_view kPauseVideo = u"pauseVideo";
inline constexpr std::u16string_view kStopVideo = u"stopVideo";
inline constexpr std::u16string_view kSeekVideo = u"seekVideo";
inline constexpr std::u16string_view kFastBackVideo = u"fastBackVideo";
inline constexpr std::u16string_view kFastPlayVideo = u"fastPlayVideo";

// FSCommand notifications it sends: the playing position and the duration,
// both in seconds.
inline constexpr std::u16string_view kPositionNotification = u"1";
inline constexpr std::u16string_view kDurationNotification = u"2";

}
