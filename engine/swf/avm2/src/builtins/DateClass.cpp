// Date: a time value in milliseconds since 1970 (UTC), read and written in
// local time or UTC with the ECMAScript day and time arithmetic. Local time
// follows the machine's time zone.

#include "Helpers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace velmora::swf::avm2 {

namespace {

// Converts between one count of UTC milliseconds and calendar fields, and exposes the result to
// scripts as a class. For reading, a stored time is shifted by localTime when local fields are
// wanted, then split by yearFromTime and the helpers built on it. Writing runs the other way,
// through makeDay, makeTime and makeDate, then utcFromLocal for local input, with timeClip last.
// The methods share the time held in the DateObject, where NaN marks an invalid date and spreads
// through the arithmetic. Prototype methods check their receiver with selfDate before touching
// that state.
constexpr double msPerDay = 86400000.0;

// The time is in UTC milliseconds, either NaN or a whole number. Code that stores a computed value
// here passes it through timeClip first, so readers need to test for NaN but not for range.
struct DateObject final : Object {
    double time { std::nan("") };
};

// Date's methods borrowed by another object (obj.getTime = Date.prototype.getTime)
// see an invalid date: NaN and "Invalid Date", as the reference gives. The
// stand-in never leaves the method, and what a setter writes is dropped.
DateObject* selfDate(Vm& vm, const Value& v)
{
    if (v.isObject() && v.o->kind == ObjectKind::Date)
        return static_cast<DateObject*>(v.o);
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to Date.");
    thread_local DateObject invalid;
    invalid.time = std::nan("");
    return &invalid;
}

// Floor rather than truncation keeps times before 1970 on the right day: -1 ms is day -1, and
// timeWithinDay(-1) gives 86399999, the last millisecond of that day.
double day(double t) { return std::floor(t / msPerDay); }
double timeWithinDay(double t) { double r = std::fmod(t, msPerDay); return r < 0 ? r + msPerDay : r; }
double daysInYear(double y) { return std::fmod(y, 4) != 0 ? 365 : std::fmod(y, 100) != 0 ? 366 : std::fmod(y, 400) != 0 ? 365 : 366; }
// Counts the days from 1 January 1970 to 1 January of year y: 365 for each year, plus one per
// fourth year, less centuries, plus every fourth century. For 1973 that is 1095 + 1 - 0 + 0 =
// 1096, the extra day being 29 February 1972.
double dayFromYear(double y) { return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400); }
double timeFromYear(double y) { return msPerDay * dayFromYear(y); }
double yearFromTime(double t)
{
    // The average Gregorian year length gives a first guess that can be off near a year boundary.
    // The two loops then move it until timeFromYear(y) <= t < timeFromYear(y + 1).
    double y = std::floor(t / (msPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
    return y;
}
bool leap(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
// Days before each month, with common years in row 0 and leap years in row 1. The thirteenth entry
// is the length of the year, so that index m + 1 is a valid upper bound for December too.
const int monthStarts[2][13] = { { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 } };
double monthFromTime(double t)
{
    double d = dayWithinYear(t);
    int l = leap(t) ? 1 : 0;
    for (int m = 0; m < 12; ++m)
        if (d < monthStarts[l][m + 1])
            return m;
    // A finite time returns from the loop, since its day is below the thirteenth entry. NaN fails
    // every comparison and ends here.
    return 11;
}
double dateFromTime(double t) { return dayWithinYear(t) - monthStarts[leap(t) ? 1 : 0][int(monthFromTime(t))] + 1; }
// Day 0 was a Thursday, hence the 4 with Sunday as 0. Earlier days can leave a negative remainder:
// day -5 gives -1, which becomes 6, Saturday.
double weekDay(double t) { double r = std::fmod(day(t) + 4, 7); return r < 0 ? r + 7 : r; }
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

// Fields may lie outside their usual ranges and simply add up: hour 25 carries one hour into the
// next day once makeDate adds the parts.
double makeTime(double h, double m, double s, double ms)
{
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms))
        return std::nan("");
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}
double makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return std::nan("");
    year = std::trunc(year);
    month = std::trunc(month);
    date = std::trunc(date);
    // Months beyond 0 to 11 carry into the year. Month 14 of 2020 becomes month 2 of 2021, and
    // month -1 becomes month 11 of 2019, where floor and the correction of a negative remainder
    // work together.
    double y = year + std::floor(month / 12);
    double m = std::fmod(month, 12);
    if (m < 0)
        m += 12;
    double t = timeFromYear(y);
    // The date is 1-based and is not limited to the month's length, so date 0 is the last day of
    // the month before: year 2020, month 2, date 0 is 29 February.
    return day(t) + monthStarts[daysInYear(y) == 366 ? 1 : 0][int(m)] + date - 1;
}
double makeDate(double d, double t) { return (!std::isfinite(d) || !std::isfinite(t)) ? std::nan("") : d * msPerDay + t; }
double timeClip(double t)
{
    // ECMAScript allows 100 million days on either side of 1970, which is 8.64e15 ms. Anything
    // beyond becomes an invalid date.
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return std::nan("");
    // Adding 0.0 turns a negative zero left by trunc into plain zero.
    return std::trunc(t) + 0.0;
}

