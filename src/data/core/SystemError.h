#pragma once
// The reason of a failed system call as the user reads it: in Chinese for the
// failures people meet with files (a missing folder, no permission, a full or
// read-only disk, ...), whatever language the system speaks; any rarer one in
// the system's own words.
#include <QString>

class QFileDevice;

namespace sorvane::data {

QString systemErrorText(int error);

// Why a file operation failed: the system's reason when it left one (errno,
// taken right after the failing call), otherwise the file's own message.
QString fileFailureReason(const QFileDevice& file, int savedErrno);

} // namespace sorvane::data
