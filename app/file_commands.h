#pragma once
// Opening and saving worksheet documents from the main window, shared by
// the File menu, the buttons, start-up and the recent-file items.
#include <string>

#include "engine/store/records.h"

namespace krv {

class TCommandContext;
class TForm2;

// The File and Window menu commands the frame's other callers reach.
void NewClick(TCommandContext& frame);
void Save2Click(TCommandContext& frame);
void CloseAll1Click(TCommandContext& frame);
// Save As for the form's document; true only when the file was written
// under the new name, which the window then takes.
bool SaveAsDialog(TCommandContext& frame, TForm2& form, const std::string& name);
// File > Uplink: the links refreshed and every window recalculated.
void RecalcAllWindows(TCommandContext& frame);

// Opens the worksheet file into a new window (its window is only brought
// to the front when the document is open already). The name is normalised
// first; a file that is missing or no worksheet gives "Invalid WKS File!".
// False when nothing was opened.
bool OpenWorksheet(TCommandContext& frame, const std::string& name);
// The open dialog for the macro file commands: it starts in the directory
// of path and offers the name of path; name is the file chosen, or empty
// when cancelled.
void FileNameDialog(const std::string& path, const std::string& filter, std::string& name);
// Writes the form's document under name; the document stays modified when
// the write fails. True when the file was written.
bool SaveSheet(TCommandContext& frame, TForm2& form, const std::string& name, bool extract);
bool SaveActiveSheet(TCommandContext& frame, const std::string& name, bool extract);
// "SHEET" + n + ".WKS" with the lowest n that no open document uses.
std::string NewSheetName();

} // namespace krv
