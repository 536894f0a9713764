#pragma once
// The recorded user input of a corpus case (input.json): a list of events,
// split into frames by its Wait events. Before each frame the runner
// delivers the events up to the next Wait.

#include <velmora/base/Result.h>
#include <velmora/swf/Player.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace velmora::conformance {

struct InputEvent {
    enum class Kind {
        Wait,
        MouseMove,
        MouseDown,
        MouseUp,
        MouseWheel,
        KeyDown,
        KeyUp,
        TextInput,
        Composition,
        FocusGained,
        FocusLost,
        TextControl, // an editing command for the focused field, as its key
        SetClipboardText,
        Other, // events the player does not take
    };
    Kind kind { Kind::Other };
    double x { 0 };
    double y { 0 };
    swf::input::MouseButton button { swf::input::MouseButton::Left };
    int lines { 0 };
    swf::input::KeyEvent key;
    std::u32string text;
    std::size_t cursor { 0 };
};

Result<std::vector<InputEvent>> parseInputScript(const std::string& json);

// Reads FOLDER/input.json next to a movie; an empty list when there is none.
Result<std::vector<InputEvent>> loadInputScript(const std::string& movieFolder);

// The desktop's clipboard as the recorded input sets it.
class ReplayClipboard final : public swf::script::Clipboard {
public:
    std::string text() override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }

private:
    std::string m_text;
};

// Declare it after the player it feeds: it holds the player's clipboard.
class InputReplay {
public:
    // `scale`: device pixels per stage pixel; the recorded mouse positions
    // are in device pixels.
    explicit InputReplay(std::vector<InputEvent> events, double scale = 1.0)
        : m_events(std::move(events))
        , m_scale(scale > 0 ? scale : 1.0)
    {
    }
    // Delivers the events up to and including the next Wait.
    void deliverFrame(swf::Player&);

private:
    enum class Motion : std::uint8_t { Always, IfElsewhere };
    void moveMouse(swf::Player&, const InputEvent&, Motion);

    std::vector<InputEvent> m_events;
    std::size_t m_next { 0 };
    double m_scale { 1.0 };
    std::optional<std::pair<double, double>> m_mouse; // where the last event put it
    ReplayClipboard m_clipboard;
};

// Plays `frames` frames of a player loaded with FirstFrame::OnFirstShow.
// The input up to each Wait follows the frame before it: the first events
// reach a movie whose first frame has run (its listeners are in place), and
// each Wait lets the next frame run. `afterFrame(n)` runs after frame n
// (1-based) is shown and its input delivered.
template<typename AfterFrame>
void playWithInput(swf::Player& player, InputReplay& input, int frames, AfterFrame&& afterFrame)
{
    for (int frame = 1; frame <= frames; ++frame) {
        if (frame == 1)
            player.showFirstFrame();
        else
            player.advance();
        input.deliverFrame(player);
        afterFrame(frame);
    }
}

}
