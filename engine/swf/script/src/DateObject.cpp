// The Date class: a time value in milliseconds since 1 January 1970 UTC,
// read and changed in local time or UTC. The calendar arithmetic is
// ECMAScript's (edition 3, section 15.9), which ActionScript's Date follows;
// local time comes from the C library's time zone rules.

#include "Internal.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

constexpr double msPerDay = 86400000.0;
constexpr double msPerHour = 3600000.0;
constexpr double msPerMinute = 60000.0;
constexpr double msPerSecond = 1000.0;

enum class Zone { Local, Utc };

// The fields a time value splits into, in the order setters take them.
enum Field { Year, Month, Date, Hours, Minutes, Seconds, Milliseconds, FieldCount };
using Fields = std::array<double, FieldCount>;

// std::fmod keeps the sign of its first operand, which is wrong for clock fields before 1970. Hour
// -1 modulo 24 has to be 23.
double positiveModulo(double a, double b)
{
    double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// Floors rather than truncates, so one millisecond before the epoch is day -1.
double day(double t) { return std::floor(t / msPerDay); }

// Days from 1 January 1970 to 1 January of year y: 365 a year plus the leap days between. For 2000
// that is 10950 + 7 - 0 + 0 = 10957.
double dayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

bool leapYear(double y) { return std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0); }

// Guesses from the mean Gregorian year, then steps to the exact one. For 1 January 1971 (day 365)
// the guess is 1970, and the second loop moves it on to 1971.
double yearFromTime(double t)
{
    double y = std::floor(t / (msPerDay * 365.2425)) + 1970;
    while (dayFromYear(y) * msPerDay > t)
        --y;
    while (dayFromYear(y + 1) * msPerDay <= t)
        ++y;
    return y;
}

// Days before the first of each month, and of the month after.
int daysBeforeMonth(int month, bool leap)
{
    // Indexed by month from 0, with the leap day counted from March on: index 2 gives 59, or 60 in
    // a leap year.
    static constexpr int kDays[13] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 };
    return kDays[month] + (leap && month >= 2 ? 1 : 0);
}

// Knows nothing of zones: callers add the local offset beforehand. They also rule out NaN, which
// has no integer value for the casts here.
Fields split(double t)
{
    Fields f {};
    double y = yearFromTime(t);
    int dayInYear = static_cast<int>(day(t) - dayFromYear(y));
    bool leap = leapYear(y);
    int month = 0;
    // Day 59 of a leap year passes 31 but not 60, so the month is 1 and the date is 59 - 31 + 1 =
    // 29 February.
    while (month < 11 && dayInYear >= daysBeforeMonth(month + 1, leap))
        ++month;
    f[Year] = y;
    f[Month] = month;
    f[Date] = dayInYear - daysBeforeMonth(month, leap) + 1;
    f[Hours] = positiveModulo(std::floor(t / msPerHour), 24);
    f[Minutes] = positiveModulo(std::floor(t / msPerMinute), 60);
    f[Seconds] = positiveModulo(std::floor(t / msPerSecond), 60);
    // A fraction of a millisecond, which keepFraction lets through, shows up here.
    f[Milliseconds] = positiveModulo(t, msPerSecond);
    return f;
}

// Truncates towards zero and passes NaN and infinities through for join to find.
double integer(double v) { return std::isfinite(v) ? std::trunc(v) : v; }

// The inverse of split, also for fields out of range, which is how the setters roll over. One
// non-finite field makes the whole result NaN.
double join(const Fields& f)
{
    for (double v : f) {
        if (!std::isfinite(v))
            return NAN;
    }
    // Surplus months carry into the year: month 14 of 2020 becomes month 2 of 2021, and month -1
    // becomes December of the year before. Days and smaller units need no such step, since they
    // simply add up.
    double y = integer(f[Year]) + std::floor(integer(f[Month]) / 12);
    int month = static_cast<int>(positiveModulo(integer(f[Month]), 12));
    double days = dayFromYear(y) + daysBeforeMonth(month, leapYear(y)) + integer(f[Date]) - 1;
    double time = integer(f[Hours]) * msPerHour + integer(f[Minutes]) * msPerMinute
        + integer(f[Seconds]) * msPerSecond + integer(f[Milliseconds]);
    return days * msPerDay + time;
}

// Years before 100 given to the constructor, UTC and setYear mean 19xx.
double fullYear(double y)
{
    // 99 becomes 1999, while 100 stays as it is. NaN fails the comparison and is returned
    // unchanged.
    double whole = integer(y);
    return whole >= 0 && whole <= 99 ? 1900 + whole : y;
}

// The limit is 100,000,000 days either side of the epoch. Adding 0.0 turns a negative zero into a
// plain one.
double timeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return NAN;
    return integer(t) + 0.0;
}

// A time value given whole to the constructor keeps its fraction of a
// millisecond, as Flash's dates do; only out-of-range values are refused.
double keepFraction(double t) { return std::isfinite(t) && std::fabs(t) <= 8.64e15 ? t : NAN; }

