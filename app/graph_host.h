#pragma once
// What the graph window asks of the program: the main window's graph
// settings dialog, its save dialog and its caption.
#include "graphs/graph_window.h"

namespace krv {

// The host installed by InitUnits.
TGraphHost& MainGraphHost();

} // namespace krv
