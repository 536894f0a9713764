// The built-in objects a movie's scripts commonly use: Object, Function,
// Array, String, Number, Boolean, Math, Date and Sound (in files of their own),
// the global functions and the MovieClip timeline methods.

#include "Internal.h"
#include "TextFormats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <utility>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Supplies native functions that share one signature: each gets the interpreter, the receiver as
// self and the argument list, converts what it needs through the interpreter and returns a Value.
// installBuiltins hangs them on the interpreter's prototypes and global object, and then runs the
// installers of the other built-in classes. Small helpers hold the common rules: a missing
// argument reads as undefined, arrayOf, thisString and clipOf resolve the receiver, and
// relativeIndex clamps positions. Array growth is checked against the interpreter's limits, and
// several loops report their work through in.charge, since scripts decide how long they run.
Value arg(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i] : Value();
}

void method(Interpreter& in, Object* on, const char* name, NativeFunction f)
{
    on->define(name, in.newFunction(f), DontEnum | DontDelete);
}

// Functions made before Function itself get their constructor link once it
// is there: those on the global object, the classes' own and their
// prototypes' members.
void linkConstructors(Object* o, const Value& function, int depth)
{
    if (!o || depth > 3)
        return;
    if (o->isFunction() && !o->findAny("constructor"))
        o->define("constructor", function, DontEnum | DontDelete);
    if (depth == 3)
        return;
    for (std::size_t i = 0; i < o->properties().size(); ++i) {
        const Property& p = o->properties()[i];
        Object* v = p.value.asObject();
        if (v && (v->isFunction() || p.name == "prototype"))
            linkConstructors(v, function, depth + 1);
    }
}

// ---- Object and Function

Value objectConstructor(Interpreter& in, Object*, Args& args)
{
    Value v = arg(args, 0);
    if (v.isNullish())
        return in.newObject();
    return in.toObject(v);
}

// Only function objects are told apart; every other receiver, a null one included, gives the same
// text.
Value objectToString(Interpreter&, Object* self, Args&)
{
    if (self && self->isFunction())
        return "[type Function]";
    return "[object Object]";
}

Value objectValueOf(Interpreter&, Object* self, Args&)
{
    return self ? Value(self) : Value();
}

Value objectHasOwnProperty(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return false;
    std::string name = in.toString(arg(args, 0));
    if (Object::isProtoName(name) && !self->findAny(name))
        return self->protoVisible();
    return self->find(name) != nullptr;
}

// True for an own property that for..in would list; the version flags of
// ASSetPropFlags do not count here.
Value objectIsPropertyEnumerable(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return false;
    Property* p = self->findAny(in.toString(arg(args, 0)));
    return p && !(p->flags & DontEnum);
}

// Needs a receiver, a non-empty name and a getter that is a function; otherwise nothing changes
// and the result is false. A third argument that is not a function is ignored, leaving a property
// with a getter and no setter.
Value objectAddProperty(Interpreter& in, Object* self, Args& args)
{
    std::string name = in.toString(arg(args, 0));
    Object* getter = arg(args, 1).asObject();
    Object* setter = arg(args, 2).asObject();
    if (!self || name.empty() || !getter || !getter->isFunction())
        return false;
    // The property is first defined with an undefined value and no flags, then given its accessors
    // through the returned reference. That reference points into the object's property vector, so
    // nothing may be added to the object before both are assigned.
    Property& p = self->define(name, Value(), 0);
    p.getter = getter;
    p.setter = setter && setter->isFunction() ? setter : nullptr;
    return true;
}

// The walk starts at the argument's prototype, so an object is not reported as its own prototype.
// The depth bound ends the loop when scripts have linked prototypes into a cycle.
Value objectIsPrototypeOf(Interpreter&, Object* self, Args& args)
{
    Object* o = arg(args, 0).asObject();
    Object* h = o ? o->proto() : nullptr;
    for (int depth = 0; h && depth < maxPrototypeDepth; ++depth, h = h->proto())
        if (h == self)
            return true;
    return false;
}

