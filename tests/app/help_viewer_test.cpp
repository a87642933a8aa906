// The help: the pages of docs/ as the program shows them, every page and
// section its links name, and the search over all pages; and the tips file
// the program ships, or a message when there is none.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <map>
#include <memory>
#include <set>

#include "app/help_viewer.h"
#include "app/message_boxes.h"
#include "dialogs/tips_window.h"
#include "engine/formula/function_catalogue.h"
#include "sheetview/grid.h"
#include "tests/app/app_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

const QString Docs = QStringLiteral(KRV_SOURCE_DIR "/docs/");

// A page of docs/ as the Markdown reads.
QString DocsText(const QString& page) {
    QFile file(Docs + page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(file.readAll()));
    return doc.toPlainText();
}

// The links of the shown page.
QStringList Links(const QTextDocument& doc) {
    QStringList links;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                links += href;
    return links;
}

bool HasAnchor(const QTextDocument& doc, const QString& name) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
    return false;
}

class Help : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        Start();
        RunRow(*form, "Contents1");
        QCoreApplication::processEvents();
        ASSERT_NE(HelpViewer(), nullptr);
        browser = HelpViewer()->Browser();
    }
    QTextBrowser* browser = nullptr;
};

TEST_F(Help, ShowsTheDocsPagesAndItsLinksReachEveryPageAndSection) {
    EXPECT_TRUE(HelpViewer()->isVisible());
    EXPECT_EQ(browser->toPlainText(), DocsText(QStringLiteral("README.md")));
    // Every page the links lead to, from the contents on, shows its docs/ text.
    std::set<QString> seen;
    std::map<QString, std::set<QString>> sections; // page -> anchors linked to
    std::map<QString, std::unique_ptr<QTextDocument>> shown; // page -> as the help showed it
    std::vector<QUrl> pending{browser->source()};
    while (!pending.empty()) {
        const QUrl page = pending.back();
        pending.pop_back();
        if (!seen.insert(page.fileName()).second)
            continue;
        browser->setSource(page);
        EXPECT_EQ(browser->toPlainText(), DocsText(page.fileName())) << page.toString().toStdString();
        shown[page.fileName()].reset(browser->document()->clone());
        for (const QString& link : Links(*browser->document())) {
            const QUrl target = browser->source().resolved(QUrl(link));
            const std::string from = page.fileName().toStdString() + " -> " + link.toStdString();
            ASSERT_EQ(target.scheme(), QStringLiteral("qrc")) << from;
            ASSERT_TRUE(QFile::exists(QLatin1Char(':') + target.path())) << from;
            if (target.hasFragment())
                sections[target.fileName()].insert(target.fragment());
            QUrl bare = target;
            bare.setFragment(QString());
            pending.push_back(bare);
        }
    }
    // The pages for users are all built in and all reached.
    QSet<QString> docs;
    for (const QString& name : QDir(Docs).entryList({QStringLiteral("*.md")}, QDir::Files))
        docs.insert(name);
    docs.remove(QStringLiteral("architecture.md")); // for the developers
    docs.remove(QStringLiteral("performance.md"));
    const QStringList builtIn = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.md")}, QDir::Files);
    EXPECT_EQ(QSet<QString>(builtIn.begin(), builtIn.end()), docs);
    EXPECT_EQ(seen.size(), size_t(docs.size()));
    for (const QString& page : docs)
        EXPECT_TRUE(seen.count(page)) << page.toStdString() << " is not reached from the contents";
    // Every section a link names is there, on its page as the help shows it.
    for (const auto& [page, anchors] : sections) {
        ASSERT_TRUE(shown.count(page)) << page.toStdString();
        for (const QString& anchor : anchors)
            EXPECT_TRUE(HasAnchor(*shown[page], anchor)) << page.toStdString() << "#" << anchor.toStdString();
    }
    browser->setSource(QUrl(QStringLiteral("qrc:/help/using.md#files-next-to-the-program")));
    QCoreApplication::processEvents();
    EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "a link to the last section stays at the top";
    // Contents goes back to the first page.
    for (QPushButton* button : HelpViewer()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Contents"))
            button->click();
    EXPECT_EQ(browser->toPlainText(), DocsText(QStringLiteral("README.md")));
}

TEST_F(Help, ALinkToASectionOfTheShownPageScrollsThereWithoutLoadingThePageAgain) {
    browser->setSource(QUrl(QStringLiteral("qrc:/help/using.md")));
    // A page loaded again has blocks of its own, without this mark.
    browser->document()->firstBlock().setUserState(1);
    browser->setSource(QUrl(QStringLiteral("qrc:/help/using.md#files-next-to-the-program")));
    QCoreApplication::processEvents();
    EXPECT_EQ(browser->document()->firstBlock().userState(), 1) << "the page was loaded again";
    EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "the link stays at the top";
    EXPECT_TRUE(HasAnchor(*browser->document(), QStringLiteral("files-next-to-the-program")));
}

TEST_F(Help, HeadingsAreNamedAsTheLinksNameThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"Data and Array dialogs", "data-and-array-dialogs"},
        {"Input, menus and sound", "input-menus-and-sound"},
        {"Cells, ranges and data", "cells-ranges-and-data"},
        {"@functions", "functions"},
        {"Files next to the program", "files-next-to-the-program"},
    };
    for (const auto& [heading, anchor] : cases)
        EXPECT_EQ(HeadingAnchor(QString::fromLatin1(heading)), QString::fromLatin1(anchor)) << heading;
}

