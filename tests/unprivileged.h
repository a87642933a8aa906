#pragma once
// Permission bits stop a privileged user nowhere: the cases that need a
// folder or a file the user may not write run as an unprivileged user when
// the tests run as root. That user reaches only what lies in folders open to
// all: the build may lie in one only root may enter (a root's home is 0700),
// so what such a case runs or reads comes from the test's own folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace krv::test {

// The user the cases run as that permission bits must stop.
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};
inline UnprivilegedUser Unprivileged() {
    const passwd* nobody = getpwnam("nobody");
    return {nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534};
}

// The effective user is an unprivileged one while this lives, when the test
// runs as root.
class UnprivilegedWhileRoot {
public:
    UnprivilegedWhileRoot() {
        if (geteuid() != 0) return;
        dropped_ = seteuid(Unprivileged().uid) == 0;
    }
    ~UnprivilegedWhileRoot() {
        if (dropped_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    UnprivilegedWhileRoot(const UnprivilegedWhileRoot&) = delete;
    UnprivilegedWhileRoot& operator=(const UnprivilegedWhileRoot&) = delete;

private:
    bool dropped_ = false;
};

// While this lives the folder takes no new file (mode 0555) and the user is
// one the mode stops; the files in it stay as writable as their own modes
// make them (0666 for a file the unprivileged user is to write).
class NoNewFilesIn {
public:
    explicit NoNewFilesIn(std::string dir) : dir_(std::move(dir)) {
        EXPECT_EQ(::chmod(dir_.c_str(), 0555), 0) << dir_;
        user_ = std::make_unique<UnprivilegedWhileRoot>();
        EXPECT_NE(::faccessat(AT_FDCWD, dir_.c_str(), W_OK, AT_EACCESS), 0) << "the folder still takes new files";
    }
    ~NoNewFilesIn() {
        user_.reset();
        EXPECT_EQ(::chmod(dir_.c_str(), 0755), 0) << dir_;
    }
    NoNewFilesIn(const NoNewFilesIn&) = delete;
    NoNewFilesIn& operator=(const NoNewFilesIn&) = delete;

private:
    std::string dir_;
    std::unique_ptr<UnprivilegedWhileRoot> user_;
};

} // namespace krv::test