Value functionCall(Interpreter& in, Object* self, Args& args)
{
    Object* thisObject = in.toObject(arg(args, 0));
    // With no arguments begin() + 1 would lie past the end, hence the test. f.call(o, 1, 2) passes
    // {1, 2} on; f.call() and f.call(o) pass an empty list.
    Args rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    return in.call(Value(self), thisObject, std::move(rest));
}

Value functionApply(Interpreter& in, Object* self, Args& args)
{
    Object* thisObject = in.toObject(arg(args, 0));
    Args list;
    // Any object with a length and indexed members gives the arguments.
    if (Object* a = arg(args, 1).asObject(); a && a->kind() == ObjectKind::Array) {
        list = a->elements;
    } else if (a) {
        double n = in.toNumber(in.getMember(Value(a), "length"));
        if (n > 0 && n <= static_cast<double>(in.limits().maxArrayLength)) {
            auto count = static_cast<std::size_t>(n);
            in.charge(count);
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(in.getMember(Value(a), numberToString(static_cast<double>(i))));
        }
    }
    return in.call(Value(self), thisObject, std::move(list));
}

// ASSetPropFlags(object, names, set, clear)
Value setPropFlags(Interpreter& in, Object*, Args& args)
{
    Object* o = arg(args, 0).asObject();
    if (!o)
        return Value();
    auto set = static_cast<std::uint16_t>(toInt32(in.toNumber(arg(args, 2))));
    auto clear = static_cast<std::uint16_t>(toInt32(in.toNumber(arg(args, 3))));
    std::vector<std::string> names;
    Value list = arg(args, 1);
    if (Object* a = list.asObject(); a && a->kind() == ObjectKind::Array) {
        for (const auto& v : a->elements)
            names.push_back(in.toString(v));
    } else if (list.isNull()) {
        for (const auto& p : o->properties())
            names.push_back(p.name);
    } else {
        std::string s = in.toString(list);
        std::size_t pos = 0;
        while (pos <= s.size()) {
            std::size_t comma = s.find(',', pos);
            if (comma == std::string::npos)
                comma = s.size();
            names.push_back(s.substr(pos, comma - pos));
            pos = comma + 1;
        }
    }
    bool proto = list.isNull();
    for (const auto& name : names) {
        if (Property* p = o->findAny(name))
            p->flags = static_cast<std::uint16_t>((p->flags & ~clear) | set);
        else if (Object::isProtoName(name))
            proto = true;
    }
    if (proto)
        o->protoFlags = static_cast<std::uint16_t>((o->protoFlags & ~clear) | set);
    return Value();
}

// ---- Global functions

Value globalIsNaN(Interpreter& in, Object*, Args& args)
{
    return std::isnan(in.toNumber(arg(args, 0)));
}

Value globalIsFinite(Interpreter& in, Object*, Args& args)
{
    return std::isfinite(in.toNumber(arg(args, 0)));
}

// Reads white space, one sign, an optional prefix and then as many digits as fit the radix,
// ignoring what follows. Without a usable digit the result is NaN, so "0x" alone is NaN while
// "12px" is 12.
Value globalParseInt(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    int radix = args.size() > 1 ? toInt32(in.toNumber(args[1])) : 0;
    std::size_t p = 0;
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
        negative = s[p] == '-';
        ++p;
    }
    // Radix 0, given or implied, means the prefix decides: "0x1F" is read as hex, and a leading 0
    // followed by anything else selects octal, so "010" is 8 and "08" stops at the 8 and gives 0.
    // A lone "0" has no following character and stays decimal.
    if (radix == 0) {
        radix = 10;
        if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
            radix = 16;
            p += 2;
        } else if (p + 1 < s.size() && s[p] == '0') {
            radix = 8;
        }
    } else if (radix == 16 && p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
        p += 2;
    }
    // Checked only after detection, because 0 is a valid request until then.
    if (radix < 2 || radix > 36)
        return NAN;
    double value = 0;
    bool any = false;
    for (; p < s.size(); ++p) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
        // The 99 for characters that are neither digits nor letters exceeds every allowed radix,
        // so the one comparison below ends the number for them as well as for digits that are too
        // large.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
        if (d >= radix)
            break;
        value = value * radix + d;
        any = true;
    }
    if (!any)
        return NAN;
    return negative ? -value : value;
}

