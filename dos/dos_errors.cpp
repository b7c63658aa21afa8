/*
 * Groups the host's errno values by the DOS error they amount to, and reports whatever is not
 * listed as access denied.
 */
#include "dos/dos_errors.h"

#include <cerrno>

int DosErrorFromErrno(int error, bool writing) {
    switch (error) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return 101;
        case EROFS:
            return 150;
        case EIO:
            // The direction matters for this cause alone.
            return writing ? 160 : 161;
        default:  // EACCES, EPERM, EISDIR, EEXIST, ...
            return 5;
    }
}
