#pragma once
// Where the game keeps the player's files, and the lock that keeps a second running copy of
// the game off them.

#include <filesystem>
#include <optional>
#include <string>

namespace mr {

/// What the data folder is chosen from (the environment and the user's account).
struct DataFolderSources {
    std::string xdg_data_home;  ///< $XDG_DATA_HOME; used only when absolute
    std::string home;           ///< $HOME; used only when absolute
    std::string account_home;   ///< the home folder of the user's account, when it has one
    std::string tmpdir;         ///< $TMPDIR; used only when it is an existing folder
    std::filesystem::path system_tmp = "/tmp";  ///< the temp folder without $TMPDIR
    unsigned user_id = 0;                       ///< names the private fallback folder
};

/// The sources of this process: its environment and the account of its user.
DataFolderSources data_folder_sources();

/// The chosen folder, or why none can be used.
struct DataFolderChoice {
    std::filesystem::path folder;  ///< empty when `error` says why there is none
    std::string error;
};

/// $XDG_DATA_HOME/morning-route, else ~/.local/share/morning-route (from $HOME, else from the
/// account), else "morning-route-<uid>" in the temp folder: a private folder made with
/// owner-only rights. A folder there that is a link, or is not this user's, is never used.
DataFolderChoice choose_data_folder(const DataFolderSources& sources);

/// Makes `folder` with owner-only rights, or checks that the one there is a real folder of
/// this user and gives it owner-only rights. False with `error` set otherwise.
bool make_private_folder(const std::filesystem::path& folder, std::string& error);

/// One running copy of the game per data folder. Two copies on one folder would each keep
/// their own copy of the store and overwrite each other's progress without a word, so a
/// second copy is refused. The lock is "<folder>/morning-route.lock"; the system lets go of
/// it when the process ends, however it ends, so a crashed game never blocks the next one.
class DataFolderLock {
public:
    /// Takes the lock. Empty, with `error` telling the player what to do, when another
    /// running copy holds it, or the lock file is a link. A folder in which no lock file
    /// can be made (read-only, missing) is not locked: the game saves nothing there anyway.
    static std::optional<DataFolderLock> take(const std::filesystem::path& folder,
                                              std::string& error);
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    /// False for a folder in which no lock file could be made.
    bool held() const { return fd_ >= 0; }

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace mr
