/*
 * Offers a TMemo clipboards of different kinds and checks that only text/plain goes in, at the
 * cursor. The clipboard is shared by the whole program, so a test fills it right before each paste
 * instead of relying on what an earlier one left. The second test sends the same keys to the memo
 * inside a TBardlg.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "controls/macro_button_dialog.h"
#include "controls/memo_field.h"

namespace krv {
namespace {

// What the clipboard holds: data with no format at all is what the X
// clipboard offers when no program owns it.
QMimeData* Offer(const char* format, const QByteArray& bytes) {
    // QClipboard::setMimeData takes ownership of the object, so the callers don't delete it.
    auto* data = new QMimeData;
    if (format) data->setData(QString::fromLatin1(format), bytes);
    return data;
}

class MemoField : public ControlTest {};

TEST_F(MemoField, PasteTakesOnlyTheClipboardsTextAndSurvivesDataWithNoFormat) {
    const struct {
        const char* format;
        QByteArray bytes;
        QString after; // the field's text after "x|" and a paste at the bar
    } cases[] = {
        {nullptr, {}, QStringLiteral("xy")},
        {"text/plain", "", QStringLiteral("xy")},
        {"text/plain", "ab\ncd", QStringLiteral("xab\ncdy")},
        {"text/html", "<b>bold</b>", QStringLiteral("xy")},
        {"image/png", "\x89PNG", QStringLiteral("xy")},
    };
    auto* memo = new TMemo(&window);
    Show();
    memo->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "no format");
        // Pass 0 goes through key handling, pass 1 calls paste() directly. Text and cursor are set
        // again each time, because a paste may have changed both.
        for (int how = 0; how < 2; ++how) {
            memo->setPlainText(QStringLiteral("xy"));
            QTextCursor cursor = memo->textCursor();
            cursor.setPosition(1);
            memo->setTextCursor(cursor);
            QGuiApplication::clipboard()->setMimeData(Offer(c.format, c.bytes));
            if (how == 0)
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            else
                memo->paste();
            EXPECT_EQ(memo->toPlainText(), c.after) << how;
        }
    }
}

TEST_F(MemoField, DefineButtonsMacroTakesAPasteFromAnEmptyClipboard) {
    TBardlg d(&window);
    d.show();
    d.Memo1->setFocus();
    d.Memo1->setPlainText(QStringLiteral("{CALC}"));
    d.Memo1->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(d.Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("{CALC}"));
    // Real text after the empty paste shows that the key works and that the cursor still stands at
    // the end.
    QGuiApplication::clipboard()->setText(QStringLiteral("~"));
    QTest::keyClick(d.Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("{CALC}~"));
}

} // namespace
} // namespace krv