TEST_F(Help, SearchListsEverySectionThatHoldsTheWordAndMarksItThere) {
    // Typed into the search field, in any letter case.
    QLineEdit* field = HelpViewer()->SearchField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("macros.btn"));
    QTest::keyClick(field, Qt::Key_Return);
    const QString results = browser->toPlainText();
    EXPECT_TRUE(results.startsWith(QStringLiteral("Search: macros.btn"))) << results.toStdString();
    const QStringList links = Links(*browser->document());
    EXPECT_TRUE(links.contains(QStringLiteral("qrc:/help/using.md#files-next-to-the-program"))) << results.toStdString();
    EXPECT_TRUE(links.contains(QStringLiteral("qrc:/help/using.md#the-bars"))) << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("Found in %1 sections").arg(links.size()))) << results.toStdString();
    // Following a result opens the page there with the word marked.
    browser->setSource(QUrl(QStringLiteral("qrc:/help/using.md#files-next-to-the-program")));
    EXPECT_EQ(browser->toPlainText(), DocsText(QStringLiteral("using.md")));
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("MACROS.BTN"));
    EXPECT_GT(browser->textCursor().position(), browser->toPlainText().indexOf(QStringLiteral("Files next to the program")));
    // Back returns to the results.
    browser->backward();
    EXPECT_EQ(browser->toPlainText(), results);
    // Every @function is found, in its family's section.
    HelpViewer()->Search(QStringLiteral("@POISSON"));
    EXPECT_TRUE(Links(*browser->document()).contains(QStringLiteral("qrc:/help/functions.md#special-functions")));
    HelpViewer()->Search(QStringLiteral("  xyzzyq "));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("No page holds \"xyzzyq\"."))) << browser->toPlainText().toStdString();
    EXPECT_TRUE(Links(*browser->document()).isEmpty());
}

// A search of several words lists the sections that hold them all, the
// one whose heading holds them in a row first, then those with a paragraph
// that does; a section that lacks one of the words is not listed.
TEST_F(Help, SearchOfSeveralWordsFindsTheSectionsThatHoldThemAll) {
    const struct {
        const char* words;
        const char* first; // the first result, when one must be
        const char* also;  // a section found with the words apart
    } cases[] = {
        {"range name", "qrc:/help/using.md#range--name", "qrc:/help/using.md#menus"},
        {"date format", "qrc:/help/using.md#date-formats", "qrc:/help/using.md#entering"},
        {"Date  Format", "qrc:/help/using.md#date-formats", "qrc:/help/functions.md#dates-and-times"},
        {"sort descending", nullptr, "qrc:/help/data-tools.md#sort"},
    };
    for (const auto& c : cases) {
        HelpViewer()->Search(QString::fromLatin1(c.words));
        QStringList links = Links(*browser->document());
        const std::string shown = std::string(c.words) + ": " + browser->toPlainText().toStdString();
        ASSERT_FALSE(links.isEmpty()) << shown;
        if (c.first) {
            EXPECT_EQ(links.first(), QString::fromLatin1(c.first)) << shown;
        }
        EXPECT_TRUE(links.contains(QString::fromLatin1(c.also))) << shown;
        EXPECT_EQ(links.removeDuplicates(), 0) << shown;
    }
    // The words in a row are marked where the result leads.
    HelpViewer()->Search(QStringLiteral("range name"));
    browser->setSource(QUrl(QStringLiteral("qrc:/help/using.md#range--name")));
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("Range > Name"));
    // A section needs every word.
    HelpViewer()->Search(QStringLiteral("macro xyzzyq"));
    EXPECT_TRUE(Links(*browser->document()).isEmpty()) << browser->toPlainText().toStdString();
}

