/*
 * Turns the errno of a failed file operation into a RunError that carries a number, a line of
 * text, a reason code and the path. Two separate switches read the same errno: one picks the
 * coarse number, the other a finer reason, and the Italian words are then looked up from that
 * reason. Nothing here reads the global errno, so callers pass in the value they saved, before
 * another call can overwrite it.
 */
#include "platform/linux/file_errors.h"

#include <cerrno>
#include <cstring>

int fileErrorNumber(int errnoValue, bool directoryMissing) {
  switch (errnoValue) {
    case ENOENT:
      // The flag matters for ENOENT alone, since the system reports a missing file and a missing
      // folder alike; the caller has to find out which it was.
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

// Finer than the number: EROFS, EBUSY and EPERM all give 70 there, but kReadOnly, kFileBusy and
// kNotPermitted here. An errno added to one switch needs a look at the other.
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
      // EINVAL, EILSEQ, EMLINK and ENOMEDIUM end here although they have numbers of their own, so
      // EINVAL gives 64 with kNone.
      return ErrorReason::kNone;
  }
}

namespace {

// The Italian words of a reason, code page 437 text.
const char* italianWords(ErrorReason reason) {
  switch (reason) {
    case ErrorReason::kFileMissing:
      return "il file non esiste";
    case ErrorReason::kFolderMissing:
      return "una cartella del percorso non esiste";
    case ErrorReason::kNotAFolder:
      // \x8A is è in code page 437. The space after it ends the hex escape; a following letter
      // from a to f would be taken as another digit.
      return "un elemento del percorso non \x8A una cartella";
    case ErrorReason::kTooManyLinks:
      return "troppi collegamenti simbolici";
    case ErrorReason::kNameTooLong:
      return "nome troppo lungo";
    case ErrorReason::kDiskFull:
      return "spazio esaurito sul disco";
    case ErrorReason::kQuotaFull:
      return "quota del disco esaurita";
    case ErrorReason::kFileTooLarge:
      return "file troppo grande";
    case ErrorReason::kTooManyOpen:
      return "troppi file aperti";
    case ErrorReason::kReadOnly:
      return "file system in sola lettura";
    case ErrorReason::kFileBusy:
      return "file in uso";
    case ErrorReason::kNotPermitted:
      return "operazione non permessa";
    case ErrorReason::kAccessDenied:
      return "accesso negato";
    case ErrorReason::kIsAFolder:
      return "\x8A una cartella";
    case ErrorReason::kMediumError:
      return "errore di lettura o scrittura del supporto";
    case ErrorReason::kNoDevice:
      return "dispositivo non disponibile";
    default:
      return nullptr;
  }
}

// The reason's words, or the C library's own (in the locale's language) for a rare case.
std::string italianReason(int errnoValue, bool directoryMissing) {
  const char* words = italianWords(fileErrorReasonCode(errnoValue, directoryMissing));
  // A null pointer must not reach std::string, so kNone is caught here and strerror supplies the
  // text.
  return words ? words : std::strerror(errnoValue);
}

}  // namespace

std::string fileErrorReason(int errnoValue) { return italianReason(errnoValue, false); }

RunError fileError(int errnoValue, const std::string& path, bool directoryMissing) {
  const std::string reason = italianReason(errnoValue, directoryMissing);
  return RunError(fileErrorNumber(errnoValue, directoryMissing), path + ": " + reason,
                  fileErrorReasonCode(errnoValue, directoryMissing), path);
}

RunError notARegularFileError(const std::string& path) {
  // No errno exists for this case, so number and reason are set directly; fileErrorReasonCode
  // never returns kNotARegularFile.
  return RunError(75, path + ": non \x8A un file normale (cartella, FIFO o dispositivo)",
                  ErrorReason::kNotARegularFile, path);
}
