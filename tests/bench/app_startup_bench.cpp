// Process start-up: from a new process to the enabled main window, with the
// start-up panel's hold at 0. Each start runs in a forked child that has
// touched nothing of Qt yet, so none of it is warm from an earlier start.
#include <QApplication>
#include <QEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main_window.h"
#include "app/startup.h"

namespace {

using namespace krv;

// Answers on the pipe, once, the moment the main window becomes enabled.
class TEnabledWatch : public QObject {
public:
    explicit TEnabledWatch(int reply) : reply_(reply) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (reply_ >= 0 && e->type() == QEvent::EnabledChange)
            if (auto* form = dynamic_cast<TForm1*>(o); form && form->isEnabled()) {
                const char enabled = 1;
                ssize_t written = write(reply_, &enabled, 1);
                (void)written;
                reply_ = -1;
            }
        return false;
    }

private:
    int reply_;
};

// What the program's main does up to the end of StartProgram, then the
// process ends. The watch answers when the window is enabled, before the
// start worksheet opens.
[[noreturn]] void StartInChild(int reply) {
    int argc = 1;
    char name[] = "korvel";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TEnabledWatch watch(reply);
    app.installEventFilter(&watch);
    QApplication::setApplicationName(QStringLiteral("KORVEL"));
    InitUnits();
    ListenForInstanceMessage(InstanceServerName());
    StartProgram(std::string());
    StopInstanceMessage(); // the next start finds no socket left behind
    _exit(0);
}

void BM_StartUntilTheMainWindowIsEnabled(benchmark::State& state) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            StartInChild(fds[1]);
        }
        close(fds[1]);
        char enabled = 0;
        const bool answered = child > 0 && read(fds[0], &enabled, 1) == 1; // none when the child ends first
        const auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        if (!answered || !enabled) {
            state.SkipWithError("the main window was not enabled");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_StartUntilTheMainWindowIsEnabled)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A program directory of its own whose KRV.INI opens an empty sheet.
    char dir[] = "/tmp/krv_startup_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::ofstream(std::string(dir) + "/KRV.INI") << "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n";
    setenv("KRV_HOME", dir, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv(SplashHoldTestVariable, "0", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
