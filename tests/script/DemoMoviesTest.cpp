// Two small movies that show the library at work in the real player: one
// that counts its visits in a shared object (run it twice: the box moves on
// and turns green), one that lays out three boxes from an XML file beside
// it. The tests play them in the engine; with VELMORA_DEMO_DIR set they are
// also written there, to open in the player by hand.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// The line breaks and indents would count as text nodes between the boxes. The movie sets
// ignoreWhite so that child 0 to 2 are the three box elements.
constexpr const char* kBoxesXml = "<?xml version=\"1.0\"?>\n<boxes>\n"
                                  "  <box x=\"40\" y=\"60\" color=\"0x3366FF\"/>\n"
                                  "  <box x=\"220\" y=\"160\" color=\"0xFF9900\"/>\n"
                                  "  <box x=\"400\" y=\"260\" color=\"0x00AA44\"/>\n"
                                  "</boxes>\n";

// A red square sprite (10 px, shown six times larger) as character 2.
void defineBox(SwfBuilder& movie)
{
    // The shape comes first because the sprite's only frame places it. The sprite's own tags are
    // built separately and closed with end() before they are wrapped.
    movie.defineShape(1);
    SwfBuilder inner(8);
    inner.place(1, 1).showFrame().end();
    movie.defineSprite(2, inner);
}

// The stack order is clip, property number, value. xmlDemo writes this out by hand where the value
// comes from the XML.
void setProperty(ActionAssembler& a, const std::string& clip, int property, double value)
{
    a.push(clip).pushInt(property).push(value).op(0x23);
}

// so = SharedObject.getLocal("demo"); so.data.visits = (so.data.visits || 0) + 1;
// so.flush(); box moves right by 60 px a visit, red on the first, green after.
std::vector<std::uint8_t> saveDemo()
{
    SwfBuilder movie(8);
    defineBox(movie);
    movie.place(1, 2, false, -1, "box");
    ActionAssembler a;
    // "so" stays at the bottom of the stack until the call has returned the object to store in it.
    a.push("so").push("demo").pushInt(1).push("SharedObject").op(0x1C).push("getLocal").op(0x52).op(0x1D);
    // n = Number(so.data.visits) || 0, then + 1
    a.push("n").push("so").op(0x1C).push("data").op(0x4E).push("visits").op(0x4E).op(0x4A);
    // NaN is the only number unequal to itself. Two copies are compared and the third kept: a real
    // count branches over the replacement, while the NaN of a first visit is dropped for 0. The
    // increment then makes that 1.
    a.op(0x4C).op(0x4C).op(0x49).branchIf("number").op(0x17).pushInt(0).label("number");
    a.op(0x50).op(0x1D);
    a.push("so").op(0x1C).push("data").op(0x4E).push("visits").push("n").op(0x1C).op(0x4F);
    // flush writes the object to storage, so that the next load of the movie can find the new
    // count. Its result is not needed.
    a.pushInt(0).push("so").op(0x1C).push("flush").op(0x52).op(0x17);
    setProperty(a, "box", 2, 600);
    setProperty(a, "box", 3, 600);
    setProperty(a, "box", 1, 150);
    // The position is n * 60, so visit 3 puts the box at 180.
    a.push("box").pushInt(0).push("n").op(0x1C).pushInt(60).op(0x0C).op(0x23);
    // new Color(box).setRGB(n > 1 ? green : red)
    a.push("c").push("box").pushInt(1).push("Color").op(0x40).op(0x1D);
    // Red goes on the stack first as the argument of setRGB. The test n > 1 is negated, so a first
    // visit jumps ahead with red in place, and later visits drop it for green.
    a.push(static_cast<double>(0xCC0000)).push("n").op(0x1C).pushInt(1).op(0x67).op(0x12).branchIf("first");
    a.op(0x17).push(static_cast<double>(0x00AA00)).label("first");
    a.pushInt(1).push("c").op(0x1C).push("setRGB").op(0x52).op(0x17);
    a.push("visits ").push("n").op(0x1C).op(0x47).trace();
    a.op(0x07).end();
    movie.tag(12, a.take()).showFrame().end();
    return movie.fws();
}