// Measures the longest numeric prefix by hand and hands only that part to strtod. strtod's own
// grammar is wider, accepting hex and "inf", which this scan keeps out: "0x10" gives 0 and
// "Infinity" gives NaN.
Value globalParseFloat(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    std::size_t p = 0;
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    std::size_t q = p;
    if (q < s.size() && (s[q] == '-' || s[q] == '+'))
        ++q;
    // Digits may stand on either side of the point, so "5." and ".5" both count, but "." or "-"
    // alone is NaN.
    bool digits = false;
    while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
        ++q, digits = true;
    if (q < s.size() && s[q] == '.') {
        ++q;
        while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
            ++q, digits = true;
    }
    if (!digits)
        return NAN;
    // The exponent is taken only when a digit follows it. For "2e+" q stays before the e and the
    // result is 2; for "2e+3x" it moves past the 3 and the result is 2000.
    if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
        std::size_t e = q + 1;
        if (e < s.size() && (s[e] == '-' || s[e] == '+'))
            ++e;
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e])))
                ++e;
            q = e;
        }
    }
    return std::strtod(s.substr(p, q - p).c_str(), nullptr);
}

// Works byte by byte: ASCII letters and digits pass, and anything else becomes % and two uppercase
// hex digits, so a space turns into %20. The unsigned type keeps bytes above 127 valid for isalnum
// and for the table index.
Value globalEscape(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c))
            out.push_back(static_cast<char>(c));
        else {
            static const char* hex = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The decoded bytes of unescape as text: UTF-8 where they form it; a
// stray continuation byte stands for the character of its code, and a
// lead byte whose sequence breaks off becomes U+FFFD together with the
// bytes it claimed.
std::string unescapedText(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t n = c < 0x80 ? 0 : c < 0xC0 ? 5 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : 5;
        if (n == 0 || n == 5) {
            appendUtf8(out, c);
            ++i;
            continue;
        }
        unsigned cp = n == 1 ? (c & 0x1Fu) : n == 2 ? (c & 0x0Fu) : (c & 0x07u);
        bool whole = i + n < bytes.size();
        for (std::size_t k = 1; whole && k <= n; ++k) {
            auto d = static_cast<unsigned char>(bytes[i + k]);
            whole = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        appendUtf8(out, whole && cp >= 0x80 && cp <= 0x10FFFF ? cp : 0xFFFD);
        i = std::min(bytes.size(), i + n + 1);
    }
    return out;
}

// unescape: "%XX" gives that byte and "+" a space. A "%" that no hex digit
// follows takes the next byte with it; one digit without a second goes
// with its "%" and the byte after it. A zero byte ends the text.
Value globalUnescape(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            bytes.push_back(' ');
            continue;
        }
        if (c != '%') {
            bytes.push_back(c);
            continue;
        }
        int high = i + 1 < s.size() ? hex(s[i + 1]) : -1;
        int low = i + 2 < s.size() ? hex(s[i + 2]) : -1;
        if (high < 0 || low < 0) {
            i += high < 0 ? 1 : 2;
            continue;
        }
        i += 2;
        int value = high * 16 + low;
        if (value == 0)
            break;
        bytes.push_back(static_cast<char>(value));
    }
    return unescapedText(bytes);
}

// ---- Number and Boolean

Value numberConstructor(Interpreter& in, Object* self, Args& args)
{
    // No argument counts as 0. As with String, new returns an object from toObject and a plain
    // call returns the primitive.
    double n = args.empty() ? 0.0 : in.toNumber(args[0]);
    if (self && in.constructing())
        return in.toObject(Value(n));
    return n;
}