// The local offset from UTC at a UTC time, in milliseconds.
double localOffset(double utc)
{
    if (!std::isfinite(utc))
        return 0;
    // Floored so that a fractional time before 1970 falls in the right second.
    std::time_t seconds = static_cast<std::time_t>(std::floor(utc / 1000));
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return 0;
    // tm_gmtoff is in seconds, positive east of Greenwich, and includes daylight saving in force
    // at that instant.
    return static_cast<double>(local.tm_gmtoff) * 1000;
}

double toLocal(double utc) { return utc + localOffset(utc); }
// The offset depends on the UTC time, which is what is being sought, so a first guess supplies it.
// Suppose a zone goes from -5 to -4 hours at 07:00 UTC. Local 03:30 read as UTC gives -5 and a
// guess of 08:30; the offset there is -4, so the answer is 07:30.
double toUtc(double local) { return local - localOffset(local - localOffset(local)); }

double now()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Objects that are not dates read as NaN, so the getters need no separate check of what they were
// called on.
double timeOf(Object* self)
{
    return self && self->kind() == ObjectKind::Date && self->primitive.isNumber() ? self->primitive.asNumber() : NAN;
}

// Date methods called on an object that is no date answer undefined.
bool isDate(const Object* self)
{
    return self && self->kind() == ObjectKind::Date;
}

// Fields not given default to midnight on 1 January, but the year has no default: without
// arguments it stays NaN, and join then yields an invalid date. Arguments past the seventh are
// ignored.
Fields fieldsFromArgs(Interpreter& in, const Args& args)
{
    Fields f { NAN, 0, 1, 0, 0, 0, 0 };
    for (std::size_t i = 0; i < args.size() && i < FieldCount; ++i)
        f[i] = in.toNumber(args[i]);
    f[Year] = fullYear(f[Year]);
    return f;
}

std::string dateText(double t)
{
    if (std::isnan(t))
        return "Invalid Date";
    static constexpr const char* kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
        "Nov", "Dec" };
    double offset = localOffset(t);
    Fields f = split(t + offset);
    // Day 0 was a Thursday, index 4 in the table, hence the 4 added.
    int weekDay = static_cast<int>(positiveModulo(day(t + offset) + 4, 7));
    // The sign is printed separately, so the magnitude is split here: an offset of 330 minutes
    // prints as +0530.
    int minutes = static_cast<int>(std::fabs(offset) / msPerMinute);
    char text[96];
    std::snprintf(text, sizeof text, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %.0f", kDays[weekDay],
        kMonths[static_cast<int>(f[Month])], static_cast<int>(f[Date]), static_cast<int>(f[Hours]),
        static_cast<int>(f[Minutes]), static_cast<int>(f[Seconds]), offset < 0 ? '-' : '+', minutes / 60, minutes % 60,
        f[Year]);
    return text;
}

Value dateConstructor(Interpreter& in, Object* self, Args& args)
{
    // Called as a function it only tells the time.
    if (!self || !in.constructing())
        return dateText(now());
    // One argument is a time value in UTC; two or more are calendar fields in local time.
    double t;
    if (args.empty())
        t = now();
    else if (args.size() == 1)
        t = keepFraction(in.toNumber(args[0]));
    else
        t = timeClip(toUtc(join(fieldsFromArgs(in, args))));
    self->setKind(ObjectKind::Date);
    self->primitive = t;
    return Value();
}

// Returns a plain number, not a Date object, and reads the fields as UTC.
Value dateUtc(Interpreter& in, Object*, Args& args) { return timeClip(join(fieldsFromArgs(in, args))); }

Value dateGetTime(Interpreter&, Object* self, Args&) { return isDate(self) ? Value(timeOf(self)) : Value(); }

Value dateToString(Interpreter&, Object* self, Args&) { return dateText(timeOf(self)); }

Value dateTimezoneOffset(Interpreter&, Object* self, Args&)
{
    if (!isDate(self))
        return Value();
    double t = timeOf(self);
    return std::isnan(t) ? NAN : -localOffset(t) / msPerMinute;
}

template<Field F, Zone Z>
Value dateGet(Interpreter&, Object* self, Args&)
{
    if (!isDate(self))
        return Value();
    double t = timeOf(self);
    if (std::isnan(t))
        return NAN;
    return split(Z == Zone::Local ? toLocal(t) : t)[F];
}

// getYear counts from 1900.
Value dateGetYear(Interpreter&, Object* self, Args&)
{
    if (!isDate(self))
        return Value();
    double t = timeOf(self);
    return std::isnan(t) ? NAN : split(toLocal(t))[Year] - 1900;
}

template<Zone Z>
Value dateGetDay(Interpreter&, Object* self, Args&)
{
    if (!isDate(self))
        return Value();
    double t = timeOf(self);
    if (std::isnan(t))
        return NAN;
    return positiveModulo(day(Z == Zone::Local ? toLocal(t) : t) + 4, 7);
}

Value dateSetTime(Interpreter& in, Object* self, Args& args)
{
    if (!isDate(self))
        return Value();
    double t = timeClip(args.empty() ? NAN : in.toNumber(args[0]));
    self->primitive = t;
    return t;
}

