#pragma once

#include <string>

#include "platform/run_error.h"

// The trainer's error number for a failed file operation, from the errno it left:
// 53 not found, 61 disk full, 64 bad name, 67 too many files, 70 write-protected or busy,
// 71 not ready (no device or medium), 75 access refused, 76 path not found, 57 anything else
// (an input/output error among them).
// `directoryMissing` tells a missing file (53) from a missing folder on its path (76).
int fileErrorNumber(int errnoValue, bool directoryMissing = false);

// The system's reason for a failed file operation, in a few Italian words for the line under
// the error number («accesso negato», «disco pieno» ...); code page 437 text.
std::string fileErrorReason(int errnoValue);

// The reason of a failed file operation, which the line under the error number says in the
// user's language (fileErrorReason gives the Italian words); kNone for an errno that only
// the C library's words explain.
ErrorReason fileErrorReasonCode(int errnoValue, bool directoryMissing = false);

// The run-time error for a failed operation on `path`: its number as above, and the line
// «PATH: REASON» under it.
RunError fileError(int errnoValue, const std::string& path, bool directoryMissing = false);

// A file that exists but is not a regular one (a folder, a FIFO, a device): it cannot be
// opened as the trainer asks, so it is error 75, with a line that says why.
RunError notARegularFileError(const std::string& path);
