#pragma once
// TMbar: the position bar, a track bar that also reports presses and releases
// of the left mouse button: OnLButtonDown before the bar handles the press,
// OnLButtonUp after it has handled the release. So every position change a
// press or release causes comes after the press event and before the release
// event.

#include <velmora/ui/TrackBar.h>

#include <cstdint>
#include <functional>

namespace velmora::ui {

// A mouse message: key-state flags (MK_*) and the cursor's place.
struct TWMMouse {
    std::uint32_t keys { 0 };
    int x { 0 };
    int y { 0 };
};

inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;

class TMbar : public TTrackBar {
    Q_OBJECT
public:
    using MouseEvent = std::function<void(TMbar* sender, const TWMMouse& message)>;

    explicit TMbar(QWidget* owner);

    MouseEvent OnLButtonDown;
    MouseEvent OnLButtonUp;

protected:
    void BeforeOwnHandling(QEvent* event) override;
    void AfterOwnHandling(QEvent* event) override;
};

}
