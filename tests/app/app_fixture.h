#pragma once
// The whole program in the test process: a temporary program directory
// (KRV_HOME) with its files, the units initialised, and the real start-up
// up to the enabled main window, with the start-up panel's hold shortened.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "engine/files/settings_file.h"
#include "platform/beep.h"

namespace krv {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        dir = home.path().toStdString() + "/";
        setenv("KRV_HOME", home.path().toLocal8Bit().constData(), 1);
        setenv(SplashHoldTestVariable, "0", 1);
        InitUnits();
        ResetBeeps();
    }

    void TearDown() override {
        Close();
        unsetenv("KRV_HOME");
        unsetenv(SplashHoldTestVariable);
    }

    // The whole start-up, as the program runs it.
    TForm1* Start(const std::string& firstParam = std::string()) {
        form = StartProgram(firstParam);
        QCoreApplication::processEvents();
        return form;
    }

    // The main window is destroyed as at the program's end: files written.
    void Close() {
        delete form;
        form = nullptr;
        QCoreApplication::processEvents();
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream out(dir + name, std::ios::binary);
        out << text;
    }

    std::string ReadFile(const std::string& name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) { return QFile::exists(QString::fromStdString(dir + name)); }

    QTemporaryDir home;
    std::string dir;
    TForm1* form = nullptr;
};

} // namespace krv
