// main for tests that need a QApplication: offscreen platform, pinned fonts.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Read by the leak sanitizer only: the sound server's client library, which
// the media framework loads, keeps what it takes until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }

int main(int argc, char** argv) {
    // Set before the QApplication exists; test discovery also runs this binary.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("FONTCONFIG_FILE", KRV_FONTS_CONF, 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
