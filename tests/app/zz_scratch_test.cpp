/*
 * Puts a number, a label and a formula into the started main window, prints its window and
 * calculation state to stderr and saves a picture of it, for reading by eye.
 */
#include "tests/app/app_fixture.h"
#include "engine/cell_entry.h"
#include "engine/cell_store.h"
#include "sheetview/worksheet_window.h"
#include <QMdiArea>
namespace krv {
TEST_F(AppFixture, ZZShot) {
    Start();
    form->resize(1000, 600);
    fprintf(stderr, "isActive=%d\n", form->isActiveWindow());
    fprintf(stderr, "active=%p windows=%zu activeSub=%p cur=%p CellTable=%p\n", (void*)ActiveSheet(), SheetWindows().size(), (void*)form->MdiArea->activeSubWindow(), (void*)form->MdiArea->currentSubWindow(), (void*)CellTable);
    PutCellText("123.5", 0, 0);
    PutCellText("Hello", 1, 0);
    // Row 2, column 1 is B3; its formula doubles the 123.5 in A1, giving 247.
    PutCellText("+A1*2", 2, 1);
    fprintf(stderr, "calc=%d err=%s\n", CalcError, ErrorText.c_str());
    form->RefreshActiveView();
    QCoreApplication::processEvents();
    fprintf(stderr, "panel3=%s\n", form->Panel3->Caption().toStdString().c_str());
    form->grab().save("/tmp/shot.png");
}
}
