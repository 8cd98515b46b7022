#pragma once
// Why a file could not be opened or read, in words a user can act on rather than the
// system's own error texts.

#include <QString>

class QFileDevice;

namespace varonite {

// The reason for the file's last error (it is not there, a folder, not readable, ...).
QString file_error_reason(const QFileDevice& file);

// Why a file could not be written or put in place, from the system's error number
// (errno), with what the user can do: another folder, free space, permissions.
QString write_error_reason(int error);

// Why a file could not be found or read, from the system's error number, with what
// the user can do.
QString read_error_reason(int error);

// Why a file could not be deleted, with what the user can do.
QString removal_error_reason(const QString& path);

}  // namespace varonite
