/*
 * Turns a media control error number into the message text shown to users. A constant table pairs
 * numbers from TMciError with their wording, and MciErrorText scans it for the first matching row.
 * Zero, the success value, yields an empty string, and any number missing from the table yields
 * one fixed generic message rather than an error.
 */
#include "media/MciErrors.h"

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

// One row of the lookup: an error number and its static text. Text points at a string literal,
// which the std::string return value copies.
struct TErrorRow {
    int Code;
    const char* Text;
};

// The lookup is linear, so row order carries no meaning beyond readability. A number listed twice
// would always resolve to its first row. Adding an error needs both an enumerator in the header
// and a row here, or that number falls through to the generic text.
constexpr TErrorRow kErrors[] = {
    {kMciInvalidDeviceId,
     "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
    {kMciUnrecognizedKeyword, "The driver cannot recognize the specified command parameter."},
    {kMciUnrecognizedCommand, "The driver cannot recognize the specified command."},
    {kMciHardware, "There is a problem with your media device. Make sure it is working correctly "
                   "or contact the device manufacturer."},
    {kMciInvalidDeviceName, "The specified device is not open or is not recognized by MCI."},
    {kMciOutOfMemory, "Not enough memory available for this task. Quit one or more applications "
                      "to increase available memory, and then try again."},
    {kMciDeviceOpen,
     "The device name is already being used as an alias by this application. Use a unique alias."},
    {kMciCannotLoadDriver,
     "There is an undetectable problem in loading the specified device driver."},
    {kMciMissingCommandString, "No command was specified."},
    {kMciParamOverflow, "The output string was too large to fit in the return buffer. Increase "
                        "the size of the buffer."},
    {kMciMissingStringArgument,
     "The specified command requires a character-string parameter. Please provide one."},
    {kMciBadInteger, "The specified integer is invalid for this command."},
    {kMciMissingParameter, "The specified command requires a parameter. Please supply one."},
    {kMciUnsupportedFunction,
     "The MCI device you are using does not support the specified command."},
    {kMciFileNotFound,
     "Cannot find the specified file. Make sure the path and filename are correct."},
    {kMciDeviceNotReady, "The device driver is not ready."},
    {kMciCannotUseAll, "Cannot use 'all' as the device name with the specified command."},
    {kMciExtensionNotFound, "Cannot determine the device type from the given filename extension."},
    {kMciOutOfRange, "The specified parameter is out of range for the specified command."},
    {kMciFlagsNotCompatible, "The specified parameters cannot be used together."},
    {kMciDuplicateAlias,
     "The specified alias is already being used in this application. Use a unique alias."},
    {kMciBadConstant, "The specified parameter is invalid for this command."},
    {kMciMissingDeviceName, "The specified command requires an alias, file, driver, or device "
                            "name. Please supply one."},
    {kMciBadTimeFormat, "The specified value for the time format is invalid. Refer to the MCI "
                        "documentation for valid formats."},
    {kMciNoClosingQuote, "A closing double-quotation mark is missing from the parameter value. "
                         "Please supply one."},
    {kMciDuplicateFlags, "A parameter or value was specified twice. Only specify it once."},
    {kMciInvalidFile, "The specified file cannot be played on the specified MCI device. The file "
                      "may be corrupt, not in the correct format, or no file handler available "
                      "for this format."},
    {kMciNoElementAllowed, "Cannot use a filename with the specified device."},
    {kMciExtraCharacters,
     "Cannot specify extra characters after a string enclosed in quotation marks."},
    {kMciDeviceNotInstalled, "The specified device is not installed on the system. Use the "
                             "Drivers option in Control Panel to install the device."},
    {kMciNoWindow, "There is no display window."},
    {kMciFileRead, "Cannot read the specified file. Make sure the file is still present, or "
                   "check your disk or network connection."},
};

} // namespace

std::string MciErrorText(int code) {
    // Success has no row in the table, so it is checked before the search, and a zero result gives
    // no message at all.
    if (code == kMciOk)
        return {};
    // std::find_if stops at the first row whose Code equals the number and returns the end pointer
    // when none does. For example, 275 finds the file-not-found row, while 258 finds nothing.
    const auto* row = std::find_if(std::begin(kErrors), std::end(kErrors),
                                   [code](const TErrorRow& r) { return r.Code == code; });
    if (row != std::end(kErrors))
        return row->Text;
    // Any number outside the table, negatives included, gets this one message.
    return "Unknown error returned by MCI.";
}

} // namespace qv
