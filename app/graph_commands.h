#pragma once
// The graph window and the graph settings dialog as the keys, the macro
// commands and the graph window's own buttons open them.
class QWidget;

namespace krv {

// The graph window made on first use with the owner, showing the current graph.
void ShowCurrentGraph(QWidget* owner);
// flags bit 0: a normal window, else maximized; interval: hide after that many ms.
// A running macro waits until the window is closed.
void ShowGraphWindow(QWidget* owner, int flags, int interval);
// The settings dialog at the page.
void ShowGraphDialog(QWidget* owner, int page);

} // namespace krv
