// Array: a dense list of values with the ECMAScript methods.

#include "Helpers.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Implements the script Array on a plain vector of Values, so every index below the length holds a
// value and the length is the vector's size. Construction runs in two steps: makeArray allocates
// an empty object, then init has fill put the arguments in; calling Array as a function goes
// through the same fill. The methods take `this` through self to reach the vector, work on it in
// place or build a new array, and insertions such as push report their added bytes with vm.charge.
// installArrayClass binds it all to the class.
ArrayObject* self(Vm& vm, const Value& v)
{
    return thisAs<ArrayObject>(vm, v, ObjectKind::Array, "Array");
}

// The list a length-changing method works on; a fixed vector refuses.
ArrayObject* resizable(Vm& vm, const Value& v)
{
    ArrayObject* a = self(vm, v);
    if (a->isVector && a->fixed)
        vm.throwError(ErrorType::RangeError, 1126, "Cannot change the length of a fixed Vector.");
    return a;
}

// Items going into a vector take its element type (TypeError #1034 if they
// cannot); an Array keeps them as they are.
void insertItems(Vm& vm, ArrayObject* a, std::size_t at, Args items)
{
    vm.charge(items.size() * sizeof(Value));
    if (!a->isVector) {
        a->items.insert(a->items.begin() + std::ptrdiff_t(at), items.begin(), items.end());
        return;
    }
    std::vector<Value> coerced;
    coerced.reserve(items.size());
    for (const Value& v : items)
        coerced.push_back(vm.coerceTo(v, a->elementType));
    a->items.insert(a->items.begin() + std::ptrdiff_t(at), coerced.begin(), coerced.end());
}

// A new empty list of the same kind: an Array, or a vector of the same type.
ArrayObject* sameKind(Vm& vm, ArrayObject* a)
{
    if (!a->isVector || !a->klass)
        return vm.newArray();
    return static_cast<ArrayObject*>(vm.constructClass(a->klass, {}).o);
}

// Sets the kind at once, since concat and toString recognise an array by it. The items stay empty
// until init runs.
Object* makeArray(Vm& vm, ClassObject*)
{
    auto* a = vm.allocate<ArrayObject>();
    a->kind = ObjectKind::Array;
    return a;
}

// A single number is a length, not an item: Array(3) gives three default values, while Array("3")
// and Array(3, 4) store their arguments as items.
void fill(Vm& vm, ArrayObject* a, Args args)
{
    if (args.size() == 1 && args[0].isNumber()) {
        double n = args[0].asDouble();
        // NaN is caught too, because it differs from its own floor. The upper bound is the largest
        // 32-bit unsigned length.
        if (n < 0 || n != std::floor(n) || n > 4294967295.0)
            vm.throwError(ErrorType::RangeError, 1005, "Array index is not a positive integer (" + Vm::formatNumber(n) + ").");
        vm.charge(std::size_t(n) * sizeof(Value));
        a->items.assign(std::size_t(n), Value());
        return;
    }
    a->items.assign(args.begin(), args.end());
    vm.charge(args.size() * sizeof(Value));
}

Value init(Vm& vm, Value thisv, Args args)
{
    fill(vm, self(vm, thisv), args);
    return Value();
}

// Makes a new array even when the one argument is already an array, which then becomes the single
// item of the result.
Value callArray(Vm& vm, ClassObject*, Args args)
{
    ArrayObject* a = vm.newArray();
    fill(vm, a, args);
    return Value::object(a);
}

Value lengthGet(Vm& vm, Value thisv, Args)
{
    return Value::uinteger(std::uint32_t(self(vm, thisv)->items.size()));
}

Value lengthSet(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    std::uint32_t n = vm.toUint32(arg(args, 0));
    if (n != a->items.size())
        resizable(vm, thisv);
    if (n > a->items.size())
        vm.charge((n - a->items.size()) * sizeof(Value));
    a->items.resize(n);
    return Value();
}

