#pragma once
// The running program with one empty worksheet, its error boxes collected,
// and a way to photograph a dialog into the build tree for a person to look at.
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "app_fixture.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

class ShownSheetFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        Start();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        ASSERT_NE(ActiveSheet(), nullptr);
        ErrorBoxHook = [this](const std::string& text) { errors.push_back(text); };
    }
    void TearDown() override {
        ErrorBoxHook = nullptr;
        AppFixture::TearDown();
    }

    static TRangeRec R(const std::string& text) {
        TRangeRec r;
        CalcError = 0;
        ParseRange(text, r);
        return r;
    }
    static void Put(const std::string& addr, const std::string& text) {
        const TRangeRec r = R(addr);
        PutCellText(text, r.row1, r.col1);
    }
    static TCellRec* At(const std::string& addr) {
        const TRangeRec r = R(addr);
        return Cell(FindCell(r.row1, r.col1));
    }
    static void Select(const std::string& range) { SetGridSelection(R(range)); }

    // Set KRV_SHOTS to a folder to keep a picture of the widget there.
    static void Shot(QWidget* w, const std::string& name) {
        const char* dir = std::getenv("KRV_SHOTS");
        if (!dir) return;
        QCoreApplication::processEvents();
        w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    std::vector<std::string> errors;
};

} // namespace krv
