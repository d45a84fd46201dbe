#include "platform/linux/file_errors.h"

#include <cerrno>

int fileErrorNumber(int errnoValue, bool directoryMissing) {
  switch (errnoValue) {
    case ENOENT:
      return directoryMissing ? 76 : 53;
    case ENOTDIR:
    case ELOOP:
      return 76;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return 64;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EMFILE:
    case ENFILE:
    case EMLINK:
      return 67;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EPERM:
      return 70;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 71;
    case EIO:
      return 57;
    case EACCES:
    case EISDIR:
    case EEXIST:
      return 75;
    default:
      return 57;
  }
}
