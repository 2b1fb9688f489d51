// Where the player's files go, and the lock that keeps a second running copy off them.

#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include <fmt/format.h>

namespace mr {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = fs::temp_directory_path() /
                fmt::format("mr-data-folder-test-{}-{:08x}", ::getpid(), random());
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(DataFolder, ChosenFromTheEnvironmentAndTheAccount) {
    TempDir tmp;
    const fs::path fallback = tmp.path() / fmt::format("morning-route-{}", ::getuid());
    struct Case {
        const char* name;
        DataFolderSources sources;
        fs::path expected;
    };
    const auto sources = [&](std::string xdg, std::string home, std::string account,
                             std::string tmpdir) {
        DataFolderSources s;
        s.xdg_data_home = std::move(xdg);
        s.home = std::move(home);
        s.account_home = std::move(account);
        s.tmpdir = std::move(tmpdir);
        s.system_tmp = tmp.path();
        s.user_id = static_cast<unsigned>(::getuid());
        return s;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME first", sources("/x/data", "/home/ada", "/home/acct", ""),
         "/x/data/morning-route"},
        {"a relative XDG_DATA_HOME is ignored", sources("data", "/home/ada", "", ""),
         "/home/ada/.local/share/morning-route"},
        {"then HOME", sources("", "/home/ada", "/home/acct", ""),
         "/home/ada/.local/share/morning-route"},
        {"then the account's home", sources("", "", "/home/acct", ""),
         "/home/acct/.local/share/morning-route"},
        {"no home: a private folder in the temp folder", sources("", "", "", ""), fallback},
        {"a TMPDIR that does not exist is passed over",
         sources("", "", "", (tmp.path() / "missing").string()), fallback},
        {"a relative HOME and TMPDIR are passed over", sources("", "home", "", "tmp"), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolderChoice chosen = choose_data_folder(c.sources);
        EXPECT_EQ(chosen.error, "");
        EXPECT_EQ(chosen.folder, c.expected);
    }
    EXPECT_EQ(mode_of(fallback), 0700u) << "the fallback is made for its owner only";

    TempDir other_tmp;
    DataFolderSources with_tmpdir = sources("", "", "", other_tmp.path().string());
    EXPECT_EQ(choose_data_folder(with_tmpdir).folder,
              other_tmp.path() / fmt::format("morning-route-{}", ::getuid()));
}

// The fallback folder's name can be guessed, so another user may have put something there
// first: the game must never follow it or keep its files in it.
TEST(DataFolder, PrivateFolderIsNeverSomeoneElses) {
    TempDir tmp;
    TempDir elsewhere;
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  ///< false: cannot be set up here
        const char* why;
    };
    const Case cases[] = {
        {"a link to another folder",
         [&](const fs::path& p) {
             fs::create_directory_symlink(elsewhere.path(), p);
             return true;
         },
         "a link"},
        {"a file", [](const fs::path& p) { return std::ofstream(p).good(); }, "not a folder"},
        {"another user's folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms(0777));
             // Only root can hand a folder to another user.
             return ::geteuid() == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
         },
         "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = tmp.path() / "morning-route-test";
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!c.make(folder)) {
            std::cout << "not checked here (needs root): " << c.name << "\n";
            continue;
        }
        std::string error;
        EXPECT_FALSE(make_private_folder(folder, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing may be written through the link";

    // The player's own folder, made open to everyone by hand, is narrowed to its owner.
    const fs::path own = tmp.path() / "morning-route-own";
    fs::create_directory(own);
    fs::permissions(own, fs::perms(0777));
    std::string error;
    EXPECT_TRUE(make_private_folder(own, error)) << error;
    EXPECT_EQ(mode_of(own), 0700u);

    DataFolderSources sources;
    sources.system_tmp = tmp.path();
    sources.user_id = 7;
    fs::create_directory_symlink(elsewhere.path(), tmp.path() / "morning-route-7");
    const DataFolderChoice chosen = choose_data_folder(sources);
    EXPECT_TRUE(chosen.folder.empty());
    EXPECT_NE(chosen.error.find("--data-dir"), std::string::npos) << chosen.error;
}

// Waits for a forked child; returns its exit code, or -signal when a signal ended it.
int wait_for(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : -1001;
}

TEST(DataFolderLock, OneRunningCopyPerFolderEvenAfterACrash) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string error;
        auto lock = DataFolderLock::take(dir.path(), error);
        const char state = lock && lock->held() ? 'L' : 'F';
        if (::write(ready[1], &state, 1) != 1) ::_exit(2);
        for (;;) ::pause();  // killed by the test
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(state, 'L');

    std::string error;
    EXPECT_FALSE(DataFolderLock::take(dir.path(), error));
    EXPECT_NE(error.find("another copy of the game"), std::string::npos) << error;
    EXPECT_NE(error.find(fmt::format("process {}", holder)), std::string::npos) << error;
    EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;

    // The system lets go of the lock of a process that dies, so a crash never locks out
    // the next launch.
    ::kill(holder, SIGKILL);
    ASSERT_EQ(wait_for(holder), -SIGKILL);
    error.clear();
    auto lock = DataFolderLock::take(dir.path(), error);
    ASSERT_TRUE(lock) << error;
    EXPECT_TRUE(lock->held());
    // Within one process too: a second take while the first is held fails.
    EXPECT_FALSE(DataFolderLock::take(dir.path(), error));
    lock.reset();
    EXPECT_TRUE(DataFolderLock::take(dir.path(), error));
}

}  // namespace
}  // namespace mr
