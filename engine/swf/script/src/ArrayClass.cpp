// Array: a list of values; "length" and the indices read and write the list.

#include "Internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

Object* arrayOf(Object* self)
{
    return self && self->kind() == ObjectKind::Array ? self : nullptr;
}

// new Array() makes the object it was given an array (keeping what new put
// on it); Array() as a function makes a fresh one.
Value arrayConstructor(Interpreter& in, Object* self, Args& args)
{
    Object* a = self;
    if (self && in.constructing())
        self->setKind(ObjectKind::Array);
    else
        a = in.newArray();
    if (args.size() == 1 && args[0].isNumber()) {
        double n = args[0].asNumber();
        if (n >= 0 && n <= static_cast<double>(in.limits().maxArrayLength))
            a->elements.resize(static_cast<std::size_t>(n));
        return a;
    }
    a->elements.assign(args.begin(), args.end());
    return a;
}

std::string join(Interpreter& in, Object* a, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        in.charge(1);
        if (i)
            out += separator;
        out += in.toString(a->elements[i]);
        in.checkString(out.size());
    }
    return out;
}

Value arrayJoin(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    return join(in, a, args.empty() || args[0].isUndefined() ? "," : in.toString(args[0]));
}

Value arrayToString(Interpreter& in, Object* self, Args&)
{
    Object* a = arrayOf(self);
    return a ? Value(join(in, a, ",")) : Value("[object Object]");
}

Value arrayPush(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    if (a->elements.size() + args.size() > in.limits().maxArrayLength)
        return static_cast<double>(a->elements.size());
    for (auto& v : args)
        a->elements.push_back(v);
    return static_cast<double>(a->elements.size());
}

Value arrayPop(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (!a || a->elements.empty())
        return Value();
    Value v = a->elements.back();
    a->elements.pop_back();
    return v;
}

Value arrayShift(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (!a || a->elements.empty())
        return Value();
    Value v = a->elements.front();
    a->elements.erase(a->elements.begin());
    return v;
}

Value arrayUnshift(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    if (a->elements.size() + args.size() <= in.limits().maxArrayLength)
        a->elements.insert(a->elements.begin(), args.begin(), args.end());
    return static_cast<double>(a->elements.size());
}

Value arrayReverse(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (a)
        std::reverse(a->elements.begin(), a->elements.end());
    return self ? Value(self) : Value();
}

Value arraySlice(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    std::size_t size = a->elements.size();
    std::size_t from = relativeIndex(in, argAt(args, 0), size, 0);
    std::size_t to = relativeIndex(in, argAt(args, 1), size, size);
    ValueList out;
    if (from < to)
        out.assign(a->elements.begin() + static_cast<std::ptrdiff_t>(from), a->elements.begin() + static_cast<std::ptrdiff_t>(to));
    return in.newArray(std::move(out));
}

Value arraySplice(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a || args.empty())
        return Value();
    std::size_t size = a->elements.size();
    std::size_t from = relativeIndex(in, args[0], size, 0);
    std::size_t count = size - from;
    if (args.size() > 1) {
        double n = in.toNumber(args[1]);
        count = std::isnan(n) || n < 0 ? 0 : static_cast<std::size_t>(std::min(n, static_cast<double>(size - from)));
    }
    auto first = a->elements.begin() + static_cast<std::ptrdiff_t>(from);
    ValueList removed(first, first + static_cast<std::ptrdiff_t>(count));
    a->elements.erase(first, first + static_cast<std::ptrdiff_t>(count));
    if (args.size() > 2 && a->elements.size() + args.size() <= in.limits().maxArrayLength)
        a->elements.insert(a->elements.begin() + static_cast<std::ptrdiff_t>(from), args.begin() + 2, args.end());
    return in.newArray(std::move(removed));
}

Value arrayConcat(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    ValueList out = a ? a->elements : ValueList {};
    for (auto& v : args) {
        if (Object* other = arrayOf(v.asObject()))
            out.insert(out.end(), other->elements.begin(), other->elements.end());
        else
            out.push_back(v);
        if (out.size() > in.limits().maxArrayLength)
            break;
    }
    return in.newArray(std::move(out));
}

// A bottom-up merge sort that only ever indexes inside the array, whatever
// the comparison answers: a script's comparison may be inconsistent
// (random, or always true), which the standard sorts may not be given.
// Stable: an element moves before an earlier one only when the earlier one
// is strictly after it. `after(x, y)` is asked with x the earlier of the two,
// as the player asks a script's comparison function.
template<typename After>
void mergeSort(ValueList& v, After after)
{
    const std::size_t n = v.size();
    ValueList merged(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n);
            std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                merged[k++] = after(v[i], v[j]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                merged[k++] = std::move(v[i++]);
            while (j < hi)
                merged[k++] = std::move(v[j++]);
        }
        v.swap(merged);
    }
}

// Array.sort and sortOn flags.
enum SortFlag {
    CaseInsensitive = 1,
    Descending = 2,
    UniqueSort = 4,
    ReturnIndexedArray = 8,
    Numeric = 16,
};