Value numberToStringMethod(Interpreter& in, Object* self, Args& args)
{
    // A receiver that is not a Number object is formatted as NaN instead of being converted.
    double n = self && self->kind() == ObjectKind::Number ? self->primitive.asNumber() : NAN;
    int radix = args.empty() ? 10 : toInt32(in.toNumber(args[0]));
    return numberToStringRadix(n, radix);
}

// Shared by the Number and Boolean prototypes; a receiver that wraps no primitive is returned as
// itself.
Value primitiveValueOf(Interpreter&, Object* self, Args&)
{
    if (self && (self->kind() == ObjectKind::Number || self->kind() == ObjectKind::Boolean || self->kind() == ObjectKind::String))
        return self->primitive;
    return self ? Value(self) : Value();
}

Value booleanConstructor(Interpreter& in, Object* self, Args& args)
{
    // Boolean() called with nothing to convert gives nothing.
    if (args.empty() && !(self && in.constructing()))
        return Value();
    // An empty argument list gets this far only under new, so new Boolean() wraps false.
    bool b = args.empty() ? false : in.toBoolean(args[0]);
    if (self && in.constructing())
        return in.toObject(Value(b));
    return b;
}

Value booleanToString(Interpreter&, Object* self, Args&)
{
    bool b = self && self->kind() == ObjectKind::Boolean && self->primitive.asBoolean();
    return b ? "true" : "false";
}

// ---- Math

template<double (*F)(double)>
Value math1(Interpreter& in, Object*, Args& args)
{
    // F is a template argument because NativeFunction is a bare function pointer and cannot carry
    // state: each instantiation is a separate function with its math routine built in.
    return F(in.toNumber(arg(args, 0)));
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, whereas std::round would
// give -3.
double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

// The first argument is y and the second x, as in std::atan2.
Value mathAtan2(Interpreter& in, Object*, Args& args)
{
    return std::atan2(in.toNumber(arg(args, 0)), in.toNumber(arg(args, 1)));
}

Value mathPow(Interpreter& in, Object*, Args& args)
{
    return std::pow(in.toNumber(arg(args, 0)), in.toNumber(arg(args, 1)));
}

// Math.min(x, y) compares two numbers: with no argument it is Infinity, and a
// missing second one (undefined) makes it NaN; more are not looked at.
Value mathMin(Interpreter& in, Object*, Args& args)
{
    if (args.empty())
        return INFINITY;
    double x = in.toNumber(args[0]);
    double y = in.toNumber(arg(args, 1));
    if (std::isnan(x) || std::isnan(y))
        return NAN;
    return std::min(x, y);
}

// Math.max(x, y) compares two numbers: with no argument it is -Infinity, and a
// missing second one (undefined) makes it NaN; more are not looked at.
Value mathMax(Interpreter& in, Object*, Args& args)
{
    if (args.empty())
        return -INFINITY;
    double x = in.toNumber(args[0]);
    double y = in.toNumber(arg(args, 1));
    if (std::isnan(x) || std::isnan(y))
        return NAN;
    return std::max(x, y);
}

Value mathRandom(Interpreter&, Object*, Args&)
{
    // The static engine is shared by every interpreter in the process and starts from a constant
    // seed, so the sequence of numbers repeats from one run to the next. Results are at least 0
    // and below 1.
    static std::mt19937 engine { 4321 };
    return std::uniform_real_distribution<double>(0, 1)(engine);
}

// ---- MovieClip

Clip* clipOf(Object* self)
{
    // Null both for receivers that are not clips and for clip objects whose clip has gone, so the
    // timeline methods then do nothing.
    return self && self->kind() == ObjectKind::Clip ? self->clip : nullptr;
}

Value clipPlay(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().play(c);
    return Value();
}

Value clipStop(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().stop(c);
    return Value();
}

// Scripts count frames from 1 and the host from 0, so gotoAndStop(5) asks for frame 4. A string
// that reads as a number is a frame number, and any other string is a label: "7" goes to frame 6,
// "intro" to its label.
Value clipGoto(Interpreter& in, Object* self, const Args& args, GotoPlay play)
{
    Clip* c = clipOf(self);
    if (!c || args.empty())
        return Value();
    const Value& frame = args[0];
    if (frame.isString()) {
        double n = stringToNumber(frame.asString(), in.version());
        if (std::isnan(n)) {
            in.host().gotoLabel(c, frame.asString(), play);
            return Value();
        }
        // The test for at least 1 keeps the subtraction from wrapping below zero, and the cap
        // keeps the cast in range; the host clamps frames beyond the last.
        if (n >= 1)
            in.host().gotoFrame(c, static_cast<std::size_t>(std::min(n, 1e9)) - 1, play);
        return Value();
    }
    double n = in.toNumber(frame);
    if (!std::isnan(n) && n >= 1)
        in.host().gotoFrame(c, static_cast<std::size_t>(std::min(n, 1e9)) - 1, play);
    return Value();
}

Value clipGotoAndPlay(Interpreter& in, Object* self, Args& args)
{
    return clipGoto(in, self, args, GotoPlay::Play);
}

Value clipGotoAndStop(Interpreter& in, Object* self, Args& args)
{
    return clipGoto(in, self, args, GotoPlay::Stop);
}

// Stepping past the last frame is left to the host, whose gotoFrame clamps. Playback stops on the
// new frame.
Value clipNextFrame(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().gotoFrame(c, in.host().currentFrame(c) + 1, GotoPlay::Stop);
    return Value();
}

Value clipPrevFrame(Interpreter& in, Object* self, Args&)
{
    // The frame number is unsigned, so on frame 0 subtracting 1 would wrap to a huge value; the
    // call does nothing there.
    if (Clip* c = clipOf(self); c && in.host().currentFrame(c) > 0)
        in.host().gotoFrame(c, in.host().currentFrame(c) - 1, GotoPlay::Stop);
    return Value();
}

}

