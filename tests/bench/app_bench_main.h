#pragma once
// The main of the benchmarks that run in the whole program: the main window
// started offscreen over an empty program directory, the benchmarks, then a
// close that asks nothing.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/startup.h"

namespace krv::bench {

inline int RunWithMainWindow(int argc, char** argv, TForm1*& form) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir home;
    QFile ini(home.path() + QStringLiteral("/KRV.INI"));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
    ini.close();
    setenv("KRV_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv(SplashHoldTestVariable, "0", 1);
    ErrorBoxHook = [](const std::string&) {};
    InitUnits();
    form = StartProgram(std::string());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ConfirmHook = [](const std::string&) { return TSaveAnswer::No; };
    delete form;
    return 0;
}

} // namespace krv::bench