// Null and undefined items add no text but keep their separators, so 1, null, 3 joined with a
// comma gives "1,,3". An item that is itself an array is converted by vm.toString.
std::string joinItems(Vm& vm, ArrayObject* a, const std::string& sep)
{
    std::string out;
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (i)
            out += sep;
        if (!a->items[i].isNullish())
            out += vm.toString(a->items[i])->utf8;
    }
    return out;
}

Value join(Vm& vm, Value thisv, Args args)
{
    // A missing or undefined separator means a comma, whereas null is converted to text like other
    // values.
    Value s = arg(args, 0);
    return Value::string(vm.newString(joinItems(vm, self(vm, thisv), s.isUndefined() ? "," : vm.toStdString(s))));
}

// An object of another kind gives an empty string here instead of reaching the check in self.
Value toStringMethod(Vm& vm, Value thisv, Args)
{
    if (thisv.isObject() && thisv.o->kind != ObjectKind::Array)
        return vm.str("");
    return Value::string(vm.newString(joinItems(vm, self(vm, thisv), ",")));
}

// Each item's own toLocaleString, joined with commas.
Value toLocaleStringMethod(Vm& vm, Value thisv, Args)
{
    if (thisv.isObject() && thisv.o->kind != ObjectKind::Array)
        return vm.str("");
    ArrayObject* a = self(vm, thisv);
    std::string out;
    Name method = vm.publicName("toLocaleString");
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        if (i)
            out += ',';
        Value item = a->items[i];
        if (!item.isNullish())
            out += vm.toString(vm.callProperty(item, method, {}))->utf8;
    }
    return Value::string(vm.newString(std::move(out)));
}

Value push(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = resizable(vm, thisv);
    insertItems(vm, a, a->items.size(), args);
    return Value::uinteger(std::uint32_t(a->items.size()));
}

// What pop and shift give on an empty list: undefined, or for a vector its
// element type's default (0 for int, null for a class).
Value emptyVectorItem(Vm& vm, ArrayObject* a)
{
    if (!a->isVector)
        return Value();
    return vm.coerceTo(Value(), a->elementType);
}

Value pop(Vm& vm, Value thisv, Args)
{
    ArrayObject* a = resizable(vm, thisv);
    if (a->items.empty())
        return emptyVectorItem(vm, a);
    Value v = a->items.back();
    a->items.pop_back();
    return v;
}

Value shift(Vm& vm, Value thisv, Args)
{
    ArrayObject* a = resizable(vm, thisv);
    if (a->items.empty())
        return emptyVectorItem(vm, a);
    Value v = a->items.front();
    a->items.erase(a->items.begin());
    return v;
}

Value unshift(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = resizable(vm, thisv);
    insertItems(vm, a, 0, args);
    return Value::uinteger(std::uint32_t(a->items.size()));
}

// Turns a script index into a position from 0 to size, with negative values counting back from the
// end. For size 5, -2 gives 3, -9 gives 0 and 9 gives 5. Undefined takes the caller's fallback,
// NaN gives 0, and fractions are cut toward zero.
std::size_t relativeIndex(Vm& vm, const Value& v, std::size_t size, std::size_t fallback)
{
    if (v.isUndefined())
        return fallback;
    double d = vm.toNumber(v);
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    if (d < 0)
        d = std::max(0.0, double(size) + d);
    return std::size_t(std::min(d, double(size)));
}

Value slice(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    std::size_t n = a->items.size();
    std::size_t from = relativeIndex(vm, arg(args, 0), n, 0);
    std::size_t to = relativeIndex(vm, arg(args, 1), n, n);
    ArrayObject* out = sameKind(vm, a);
    if (from < to)
        out->items.assign(a->items.begin() + std::ptrdiff_t(from), a->items.begin() + std::ptrdiff_t(to));
    vm.charge(out->items.size() * sizeof(Value));
    return Value::object(out);
}