// The machine's offset from UTC at time t (UTC), in milliseconds.
double localOffset(double t)
{
    if (!std::isfinite(t))
        return 0;
    // Floor puts a fraction of a second before 1970 in the earlier second: -500 ms is looked up as
    // second -1, not 0.
    std::time_t seconds = std::time_t(std::floor(t / 1000));
    std::tm local {};
    // If the system can't break the time down, it is treated as UTC.
    if (!localtime_r(&seconds, &local))
        return 0;
    return double(local.tm_gmtoff) * 1000.0;
}
double localTime(double t) { return t + localOffset(t); }
// The offset depends on the UTC time being looked for, so a first guess reads t as if it were UTC
// and the second lookup uses the corrected time. Take a zone moving from UTC-6 to UTC-5 at 08:00
// UTC: local 03:30 first gives -6 hours and a guess of 09:30, where the offset is -5 hours, so the
// result is 08:30 UTC.
double utcFromLocal(double t) { return t - localOffset(t - localOffset(t)); }

const char* dayNames[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

std::string two(double v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", int(v));
    return buf;
}

std::string zone(double t)
{
    // The sign is printed on its own and the digits come from the absolute value, so -210 minutes
    // gives GMT-0330 rather than a minus sign in both parts.
    double off = localOffset(t) / 60000.0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", off < 0 ? '-' : '+', int(std::fabs(off)) / 60, int(std::fabs(off)) % 60);
    return buf;
}

std::string yearText(double y)
{
    return Vm::formatNumber(y);
}

enum class Format { Full, Date, Time, Utc, Locale, LocaleDate, LocaleTime };

std::string format(double t, Format f)
{
    // This test must stay ahead of the table lookups below, which turn computed fields into array
    // indexes.
    if (std::isnan(t))
        return "Invalid Date";
    // The fields are read from the shifted time l, while zone takes the unshifted t because
    // localOffset expects UTC.
    double l = f == Format::Utc ? t : localTime(t);
    std::string date = std::string(dayNames[int(weekDay(l))]) + " " + monthNames[int(monthFromTime(l))] + " "
        + Vm::formatNumber(dateFromTime(l));
    std::string time = two(hourFromTime(l)) + ":" + two(minFromTime(l)) + ":" + two(secFromTime(l));
    switch (f) {
    case Format::Full: return date + " " + time + " " + zone(t) + " " + yearText(yearFromTime(l));
    case Format::Date: return date + " " + yearText(yearFromTime(l));
    case Format::Time: return time + " " + zone(t);
    case Format::Utc: return date + " " + time + " " + yearText(yearFromTime(l)) + " UTC";
    case Format::LocaleDate: return date + " " + yearText(yearFromTime(l));
    case Format::LocaleTime:
    case Format::Locale: {
        double h = hourFromTime(l);
        // Maps hours 0 to 23 onto a 12-hour clock without a zero: 0 gives 12, 12 gives 12, and 13
        // gives 24 mod 12 + 1 = 1.
        std::string clock = Vm::formatNumber(std::fmod(h + 11, 12) + 1) + ":" + two(minFromTime(l)) + ":" + two(secFromTime(l)) + (h < 12 ? " AM" : " PM");
        if (f == Format::LocaleTime)
            return clock;
        return date + " " + yearText(yearFromTime(l)) + " " + clock;
    }
    }
    return {};
}

// Date.parse: the forms toString and toUTCString write, "Mon DD YYYY",
// "MM/DD/YYYY" and "YYYY/MM/DD", with an optional time and zone.
double parseDate(const std::string& s)
{
    // For year, month and day, -1 means not seen yet. That drives the choice between day and year
    // below and the final completeness test. Clock fields default to midnight.
    int year = -1, month = -1, dayOfMonth = -1, h = 0, m = 0, sec = 0;
    bool utc = false, hasZone = false, pm = false, am = false;
    int zoneMinutes = 0;
    std::vector<std::string> words;
    std::string cur;
    for (char c : s) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    for (std::string w : words) {
        if (w.size() >= 3 && std::isalpha(static_cast<unsigned char>(w[0]))) {
            std::string lower;
            for (char c : w) lower += char(std::tolower(static_cast<unsigned char>(c)));
            // Has to be tested before the month names, as the word may carry an offset: "GMT-0530"
            // gives 530, then 5 * 60 + 30 = 330 minutes, negated to -330.
            if (lower.compare(0, 3, "gmt") == 0 || lower.compare(0, 3, "utc") == 0) {
                utc = true;
                std::string rest = w.substr(3);
                if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
                    int v = std::atoi(rest.c_str() + 1);
                    zoneMinutes = (v / 100) * 60 + v % 100;
                    if (rest[0] == '-') zoneMinutes = -zoneMinutes;
                    hasZone = true;
                }
                continue;
            }
            for (int i = 0; i < 12; ++i) {
                std::string name = monthNames[i];
                for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
                // Only the first three letters count, so "March" works like "Mar". Weekday names
                // match no month and are skipped.
                if (lower.compare(0, 3, name) == 0) month = i;
            }
            if (lower == "pm") pm = true;
            if (lower == "am") am = true;
            continue;
        }
        if (w[0] == '+' || w[0] == '-') {
            int v = std::atoi(w.c_str() + 1);
            zoneMinutes = (v / 100) * 60 + v % 100;
            if (w[0] == '-') zoneMinutes = -zoneMinutes;
            hasZone = true;
            utc = true;
            continue;
        }
        if (w.find(':') != std::string::npos) {
            // Parts that are absent keep their zero, so "10:30" means 10:30:00.
            std::sscanf(w.c_str(), "%d:%d:%d", &h, &m, &sec);
            continue;
        }
        if (w.find('/') != std::string::npos) {
            int a = 0, b = 0, c = 0;
            if (std::sscanf(w.c_str(), "%d/%d/%d", &a, &b, &c) == 3) {
                // A first number above 31 can't be a month or day, so it is taken as the year:
                // 2020/3/4 is 4 March 2020, and so is 3/4/2020. Months are stored from 0.
                if (a > 31) { year = a; month = b - 1; dayOfMonth = c; }
                else { month = a - 1; dayOfMonth = b; year = c; }
            }
            continue;
        }
        bool digits = true;
        for (char c : w) if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
        if (!digits)
            return std::nan("");
        int v = std::atoi(w.c_str());
        // A bare number is the day only once a month has been read, no day is set and the value
        // fits. In "Jan 5 2020" 5 becomes the day and 2020 the year.
        if (dayOfMonth < 0 && v <= 31 && month >= 0)
            dayOfMonth = v;
        else
            year = v;
    }
    if (year < 0 || month < 0 || dayOfMonth < 0)
        return std::nan("");
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
    double t = makeDate(makeDay(year, month, dayOfMonth), makeTime(h, m, sec, 0));
    // The written offset is local minus UTC, so it is subtracted: -330 minutes moves the time 5.5
    // hours later. Text without a zone is taken as local time.
    if (utc)
        t -= double(zoneMinutes) * 60000.0 * (hasZone ? 1 : 0);
    else
        t = utcFromLocal(t);
    return timeClip(t);
}

