// LoadVars: variables as URL-encoded text (a=1&b=two), decoded onto the
// object and encoded from it, loaded from a file beside the movie.
// loadVariables / loadVariablesNum put such a file's variables on a clip.

#include "Services.h"

#include <cctype>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Gives -1 for anything that is no hex digit, which callers test before using the value. The cast
// to unsigned char is needed because tolower is undefined for negative chars.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// URL decoding as forms send it: %XX and + for a space.
std::string urlDecode(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The loop's own step passes the percent
            // sign and the extra 2 passes the digits.
            out.push_back(static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            // A percent sign without two hex digits after it stays as it is, so "100%" decodes to
            // itself.
            out.push_back(s[i]);
        }
    }
    return out;
}

Value constructor(Interpreter&, Object*, Args&) { return Value(); }

// decode(text): no text at all answers false.
Value decodeMethod(Interpreter& in, Object* self, Args& args)
{
    if (args.empty())
        return false;
    if (self)
        decodeVariables(in, self, in.toString(args[0]));
    return Value();
}

// Each enumerable property as escape(name)=escape(value), newest first, as a
// for-in loop meets them; the movie's own escape function does the escaping.
Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    if (!self)
        return Value();
    Value escape = in.getMember(Value(in.global()), "escape");
    auto escaped = [&](const Value& v) { return in.toString(in.call(escape, nullptr, { v })); };
    std::string out;
    const auto& props = self->properties();
    for (auto it = props.rbegin(); it != props.rend(); ++it) {
        if (it->flags & DontEnum)
            continue;
        if (!out.empty())
            out += "&";
        out += escaped(Value(it->name)) + "=" + escaped(in.getMember(Value(self), it->name));
        // The size is checked after every pair, so an oversized result is noticed while it grows
        // and not only once it is complete.
        in.checkString(out.size());
    }
    return out;
}

// Receives what deliver passes on: undefined for a failed load, otherwise the file's text. A
// failure reports onLoad(false) and leaves the variables and "loaded" alone. An empty file arrives
// as an empty string and so counts as a success.
Value onDataMethod(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    if (argAt(args, 0).isUndefined()) {
        callMethod(in, self, "onLoad", { false });
        return Value();
    }
    decodeVariables(in, self, in.toString(args[0]));
    // Set after decoding, so a "loaded=0" in the text cannot outlast it, and before onLoad, so the
    // handler sees both the variables and the flag.
    in.setMember(Value(self), "loaded", true);
    callMethod(in, self, "onLoad", { true });
    return Value();
}

// Stands in for methods that do no work here, and is the default onLoad that onDataMethod finds
// when a script has set none.
Value nothing(Interpreter&, Object*, Args&) { return Value(); }

// Reads the property that deliver writes just before it calls onData.
Value bytesLoaded(Interpreter& in, Object* self, Args&) { return self ? in.getMember(Value(self), "_bytesLoaded") : Value(); }

Value bytesTotal(Interpreter& in, Object* self, Args&) { return self ? in.getMember(Value(self), "_bytesTotal") : Value(); }

// loadVariables(url, target): the clip named by the target gets them.
Value loadVariablesFunction(Interpreter& in, Object* self, Args& args)
{
    if (args.size() < 2)
        return Value();
    Object* target = args[1].asObject();
    if (!target || target->kind() != ObjectKind::Clip) {
        // A target that is no clip object is turned into a string and resolved as a path, starting
        // from the calling clip or, when the caller is no clip, from the root clip.
        Clip* base = self && self->kind() == ObjectKind::Clip ? self->clip : in.host().rootClip();
        target = in.clipObject(in.resolveTarget(in.toString(args[1]), base));
    }
    if (!target)
        return Value();
    requestClipVariables(in, target, in.toString(args[0]));
    return Value();
}

// mc.loadVariables(url)
Value clipLoadVariables(Interpreter& in, Object* self, Args& args)
{
    if (self && self->kind() == ObjectKind::Clip && !args.empty())
        requestClipVariables(in, self, in.toString(args[0]));
    return Value();
}

}

// Splits at "&" first and decodes each half afterwards, so an encoded %26 or %3D stays part of its
// name or value. For "a=1&b=two" the first pair is bytes 0 to 2 and pos becomes 4; the second ends
// at 9, pos becomes 10 and the loop stops. Pairs are set in text order, so a repeated name is set
// again by the later pair.
void decodeVariables(Interpreter& in, Object* target, const std::string& text)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // Charged for every piece, even an empty one, so long text costs the script in proportion
        // to its pairs.
        in.charge(1);
        std::size_t amp = text.find('&', pos);
        if (amp == std::string::npos)
            amp = text.size();
        std::string pair = text.substr(pos, amp - pos);
        pos = amp + 1;
        auto eq = pair.find('=');
        std::string name = urlDecode(pair.substr(0, eq));
        // A piece without "=" is a name with an empty value. Only the first "=" divides, so
        // "a=b=c" gives a the value "b=c".
        std::string value = eq == std::string::npos ? std::string() : urlDecode(pair.substr(eq + 1));
        // Empty pieces, as in "a=1&&b=2", and pieces such as "=x" set nothing.
        if (!name.empty())
            in.setMember(Value(target), name, value);
    }
}

void requestClipVariables(Interpreter& in, Object* clip, const std::string& url)
{
    auto& loads = in.services().loads;
    // Only queues the request. The clock value stored here is what runLoads compares with its own
    // time to decide when the file is read.
    loads.push_back(PendingLoad { LoadKind::ClipVariables, clip, url, in.host().clockMs() });
}

void installLoadVars(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "LoadVars", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, proto, "load", startObjectLoad);
    defineMethod(in, proto, "send", nothing);
    defineMethod(in, proto, "sendAndLoad", nothing);
    defineMethod(in, proto, "decode", decodeMethod);
    registerNative(301, 3, decodeMethod);
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "onData", onDataMethod);
    defineMethod(in, proto, "onLoad", nothing);
    defineMethod(in, proto, "addRequestHeader", nothing);
    defineMethod(in, proto, "getBytesLoaded", bytesLoaded);
    defineMethod(in, proto, "getBytesTotal", bytesTotal);
    proto->define("contentType", "application/x-www-form-urlencoded", DontEnum);

    defineMethod(in, in.global(), "loadVariables", loadVariablesFunction);
    defineMethod(in, in.clipPrototype(), "loadVariables", clipLoadVariables);
}

}
