#include "platform/linux/file_errors.h"

#include <cerrno>
#include <cstring>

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

std::string fileErrorReason(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return "il file non esiste";
    case ENOTDIR:
      return "un elemento del percorso non \x8A una cartella";
    case ELOOP:
      return "troppi collegamenti simbolici";
    case ENAMETOOLONG:
      return "nome troppo lungo";
    case ENOSPC:
      return "spazio esaurito sul disco";
    case EDQUOT:
      return "quota del disco esaurita";
    case EFBIG:
      return "file troppo grande";
    case EMFILE:
    case ENFILE:
      return "troppi file aperti";
    case EROFS:
      return "file system in sola lettura";
    case ETXTBSY:
    case EBUSY:
      return "file in uso";
    case EPERM:
      return "operazione non permessa";
    case EACCES:
      return "accesso negato";
    case EISDIR:
      return "\x8A una cartella";
    case EIO:
      return "errore di lettura o scrittura del supporto";
    case ENXIO:
    case ENODEV:
      return "dispositivo non disponibile";
    default:
      // A rare case: the C library's own words, in the locale's language.
      return std::strerror(errnoValue);
  }
}

ErrorReason fileErrorReasonCode(int errnoValue, bool directoryMissing) {
  switch (errnoValue) {
    case ENOENT:
      return directoryMissing ? ErrorReason::kFolderMissing : ErrorReason::kFileMissing;
    case ENOTDIR:
      return ErrorReason::kNotAFolder;
    case ELOOP:
      return ErrorReason::kTooManyLinks;
    case ENAMETOOLONG:
      return ErrorReason::kNameTooLong;
    case ENOSPC:
      return ErrorReason::kDiskFull;
    case EDQUOT:
      return ErrorReason::kQuotaFull;
    case EFBIG:
      return ErrorReason::kFileTooLarge;
    case EMFILE:
    case ENFILE:
      return ErrorReason::kTooManyOpen;
    case EROFS:
      return ErrorReason::kReadOnly;
    case ETXTBSY:
    case EBUSY:
      return ErrorReason::kFileBusy;
    case EPERM:
      return ErrorReason::kNotPermitted;
    case EACCES:
      return ErrorReason::kAccessDenied;
    case EISDIR:
      return ErrorReason::kIsAFolder;
    case EIO:
      return ErrorReason::kMediumError;
    case ENXIO:
    case ENODEV:
      return ErrorReason::kNoDevice;
    default:
      return ErrorReason::kNone;
  }
}

RunError fileError(int errnoValue, const std::string& path, bool directoryMissing) {
  const std::string reason = errnoValue == ENOENT && directoryMissing
                                 ? "una cartella del percorso non esiste"
                                 : fileErrorReason(errnoValue);
  return RunError(fileErrorNumber(errnoValue, directoryMissing), path + ": " + reason,
                  fileErrorReasonCode(errnoValue, directoryMissing), path);
}

RunError notARegularFileError(const std::string& path) {
  return RunError(75, path + ": non \x8A un file normale (cartella, FIFO o dispositivo)",
                  ErrorReason::kNotARegularFile, path);
}