// Orders two values as sort does without a comparison function: as text
// (maybe ignoring case) or as numbers; negative, zero or positive.
int compareValues(Interpreter& in, const Value& x, const Value& y, int flags)
{
    in.charge(1);
    if (flags & Numeric) {
        double nx = in.toNumber(x);
        double ny = in.toNumber(y);
        return nx < ny ? -1 : nx > ny ? 1 : 0;
    }
    std::string sx = in.toString(x);
    std::string sy = in.toString(y);
    if (flags & CaseInsensitive) {
        for (auto& c : sx)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : sy)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    int r = sx.compare(sy);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Sorts the array by `compare` (negative, zero, positive) under the
// Descending, UniqueSort and ReturnIndexedArray flags: the sorted array
// itself, a new array of the old indices in sorted order, or 0 when
// UniqueSort found two equal elements (the array then stays as it was).
template<typename Compare>
Value sortArray(Interpreter& in, Object* a, int flags, Compare compare)
{
    // Sorted by index: the comparison may change the array.
    ValueList snapshot = a->elements;
    ValueList order;
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        order.push_back(static_cast<double>(i));
    bool equalSeen = false;
    auto after = [&](const Value& i, const Value& j) {
        int r = compare(snapshot[static_cast<std::size_t>(i.asNumber())], snapshot[static_cast<std::size_t>(j.asNumber())]);
        if (r == 0)
            equalSeen = true;
        return (flags & Descending) ? r < 0 : r > 0;
    };
    mergeSort(order, after);
    if ((flags & UniqueSort) && equalSeen)
        return 0;
    if (flags & ReturnIndexedArray)
        return in.newArray(std::move(order));
    ValueList sorted;
    for (const Value& i : order)
        sorted.push_back(snapshot[static_cast<std::size_t>(i.asNumber())]);
    a->elements = std::move(sorted);
    return a;
}

Value arraySort(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    Value function;
    int flags = 0;
    std::size_t next = 0;
    if (!args.empty() && args[0].asObject() && args[0].asObject()->isFunction()) {
        function = args[0];
        next = 1;
    }
    if (next < args.size())
        flags = toInt32(in.toNumber(args[next]));
    return sortArray(in, a, flags, [&](const Value& x, const Value& y) {
        if (function.asObject()) {
            in.charge(1);
            double r = in.toNumber(in.call(function, nullptr, { x, y }));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        return compareValues(in, x, y, flags);
    });
}

// sortOn(field or [fields], flags or [flags per field]): orders objects
// by a field, ties broken by the next field.
Value arraySortOn(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a || args.empty())
        return Value();
    std::vector<std::string> fields;
    if (Object* list = arrayOf(args[0].asObject())) {
        for (const Value& v : list->elements)
            fields.push_back(in.toString(v));
    } else {
        fields.push_back(in.toString(args[0]));
    }
    int flags = 0;
    std::vector<int> fieldFlags(fields.size(), 0);
    if (args.size() > 1) {
        if (Object* list = arrayOf(args[1].asObject())) {
            // One set of flags per field; the first one's sort-wide flags
            // (unique, indexed) hold for the whole sort.
            if (list->elements.size() == fields.size())
                for (std::size_t i = 0; i < fields.size(); ++i)
                    fieldFlags[i] = toInt32(in.toNumber(list->elements[i]));
            flags = fieldFlags.empty() ? 0 : fieldFlags[0] & (UniqueSort | ReturnIndexedArray);
        } else {
            flags = toInt32(in.toNumber(args[1]));
            std::fill(fieldFlags.begin(), fieldFlags.end(), flags);
        }
    }
    return sortArray(in, a, flags & ~Descending,
        [&](const Value& x, const Value& y) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                Value fx = x.asObject() ? in.getMember(x, fields[i]) : Value();
                Value fy = y.asObject() ? in.getMember(y, fields[i]) : Value();
                int r = compareValues(in, fx, fy, fieldFlags[i]);
                if (fieldFlags[i] & Descending)
                    r = -r;
                if (r)
                    return r;
            }
            return 0;
        });
}

}

std::size_t relativeIndex(Interpreter& in, const Value& v, std::size_t size, std::size_t fallback)
{
    if (v.isUndefined())
        return fallback;
    double n = in.toNumber(v);
    if (std::isnan(n))
        return 0;
    n = std::trunc(n);
    if (n < 0)
        n = std::max(0.0, static_cast<double>(size) + n);
    return static_cast<std::size_t>(std::min(n, static_cast<double>(size)));
}

void installArray(Interpreter& in)
{
    Object* global = in.global();
    Object* arrayProto = in.arrayPrototype();
    Object* array = in.newFunction(arrayConstructor, arrayProto);
    global->define("Array", array, DontEnum);
    defineMethod(in, arrayProto, "join", arrayJoin);
    defineMethod(in, arrayProto, "toString", arrayToString);
    defineMethod(in, arrayProto, "push", arrayPush);
    defineMethod(in, arrayProto, "pop", arrayPop);
    defineMethod(in, arrayProto, "shift", arrayShift);
    defineMethod(in, arrayProto, "unshift", arrayUnshift);
    defineMethod(in, arrayProto, "reverse", arrayReverse);
    defineMethod(in, arrayProto, "slice", arraySlice);
    defineMethod(in, arrayProto, "splice", arraySplice);
    defineMethod(in, arrayProto, "concat", arrayConcat);
    defineMethod(in, arrayProto, "sort", arraySort);
    defineMethod(in, arrayProto, "sortOn", arraySortOn);
    array->define("CASEINSENSITIVE", 1, 0);
    array->define("DESCENDING", 2, 0);
    array->define("UNIQUESORT", 4, 0);
    array->define("RETURNINDEXEDARRAY", 8, 0);
    array->define("NUMERIC", 16, 0);
}

}