Value splice(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    std::size_t n = a->items.size();
    ArrayObject* removed = sameKind(vm, a);
    if (args.empty())
        return Value::object(removed);
    std::size_t from = relativeIndex(vm, arg(args, 0), n, 0);
    std::size_t count = n - from;
    if (args.size() > 1) {
        double d = vm.toNumber(args[1]);
        count = std::isnan(d) || d < 0 ? 0 : std::size_t(std::min(std::trunc(d), double(n - from)));
    }
    if (count != (args.size() > 2 ? args.size() - 2 : 0))
        resizable(vm, thisv);
    removed->items.assign(a->items.begin() + std::ptrdiff_t(from), a->items.begin() + std::ptrdiff_t(from + count));
    a->items.erase(a->items.begin() + std::ptrdiff_t(from), a->items.begin() + std::ptrdiff_t(from + count));
    if (args.size() > 2)
        insertItems(vm, a, from, args.subspan(2));
    return Value::object(removed);
}

Value concat(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    ArrayObject* out = sameKind(vm, a);
    out->items = a->items;
    for (const Value& v : args) {
        if (v.isObject() && v.o->kind == ObjectKind::Array) {
            auto& more = static_cast<ArrayObject*>(v.o)->items;
            insertItems(vm, out, out->items.size(), more);
        } else if (a->isVector) {
            vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert "
                    + vm.describeForError(v) + " to " + (a->klass ? a->klass->qualifiedName() : std::string("Vector")) + ".");
        } else {
            out->items.push_back(v);
        }
    }
    vm.charge(out->items.size() * sizeof(Value));
    return Value::object(out);
}

Value reverse(Vm& vm, Value thisv, Args)
{
    ArrayObject* a = self(vm, thisv);
    std::reverse(a->items.begin(), a->items.end());
    return thisv;
}

Value indexOf(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    Value needle = arg(args, 0);
    std::size_t from = relativeIndex(vm, arg(args, 1), a->items.size(), 0);
    for (std::size_t i = from; i < a->items.size(); ++i)
        if (vm.strictEquals(a->items[i], needle))
            return Value::integer(std::int32_t(i));
    return Value::integer(-1);
}

// Searches backwards from the given start, or from the last item when none is given. With four
// items a start of -1 becomes 3, while -5 stays below zero and finds nothing.
Value lastIndexOf(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    Value needle = arg(args, 0);
    if (a->items.empty())
        return Value::integer(-1);
    std::size_t from = a->items.size() - 1;
    if (args.size() > 1) {
        double d = vm.toNumber(args[1]);
        if (d < 0)
            d += double(a->items.size());
        if (d < 0)
            return Value::integer(-1);
        from = std::min(from, std::size_t(d));
    }
    // The index is tested and then lowered, so the first item looked at is `from`, the last is 0,
    // and the unsigned counter never wraps inside the body.
    for (std::size_t i = from + 1; i-- > 0;)
        if (vm.strictEquals(a->items[i], needle))
            return Value::integer(std::int32_t(i));
    return Value::integer(-1);
}

Value insertAt(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = resizable(vm, thisv);
    double index = std::trunc(vm.toNumber(arg(args, 0)));
    if (std::isnan(index))
        index = 0;
    if (index < 0)
        index = std::max(0.0, double(a->items.size()) + index);
    index = std::min(index, double(a->items.size()));
    Value item = arg(args, 1);
    if (a->isVector)
        item = vm.coerceTo(item, a->elementType);
    vm.charge(sizeof(Value));
    a->items.insert(a->items.begin() + std::ptrdiff_t(index), item);
    return Value();
}