// Boxes b1..b3 take their place and colour from boxes.xml when it arrives.
std::vector<std::uint8_t> xmlDemo()
{
    SwfBuilder movie(8);
    defineBox(movie);
    for (int i = 1; i <= 3; ++i)
        movie.place(static_cast<std::uint16_t>(i), 2, false, -1, "b" + std::to_string(i));
    ActionAssembler onLoad;
    // When loading failed, ok is false and the code falls through to the message and the return,
    // leaving the boxes as they were.
    onLoad.push("ok").op(0x1C).branchIf("loaded");
    onLoad.trace("boxes.xml did not load").op(0x3E);
    onLoad.label("loaded");
    for (int i = 0; i < 3; ++i) {
        std::string clip = "b" + std::to_string(i + 1);
        // Leaves this.firstChild.childNodes[i].attributes[name] on the stack. As the handler is
        // called on the document, "this" is the XML object and firstChild its root element.
        auto attribute = [&](const char* name) {
            onLoad.push("this").op(0x1C).push("firstChild").op(0x4E).push("childNodes").op(0x4E).pushInt(i).op(0x4E);
            onLoad.push("attributes").op(0x4E).push(name).op(0x4E);
        };
        // Clip and property number go first, so that the attribute's value ends up on top for the
        // store.
        onLoad.push(clip).pushInt(0);
        attribute("x");
        onLoad.op(0x23);
        onLoad.push(clip).pushInt(1);
        attribute("y");
        onLoad.op(0x23);
        setProperty(onLoad, clip, 2, 600);
        setProperty(onLoad, clip, 3, 600);
        attribute("color");
        // The colour already lies below as the argument of setRGB. The first 1 is the argument
        // count for setRGB, the second the one for the Color constructor, whose new object takes
        // its place above the first.
        onLoad.pushInt(1).push(clip).pushInt(1).push("Color").op(0x40).push("setRGB").op(0x52).op(0x17);
    }
    onLoad.push("laid out ").push("this").op(0x1C).push("firstChild").op(0x4E).push("childNodes").op(0x4E);
    onLoad.push("length").op(0x4E).op(0x47).push(" boxes").op(0x47).trace();

    ActionAssembler a;
    a.push("doc").pushInt(0).push("XML").op(0x40).op(0x1D);
    a.push("doc").op(0x1C).push("ignoreWhite").pushBool(true).op(0x4F);
    // The handler is an unnamed function, so it stays on the stack as the value for onLoad. It and
    // ignoreWhite are set before load starts, as both take effect when the file arrives.
    a.push("doc").op(0x1C).push("onLoad").function("", { "ok" }, onLoad.take()).op(0x4F);
    a.push("boxes.xml").pushInt(1).push("doc").op(0x1C).push("load").op(0x52).op(0x17);
    a.op(0x07).end();
    movie.tag(12, a.take()).showFrame().end();
    return movie.fws();
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Host final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A fresh directory for each test, removed with all its contents at the end. The first visit of
// the saving movie is therefore really its first.
struct Folder {
    Folder()
    {
        // mkdtemp replaces the X's in place, so the name has to be a writable array.
        char name[] = "/tmp/velmora-demo-XXXXXX";
        path = mkdtemp(name);
        if (const char* demo = std::getenv("VELMORA_DEMO_DIR"); demo && *demo) {
            fs::create_directories(demo);
            writeFile(fs::path(demo) / "save-demo.swf", saveDemo());
            writeFile(fs::path(demo) / "xml-demo.swf", xmlDemo());
            std::ofstream(fs::path(demo) / "boxes.xml") << kBoxesXml;
        }
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// Matrix translations are in twips, 20 to the pixel: 1200 gives 60.
double boxX(const swf::Player& player, swf::Depth depth) { return player.displayList().at(depth).matrix.translateX / 20.0; }

TEST(DemoMovies, TheSavingMovieFindsItsVisitsAfterARestart)
{
    Folder folder;
    writeFile(folder.path / "save-demo.swf", saveDemo());
    std::string store = (folder.path / "store").string();
    // Each round builds a new host and player, so the count can pass from one to the next only
    // through the store folder.
    for (int visit = 1; visit <= 3; ++visit) {
        Host host;
        // With OnLoad the first frame's actions run during the load, so the trace and the box can
        // be checked without advancing.
        auto player = swf::Player::loadFile((folder.path / "save-demo.swf").string(), &host, swf::Player::defaultMaxFileSize, swf::FirstFrame::OnLoad, store);
        ASSERT_TRUE(player.ok());
        EXPECT_EQ(host.lines, std::vector<std::string> { "visits " + std::to_string(visit) });
        EXPECT_EQ(boxX(*player.value(), 1), 60.0 * visit);
        auto colour = player.value()->displayList().at(1).colorTransform;
        EXPECT_EQ(colour.greenAdd, visit > 1 ? 0xAA : 0);
    }
}

TEST(DemoMovies, TheXmlMovieLaysOutItsBoxesFromTheFileBesideIt)
{
    Folder folder;
    writeFile(folder.path / "xml-demo.swf", xmlDemo());
    std::ofstream(folder.path / "boxes.xml") << kBoxesXml;
    Host host;
    // Loaded without that argument, the movie has traced nothing yet, which the check below
    // confirms.
    auto player = swf::Player::loadFile((folder.path / "xml-demo.swf").string(), &host);
    ASSERT_TRUE(player.ok());
    EXPECT_TRUE(host.lines.empty());
    // The player program stops and restarts a movie it has just opened.
    player.value()->stop();
    player.value()->gotoFrame(0);
    player.value()->play();
    player.value()->advance();
    // Exactly one line is expected, so the restart above must not lay the boxes out twice.
    EXPECT_EQ(host.lines, std::vector<std::string> { "laid out 3 boxes" });
    EXPECT_EQ(boxX(*player.value(), 1), 40);
    EXPECT_EQ(boxX(*player.value(), 3), 400);
    // The middle box has the colour 0xFF9900, whose red part is FF.
    EXPECT_EQ(player.value()->displayList().at(2).colorTransform.redAdd, 0xFF);

    // Without the file the same movie must report the failure through its handler. A second host
    // keeps that message apart from the lines of the first run.
    fs::remove(folder.path / "boxes.xml");
    Host missing;
    auto alone = swf::Player::loadFile((folder.path / "xml-demo.swf").string(), &missing);
    ASSERT_TRUE(alone.ok());
    alone.value()->advance();
    EXPECT_EQ(missing.lines, std::vector<std::string> { "boxes.xml did not load" });
}

}
}
