// The numbers and texts of the media control errors, worded as the system
// the publications were made for words them: scripts compare MCIResult with
// these numbers and show LastError to the user.
#pragma once

#include <string>

namespace qv {

enum TMciError : int {
    kMciOk = 0,
    kMciInvalidDeviceId = 257,
    kMciUnrecognizedKeyword = 259,
    kMciUnrecognizedCommand = 261,
    kMciHardware = 262,
    kMciInvalidDeviceName = 263,
    kMciOutOfMemory = 264,
    kMciDeviceOpen = 265,
    kMciCannotLoadDriver = 266,
    kMciMissingCommandString = 267,
    kMciParamOverflow = 268,
    kMciMissingStringArgument = 269,
    kMciBadInteger = 270,
    kMciMissingParameter = 273,
    kMciUnsupportedFunction = 274,
    kMciFileNotFound = 275,
    kMciDeviceNotReady = 276,
    kMciCannotUseAll = 279,
    kMciExtensionNotFound = 281,
    kMciOutOfRange = 282,
    kMciFlagsNotCompatible = 284,
    kMciDuplicateAlias = 289,
    kMciBadConstant = 290,
    kMciMissingDeviceName = 292,
    kMciBadTimeFormat = 293,
    kMciNoClosingQuote = 294,
    kMciDuplicateFlags = 295,
    kMciInvalidFile = 296,
    kMciNoElementAllowed = 301,
    kMciExtraCharacters = 305,
    kMciDeviceNotInstalled = 306,
    kMciNoWindow = 346,
    kMciFileRead = 348,
};

// The system's text for an error number; an unknown number gets the
// system's answer for that case.
std::string MciErrorText(int code);

} // namespace qv