Value removeAt(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = resizable(vm, thisv);
    double index = std::trunc(vm.toNumber(arg(args, 0)));
    if (std::isnan(index))
        index = 0;
    // A negative index counts from the end and stops at the first element.
    if (index < 0)
        index = std::max(0.0, index + double(a->items.size()));
    if (index >= double(a->items.size())) {
        if (a->isVector)
            vm.throwError(ErrorType::RangeError, 1125, "The index " + Vm::formatNumber(index) + " is out of range "
                    + std::to_string(a->items.size()) + ".");
        return Value();
    }
    Value out = a->items[std::size_t(index)];
    a->items.erase(a->items.begin() + std::ptrdiff_t(index));
    return out;
}

// Sort options (Array.CASEINSENSITIVE ...).
enum SortOptions : std::uint32_t { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8,
    // Each option is its own bit, so scripts can combine them: 18 is Descending with Numeric.
    Numeric = 16 };

// Sorts a list of indexes instead of the values, so one pass serves both the in-place result and
// ReturnIndexedArray. For [30, 10, 20] with Numeric the order becomes 1, 2, 0.
Value sort(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    Value compare;
    std::uint32_t options = 0;
    // A function in first place is the comparison and the options follow it; otherwise the first
    // argument holds the options.
    if (!args.empty() && args[0].isObject() && args[0].o->kind == ObjectKind::Function) {
        compare = args[0];
        options = args.size() > 1 ? vm.toUint32(args[1]) : 0;
    } else if (!args.empty()) {
        options = vm.toUint32(args[0]);
    }
    std::vector<std::size_t> order(a->items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Comparing from a copy keeps the values steady while conversions or the compare function run
    // script code, and lets the write-back below read old values while overwriting the array.
    std::vector<Value> items = a->items;
    auto cmp = [&](const Value& x, const Value& y) -> double {
        // Undefined sorts last.
        if (x.isUndefined() || y.isUndefined())
            return x.isUndefined() == y.isUndefined() ? 0 : x.isUndefined() ? 1 : -1;
        if (compare.isObject()) {
            Value pair[2] = { x, y };
            return vm.toNumber(vm.call(compare, Value::null(), Args(pair, 2)));
        }
        if (options & Numeric) {
            double dx = vm.toNumber(x), dy = vm.toNumber(y);
            return dx < dy ? -1 : dx > dy ? 1 : 0;
        }
        // The default order is by UTF-16 text, so 10 comes before 9. Only the letters A to Z are
        // folded for CaseInsensitive.
        std::u16string sx = vm.toString(x)->utf16(), sy = vm.toString(y)->utf16();
        if (options & CaseInsensitive) {
            for (auto& c : sx) if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
            for (auto& c : sy) if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
        }
        return sx < sy ? -1 : sx > sy ? 1 : 0;
    };
    bool duplicate = false;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        double r = cmp(items[i], items[j]);
        // Equality is noticed as a side effect of sorting: equal neighbours in the result must
        // have been compared with each other at some point.
        if (r == 0 && i != j)
            duplicate = true;
        // Both directions use a strict test, so equal items keep their original order even with
        // Descending.
        return (options & Descending) ? r > 0 : r < 0;
    });
    // Leaves before the write-back, so a failed UniqueSort returns 0 with the array unchanged.
    if ((options & UniqueSort) && duplicate)
        return Value::integer(0);
    if (options & ReturnIndexedArray) {
        ArrayObject* out = vm.newArray();
        for (std::size_t i : order)
            out->items.push_back(Value::integer(std::int32_t(i)));
        return Value::object(out);
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        a->items[i] = items[order[i]];
    return thisv;
}

// every, some, forEach, map, filter: callback(item, index, array).
enum class Iteration { Every, Some, ForEach, Map, Filter };