// Replaces the fields from `First` on with the arguments given (at most
// `Count` of them) and keeps the rest.
template<Field First, int Count, Zone Z>
Value dateSet(Interpreter& in, Object* self, Args& args)
{
    if (!isDate(self))
        return Value();
    double t = timeOf(self);
    // Only a year can bring an invalid date back.
    if (std::isnan(t) && First == Year)
        t = 0;
    if (std::isnan(t) || args.empty()) {
        self->primitive = NAN;
        return NAN;
    }
    Fields f = split(Z == Zone::Local ? toLocal(t) : t);
    for (std::size_t i = 0; i < args.size() && i < static_cast<std::size_t>(Count); ++i)
        f[First + i] = in.toNumber(args[i]);
    double joined = join(f);
    double result = timeClip(Z == Zone::Local ? toUtc(joined) : joined);
    self->primitive = result;
    return result;
}

// Expands a two-digit year in place, 85 to 1985, then acts as setFullYear limited to its first
// argument. Without arguments, dateSet invalidates the date.
Value dateSetYear(Interpreter& in, Object* self, Args& args)
{
    if (!args.empty())
        args[0] = fullYear(in.toNumber(args[0]));
    return dateSet<Year, 1, Zone::Local>(in, self, args);
}

void method(Interpreter& in, Object* on, const char* name, NativeFunction f)
{
    on->define(name, in.newFunction(f), DontEnum);
}

}

void installDate(Interpreter& in)
{
    // The prototype goes to newFunction with the constructor, and the methods are added to it
    // afterwards; UTC sits on the constructor itself.
    Object* proto = in.newObject();
    Object* date = in.newFunction(dateConstructor, proto);
    in.global()->define("Date", date, DontEnum);
    method(in, date, "UTC", dateUtc);

    method(in, proto, "getTime", dateGetTime);
    method(in, proto, "valueOf", dateGetTime);
    method(in, proto, "toString", dateToString);
    method(in, proto, "getTimezoneOffset", dateTimezoneOffset);
    method(in, proto, "getYear", dateGetYear);
    method(in, proto, "getFullYear", dateGet<Year, Zone::Local>);
    method(in, proto, "getMonth", dateGet<Month, Zone::Local>);
    method(in, proto, "getDate", dateGet<Date, Zone::Local>);
    method(in, proto, "getDay", dateGetDay<Zone::Local>);
    method(in, proto, "getHours", dateGet<Hours, Zone::Local>);
    method(in, proto, "getMinutes", dateGet<Minutes, Zone::Local>);
    method(in, proto, "getSeconds", dateGet<Seconds, Zone::Local>);
    method(in, proto, "getMilliseconds", dateGet<Milliseconds, Zone::Local>);
    method(in, proto, "getUTCFullYear", dateGet<Year, Zone::Utc>);
    method(in, proto, "getUTCMonth", dateGet<Month, Zone::Utc>);
    method(in, proto, "getUTCDate", dateGet<Date, Zone::Utc>);
    method(in, proto, "getUTCDay", dateGetDay<Zone::Utc>);
    method(in, proto, "getUTCHours", dateGet<Hours, Zone::Utc>);
    method(in, proto, "getUTCMinutes", dateGet<Minutes, Zone::Utc>);
    method(in, proto, "getUTCSeconds", dateGet<Seconds, Zone::Utc>);
    method(in, proto, "getUTCMilliseconds", dateGet<Milliseconds, Zone::Utc>);

    method(in, proto, "setTime", dateSetTime);
    method(in, proto, "setYear", dateSetYear);
    // The number is how many arguments the setter takes, counted from its first field: year, month
    // and date here. First plus Count must not exceed FieldCount, since dateSet writes straight
    // into the array.
    method(in, proto, "setFullYear", dateSet<Year, 3, Zone::Local>);
    method(in, proto, "setMonth", dateSet<Month, 2, Zone::Local>);
    method(in, proto, "setDate", dateSet<Date, 1, Zone::Local>);
    method(in, proto, "setHours", dateSet<Hours, 4, Zone::Local>);
    method(in, proto, "setMinutes", dateSet<Minutes, 3, Zone::Local>);
    method(in, proto, "setSeconds", dateSet<Seconds, 2, Zone::Local>);
    method(in, proto, "setMilliseconds", dateSet<Milliseconds, 1, Zone::Local>);
    method(in, proto, "setUTCFullYear", dateSet<Year, 3, Zone::Utc>);
    method(in, proto, "setUTCMonth", dateSet<Month, 2, Zone::Utc>);
    method(in, proto, "setUTCDate", dateSet<Date, 1, Zone::Utc>);
    method(in, proto, "setUTCHours", dateSet<Hours, 4, Zone::Utc>);
    method(in, proto, "setUTCMinutes", dateSet<Minutes, 3, Zone::Utc>);
    method(in, proto, "setUTCSeconds", dateSet<Seconds, 2, Zone::Utc>);
    method(in, proto, "setUTCMilliseconds", dateSet<Milliseconds, 1, Zone::Utc>);
}

}
