#include "app/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "dialogkit/dialog_kit.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "platform/typed_keys.h"

namespace krv {

namespace {

QPointer<THelpViewer> Viewer;

const QString HelpDir = QStringLiteral(":/help");

bool IsPage(const QUrl& url) { return url.path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive); }

// Each heading becomes an anchor of its own name, so that the pages' links
// to sections ("exchange.md#the-clipboard") land on them. The anchors are
// part of loading the page, not an edit of it: an edited page would be
// loaded and laid out again by every link to a section of it.
void AddHeadingAnchors(QTextDocument& doc) {
    const QSignalBlocker loading(doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 0)
            continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorNames({HeadingAnchor(b.text())});
        c.mergeCharFormat(f);
    }
}

// A search's words: the text split at its blanks.
QStringList SearchWords(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The words one after the other, whatever stands between them that is no
// letter or digit: "range name" finds "Range > Name".
QRegularExpression WordsInARow(const QStringList& words) {
    QStringList parts;
    for (const QString& w : words)
        parts += QRegularExpression::escape(w);
    return QRegularExpression(parts.join(QStringLiteral("[^\\p{L}\\p{N}]+")),
                              QRegularExpression::CaseInsensitiveOption);
}

bool HoldsAll(const QString& text, const QStringList& words) {
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); });
}

// A piece of the line around the place at..at + length, which is marked.
QString Snippet(const QString& line, int at, int length) {
    constexpr int Around = 60;
    const int from = std::max(0, at - Around);
    const int to = std::min(int(line.size()), at + length + Around);
    return (from > 0 ? QStringLiteral("...") : QString()) + line.mid(from, at - from).toHtmlEscaped() +
           QStringLiteral("<b>") + line.mid(at, length).toHtmlEscaped() + QStringLiteral("</b>") +
           line.mid(at + length, to - at - length).toHtmlEscaped() + (to < line.size() ? QStringLiteral("...") : QString());
}

// How well a section answers a search, best first: its heading holds the
// words in a row, a paragraph of it does, a paragraph holds them all, or
// only the section as a whole.
enum class TFit { Heading, Row, Paragraph, Section, None };

struct TSectionHit {
    TFit fit = TFit::None;
    QString snippet;
};

// The section of heading and paragraphs against the words; its snippet
// comes from the first paragraph with the words in a row, else with all of
// them, else with the first word.
TSectionHit MatchSection(const QString& heading, const QStringList& paragraphs, const QStringList& words) {
    TSectionHit hit;
    if (words.isEmpty() || !HoldsAll(heading + QLatin1Char('\n') + paragraphs.join(QLatin1Char('\n')), words))
        return hit;
    const QRegularExpression row = WordsInARow(words);
    const auto inRow = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const QString& p) { return p.contains(row); });
    const auto allIn = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const QString& p) { return HoldsAll(p, words); });
    const auto firstIn = std::find_if(paragraphs.begin(), paragraphs.end(),
                                      [&](const QString& p) { return p.contains(words.first(), Qt::CaseInsensitive); });
    const auto none = paragraphs.end();
    hit.fit = heading.contains(row) ? TFit::Heading
              : inRow != none       ? TFit::Row
              : allIn != none       ? TFit::Paragraph
                                    : TFit::Section;
    const auto p = inRow != none ? inRow : allIn != none ? allIn : firstIn;
    if (p == none) {
        hit.snippet = heading.toHtmlEscaped();
    } else if (const QRegularExpressionMatch m = row.match(*p); m.hasMatch()) {
        hit.snippet = Snippet(*p, int(m.capturedStart()), int(m.capturedLength()));
    } else {
        hit.snippet = Snippet(*p, int(p->indexOf(words.first(), 0, Qt::CaseInsensitive)), int(words.first().size()));
    }
    return hit;
}

// The results page of a search: every section of every page that holds all
// the words, each a link to it with the paragraph that holds them, best first.
QString SearchResults(const QString& text) {
    const QStringList words = SearchWords(text);
    std::vector<std::pair<TFit, QString>> rows;
    for (const QString& name : QDir(HelpDir).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile file(HelpDir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextDocument doc;
        doc.setMarkdown(QString::fromUtf8(file.readAll()));
        QString title, section;
        QStringList paragraphs;
        auto flush = [&] {
            const TSectionHit hit = MatchSection(section, paragraphs, words);
            paragraphs.clear();
            if (hit.fit == TFit::None)
                return;
            const QString where = section == title ? title : title + QStringLiteral(" > ") + section;
            rows.emplace_back(hit.fit, QStringLiteral("<li><a href=\"qrc%1/%2#%3\">%4</a><br>%5</li>")
                                           .arg(HelpDir, name, HeadingAnchor(section), where.toHtmlEscaped(), hit.snippet));
        };
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() > 0) {
                flush();
                section = b.text();
                if (title.isEmpty())
                    title = section;
            } else {
                paragraphs += b.text();
            }
        }
        flush();
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString list;
    for (const auto& row : rows)
        list += row.second;
    const int found = int(rows.size());
    const QString head = QStringLiteral("<h1>Search: %1</h1>").arg(text.toHtmlEscaped());
    if (found == 0)
        return head + QStringLiteral("<p>No page holds \"%1\".</p>").arg(text.toHtmlEscaped());
    return head + QStringLiteral("<p>Found in %1 %2:</p><ul>%3</ul>")
                      .arg(found)
                      .arg(found == 1 ? QStringLiteral("section") : QStringLiteral("sections"), list);
}

