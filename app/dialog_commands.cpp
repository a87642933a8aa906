// The menu commands that open the settings and cell dialogs, the range
// names, find and replace, and the tips.
#include "app/main_window.h"
#include "dialogs/find_dialog.h"
#include "dialogs/general_dialog.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/range_names_dialog.h"
#include "dialogs/tips_window.h"

namespace krv {

void TForm1::General1Click() { GeneralDialog()->ShowGeneralPage(CommandTag); }

void TForm1::Format2Click() { ShowPropertiesPage(-(CommandTag + 1)); }

void TForm1::Properties1Click() { ShowPropertiesPage(16); }

void TForm1::ShowProperties() { ShowPropertiesPage(0); }

void TForm1::Name1Click() { RangeNamesDialog()->ShowRangeNames(); }

void TForm1::FindReplace1Click() { ShowFindDialog(); }

void TForm1::Tips1Click() { ShowTipsFile(this); }

} // namespace krv
