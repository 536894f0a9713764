/*
 * Lets script tests run the interpreter without a real movie. The constructor builds the clip
 * tree, and the interpreter holds its clips as opaque handles that the overrides cast back to
 * reach the tree. Playback, URL and sound calls append a line of text to the log, while trace
 * output is kept apart, so a test compares both after a run. No time passes here: play and stop
 * are only logged, and a clip's frame changes through gotoFrame.
 */
#pragma once
// A ScriptHost over a small fixed tree of clips (_level0 with "a", and "b"
// inside "a") that logs the timeline operations and keeps properties.

#include <velmora/swf/script/Interpreter.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

using namespace velmora::swf::script;

struct FakeClip {
    std::string name;
    // Children are owned through unique_ptr, so a clip's address stays valid when the vector
    // grows. The parent pointer only looks back and is null at the root.
    FakeClip* parent { nullptr };
    std::vector<std::unique_ptr<FakeClip>> children;
    std::size_t frame { 0 };
    std::size_t frames { 5 };
    std::map<ClipProperty, double> properties;
};

class FakeHost final : public ScriptHost {
public:
    FakeHost()
    {
        auto a = std::make_unique<FakeClip>();
        a->name = "a";
        // Points into this very object, so the host must stay where it was built.
        a->parent = &root;
        auto b = std::make_unique<FakeClip>();
        b->name = "b";
        b->parent = a.get();
        a->children.push_back(std::move(b));
        root.children.push_back(std::move(a));
    }

    static FakeClip* of(Clip* c) { return reinterpret_cast<FakeClip*>(c); }
    static Clip* handle(FakeClip* c) { return reinterpret_cast<Clip*>(c); }
    // Walks a dotted path from the root: "a.b" gives b and "" gives the root. A part that matches
    // no child leaves the walk where it is, so "a.x" gives a, not null.
    Clip* clip(const std::string& path)
    {
        FakeClip* c = &root;
        std::size_t pos = 0;
        while (pos < path.size()) {
            std::size_t dot = path.find('.', pos);
            if (dot == std::string::npos)
                dot = path.size();
            for (auto& child : c->children)
                if (child->name == path.substr(pos, dot - pos))
                    c = child.get();
            pos = dot + 1;
        }
        return handle(c);
    }

    Clip* rootClip() override { return handle(&root); }
    Clip* parentOf(Clip* c) override { return handle(of(c)->parent); }
    // The unnamed flag is ignored: names must match exactly, whatever it says.
    Clip* childByName(Clip* c, std::string_view name, bool) override
    {
        for (auto& child : of(c)->children)
            if (child->name == name)
                return handle(child.get());
        return nullptr;
    }
    void play(Clip* c) override { log.push_back("play " + pathOf(c)); }
    void stop(Clip* c) override { log.push_back("stop " + pathOf(c)); }
    void gotoFrame(Clip* c, std::size_t frame, GotoPlay mode) override
    {
        // Frames count from zero, so with 5 frames a jump to 9 lands on 4, and the log shows the
        // clamped number. A clip needs at least one frame, or the subtraction wraps.
        of(c)->frame = std::min(frame, of(c)->frames - 1);
        log.push_back("goto " + pathOf(c) + " " + std::to_string(of(c)->frame) + (mode == GotoPlay::Play ? " play" : " stop"));
    }
    // Accepts whatever label it gets and leaves the frame alone.
    bool gotoLabel(Clip* c, const std::string& label, GotoPlay mode) override
    {
        log.push_back("label " + pathOf(c) + " " + label + (mode == GotoPlay::Play ? " play" : " stop"));
        return true;
    }
    std::size_t currentFrame(Clip* c) override { return of(c)->frame; }
    std::size_t totalFrames(Clip* c) override { return of(c)->frames; }
    double getProperty(Clip* c, ClipProperty p) override
    {
        // A property that was never set reads as its default: 100 for scales and alpha, 1 for
        // visibility, otherwise 0.
        auto it = of(c)->properties.find(p);
        if (it != of(c)->properties.end())
            return it->second;
        return p == ClipProperty::XScale || p == ClipProperty::YScale || p == ClipProperty::Alpha ? 100
            : p == ClipProperty::Visible                                                          ? 1
                                                                                                   : 0;
    }
    void setProperty(Clip* c, ClipProperty p, double v) override { of(c)->properties[p] = v; }
    std::string name(Clip* c) override { return of(c)->name; }
    void setName(Clip* c, const std::string& n) override { of(c)->name = n; }
    void trace(const std::string& line) override { traces.push_back(line); }
    void getURL(const std::string& url, const std::string& target, const std::string& method) override
    {
        log.push_back("url " + url + " " + target + (method.empty() ? "" : " " + method));
    }
    void startSound(const std::string& name, double secondOffset, int loops) override
    {
        std::ostringstream line;
        line << "sound " << name << " at " << secondOffset << " x" << loops;
        log.push_back(line.str());
    }
    void stopSounds(const std::string& name) override { log.push_back("stop sounds " + name); }

    // Builds the path from the clip upwards, leaving out the root's own name: b gives "b", then
    // "a.b". The root and null both give "_root".
    std::string pathOf(Clip* c)
    {
        std::string p;
        for (FakeClip* f = of(c); f && f->parent; f = f->parent)
            p = p.empty() ? f->name : f->name + "." + p;
        return p.empty() ? "_root" : p;
    }

    FakeClip root;
    std::vector<std::string> traces;
    std::vector<std::string> log;
};

inline Code code(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}
