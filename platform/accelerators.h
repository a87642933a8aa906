#pragma once
// Alt and an underlined letter act when the key is read, in the order typed:
// a button's accelerator clicks it at once (the toolkit would click it a
// tenth of a second later, after the keys typed behind it), and a label's
// accelerator selects its field's text, as a field reached by Tab has it,
// also when the field had the keys already: what is typed next replaces it.
namespace krv {

// Installs the watch on the running application.
void TakeAcceleratorsAsTyped();

} // namespace krv
