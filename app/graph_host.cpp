/*
 * Connects the graph window to the main window through the TGraphHost interface, so the graph code
 * can open the settings dialog, ask for a file name and show status text. The dialog and status
 * calls do nothing while Form1 is null.
 */
#include "app/graph_host.h"

#include "dialogkit/file_dialog.h"
#include "app/graph_commands.h"
#include "app/main_window.h"
#include "engine/files/settings_file.h"
#include "graphs/graph_dialog.h"
#include "platform/text.h"

namespace krv {

namespace {

class TMainGraphHost : public TGraphHost {
public:
    void ShowGraphDialog(int code) override {
        if (!Form1) return;
        if (code >= 0) {
            // The krv:: prefix is needed, since the member function of the same name hides the
            // free one.
            krv::ShowGraphDialog(Form1, code);
            return;
        }
        // The graph window waits for this dialog: the dialog takes the input
        // from it, also when a macro's view holds the window modal.
        TGrange& dialog = GraphDialog(Form1);
        const Qt::WindowModality was = dialog.windowModality();
        dialog.setWindowModality(Qt::ApplicationModal);
        krv::ShowGraphDialog(Form1, code);
        // The previous modality is put back so that later openings are not affected.
        dialog.setWindowModality(was);
    }

    bool SaveFileDialog(const std::string& filter, const std::string& defaultExt, std::string& fileName) override {
        TFileDialogSpec spec;
        spec.save = true;
        spec.filter = ToQString(filter);
        spec.defaultExt = ToQString(defaultExt);
        spec.fileName = ShownFileName(fileName);
        const TFileDialogResult r = ExecuteFileDialog(spec);
        PumpMessages();
        // On cancel or an empty name, fileName keeps the caller's value.
        if (!r.ok || r.fileName.isEmpty()) return false;
        fileName = ModelFileName(r.fileName);
        return true;
    }

    void SetStatusText(const std::string& text) override {
        if (Form1) Form1->DoHint(ToQString(text));
    }
};

} // namespace

TGraphHost& MainGraphHost() {
    // Constructed on the first call and shared by all later ones.
    static TMainGraphHost host;
    return host;
}

} // namespace krv
