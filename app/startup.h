#pragma once
// Start-up and shut-down of the whole program, and the per-user message
// that brings a running program's main window to the front.
#include <QString>
#include <string>

namespace krv {

class TForm1;

// The shortest time the start-up panel stays up after the main window's
// creation began.
constexpr int SplashHoldMs = 3000;
// Tests may shorten the hold through this environment variable.
inline constexpr const char* SplashHoldTestVariable = "KRV_TEST_SPLASH_MS";

// The program's entry routine; returns when the message loop ends.
int ProgramMain(int argc, char** argv);

// The unit initialisations: engine, files, default settings.
void InitUnits();
// Start-up steps from the start-up panel to the enabled main window (the
// caller runs the message loop). firstParam: the first command-line parameter.
TForm1* StartProgram(const std::string& firstParam);

// The name of the local socket of this user's running program.
QString InstanceServerName();
// Listens under name; a connection restores the main window when it is
// minimized and gives it the focus. False when another program listens.
bool ListenForInstanceMessage(const QString& name);
void StopInstanceMessage();

} // namespace krv
