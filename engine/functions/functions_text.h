#pragma once
// Text @functions: make, cut, search and convert texts. Every argument is
// read as text (numbers in the general number form); positions count from 1
// and results hold at most 240 characters.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallTextFunctions();

} // namespace krv