double now()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The kind must be set here because selfDate, which init calls, rejects an object without it. The
// time stays NaN until init runs.
Object* make(Vm& vm, ClassObject*)
{
    auto* d = vm.allocate<DateObject>();
    d->kind = ObjectKind::Date;
    return d;
}

// Shared by the constructor and Date.UTC. Omitted fields take the defaults in f, where the day
// starts at 1, and arguments after the seventh are ignored.
double fromComponents(Vm& vm, Args args, bool utc)
{
    double f[7] = { 0, 0, 1, 0, 0, 0, 0 };
    for (std::size_t i = 0; i < 7 && i < args.size(); ++i)
        f[i] = vm.toNumber(args[i]);
    // Years 0 to 99 mean the 1900s, so 95 becomes 1995 while 100 stays the year 100.
    if (std::isfinite(f[0]) && std::trunc(f[0]) >= 0 && std::trunc(f[0]) <= 99)
        f[0] = 1900 + std::trunc(f[0]);
    double t = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
    return timeClip(utc ? t : utcFromLocal(t));
}

Value init(Vm& vm, Value self, Args args)
{
    DateObject* d = selfDate(vm, self);
    if (args.empty()) {
        d->time = now();
    } else if (args.size() == 1) {
        Value v = args[0];
        // Copying the time directly keeps the milliseconds, which a trip through the text form
        // would lose.
        if (v.isObject() && v.o->kind == ObjectKind::Date)
            d->time = static_cast<DateObject*>(v.o)->time;
        else {
            Value p = vm.toPrimitive(v, false);
            // A lone number is a time in milliseconds, not a year. A string goes to parseDate,
            // which clips its own result.
            d->time = p.isString() ? parseDate(p.s->utf8) : timeClip(vm.toNumber(p));
        }
    } else {
        d->time = fromComponents(vm, args, false);
    }
    return Value();
}

