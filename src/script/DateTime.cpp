/*
 * Converts between civil dates and date numbers (whole days counted from 1899-12-30, with the time
 * of day as the fraction), formats date numbers with the date-format letters, and reads typed
 * dates back. Encoding goes through a day count from 1970-01-01 shifted by 25569 days, and
 * decoding reverses that path. The regional settings sit behind one process-wide pointer:
 * FormatSettings reads it, and InstallFormatSettings swaps it. On the first read with none
 * installed, the user's locale is loaded once and installed. Formatting and parsing both take
 * names, separators and the short and long date formats from those settings.
 */
#include "script/DateTime.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <utility>

namespace qv {

namespace {

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day falls at the end of one; January and
    // February belong to the year before.
    y -= m <= 2;
    // Floor division by 400 that also works for negative years: subtracting 399 first makes -1
    // give era -1 rather than 0, so yoe stays in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: month lengths are folded into the 153/5 step, with March as
    // index 0 and February as index 11.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097+135080 equals the subtracted constant, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: splits the day count into 400-year eras, the year within the era, and
// the March-based day of year, then derives the month and day; CivilFromDays(0) gives 1970-01-01.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    // The same floor division as in DaysFromCivil, so that days before the era start land in the
    // previous era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February move into the following civil year, which undoes the March start.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kEpochShift = 25569; // 1899-12-30 to 1970-01-01

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// m must be 1..12 because it indexes the table; ParseDateText checks the month before calling.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// strftime's date format turned into the date-format letters.
std::string LettersFromStrftime(const std::string& f, char& sep) {
    // The first character outside a % escape that is not a letter or digit becomes sep, and every
    // copy of it turns into '/', the separator letter. For "%d.%m.%Y", sep is '.' and the result
    // is "dd/mm/yyyy". Escapes with no matching letter are dropped.
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        // A % at the very end is kept as an ordinary character.
        if (f[i] != '%' || i + 1 == f.size()) {
            if (sep == 0 && !std::isalnum(static_cast<unsigned char>(f[i])))
                sep = f[i];
            out += f[i] == sep ? '/' : f[i];
            continue;
        }
        // The pre-increment consumes the escape letter, so the loop resumes after it.
        switch (f[++i]) {
        case 'd':
            out += "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += "mm";
            break;
        case 'Y':
            out += "yyyy";
            break;
        case 'y':
            out += "yy";
            break;
        case 'b':
        case 'h':
            out += "mmm";
            break;
        case 'B':
            out += "mmmm";
            break;
        case 'a':
            out += "ddd";
            break;
        case 'A':
            out += "dddd";
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

// The user's own settings, made on first use. They become the current ones,
// so that later reads take the inline path without a call.
TFormatSettings& detail::DefaultFormatSettings() {
    // Built from the locale only once. After InstallFormatSettings(nullptr), the next
    // FormatSettings read comes back here and reinstalls this same object.
    static TFormatSettings settings = TFormatSettings::FromSystem();
    CurrentFormatSettings = &settings;
    return settings;
}

// Returns whatever was current before, possibly null, so a caller can restore it by installing
// that value again.
TFormatSettings* InstallFormatSettings(TFormatSettings* settings) {
    return std::exchange(detail::CurrentFormatSettings, settings);
}

TFormatSettings TFormatSettings::FromSystem() {
    TFormatSettings fs;
    // The empty name takes the time and numeric categories from the environment; if no such locale
    // can be made, the built-in defaults are returned.
    locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", nullptr);
    if (!loc)
        return fs;
    // Locale strings arrive in UTF-8 and are stored in Windows-1252.
    auto info = [loc](nl_item item) { return Utf8ToCp1252(nl_langinfo_l(item, loc)); };
    std::string radix = info(RADIXCHAR);
    // A separator that is not a single byte after conversion leaves the default '.'.
    if (radix.size() == 1)
        fs.DecimalSeparator = radix[0];
    // Read without conversion, since only its escapes and separator are used.
    const std::string dfmt = nl_langinfo_l(D_FMT, loc);
    // The C locale's "%m/%d/%y" is no one's real preference; keep the defaults.
    if (dfmt != "%m/%d/%y") {
        char sep = 0;
        std::string letters = LettersFromStrftime(dfmt, sep);
        // A format with no separator, or one yielding no letters, keeps the default short date
        // format and date separator.
        if (sep != 0 && !letters.empty()) {
            fs.DateSeparator = sep;
            fs.ShortDateFormat = letters;
        }
        // Names are only taken inside this branch, so the C locale keeps the English names.
        for (int i = 0; i < 12; ++i) {
            fs.ShortMonthNames[i] = info(ABMON_1 + i);
            fs.LongMonthNames[i] = info(MON_1 + i);
        }
        for (int i = 0; i < 7; ++i) {
            fs.ShortDayNames[i] = info(ABDAY_1 + i);
            fs.LongDayNames[i] = info(DAY_1 + i);
        }
        // An empty marker keeps the default.
        if (std::string am = info(AM_STR); !am.empty())
            fs.TimeAMString = am;
        if (std::string pm = info(PM_STR); !pm.empty())
            fs.TimePMString = pm;
    }
    freelocale(loc);
    return fs;
}

// Month and Day are used unchecked. Example: 1970-01-01 12:00 gives 0 + 25569 days plus
// 43200000/86400000, that is 25569.5.
double EncodeDateTime(const TCivilTime& t) {
    double days = static_cast<double>(
        DaysFromCivil(t.Year, static_cast<unsigned>(t.Month), static_cast<unsigned>(t.Day)) +
        kEpochShift);
    // Example before the epoch: 1899-12-29 06:00 is day -1 with 0.25 of a day, and encodes as
    // -1.25.
    double time =
        (t.Hour * 3600000.0 + t.Minute * 60000.0 + t.Second * 1000.0 + t.Millisecond) / 86400000.0;
    // Before the epoch the fraction still counts forward within the day.
    return days >= 0 ? days + time : days - time;
}

TCivilTime DecodeDateTime(double dateNumber) {
    TCivilTime t;
    // trunc rather than floor matches the sign rule of EncodeDateTime: -1.25 gives day -1 and an
    // absolute fraction of 0.25, which is 06:00.
    double whole = std::trunc(dateNumber);
    long long ms = std::llround(std::fabs(dateNumber - whole) * 86400000.0);
    // Rounding to milliseconds can reach a full day. For example, 2.9999999999 rounds to 86400000
    // ms, so the carry moves to day 3 and the time becomes 00:00:00.000.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += dateNumber >= 0 ? 1 : -1;
    }
    CivilFromDays(static_cast<long long>(whole) - kEpochShift, t.Year, t.Month, t.Day);
    // No modulo is needed here, since ms is always below one day after the carry.
    t.Hour = static_cast<int>(ms / 3600000);
    t.Minute = static_cast<int>(ms / 60000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    t.Millisecond = static_cast<int>(ms % 1000);
    return t;
}

// Local wall-clock time via localtime_r; the milliseconds come from the same clock reading as the
// seconds.
double NowDateNumber() {
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return EncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec, static_cast<int>(ms)});
}

// Walks the format left to right. At each position, a quoted run, an am/pm marker or a run of one
// repeated letter (in any case) becomes text, and i advances by the characters that token used.
std::string FormatDateTime(std::string_view format, double dateNumber, const TFormatSettings& fs) {
    const TCivilTime t = DecodeDateTime(dateNumber);
    // Day 1 (1899-12-31) was a Sunday, so day 0 gives ((0-1)%7+7)%7 = 6, Saturday, as the index
    // into the day-name arrays. The outer +7 and %7 keep negative remainders within 0..6.
    const int weekday =
        static_cast<int>(((static_cast<long long>(std::floor(dateNumber)) - 1) % 7 + 7) % 7);
    std::string out;
    // True while the last letter token was h or hh, so that a following m or mm prints minutes.
    bool lastWasHour = false;
    // Pads only values below 10, so 5 gives "05" and 2024 stays as it is.
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    auto count = [&](size_t i, char c) {
        size_t n = 0;
        while (i + n < format.size() && AnsiUpperChar(format[i + n]) == c)
            ++n;
        return n;
    };
    // am/pm markers change h to a 12-hour clock.
    const std::string upper = AnsiUpperCase(format);
    // Decided once for the whole format: a marker anywhere, even after the hour, makes every h run
    // 12-hour.
    const bool twelve = upper.find("AMPM") != std::string::npos ||
                        upper.find("AM/PM") != std::string::npos ||
                        upper.find("A/P") != std::string::npos;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        const char u = AnsiUpperChar(c);
        // Text up to the matching quote is copied as written; an unclosed quote copies the rest of
        // the format.
        if (c == '"' || c == '\'') {
            size_t end = format.find(c, i + 1);
            out.append(format.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            i = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        // AMPM prints the settings strings, while AM/PM and A/P copy the format's own characters,
        // so "am/pm" prints "am" or "pm" in that case.
        if (upper.compare(i, 4, "AMPM") == 0) {
            out += t.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
            continue;
        }
        if (upper.compare(i, 5, "AM/PM") == 0) {
            out += t.Hour < 12 ? format.substr(i, 2) : format.substr(i + 3, 2);
            i += 5;
            continue;
        }
        if (upper.compare(i, 3, "A/P") == 0) {
            out += t.Hour < 12 ? format[i] : format[i + 2];
            i += 3;
            continue;
        }
        // n is the run length. Each case may lower it so that only part of a long run is consumed
        // and the rest starts a new token.
        size_t n = count(i, u);
        bool hour = false;
        switch (u) {
        case 'D':
            // Seven d's print the long date for the first six and the day number for the seventh,
            // since n is capped at 6 below.
            if (n >= 6)
                out += FormatDateTime(fs.LongDateFormat, dateNumber, fs);
            else if (n == 5)
                out += FormatDateTime(fs.ShortDateFormat, dateNumber, fs);
            else if (n == 4)
                out += fs.LongDayNames[weekday];
            else if (n == 3)
                out += fs.ShortDayNames[weekday];
            else
                out += n == 2 ? two(t.Day) : std::to_string(t.Day);
            n = std::min<size_t>(n, 6);
            break;
        case 'M':
            // Only one or two m's right after an hour mean minutes, so "hh:mmm" still prints the
            // short month name.
            if (lastWasHour && n <= 2) {
                out += n == 2 ? two(t.Minute) : std::to_string(t.Minute);
            } else if (n >= 4) {
                out += fs.LongMonthNames[t.Month - 1];
                // Runs longer than four leave their excess to start a new token.
                n = 4;
            } else if (n == 3) {
                out += fs.ShortMonthNames[t.Month - 1];
            } else {
                out += n == 2 ? two(t.Month) : std::to_string(t.Month);
            }
            break;
        case 'Y':
            // Three y's already print the full year and consume three; one or two y's print the
            // last two digits, so 2005 gives "05".
            if (n >= 3) {
                out += std::to_string(t.Year);
                n = n >= 4 ? 4 : n;
            } else {
                out += two(t.Year % 100);
            }
            break;
        case 'H': {
            // 0 and 12 both show as 12: 00:30 prints hour 12, and 13:00 prints 1.
            int h = twelve ? (t.Hour % 12 == 0 ? 12 : t.Hour % 12) : t.Hour;
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(h) : std::to_string(h);
            hour = true;
            break;
        }
        case 'N':
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(t.Minute) : std::to_string(t.Minute);
            break;
        case 'S':
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(t.Second) : std::to_string(t.Second);
            break;
        // zzz pads to three digits; a shorter run consumes a single z, so "zz" at 5 ms prints
        // "55".
        case 'Z':
            if (n >= 3) {
                n = 3;
                out += (t.Millisecond < 10    ? "00"
                        : t.Millisecond < 100 ? "0"
                                              : "") +
                       std::to_string(t.Millisecond);
            } else {
                n = 1;
                out += std::to_string(t.Millisecond);
            }
            break;
        case '/':
            out += fs.DateSeparator;
            n = 1;
            break;
        case ':':
            out += fs.TimeSeparator;
            n = 1;
            break;
        default:
            out += c;
            n = 1;
            break;
        }
        // "m" means minutes after an hour, separators in between or not.
        if (std::isalpha(static_cast<unsigned char>(c)))
            lastWasHour = hour;
        i += n;
    }
    return out;
}

std::string FormatDateValue(std::string_view format, double dateNumber) {
    if (SameTextLocale(format, "Default"))
        return FormatDateTime(FormatSettings().ShortDateFormat, dateNumber);
    return FormatDateTime(format, dateNumber);
}

// Reads two or three groups of digits and assigns them to day, month and year by the format's
// field order. It fills in a missing year or century from today's date and checks the result
// against the calendar before encoding it.
bool ParseDateText(std::string_view text, std::string_view format, double& dateNumber) {
    const TFormatSettings& fs = FormatSettings();
    const std::string_view order =
        SameTextLocale(format, "Default") ? std::string_view(fs.ShortDateFormat) : format;
    // The first D, Y, E or M letter decides the order; M first, or none of these letters, keeps
    // month-day-year. "dd/mm/yyyy" gives day-month-year, and "yyyy-mm-dd" gives year-month-day.
    enum { kMDY, kDMY, kYMD } fieldOrder = kMDY;
    for (char c : order) {
        char u = AnsiUpperChar(c);
        if (u == 'D') {
            fieldOrder = kDMY;
            break;
        }
        if (u == 'Y' || u == 'E') {
            fieldOrder = kYMD;
            break;
        }
        if (u == 'M')
            break;
    }
    // Up to three numbers separated by any of the separators; spaces around are allowed.
    int fields[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int n = 0;
    size_t i = 0;
    auto isSep = [&](char c) { return c == '-' || c == '\\' || c == '/' || c == fs.DateSeparator; };
    while (i < text.size() && text[i] == ' ')
        ++i;
    for (;;) {
        if (n == 3)
            return false;
        // Empty or blank text fails here, and so does a separator with nothing after it.
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        long long v = 0;
        // At most nine digits per field, so the value fits an int. A tenth digit is then not a
        // separator and fails the parse.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits[n] < 9) {
            v = v * 10 + (text[i++] - '0');
            ++digits[n];
        }
        fields[n++] = static_cast<int>(v);
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            break;
        if (!isSep(text[i]))
            return false;
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
    }
    TCivilTime now = DecodeDateTime(NowDateNumber());
    int y, m, d;
    // In year-month-day order, two fields are also read as month and then day.
    if (n == 2) { // without a year: this year
        y = now.Year;
        if (fieldOrder == kDMY) {
            d = fields[0];
            m = fields[1];
        } else {
            m = fields[0];
            d = fields[1];
        }
        digits[2] = 4;
    } else if (n == 3) {
        switch (fieldOrder) {
        case kDMY:
            d = fields[0], m = fields[1], y = fields[2];
            break;
        case kYMD:
            y = fields[0], m = fields[1], d = fields[2];
            break;
        default:
            m = fields[0], d = fields[1], y = fields[2];
            break;
        }
        int yearDigits = fieldOrder == kYMD ? digits[0] : digits[2];
        // The typed width decides, not the value: with this year in the 2000s, "07" becomes 2007
        // but "007" stays the year 7.
        if (yearDigits <= 2)
            y += now.Year / 100 * 100;
    } else {
        return false;
    }
    // Rejects impossible dates such as 2/29/2023. The month is checked before DaysInMonth indexes
    // its table.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    // Time fields keep their zero defaults, so the number is a whole day.
    dateNumber = EncodeDateTime({y, m, d});
    return true;
}

} // namespace qv
