/*
 * Picks the folder that holds the game's data and keeps a second copy of the game from using it at
 * the same time. Environment and account values are first gathered into one struct, and the choice
 * is made from that struct. Only the temp-folder fallback creates and checks its folder; a path
 * under a home or XDG folder is returned without being made, so it must exist before a lock file
 * can be created in it. The lock lasts as long as the object that owns its descriptor. Refusals
 * come back as message text.
 */
#include "platform/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace mr {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "morning-route";
constexpr const char* kLockName = "morning-route.lock";

// An unset variable and an empty one both give "", because std::string must not be built from a
// null pointer.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

}  // namespace

DataFolderSources data_folder_sources() {
    DataFolderSources sources;
    sources.xdg_data_home = env("XDG_DATA_HOME");
    sources.home = env("HOME");
    sources.tmpdir = env("TMPDIR");
    sources.user_id = static_cast<unsigned>(::getuid());
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so `found` needs its own test. pw_dir
    // points into `buffer` and must be taken while that lives.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        sources.account_home = found->pw_dir;
    }
    return sources;
}

// Takes the first absolute path in order: "/data" as the XDG value gives "/data/morning-route",
// while "/home/u" as HOME gives "/home/u/.local/share/morning-route". Relative or empty values are
// passed over, as they would depend on the working directory.
DataFolderChoice choose_data_folder(const DataFolderSources& sources) {
    if (absolute(sources.xdg_data_home)) {
        return {fs::path(sources.xdg_data_home) / kFolderName, {}};
    }
    for (const std::string& home : {sources.home, sources.account_home}) {
        if (absolute(home)) return {fs::path(home) / ".local" / "share" / kFolderName, {}};
    }
    // No home: a folder of this user's own in the temp folder, which other users share.
    std::error_code ec;
    fs::path tmp = sources.system_tmp;
    if (absolute(sources.tmpdir) && fs::is_directory(sources.tmpdir, ec)) tmp = sources.tmpdir;
    const fs::path folder = tmp / fmt::format("{}-{}", kFolderName, sources.user_id);
    std::string error;
    if (!make_private_folder(folder, error)) {
        return {{},
                fmt::format("there is no home folder for the game's files, and the private "
                            "folder in the temp folder cannot be used: {}; set HOME or "
                            "XDG_DATA_HOME, or name a folder with --data-dir",
                            error)};
    }
    return {folder, {}};
}

// An existing folder is accepted, but has to pass the same checks as a new one. Parents are not
// created, so a missing one fails at mkdir.
bool make_private_folder(const fs::path& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = fmt::format("\"{}\" cannot be made ({})", folder.string(), errno_text(errno));
        return false;
    }
    struct stat found {};
    if (::lstat(folder.c_str(), &found) != 0) {
        error = fmt::format("\"{}\" cannot be checked ({})", folder.string(), errno_text(errno));
        return false;
    }
    if (S_ISLNK(found.st_mode) || !S_ISDIR(found.st_mode)) {
        error = fmt::format(
            "\"{}\" is {}", folder.string(),
            S_ISLNK(found.st_mode) ? "a link, not a folder of its own" : "not a folder");
        return false;
    }
    // Opened without following a link, then checked through the open handle, so nothing can
    // be swapped in between the check and the use.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = fmt::format("\"{}\" is not a folder of its own ({})", folder.string(),
                            errno_text(errno));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = fmt::format("\"{}\" cannot be checked ({})", folder.string(), errno_text(errno));
    } else if (info.st_uid != ::geteuid()) {
        error = fmt::format("\"{}\" belongs to another user (uid {})", folder.string(),
                            static_cast<unsigned>(info.st_uid));
        ok = false;
    } else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) {
        error = fmt::format(
            "\"{}\" is open to other users and its rights cannot be narrowed "
            "({})",
            folder.string(), errno_text(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

// Gives nullopt with `error` set when the game should not go on, otherwise an object the caller
// must keep alive; it may hold -1, meaning no lock.
std::optional<DataFolderLock> DataFolderLock::take(const fs::path& folder, std::string& error) {
    const fs::path file = folder / kLockName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // flock works on a read-only descriptor too, so a lock file that cannot be written can still
    // be locked.
    if (fd < 0 && errno != ELOOP) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        error = fmt::format("the lock file \"{}\" is a link; the game does not follow it",
                            file.string());
        return std::nullopt;
    }
    // No lock file and none can be made (a read-only or missing folder): the store cannot
    // save there either, and says so itself.
    if (fd < 0) return DataFolderLock(-1);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since pread and close may overwrite errno.
        const int why = errno;
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        // "1234\n" gives 1234; an empty or unreadable file gives 0, and the message then omits the
        // process.
        const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (why == EWOULDBLOCK) {
            error = fmt::format(
                "another copy of the game{} is running on the data folder \"{}\"; close it "
                "first, or give this one a folder of its own with --data-dir",
                pid > 0 ? fmt::format(" (process {})", pid) : "", folder.string());
        } else {
            error = fmt::format("the lock file \"{}\" cannot be locked ({})", file.string(),
                                errno_text(why));
        }
        return std::nullopt;
    }
    // The process number only helps the message of a second copy; the lock is what counts.
    const std::string pid = fmt::format("{}\n", static_cast<long>(::getpid()));
    // Truncating fails on a read-only descriptor, which skips the write.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // A lock file that cannot be written still locks.
    }
    return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is released before the other is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace mr
