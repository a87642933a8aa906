#pragma once
// A test process that may change the file system only beneath one folder:
// the kernel (Linux's Landlock) refuses it every other write, rename and
// removal. For tests that drive the program at random, whose file dialogs
// would otherwise rename or delete whatever they reach.
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace krv::test {

// Set to a folder, the Qt tests' main confines the process's writes to it
// before anything else runs.
inline constexpr char ConfinedWritesVariable[] = "KRV_TEST_WRITES_ONLY_IN";

// The kernel's Landlock version; 0 when it has none.
inline int LandlockVersion() {
    const long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return v > 0 ? int(v) : 0;
}

inline bool CanConfineWrites() { return LandlockVersion() > 0; }

// From now on this thread, and the threads and processes it starts, may
// change files only beneath dir, and write to the devices (/dev/null, the
// terminal). False when the kernel cannot confine them.
inline bool ConfineWritesTo(const std::string& dir) {
    const int version = LandlockVersion();
    if (version == 0)
        return false;
    uint64_t changes = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                       LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                       LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                       LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (version >= 2)
        changes |= LANDLOCK_ACCESS_FS_REFER; // a rename or link into another folder
    const uint64_t truncate = version >= 3 ? 1ULL << 14 : 0; // newer than these headers
    changes |= truncate;
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = changes;
    const int fd = int(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (fd < 0)
        return false;
    auto allow = [fd](const char* path, uint64_t access) {
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = access;
        beneath.parent_fd = open(path, O_PATH | O_CLOEXEC);
        if (beneath.parent_fd < 0)
            return false;
        const bool added = syscall(SYS_landlock_add_rule, fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
        close(beneath.parent_fd);
        return added;
    };
    const bool confined = allow(dir.c_str(), changes) && allow("/dev", LANDLOCK_ACCESS_FS_WRITE_FILE | truncate) &&
                          prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    close(fd);
    return confined;
}

} // namespace krv::test
