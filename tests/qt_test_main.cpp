// main for tests that need a QApplication: offscreen platform, pinned fonts.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/confined_writes.h"

// Read by the leak sanitizer only: leaks that start inside the libraries the
// media framework loads. The sound server's client keeps what it takes until
// the process ends; glib drops its first quark table when the types of the
// GStreamer plugins outgrow it; the Vulkan plugin, finding no device, drops
// its error text, whose stack shows only libc's vasprintf (glib calls it, our
// code never does). The unwinder follows frame pointers, so a stack ends in
// the first library built without them: a leak of ours ends in Qt, before
// any of these.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgst\n" // GStreamer, its libraries and its plugins
           "leak:__vasprintf_internal\n";
}

int main(int argc, char** argv) {
    // A test that runs in a process of its own whose writes stay in its folder.
    if (const char* dir = std::getenv(krv::test::ConfinedWritesVariable); dir && !krv::test::ConfineWritesTo(dir)) {
        std::fprintf(stderr, "cannot keep the writes in %s\n", dir);
        return 2;
    }
    // Set before the QApplication exists; test discovery also runs this binary.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("FONTCONFIG_FILE", KRV_FONTS_CONF, 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
