#pragma once
// The main-window services the data tools call: the progress gauge of long
// fills and the refresh of the active view. The application installs its
// implementation; without one a silent host answers.
#include <cstdint>

namespace krv {

class DataToolHost {
public:
    virtual ~DataToolHost() = default;
    // The gauge in the address panel; (0, 1) hides it.
    virtual void ShowProgress(int32_t done, int32_t total) { (void)done; (void)total; }
    // Repaints the active worksheet window's panes.
    virtual void RefreshActiveView() {}
};

DataToolHost& ToolHost();
// nullptr puts the silent host back.
void SetToolHost(DataToolHost* host);

} // namespace krv
