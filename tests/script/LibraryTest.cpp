// The library classes inside the real player: files read from the movie's
// folder and nowhere else, shared objects that survive the player, timers on
// the movie clock, XML and LoadVars text, and getURL answered as a local
// player without a browser answers it.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/script/LocalFiles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Build = std::function<void(ActionAssembler&)>;

class Host final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    // The two parts are joined with a bar so that a test can compare a whole call as one string.
    void fsCommand(const std::string& command, const std::string& args) override
    {
        commands.push_back(command + "|" + args);
    }
    void openUrl(const std::string& url, const std::string& target) override { opened.push_back(url + "|" + target); }
    Lines lines;
    Lines commands;
    Lines opened;
};

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char name[] = "/tmp/velmora-library-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempFolder()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    void write(const std::string& relative, const std::string& text) const
    {
        fs::create_directories((m_path / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text can be read as soon
        // as write returns.
        std::ofstream(m_path / relative, std::ios::binary) << text;
    }

private:
    fs::path m_path;
};

std::vector<std::uint8_t> code(const Build& build)
{
    ActionAssembler a;
    build(a);
    a.end();
    return a.take();
}

// name(args...) with the arguments pushed in reverse order before.
void call(ActionAssembler& a, const std::string& name, int args) { a.pushInt(args).push(name).op(0x3D); }
// The receiver is looked up by variable name between the argument count and the method name. The
// result stays on the stack, so the caller has to trace, store or drop it.
void method(ActionAssembler& a, const std::string& object, const std::string& name, int args)
{
    a.pushInt(args).push(object).op(0x1C).push(name).op(0x52);
}
void traceMember(ActionAssembler& a, const std::string& object, const std::string& member)
{
    a.push(object).op(0x1C).push(member).op(0x4E).trace();
}
// var name = new cls(args) with the arguments pushed before.
void newObject(ActionAssembler& a, const std::string& name, const std::string& cls, int args)
{
    // The object is made before its name is pushed, but an assignment wants the name below the
    // value, so the two are swapped first.
    a.pushInt(args).push(cls).op(0x40).push(name).op(0x4D).op(0x1D);
}
// object.name = function (params) { body }
void setFunction(ActionAssembler& a, const std::string& object, const std::string& name,
    const std::vector<std::string>& params, const Build& body)
{
    // The body gets an assembler of its own because its finished bytes are embedded in the outer
    // list. The empty name makes it a function expression, which leaves its value on the stack for
    // the member assignment.
    ActionAssembler b;
    body(b);
    a.push(object).op(0x1C).push(name).function("", params, b.take()).op(0x4F);
}

// Writes a one-frame movie with these actions (and `frames` empty frames
// after it), plays it for `ticks` ticks and gives what it traced.
struct Run {
    // Declared before the player, so it is destroyed after it: the player holds a pointer to this
    // host and may still use it while closing.
    Host host;
    std::unique_ptr<swf::Player> player;
};

// The first frame's actions run during loading, so zero ticks are enough for a script that does
// not wait. Destroying the returned Run closes the movie, which the shared object tests depend on.
std::unique_ptr<Run> play(const fs::path& moviePath, std::uint8_t version, const Build& actions, int ticks,
    const std::string& sharedRoot = {})
{
    SwfBuilder movie(version);
    movie.tag(12, code(actions)).showFrame();
    // The second frame stops, or the movie would loop and run the actions again.
    movie.tag(12, code([](ActionAssembler& a) { a.op(0x07); })).showFrame().end();
    {
        // The inner block closes the stream, so the file is complete before the player opens it.
        std::ofstream out(moviePath, std::ios::binary);
        auto bytes = movie.fws();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto run = std::make_unique<Run>();
    auto player = swf::Player::loadFile(moviePath.string(), &run->host, swf::Player::defaultMaxFileSize, swf::FirstFrame::OnLoad, sharedRoot);
    // An ASSERT macro cannot be used in a function that returns a value, so a failed load is
    // recorded here and the Run goes back without a player.
    EXPECT_TRUE(player.ok());
    if (!player.ok())
        return run;
    run->player = player.release_value();
    for (int i = 0; i < ticks; ++i)
        run->player->advance();
    return run;
}

TEST(LocalFiles, OnlyTheMoviesFolderAndBelowAreRead)
{
    TempFolder root;
    root.write("movie/data.txt", "inside");
    root.write("movie/sub/deeper.txt", "deeper");
    root.write("secret.txt", "outside");
    // The link lies inside the movie's folder but leads out of it, so checking the text of the
    // path alone would let it through.
    fs::create_symlink(root.path() / "secret.txt", root.path() / "movie/link.txt");
    // Only the path matters: no game.swf is written, and the folder is taken from the name.
    swf::script::LocalFiles files((root.path() / "movie/game.swf").string());
    std::string folder = (root.path() / "movie").string();

    struct Case {
        std::string url;
        const char* content; // null: refused
    };
    // What decides is where a path ends up, not whether it contains "..": "sub/../data.txt" stays
    // inside and is read, while "sub/../../secret.txt" climbs one level too far. Queries are
    // dropped, %2E is decoded to a dot and backslashes separate folders. A directory is refused
    // like a missing file.
    const Case cases[] = {
        { "data.txt", "inside" },
        { "./sub/deeper.txt", "deeper" },
        { "sub\\deeper.txt", "deeper" },
        { "data.txt?cache=1", "inside" },
        { "sub/../data.txt", "inside" },
        { "data%2Etxt", "inside" },
        { "file://" + folder + "/data.txt", "inside" },
        { "file://localhost" + folder + "/sub/deeper.txt", "deeper" },
        { folder + "/data.txt", "inside" },
        { "../secret.txt", nullptr },
        { "sub/../../secret.txt", nullptr },
        { (root.path() / "secret.txt").string(), nullptr },
        { "file://" + (root.path() / "secret.txt").string(), nullptr },
        { "file://otherhost" + folder + "/data.txt", nullptr },
        { "link.txt", nullptr },
        { "http://example.com/data.txt", nullptr },
        { "https://example.com/data.txt", nullptr },
        { "sub", nullptr },
        { "missing.txt", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        auto file = files.read(c.url);
        EXPECT_EQ(file.ok, c.content != nullptr) << c.url;
        if (c.content && file.ok) {
            EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), c.content) << c.url;
        }
    }
    // Without a movie path there is no folder to read from, so even a plain name is refused.
    EXPECT_FALSE(swf::script::LocalFiles().read("data.txt").ok);
}

// so = SharedObject.getLocal("save"); trace(so.data.score); so.data.score = n
Build sharedObjectScript(double score, bool flush)
{
    // Captures by value, since the returned function runs after the parameters are gone. Both
    // members are traced before they are set, so the output shows what an earlier run stored.
    return [=](ActionAssembler& a) {
        a.push("so").push("save").pushInt(1).push("SharedObject").op(0x1C).push("getLocal").op(0x52).op(0x1D);
        a.push("so").op(0x1C).push("data").op(0x4E).push("score").op(0x4E).trace();
        a.push("so").op(0x1C).push("data").op(0x4E).push("name").op(0x4E).trace();
        a.push("so").op(0x1C).push("data").op(0x4E).push("score").push(score).op(0x4F);
        a.push("so").op(0x1C).push("data").op(0x4E).push("name").push("Ada").op(0x4F);
        if (flush) {
            // The result of flush is traced too, which adds a third line to the output.
            method(a, "so", "flush", 0);
            a.trace();
        }
    };
}

TEST(SharedObjects, DataSurvivesThePlayerAndADamagedFileReadsAsEmpty)
{
    TempFolder root;
    fs::path movie = root.path() / "game.swf";
    std::string store = (root.path() / "store").string();
    // Flushed by the script.
    {
        // Each run lives in a block of its own, so its player is gone before the next one starts.
        // The first finds nothing stored and saves 42.
        auto run = play(movie, 8, sharedObjectScript(42, true), 0, store);
        EXPECT_EQ(run->host.lines, (Lines { "undefined", "undefined", "true" }));
    }
    // The movie's path is absolute, so it is appended to "localhost" as text. Joining it as a path
    // of its own would discard the store folder in front.
    fs::path file = fs::path(store) / ("localhost" + movie.string()) / "save.sol";
    ASSERT_TRUE(fs::exists(file));
    // Written when the movie closes, without a flush.
    {
        auto run = play(movie, 8, sharedObjectScript(43, false), 0, store);
        EXPECT_EQ(run->host.lines, (Lines { "42", "Ada" }));
    }
    {
        // Reads 43, which the run before never flushed: closing the player wrote it.
        auto run = play(movie, 8, sharedObjectScript(44, false), 0, store);
        EXPECT_EQ(run->host.lines, (Lines { "43", "Ada" }));
    }
    // Damaged: cut short.
    fs::resize_file(file, fs::file_size(file) - 3);
    {
        // Losing three bytes discards the whole file: both members are undefined, not just the
        // last one.
        auto run = play(movie, 8, sharedObjectScript(45, false), 0, store);
        EXPECT_EQ(run->host.lines, (Lines { "undefined", "undefined" }));
    }
    // No temporary files stay behind.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "save.sol");
}

TEST(SharedObjects, NamesThatLeaveTheFolderAreRefused)
{
    TempFolder root;
    auto run = play(root.path() / "m.swf", 8, [](ActionAssembler& a) {
        // A slash alone is allowed, as "ok/sub" shows. The others climb with "..", start at the
        // root or contain a space, and getLocal answers null, which the type test traces as
        // "null".
        for (const char* name : { "../escape", "a/../../b", "/abs", "bad name", "ok/sub" }) {
            a.push(name).pushInt(1).push("SharedObject").op(0x1C).push("getLocal").op(0x52).op(0x44).trace();
        }
    }, 0, (root.path() / "store").string());
    EXPECT_EQ(run->host.lines, (Lines { "null", "null", "null", "null", "object" }));
}

TEST(Loading, XmlAndVariablesFromTheMoviesFolderArriveOnALaterTick)
{
    TempFolder root;
    root.write("data/scores.xml", "<scores><score name=\"ada\" points=\"7\"/></scores>");
    root.write("vars.txt", "level=3&player=Grace+Hopper");
    // The file is there, so the failed load of "bad" comes from where it lies and not from its
    // absence.
    root.write("../outside.txt", "no");
    auto run = play(root.path() / "m.swf", 6, [](ActionAssembler& a) {
        newObject(a, "x", "XML", 0);
        newObject(a, "lv", "LoadVars", 0);
        newObject(a, "bad", "LoadVars", 0);
        setFunction(a, "x", "onLoad", { "ok" }, [](ActionAssembler& b) {
            b.push("ok").op(0x1C).trace();
            // The document's first child is the scores element and that one's first child is the
            // score, whose points attribute is 7.
            b.push("x").op(0x1C).push("firstChild").op(0x4E).push("firstChild").op(0x4E).push("attributes").op(0x4E);
            b.push("points").op(0x4E).trace();
        });
        setFunction(a, "lv", "onLoad", { "ok" }, [](ActionAssembler& b) {
            b.push("ok").op(0x1C).trace();
            traceMember(b, "lv", "player");
        });
        // Joins the name to the flag, so a refused load shows up as "badfalse": onLoad is still
        // called, with false.
        setFunction(a, "bad", "onLoad", { "ok" }, [](ActionAssembler& b) { b.push("bad").push("ok").op(0x1C).op(0x21).trace(); });
        a.push("data/scores.xml");
        method(a, "x", "load", 1);
        a.op(0x17);
        a.push("vars.txt");
        method(a, "lv", "load", 1);
        a.op(0x17);
        a.push("../outside.txt");
        method(a, "bad", "load", 1);
        a.op(0x17);
        // Traced after all three load calls yet first in the output, which proves that no handler
        // runs inside load itself.
        a.trace("started");
    }, 1);
    EXPECT_EQ(run->host.lines, (Lines { "started", "true", "7", "true", "Grace Hopper", "badfalse" }));
}

struct XmlCase {
    // The source text, what the parsed tree gives when turned back into a string, and the value of
    // the status member.
    const char* text;
    const char* written;
    int status;
};

TEST(Xml, ParsesWritesAndReportsErrors)
{
    // Writing normalises: quotes become double, empty elements close themselves, comments vanish
    // and CDATA turns into escaped text. After an error the tree keeps what was finished: "<a>"
    // still gives its element with -9, while an unclosed attribute value loses the element and
    // gives "" with -8.
    const XmlCase cases[] = {
        { "<a x=\"1\" y='&lt;2'><b/>text &amp; more<![CDATA[<raw>]]></a>", "<a x=\"1\" y=\"&lt;2\"><b />text &amp; more&lt;raw&gt;</a>", 0 },
        { "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "<?xml version=\"1.0\"?><!DOCTYPE a><a />", 0 },
        { "<a><!-- note --><b></b></a>", "<a><b /></a>", 0 },
        { "<a>", "<a />", -9 },
        { "<a></b>", "<a />", -10 },
        { "<a x=\"1></a>", "", -8 },
        { "<a><![CDATA[open", "<a />", -2 },
        { "<a/><!-- open", "<a />", -5 },
        { "<a b>", "", -6 },
        { "&#65;&#x42;", "AB", 0 },
    };
    TempFolder root;
    for (const auto& c : cases) {
        // Parsing happens in the constructor, so the result can be traced at once and no tick is
        // needed.
        auto run = play(root.path() / "m.swf", 6, [&](ActionAssembler& a) {
            a.push(c.text);
            newObject(a, "x", "XML", 1);
            a.push("x").op(0x1C).op(0x4B).trace();
            traceMember(a, "x", "status");
        }, 0);
        EXPECT_EQ(run->host.lines, (Lines { c.written, std::to_string(c.status) })) << c.text;
    }
}

TEST(Timers, IntervalsFollowTheMovieClockUntilCleared)
{
    TempFolder root;
    // 12 frames a second: a 200 ms interval fires about every other tick.
    auto run = play(root.path() / "m.swf", 6, [](ActionAssembler& a) {
        a.push("n").pushInt(0).op(0x1D);
        ActionAssembler tick;
        // The handler raises n and traces it, then skips clearInterval unless n is 3. It reads id
        // when it runs, long after the assignment below has stored it.
        tick.push("n").push("n").op(0x1C).op(0x50).op(0x1D);
        tick.push("n").op(0x1C).trace();
        tick.push("n").op(0x1C).pushInt(3).op(0x49).op(0x12).branchIf("done");
        tick.push("id").op(0x1C);
        call(tick, "clearInterval", 1);
        tick.op(0x17).label("done");
        // The variable's name goes first so that the id returned by setInterval lands above it,
        // ready to be assigned. The function is pushed last because it is the first argument.
        a.push("id").pushInt(200).function("", {}, tick.take());
        call(a, "setInterval", 2);
        a.op(0x1D);
        // The value pushed first is the third argument, which setTimeout hands on to the function
        // as "what". With no delay it is due before the interval's first 200 ms are over, so
        // "once" leads the output.
        a.push("once").pushInt(0).function("", { "what" }, code([](ActionAssembler& b) { b.push("what").op(0x1C).trace(); }));
        call(a, "setTimeout", 3);
        a.op(0x17);
    }, 20);
    // Twenty ticks last about 1667 ms, enough for eight firings, so ending at 3 shows that the
    // interval was cleared.
    EXPECT_EQ(run->host.lines, (Lines { "once", "1", "2", "3" }));
}

TEST(GetUrl, OpensWebAddressesOnlyForAUserAndSendsCommandsToTheHost)
{
    TempFolder root;
    Build urls = [](ActionAssembler& a) {
        a.getURL("http://example.com/", "_blank");
        a.getURL("mailto:someone@example.com", "");
        a.getURL("javascript:alert(1)", "_self");
        a.getURL("file:///etc/passwd", "_blank");
        a.getURL("ftp://example.com/", "_blank");
        a.getURL("FSCommand:fullscreen", "true");
    };
    auto run = play(root.path() / "m.swf", 6, urls, 0);
    // Without a user gesture no address is opened, not even the web one, but the command still
    // reaches the host.
    EXPECT_TRUE(run->host.opened.empty());
    EXPECT_EQ(run->host.commands, (Lines { "fullscreen|true" }));

    // The same actions while a click is being handled: the second frame's
    // actions run inside the tick that the click starts.
    SwfBuilder movie(6);
    // An empty first frame keeps the actions out of loading, so they run in the tick for which the
    // gesture is set.
    movie.showFrame();
    movie.tag(12, code(urls)).showFrame();
    movie.tag(12, code([](ActionAssembler& b) { b.op(0x07); })).showFrame().end();
    Host host;
    auto player = swf::Player::load(movie.fws(), &host);
    ASSERT_TRUE(player.ok());
    player.value()->setUserGesture(true);
    player.value()->advance();
    player.value()->setUserGesture(false);
    // Even during a gesture only the web and mail addresses are opened; the javascript, file and
    // ftp ones are dropped.
    EXPECT_EQ(host.opened, (Lines { "http://example.com/|_blank", "mailto:someone@example.com|" }));
    player.value()->advance();
    // One more tick shows that the dropped addresses were not merely held back for later.
    EXPECT_EQ(host.opened.size(), 2u);
}

}
}
