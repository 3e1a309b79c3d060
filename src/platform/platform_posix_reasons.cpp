// The words a sysop reads beside a DOS error number on POSIX systems: the system's own text
// for the errno that the number stands for.
#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

namespace os {

std::string ReasonOfDosError(std::uint16_t error) {
    switch (error) {
        case kFileNotFound: return std::strerror(ENOENT);
        case kPathNotFound: return std::strerror(ENOTDIR);
        case kNoHandleLeft: return std::strerror(EMFILE);
        case kAccessDenied: return std::strerror(EACCES);
        case kInvalidHandle: return std::strerror(EBADF);
        case kShortRecordRead: return std::string(kShortRecordReadText);
        case kShortWrite: return std::strerror(ENOSPC);
        case kWriteProtected: return std::strerror(EROFS);
        default: return std::strerror(EIO);
    }
}

}  // namespace os