template<Iteration kind>
Value iterate(Vm& vm, Value thisv, Args args)
{
    ArrayObject* a = self(vm, thisv);
    Value fn = arg(args, 0);
    Value receiver = arg(args, 1);
    // Vector's callback is required (Array's defaults to null).
    if (a->isVector && args.empty())
        vm.throwError(ErrorType::ArgumentError, 1063, "Argument count mismatch on "
                + (a->klass ? a->klass->qualifiedName() : std::string("Vector")) + "(). Expected 1, got 0.");
    if (a->isVector && !(fn.isObject() && fn.o->kind == ObjectKind::Function))
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(fn)
                + " to Function.");
    ArrayObject* out = (kind == Iteration::Map || kind == Iteration::Filter) ? sameKind(vm, a) : nullptr;
    if (!fn.isObject() || fn.o->kind != ObjectKind::Function) {
        if (kind == Iteration::Every) return Value::boolean(true);
        if (kind == Iteration::Some) return Value::boolean(false);
        return out ? Value::object(out) : Value();
    }
    for (std::size_t i = 0; i < a->items.size(); ++i) {
        Value item = a->items[i];
        Value triple[3] = { item, Value::integer(std::int32_t(i)), thisv };
        Value r = vm.call(fn, receiver, Args(triple, 3));
        if (kind == Iteration::Every && !vm.toBoolean(r)) return Value::boolean(false);
        if (kind == Iteration::Some && vm.toBoolean(r)) return Value::boolean(true);
        if (kind == Iteration::Map) out->items.push_back(a->isVector ? vm.coerceTo(r, a->elementType) : r);
        if (kind == Iteration::Filter && vm.toBoolean(r)) out->items.push_back(item);
    }
    if (kind == Iteration::Every) return Value::boolean(true);
    if (kind == Iteration::Some) return Value::boolean(false);
    return out ? Value::object(out) : Value();
}

}

void installArrayClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Array", vm.objectClass, makeArray, callArray);
    vm.arrayClass = cls;
    setInit(vm, cls, init, 1);
    vm.addGetter(cls, "length", lengthGet, lengthSet);
    vm.addPrototypeMethod(cls, "join", join, 1);
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "toLocaleString", toLocaleStringMethod, 0);
    vm.addPrototypeMethod(cls, "push", push, 1);
    vm.addPrototypeMethod(cls, "pop", pop, 0);
    vm.addPrototypeMethod(cls, "shift", shift, 0);
    vm.addPrototypeMethod(cls, "unshift", unshift, 1);
    vm.addPrototypeMethod(cls, "slice", slice, 2);
    vm.addPrototypeMethod(cls, "splice", splice, 2);
    vm.addPrototypeMethod(cls, "concat", concat, 1);
    vm.addPrototypeMethod(cls, "reverse", reverse, 0);
    vm.addPrototypeMethod(cls, "indexOf", indexOf, 1);
    vm.addPrototypeMethod(cls, "lastIndexOf", lastIndexOf, 1);
    vm.addPrototypeMethod(cls, "sort", sort, 0);
    vm.addPrototypeMethod(cls, "insertAt", insertAt, 2);
    vm.addPrototypeMethod(cls, "removeAt", removeAt, 1);
    vm.addPrototypeMethod(cls, "every", iterate<Iteration::Every>, 1);
    vm.addPrototypeMethod(cls, "some", iterate<Iteration::Some>, 1);
    vm.addPrototypeMethod(cls, "forEach", iterate<Iteration::ForEach>, 1);
    vm.addPrototypeMethod(cls, "map", iterate<Iteration::Map>, 1);
    vm.addPrototypeMethod(cls, "filter", iterate<Iteration::Filter>, 1);
    vm.addConstant(cls, "length", Value::integer(1));
    vm.addConstant(cls, "CASEINSENSITIVE", Value::integer(CaseInsensitive));
    vm.addConstant(cls, "DESCENDING", Value::integer(Descending));
    vm.addConstant(cls, "UNIQUESORT", Value::integer(UniqueSort));
    vm.addConstant(cls, "RETURNINDEXEDARRAY", Value::integer(ReturnIndexedArray));
    vm.addConstant(cls, "NUMERIC", Value::integer(Numeric));
}

}
