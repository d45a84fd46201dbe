#pragma once

#include <string>
#include <string_view>

// Replaces the whole content of the file at `path` by `bytes` in one step that no signal can
// cut (the terminating signals are held meanwhile), keeping the file what it was:
//
// - A symbolic link is followed: its target gets the new content (a missing target is made).
// - A file that exists must be a regular file the user may write: anything else (a folder,
//   a FIFO, a device) and a read-only file are refused, and the file is left alone.
// - Normally the new content goes to a temporary file beside the target (a short name made
//   unique by mkstemp, so that no earlier leftover can block it), which gets the target's
//   mode and owner and is flushed to the disk before it is renamed over the target: at every
//   moment the target holds either all the old or all the new bytes.
// - Where a rename would change what the file is, or cannot be made, the file is rewritten
//   in place instead: one write of the whole content from its start, then the old length cut
//   off, then a flush. That is so for a file with more than one hard link, a file whose owner
//   cannot be carried over, a folder the user cannot write to, and a disk without room for a
//   second copy. Should that write fail, the old bytes are written back as far as possible.
// - A missing file is created with the mode of a new file (0666 less the umask).
//
// Every failure raises RunError with the trainer's file error number and a line naming
// `shownName` and the reason; on every failure but one of an in-place rewrite the file is
// left byte for byte as it was, and no temporary file remains.
void replaceFileContent(const std::string& path, std::string_view bytes,
                        const std::string& shownName);

// The name pattern of the temporary files (mkstemp's X's at its end).
inline constexpr const char* kTemporaryPattern = ".dovivod2-XXXXXX";