void installBuiltins(Interpreter& in)
{
    Object* global = in.global();

    Object* objectProto = in.objectPrototype();
    Object* object = in.newFunction(objectConstructor, objectProto);
    global->define("Object", object, DontEnum);
    method(in, objectProto, "toString", objectToString);
    in.setObjectToString(objectProto->find("toString")->value.asObject());
    method(in, objectProto, "valueOf", objectValueOf);
    // These came with version 6: older movies do not see them.
    const std::pair<const char*, NativeFunction> fromVersion6[] = { { "hasOwnProperty", objectHasOwnProperty },
        { "addProperty", objectAddProperty }, { "isPrototypeOf", objectIsPrototypeOf },
        { "isPropertyEnumerable", objectIsPropertyEnumerable } };
    for (auto [name, f] : fromVersion6)
        objectProto->define(name, in.newFunction(f), DontEnum | DontDelete | OnlyFrom6);
    registerNative(101, 5, objectHasOwnProperty);
    registerNative(101, 7, objectIsPropertyEnumerable);

    Object* functionProto = in.functionPrototype();
    Object* function = in.newFunction(objectConstructor, functionProto);
    // Function as a global name came with version 6.
    if (in.version() >= 6)
        global->define("Function", function, DontEnum);
    method(in, functionProto, "call", functionCall);
    method(in, functionProto, "apply", functionApply);

    method(in, global, "ASSetPropFlags", setPropFlags);
    method(in, global, "isNaN", globalIsNaN);
    method(in, global, "isFinite", globalIsFinite);
    method(in, global, "parseInt", globalParseInt);
    method(in, global, "parseFloat", globalParseFloat);
    method(in, global, "escape", globalEscape);
    method(in, global, "unescape", globalUnescape);
    global->define("NaN", NAN, DontEnum);
    global->define("Infinity", INFINITY, DontEnum);

    installArray(in);

    installString(in);

    Object* numberProto = in.numberPrototype();
    Object* number = in.newFunction(numberConstructor, numberProto);
    global->define("Number", number, DontEnum);
    method(in, numberProto, "toString", numberToStringMethod);
    method(in, numberProto, "valueOf", primitiveValueOf);
    number->define("MAX_VALUE", 1.7976931348623157e308, DontEnum | DontDelete | ReadOnly);
    number->define("MIN_VALUE", 5e-324, DontEnum | DontDelete | ReadOnly);
    number->define("NaN", NAN, DontEnum | DontDelete | ReadOnly);
    number->define("POSITIVE_INFINITY", INFINITY, DontEnum | DontDelete | ReadOnly);
    number->define("NEGATIVE_INFINITY", -INFINITY, DontEnum | DontDelete | ReadOnly);

    Object* booleanProto = in.booleanPrototype();
    Object* boolean = in.newFunction(booleanConstructor, booleanProto);
    global->define("Boolean", boolean, DontEnum);
    method(in, booleanProto, "toString", booleanToString);
    method(in, booleanProto, "valueOf", primitiveValueOf);

    Object* math = in.newObject();
    global->define("Math", math, DontEnum);
    method(in, math, "abs", math1<std::fabs>);
    method(in, math, "ceil", math1<std::ceil>);
    method(in, math, "floor", math1<std::floor>);
    method(in, math, "round", math1<roundHalfUp>);
    method(in, math, "sqrt", math1<std::sqrt>);
    method(in, math, "sin", math1<std::sin>);
    method(in, math, "cos", math1<std::cos>);
    method(in, math, "tan", math1<std::tan>);
    method(in, math, "asin", math1<std::asin>);
    method(in, math, "acos", math1<std::acos>);
    method(in, math, "atan", math1<std::atan>);
    method(in, math, "exp", math1<std::exp>);
    method(in, math, "log", math1<std::log>);
    method(in, math, "atan2", mathAtan2);
    method(in, math, "pow", mathPow);
    method(in, math, "min", mathMin);
    method(in, math, "max", mathMax);
    method(in, math, "random", mathRandom);
    const std::uint8_t constant = DontEnum | DontDelete | ReadOnly;
    math->define("PI", M_PI, constant);
    math->define("E", M_E, constant);
    math->define("LN2", M_LN2, constant);
    math->define("LN10", M_LN10, constant);
    math->define("LOG2E", M_LOG2E, constant);
    math->define("LOG10E", M_LOG10E, constant);
    math->define("SQRT2", M_SQRT2, constant);
    math->define("SQRT1_2", M_SQRT1_2, constant);

    Object* clipProto = in.clipPrototype();
    Object* clip = in.newFunction(objectConstructor, clipProto);
    global->define("MovieClip", clip, DontEnum);
    method(in, clipProto, "play", clipPlay);
    method(in, clipProto, "stop", clipStop);
    method(in, clipProto, "gotoAndPlay", clipGotoAndPlay);
    method(in, clipProto, "gotoAndStop", clipGotoAndStop);
    method(in, clipProto, "nextFrame", clipNextFrame);
    method(in, clipProto, "prevFrame", clipPrevFrame);

    installDate(in);
    installSound(in);
    installTextField(in);
    installTextFormat(in);
    installWatch(in);
    installError(in);
    installNativeTable(in);
    installBroadcaster(in);
    installTimers(in);
    installXmlNode(in);
    installXml(in);
    installLoadVars(in);
    installSharedObject(in);
    installColor(in);
    // The flash.* packages came with version 8 (hidden from 6 and 7 by their
    // flag, absent before).
    if (in.version() >= 6) {
        installPoint(in);
        installRectangle(in);
        installMatrix(in);
        installColorTransform(in);
        installTransform(in);
    }
    installStage(in);
    installSystem(in);
    installExternalInterface(in);
    installMovieClip(in);
    if (in.version() >= 6) {
        installCamera(in);
        installVideo(in);
        installAccessibility(in);
    }
    if (in.version() >= 7) {
        installPrintJob(in);
        installContextMenuItem(in);
    }
    // The filter classes sit in the flash package like the geometry ones.
    if (in.version() >= 6)
        installFilters(in);
    installKey(in);
    installMouse(in);
    installSelection(in);
    installClipInput(in);
    linkConstructors(global, Value(function), 0);
}

}
