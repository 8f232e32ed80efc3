// The Windows view of the file system that publications see. The host's
// root is drive Z:, and C: is a per-user folder holding the Windows-style
// folders. Paths in the engine are 8-bit Windows paths; they become host
// (UTF-8) paths only here, at the file-system border.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Host folder that stands for drive C:. QUARVEL_DRIVE_C overrides it;
// otherwise $XDG_DATA_HOME/quarvel/drive_c (or ~/.local/share/...).
std::string DriveCHostRoot();

// "C:\WINDOWS\" and "C:\WINDOWS\TEMP\"; both folders are created on first use.
std::string WindowsDir();
std::string TempDir();
// "C:\WINDOWS\SYSTEM32\".
std::string SystemDir();

// Maps a Windows-style path to a host path: the drive letter to its root,
// backslashes to slashes, and each name matched without case against what
// exists. A path without a drive is taken relative to the current folder.
// Returns an empty string for a drive that has no host folder.
std::string MapToHostPath(std::string_view winPath);

// The Windows-style path of an absolute host path (C: when it lies in the
// C: folder, else Z:).
std::string HostToWindowsPath(std::string_view hostPath);

// A host file name as 8-bit text. Names that are not UTF-8 (written by
// programs that use an 8-bit code page) keep their bytes, so they can be
// listed and found again.
std::string HostNameToAnsi(std::string_view hostName);

// True for the drives that exist here (C: and Z:) and for drive-less paths.
bool IsKnownDrive(std::string_view winPath);

} // namespace qv