// F1 in the sheet opens the help with the keys in Search, as its first page
// says; pressed again with the help open beside the sheet, the keys go back
// there and a new word replaces the last.
class HelpKeys : public AppFixture {};

TEST_F(HelpKeys, F1OpensTheHelpWithTheKeysInSearch) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
    Start();
    // The offscreen platform may leave a window active to itself only.
    auto activate = [](QWidget* w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w) || !w->isActiveWindow())
            QApplication::setActiveWindow(w);
    };
    for (int time = 1; time <= 2; ++time) {
        activate(form);
        ActiveGrid()->FocusGrid();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        ASSERT_NE(HelpViewer(), nullptr);
        ASSERT_TRUE(HelpViewer()->isVisible());
        // The keys go where the help window keeps its focus.
        EXPECT_EQ(HelpViewer()->focusWidget(), HelpViewer()->SearchField()) << "time " << time;
        activate(HelpViewer());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("range name"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(HelpViewer()->Browser()->toPlainText().startsWith(QStringLiteral("Search: range name\n"))) << time;
        // Read on in the text before the next F1.
        HelpViewer()->Browser()->setFocus();
    }
}

TEST_F(Help, EveryFunctionHasItsLineInTheHelp) {
    QFile file(QStringLiteral(":/help/functions.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The @functions: every named opcode after the operators.
    for (int op = OpFactorial + 1; op <= FuncNameCount; ++op) {
        const std::string name = FuncName(op);
        if (name.empty()) continue;
        const QString call = QLatin1Char('@') + QString::fromStdString(name);
        // Named with its arguments, as `@NAME(` or, without any, `@NAME`.
        const bool none = OpClass[size_t(op)] == ClassFunc0;
        EXPECT_TRUE(text.contains(QLatin1Char('`') + call + (none ? QStringLiteral("`") : QStringLiteral("("))))
            << call.toStdString();
    }
}

TEST_F(Help, EveryShippedTipShowsWholeWithItsTitle) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(KRV_SOURCE_DIR "/resources/tips/KRV.TPS"), QString::fromStdString(TipsFileName())));
    TTip tip;
    ASSERT_TRUE(ReadTip(TipsFileName(), 0, tip));
    ASSERT_GT(tip.count, 0);
    TTipform w(form);
    std::set<QString> titles;
    for (int n = 1; n <= tip.count + 1; ++n) {
        ASSERT_TRUE(ReadTip(TipsFileName(), n, tip));
        // The count line counts the tips: none more, none fewer.
        EXPECT_EQ(tip.found, n <= tip.count) << "tip " << n;
        if (!tip.found)
            break;
        w.Label1->clear();
        w.TipShow(n);
        EXPECT_FALSE(w.Label1->text().trimmed().isEmpty()) << "tip " << n;
        EXPECT_TRUE(titles.insert(w.Label1->text()).second) << "two tips titled " << w.Label1->text().toStdString();
        ASSERT_GT(w.ListBox1->count(), 0) << "tip " << n << " has no text";
        // All of it in view: the list does not scroll.
        EXPECT_LE(w.ListBox1->count() * w.ListBox1->sizeHintForRow(0), w.ListBox1->height())
            << w.Label1->text().toStdString() << " needs " << w.ListBox1->count() << " lines";
    }
}

TEST_F(Help, HelpTipsWithoutATipsFileSaysSo) {
    std::vector<std::string> messages;
    ErrorBoxHook = [&](const std::string& text) { messages.push_back(text); };
    RunRow(*form, "Tips1");
    ErrorBoxHook = nullptr;
    EXPECT_EQ(messages, std::vector<std::string>{"No tips to show: the tips file " + dir + "KRV.TPS is not there."});
}

} // namespace
} // namespace krv
