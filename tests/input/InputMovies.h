#pragma once
// Movies that answer the user, written with the test SWF builder: the
// headless input tests play them, and the input-movies tool writes them out
// for trying in the real player. The stage is 550 x 400 pixels.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

struct Rgb {
    std::uint8_t r, g, b;
};

// DefineShape: one solid rectangle, corners in pixels.
std::vector<std::uint8_t> rectShape(std::uint16_t id, int x0, int y0, int x1, int y1, Rgb colour);
// DefineShape: a square frame (outer minus inner) as one even-odd fill.
std::vector<std::uint8_t> frameShape(std::uint16_t id, int x0, int y0, int x1, int y1, int border, Rgb colour);

struct ButtonPart {
    std::uint8_t states; // 1 up, 2 over, 4 down, 8 hit
    std::uint16_t characterId;
    std::uint16_t depth;
};
struct ButtonAction {
    std::uint16_t conditions;
    std::vector<std::uint8_t> code; // ends with 0
};
// DefineButton2.
std::vector<std::uint8_t> button2(std::uint16_t id, const std::vector<ButtonPart>&, const std::vector<ButtonAction>&,
    bool trackAsMenu = false);

struct ClipAction {
    std::uint32_t events;
    std::vector<std::uint8_t> code; // ends with 0
    std::uint8_t keyCode { 0 };
};
// PlaceObject2 of a new character at (x, y) pixels, with a name and clip
// actions (SWF 6 layout: 32-bit event flags).
std::vector<std::uint8_t> placeAt(std::uint16_t depth, std::uint16_t characterId, int x, int y, const std::string& name,
    const std::vector<ClipAction>& actions = {});

std::vector<std::uint8_t> code(const std::function<void(ActionAssembler&)>& build);
// name._visible = visible
void setVisible(ActionAssembler&, const std::string& target, bool visible);

// Names the demo movie uses.
namespace demo {
constexpr int buttonLeft = 60, buttonTop = 60, buttonRight = 220, buttonBottom = 140; // button A
constexpr int secondLeft = 60, secondTop = 200, secondRight = 220, secondBottom = 280; // button B
constexpr int dragLeft = 320, dragTop = 60, dragSize = 80; // the draggable clip at rest
}

// Frame 1 stops and shows two buttons, a draggable square and three markers
// that appear when the first button's release action runs ("release"), when
// its keyPress "k" condition runs ("keypress") and when a Key listener hears
// a key ("listener"). Frame 2 (never reached unless the stop fails) covers
// the stage with a red band. Traces tell the tests what ran.
std::vector<std::uint8_t> demoMovie();

namespace drag {
constexpr int boundsLeft = 40, boundsTop = 40, boundsRight = 510, boundsBottom = 330; // where the knob's centre may go
constexpr int dropLeft = 330, dropTop = 150, dropSize = 150;
constexpr int knobX = 100, knobY = 100, knobSize = 60;
}

// A knob that drags with its centre locked to the mouse, kept inside an
// outlined area, and a green drop zone; on release the field at the bottom
// and a trace say the knob's _droptarget.
std::vector<std::uint8_t> dragMovie();

namespace typing {
constexpr int fieldLeft = 40, fieldTop = 60, fieldRight = 510, fieldBottom = 100; // the input field
}

// An input field bound to the variable `typed`, and below it a read-only
// field showing the same variable, so that what is typed shows twice.
std::vector<std::uint8_t> typingMovie();

// A square crossing the stage, one step a frame for 48 frames: shows whether
// the movie plays.
std::vector<std::uint8_t> movingMovie();

// A button over a heavy frame (4096 squares, drawn again at each of the 24
// ticks a second, as the frame has a script): each release counts a click,
// and the twentieth shows a green marker at (300, 300).
std::vector<std::uint8_t> clickCounterMovie();

}