// Getters: which field, local or UTC.
enum Field { Year, Month, DateField, Day, Hours, Minutes, Seconds, Ms };

template<Field field, bool utc>
Value get(Vm& vm, Value self, Args)
{
    double t = selfDate(vm, self)->time;
    // An invalid date reads as NaN in every field. Returning early also keeps NaN away from
    // dateFromTime, which converts a month to an array index.
    if (std::isnan(t))
        return Value::number(t);
    if (!utc)
        t = localTime(t);
    switch (field) {
    case Year: return Value::number(yearFromTime(t));
    case Month: return Value::number(monthFromTime(t));
    case DateField: return Value::number(dateFromTime(t));
    case Day: return Value::number(weekDay(t));
    case Hours: return Value::number(hourFromTime(t));
    case Minutes: return Value::number(minFromTime(t));
    case Seconds: return Value::number(secFromTime(t));
    case Ms: return Value::number(msFromTime(t));
    }
    return Value();
}

// Setters take the field and the ones after it (setHours(h, m, s, ms)).
template<Field field, bool utc>
Value set(Vm& vm, Value self, Args args)
{
    DateObject* d = selfDate(vm, self);
    double t = d->time;
    // Setting the year can revive an invalid date, starting from time 0. The other field setters
    // leave it invalid and return before converting their arguments.
    if (std::isnan(t) && field == Year)
        t = 0;
    else if (std::isnan(t))
        return Value::number(t);
    t = utc ? t : localTime(t);
    auto a = [&](std::size_t i, double fallback) { return i < args.size() ? vm.toNumber(args[i]) : fallback; };
    if (args.empty()) {
        d->time = std::nan("");
        return Value::number(d->time);
    }
    // The time is split into all its fields, the given ones are replaced and the whole is rebuilt.
    // Overflow therefore carries: setting the month of 31 January to 1 in a common year gives 3
    // March.
    double year = yearFromTime(t), month = monthFromTime(t), date = dateFromTime(t);
    double h = hourFromTime(t), m = minFromTime(t), s = secFromTime(t), ms = msFromTime(t);
    switch (field) {
    case Year: year = a(0, year); month = a(1, month); date = a(2, date); break;
    case Month: month = a(0, month); date = a(1, date); break;
    case DateField: date = a(0, date); break;
    case Hours: h = a(0, h); m = a(1, m); s = a(2, s); ms = a(3, ms); break;
    case Minutes: m = a(0, m); s = a(1, s); ms = a(2, ms); break;
    case Seconds: s = a(0, s); ms = a(1, ms); break;
    case Ms: ms = a(0, ms); break;
    case Day: break;
    }
    double result = makeDate(makeDay(year, month, date), makeTime(h, m, s, ms));
    d->time = timeClip(utc ? result : utcFromLocal(result));
    return Value::number(d->time);
}

template<Format f>
Value formatted(Vm& vm, Value self, Args)
{
    return vm.str(format(selfDate(vm, self)->time, f));
}

}

