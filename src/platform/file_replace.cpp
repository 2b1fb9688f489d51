/*
 * Writes the bytes to a temporary file beside the target, flushes it, renames it over the target
 * and then syncs the folder. Each step up to the rename needs the earlier ones to have succeeded,
 * and the first error is kept for the result.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace mr {

namespace {

// The rename lasts only once the folder's entry is on the disk too.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes) {
    FileReplaceResult result;
    std::filesystem::path temp = path;
    temp += ".tmp";
    // O_TRUNC empties a temporary file left by an interrupted run.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        result.why = std::strerror(errno);
        return result;
    }
    result.opened = true;
    std::size_t done = 0;
    bool ok = true;
    int failure = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes go, the next call sends 6 from offset 4.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        result.why = std::strerror(failure ? failure : EIO);
        ::unlink(temp.c_str());
        return result;
    }
    // A bare file name has an empty parent path, so the current folder is synced.
    sync_folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    result.ok = true;
    return result;
}

}  // namespace mr
