// Dates as publications see them: date numbers (days since 30 December
// 1899, the fraction being the time of day), the date-format letters, and
// the regional settings they use.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv {

// Regional settings in the letters of the date-format language.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "m/d/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

    // The user's locale (LC_TIME, LC_NUMERIC), in Windows-1252; the C locale
    // gives the United States English defaults above.
    static TFormatSettings FromSystem();
};

namespace detail {
inline TFormatSettings* CurrentFormatSettings = nullptr;
TFormatSettings& DefaultFormatSettings();
} // namespace detail

// The settings every conversion of the program uses: the ones the process's
// services installed, else the user's own. DecimalSymbol writes change the
// decimal separator here, the one every number conversion reads. Inline,
// since the evaluator looks at the separator before every line.
inline TFormatSettings& FormatSettings() {
    if (detail::CurrentFormatSettings) [[likely]]
        return *detail::CurrentFormatSettings;
    return detail::DefaultFormatSettings();
}

// Makes `settings` the current ones (null: the user's own again) and returns
// the ones that were current.
TFormatSettings* InstallFormatSettings(TFormatSettings* settings);

struct TCivilTime {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

double EncodeDateTime(const TCivilTime& t);
TCivilTime DecodeDateTime(double dateNumber);
// The local date and time now.
double NowDateNumber();

// Formats with the date-format letters: d dd ddd dddd ddddd dddddd, m mm mmm
// mmmm (minutes right after h or hh), yy yyyy, h hh, n nn, s ss, z zzz,
// ampm, am/pm, a/p, "/" and ":" as the separators, quoted text as written.
std::string FormatDateTime(std::string_view format, double dateNumber,
                           const TFormatSettings& fs = FormatSettings());

// "Default" (any case) is the short date format.
std::string FormatDateValue(std::string_view format, double dateNumber);

// Reads a date with the field order of `format` ("Default": the system's);
// "-", "\" and "/" all count as the date separator; two-digit years fall in
// the current century. False when the text is no date.
bool ParseDateText(std::string_view text, std::string_view format, double& dateNumber);

} // namespace qv