void installDateClass(Vm& vm)
{
    // Date called without new ignores its arguments and returns the current time as text.
    ClassObject* cls = vm.defineNativeClass("", "Date", vm.objectClass, make,
        [](Vm& vm, ClassObject*, Args) { return vm.str(format(now(), Format::Full)); });
    setInit(vm, cls, init, 7);
    vm.addConstant(cls, "length", Value::integer(7));
    vm.addMethod(cls, "parse", [](Vm& vm, Value, Args a) { return Value::number(parseDate(vm.toStdString(arg(a, 0)))); }, 1);
    vm.addMethod(cls, "UTC", [](Vm& vm, Value, Args a) { return Value::number(fromComponents(vm, a, true)); }, 7);
    auto getTime = [](Vm& vm, Value self, Args) { return Value::number(selfDate(vm, self)->time); };
    vm.addPrototypeMethod(cls, "getTime", getTime, 0);
    vm.addPrototypeMethod(cls, "valueOf", getTime, 0);
    vm.addPrototypeMethod(cls, "setTime", [](Vm& vm, Value self, Args a) {
        DateObject* d = selfDate(vm, self);
        d->time = timeClip(vm.toNumber(arg(a, 0)));
        return Value::number(d->time);
    }, 1);
    vm.addPrototypeMethod(cls, "getTimezoneOffset", [](Vm& vm, Value self, Args) {
        double t = selfDate(vm, self)->time;
        // The sign is reversed from localOffset: a zone two hours ahead of UTC gives -120. NaN is
        // passed on explicitly because localOffset would answer 0 for it.
        return Value::number(std::isnan(t) ? t : -localOffset(t) / 60000.0);
    }, 0);
    struct Accessor {
        const char* name;
        NativeFn get;
        NativeFn getUtc;
        NativeFn set;
        NativeFn setUtc;
        const char* property;
    };
    // Each row yields four prototype methods and two properties, all from the same get and set
    // templates, so a property and its methods can't drift apart.
    const Accessor accessors[] = {
        { "FullYear", get<Year, false>, get<Year, true>, set<Year, false>, set<Year, true>, "fullYear" },
        { "Month", get<Month, false>, get<Month, true>, set<Month, false>, set<Month, true>, "month" },
        { "Date", get<DateField, false>, get<DateField, true>, set<DateField, false>, set<DateField, true>, "date" },
        { "Hours", get<Hours, false>, get<Hours, true>, set<Hours, false>, set<Hours, true>, "hours" },
        { "Minutes", get<Minutes, false>, get<Minutes, true>, set<Minutes, false>, set<Minutes, true>, "minutes" },
        { "Seconds", get<Seconds, false>, get<Seconds, true>, set<Seconds, false>, set<Seconds, true>, "seconds" },
        { "Milliseconds", get<Ms, false>, get<Ms, true>, set<Ms, false>, set<Ms, true>, "milliseconds" },
    };
    for (const Accessor& a : accessors) {
        vm.addPrototypeMethod(cls, std::string("get") + a.name, a.get, 0);
        vm.addPrototypeMethod(cls, std::string("getUTC") + a.name, a.getUtc, 0);
        vm.addPrototypeMethod(cls, std::string("set") + a.name, a.set, 1);
        vm.addPrototypeMethod(cls, std::string("setUTC") + a.name, a.setUtc, 1);
        vm.addGetter(cls, a.property, a.get, a.set);
        vm.addGetter(cls, std::string(a.property) + "UTC", a.getUtc, a.setUtc);
    }
    // The weekday follows from the date, so it is registered for reading only.
    vm.addPrototypeMethod(cls, "getDay", get<Day, false>, 0);
    vm.addPrototypeMethod(cls, "getUTCDay", get<Day, true>, 0);
    vm.addGetter(cls, "day", get<Day, false>);
    vm.addGetter(cls, "dayUTC", get<Day, true>);
    vm.addGetter(cls, "time", getTime, [](Vm& vm, Value self, Args a) {
        selfDate(vm, self)->time = timeClip(vm.toNumber(arg(a, 0)));
        return Value();
    });
    vm.addGetter(cls, "timezoneOffset", [](Vm& vm, Value self, Args) {
        double t = selfDate(vm, self)->time;
        return Value::number(std::isnan(t) ? t : -localOffset(t) / 60000.0);
    });
    vm.addPrototypeMethod(cls, "toString", formatted<Format::Full>, 0);
    vm.addPrototypeMethod(cls, "toDateString", formatted<Format::Date>, 0);
    vm.addPrototypeMethod(cls, "toTimeString", formatted<Format::Time>, 0);
    vm.addPrototypeMethod(cls, "toUTCString", formatted<Format::Utc>, 0);
    vm.addPrototypeMethod(cls, "toLocaleString", formatted<Format::Locale>, 0);
    vm.addPrototypeMethod(cls, "toLocaleDateString", formatted<Format::LocaleDate>, 0);
    vm.addPrototypeMethod(cls, "toLocaleTimeString", formatted<Format::LocaleTime>, 0);
}

}
