#pragma once

// The trainer's error number for a failed file operation, from the errno it left:
// 53 not found, 61 disk full, 64 bad name, 67 too many files, 70 write-protected or locked,
// 71 not ready, 72 damaged medium, 75 access refused, 76 path not found, 57 anything else.
// `directoryMissing` tells a missing file (53) from a missing folder on its path (76).
int fileErrorNumber(int errnoValue, bool directoryMissing = false);