// The help pages and their pictures: a file on disk only when it is a
// regular file, as a page may name a FIFO or a device (<img src="/dev/zero">).
class THelpText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == HelpSearchScheme)
            return SearchResults(name.path());
        // A name without a scheme is a path on disk, as the base class takes it.
        const QUrl url = source().resolved(name);
        if (!url.isLocalFile() && !url.scheme().isEmpty())
            return QTextBrowser::loadResource(type, name);
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        QFile file;
        if (OpenRegularFile(QFile::encodeName(path).toStdString(), file))
            return file.readAll();
        // Something that stands for nothing, as an empty answer would make the
        // document read the file itself, and a picture that is no image would
        // make it load the file by its name.
        if (type == QTextDocument::ImageResource) {
            QImage none(1, 1, QImage::Format_ARGB32);
            none.fill(Qt::transparent);
            return none;
        }
        return QByteArray();
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        const QUrl from = source();
        QTextBrowser::doSetSource(name, IsPage(name) ? QTextDocument::MarkdownResource : type);
        if (!IsPage(name))
            return;
        AddHeadingAnchors(*document());
        if (name.hasFragment())
            scrollToAnchor(name.fragment());
        // Come from a search: the first place of its section that holds the
        // words in a row is marked, else the first that holds the first word.
        if (from.scheme() != HelpSearchScheme)
            return;
        QTextCursor start(document());
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() > 0 && HeadingAnchor(b.text()) == name.fragment()) {
                start = QTextCursor(b);
                break;
            }
        const QStringList words = SearchWords(from.path());
        if (words.isEmpty())
            return;
        QTextCursor hit = document()->find(WordsInARow(words), start);
        if (hit.isNull())
            hit = document()->find(words.first(), start);
        if (!hit.isNull()) {
            setTextCursor(hit);
            ensureCursorVisible();
        }
    }
};

} // namespace

QString HeadingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
        else if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
    }
    return anchor;
}

THelpViewer::THelpViewer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("KORVEL Help"));
    setModal(false);
    resize(760, 600);
    auto* column = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    QPushButton* contents = DialogButton(this, "&Contents", [this] { browser_->home(); });
    QPushButton* back = DialogButton(this, "&Back", [this] { browser_->backward(); });
    QPushButton* close = DialogButton(this, "C&lose", [this] { this->close(); });
    // Enter belongs to the search field: no button takes it as the default.
    for (QPushButton* button : {contents, back, close})
        button->setAutoDefault(false);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("HelpSearch"));
    search_->setPlaceholderText(QStringLiteral("a word, then Enter"));
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    searchLabel->setBuddy(search_);
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addSpacing(12);
    buttons->addWidget(searchLabel);
    buttons->addWidget(search_, 1);
    buttons->addSpacing(12);
    buttons->addWidget(close);
    column->addLayout(buttons);
    browser_ = new THelpText(this);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenExternalLinks(false);
    column->addWidget(browser_, 1);
}

void THelpViewer::ShowIndex(const std::string& fileName) {
    const QString path = ShownFileName(fileName);
    if (!QFile::exists(path)) {
        browser_->clear();
        browser_->setPlainText(QStringLiteral("The help file %1 cannot be found.").arg(path));
        return;
    }
    const QUrl url = path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    browser_->setSource(url, QTextDocument::HtmlResource);
    browser_->home();
}

void THelpViewer::Search(const QString& text) {
    const QString word = text.trimmed();
    if (word.isEmpty())
        return;
    QUrl url;
    url.setScheme(HelpSearchScheme);
    url.setPath(word);
    browser_->setSource(url, QTextDocument::HtmlResource);
}

void ShowHelpFile() {
    THelpViewer& viewer = KeptDialog(Viewer, Form1);
    viewer.ShowIndex(BuiltInHelpFile);
    viewer.show();
    viewer.raise();
    GiveKeysTo(&viewer);
    // The keys go to Search, as the first page says, ready for a new word.
    viewer.SearchField()->setFocus(Qt::OtherFocusReason);
    viewer.SearchField()->selectAll();
}

THelpViewer* HelpViewer() { return Viewer; }

} // namespace krv
