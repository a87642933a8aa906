/*
 * Lays a worksheet range out on pages and draws them on a printer, into a canvas or nowhere, so
 * that counting and printing follow the same path. PrintPages fills one TLayout, lets Measure set
 * the page geometry, cuts the range into column bands and has LayOutRows walk each band from top
 * to bottom. StartPage opens a page and FinishPage adds header, footer and frames; TPrintJob is
 * begun only at the first wanted page. Scale, metrics, page spans and page number are globals, so
 * one layout must not start inside another.
 */
#include "graphs/print_engine.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

#include "data/exchange_file.h"
#include "dialogkit/file_dialog.h"
#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/sheet/row_text.h"
#include "graphs/graph_window.h"
#include "graphs/print_preview.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/worksheet_window.h"

namespace krv {

int PrintPercent = 100;
bool PrintGrid = false;
bool PrintAbort = false;
TPrintMetrics PrintMetrics;
std::vector<TPageSpan> PageSpans;

// Integer arithmetic drops the fraction: 15 at 90 percent gives 13. PrintPercent must be set
// before Measure, which already scales with it.
int ScaleByPrintPercent(int v) { return v * PrintPercent / 100; }

QPrinter& CurrentPrinter() { return GraphPrinter(); }

std::function<QStringList()> InstalledPrinters = [] { return QPrinterInfo::availablePrinterNames(); };

QString PrinterChoice;

QString PrinterShownName() { return PrinterChoice.isEmpty() ? QString::fromLatin1(PdfPrinterName) : PrinterChoice; }

// Asks for the installed names anew at each call, so a printer removed since it was chosen is
// noticed when the next job begins.
bool PrinterAvailable() { return PrinterChoice.isEmpty() || InstalledPrinters().contains(PrinterChoice); }

std::function<bool(std::string& fileName)> AskPdfFileName = [](std::string& fileName) {
    TFileDialogSpec spec;
    spec.save = true;
    spec.overwritePrompt = true;
    // Says where the pages go: no printer is involved.
    spec.title = QStringLiteral("Print to %1").arg(QLatin1String(PdfPrinterName));
    spec.filter = QStringLiteral("PDF|*.pdf");
    spec.defaultExt = QStringLiteral("pdf");
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok || r.fileName.isEmpty()) return false;
    fileName = ModelFileName(r.fileName);
    return true;
};

// The PDF's bytes into the file beside its target, through its stream: the
// first failed write gives the file its reason and ends the writing.
class TPdfFileDevice : public QIODevice {
public:
    // Opened here because QIODevice refuses writes on a closed device. It only refers to the
    // TReplacingFile, which must outlive it.
    explicit TPdfFileDevice(TReplacingFile& file) : file_(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        // After one short write all later ones are refused, so no bytes follow a gap and the first
        // reason stays the recorded one.
        if (failed_) return -1;
        if (std::fwrite(data, 1, size_t(len), file_.File()) == size_t(len)) return len;
        file_.Failed();
        failed_ = true;
        return -1;
    }

private:
    TReplacingFile& file_;
    bool failed_ = false;
};

TPrintJob::TPrintJob(QPrinter& printer) : printer_(printer) {}

TPrintJob::~TPrintJob() {
    if (canvas_) End(true);
}

// Draws either on the printer itself or, for PDF output, on a writer that feeds pdf_ through
// file_. Each failing way out leaves canvas_ empty, so the destructor has nothing to end.
bool TPrintJob::Begin() {
    if (!PrinterAvailable()) {
        ShowError("Printer not found: " + FromQString(PrinterChoice));
        return false;
    }
    QPaintDevice* device = &printer_;
    if (printer_.outputFormat() == QPrinter::PdfFormat) {
        target_ = FromQString(printer_.outputFileName());
        // A PDF printer must never begin without a file: it would stay active for good.
        if (target_.empty() && !(AskPdfFileName && AskPdfFileName(target_) && !target_.empty())) return false;
        pdf_ = std::make_unique<TReplacingFile>(target_);
        if (!pdf_->File()) {
            // Nothing of the printer failed: the file could not be made.
            const std::string failure = pdf_->FailureText();
            pdf_.reset();
            ShowError(failure);
            return false;
        }
        // The printer's own writer would write the file unseen: ours writes
        // the same pages through a device that sees every failure.
        file_ = std::make_unique<TPdfFileDevice>(*pdf_);
        writer_ = std::make_unique<QPdfWriter>(file_.get());
        // Page layout and resolution are copied before painting starts, because PrintPages sets
        // the viewport in this printer's pixels and another resolution would change the size of
        // the drawing.
        writer_->setPageLayout(printer_.pageLayout());
        writer_->setResolution(printer_.resolution());
        writer_->setTitle(printer_.docName());
        writer_->setCreator(printer_.creator());
        device = writer_.get();
    }
    canvas_ = std::make_unique<TCanvas>(device);
    if (canvas_->Painter().isActive()) return true;
    canvas_.reset();
    End(true);
    ShowError("The printer could not start: nothing was printed");
    return false;
}

bool TPrintJob::NewPage() { return writer_ ? writer_->newPage() : printer_.newPage(); }

void TPrintJob::End(bool aborted) {
    if (canvas_ && aborted && !writer_) printer_.abort();
    // The order matters: the canvas paints on the writer, and the writer passes its last bytes
    // through file_ into pdf_. A commit before both are gone could put an incomplete PDF in place.
    canvas_.reset();
    writer_.reset();
    if (!pdf_) return;
    // The first failed write is the reason, else the commit's.
    const bool failed = !aborted && !pdf_->Commit();
    const std::string failure = failed ? pdf_->FailureText() : std::string();
    file_.reset();
    pdf_.reset();
    if (failed) ShowError(failure);
}

// Replaces codes as it meets them and does not scan the inserted text again, so a # in a file name
// stays. The letter's case does not matter: on page 3, "p. ^p/#" becomes "p. 3/3". A ^ before any
// other character is copied and that character is then looked at by itself, so "^#" gives "^3".
std::string ExpandPrintCodes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? char(std::toupper(uint8_t(text[i + 1]))) : '\0';
        std::string put;
        bool code = true;
        if (c == '#' || (c == '^' && next == 'P')) {
            put = std::to_string(PrintState.PrintPage);
        } else if (c == '@' || (c == '^' && next == 'D')) {
            TodayText(put);
        } else if (c == '^' && next == 'T') {
            NowTimeText(put);
        } else if (c == '^' && next == 'F') {
            std::string name;
            GetSheetFileName(name, 255);
            const size_t cut = name.find_last_of("/\\:");
            put = FileNameText(cut == std::string::npos ? name : name.substr(cut + 1));
        } else {
            code = false;
        }
        if (!code) {
            out += c;
            continue;
        }
        out += put;
        if (c == '^') ++i;
    }
    return out;
}

namespace {

// The state of one layout.
struct TLayout {
    TForm2* sheet = nullptr;
    TGrid* grid = nullptr;
    QPrinter* printer = nullptr;
    // Borrowed from the job or from PrintPages; null when only counting and, on a printer, until
    // the job begins.
    TCanvas* canvas = nullptr;
    std::unique_ptr<TPrintJob> job;
    bool toPrinter = false;
    int page = 0; // -1 all, 0 count, n one
    TRangeRec range;
    int bandFirst = 0, bandLast = 0;
    bool jobBegun = false;
    bool jobFailed = false;
    bool pageOpen = false; // a wanted page is being drawn
    bool wanted = false;
    int x = 0, y = 0;
    int bodyRows = 0; // rows placed on the page after its border rows
    bool breakPending = false;
    // The viewport, in pixels of the canvas or printer, unlike x and y, which are in layout units.
    int x0 = 0, y0 = 0, vw = 0, vh = 0;
    TAbortForm* abortForm = nullptr;
    int pagesDone = 0;

    // Printer pixels to screen pixels: 300 at 600 dpi and 96 ppi is 48. The 64-bit product cannot
    // overflow, and Measure must have set the dpi before the division.
    int ScreenX(int v) const { return int(int64_t(v) * PrintMetrics.screenPPI / PrintMetrics.dpiX); }
    int ScreenY(int v) const { return int(int64_t(v) * PrintMetrics.screenPPI / PrintMetrics.dpiY); }
    int RowH(int r) const { return ScaleByPrintPercent(grid->RowHeight(r)); }
    int ColsWidth(int c1, int c2) const {
        int w = 0;
        // The widths are summed first and scaled once, so rounding costs less than one pixel:
        // three columns of 55 at 90 percent give 148.
        for (int c = c1; c <= c2; ++c) w += grid->ColWidth(c);
        return ScaleByPrintPercent(w);
    }
    bool Drawing() const { return wanted && canvas != nullptr; }
};

// Inches in units of 1/perInch: a margin far past any page (or none at all)
// still gives a defined number.
int InchesToUnits(int perInch, double inches) {
    const double v = perInch * inches;
    return v > 0 ? int(std::min(v, 1e6)) : 0;
}

int ScreenPixelsPerInch() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const int ppi = s ? int(std::lround(s->logicalDotsPerInchY())) : 96;
    return ppi > 0 ? ppi : 96;
}

void Measure(TLayout& L) {
    TPrintMetrics& m = PrintMetrics;
    QPrinter& p = *L.printer;
    // This also clears borderWidth, so PrintPages sets it after this call. Resolutions come first
    // because ScreenX and ScreenY read them from PrintMetrics, and the minimum of 1 keeps their
    // division defined.
    m = TPrintMetrics{};
    m.screenPPI = ScreenPixelsPerInch();
    m.dpiX = std::max(p.logicalDpiX(), 1);
    m.dpiY = std::max(p.logicalDpiY(), 1);
    const QRect paper = p.paperRect(QPrinter::DevicePixel).toRect();
    const QRect pageRect = p.pageRect(QPrinter::DevicePixel).toRect();
    // The strip left of the page rectangle is taken off twice, as if the right side had the same,
    // and the result is held to the printer's own width. The height follows the same rule.
    m.areaW = std::min(paper.width() - 2 * (pageRect.left() - paper.left()), p.width());
    m.areaH = std::min(paper.height() - 2 * (pageRect.top() - paper.top()), p.height());
    // Straight from the packed record: a pointer into it would load unaligned doubles.
    m.marginTop = InchesToUnits(m.dpiY, ActiveSettings.margins[0]);
    m.marginLeft = InchesToUnits(m.dpiX, ActiveSettings.margins[1]);
    m.marginRight = InchesToUnits(m.dpiX, ActiveSettings.margins[2]);
    m.marginBottom = InchesToUnits(m.dpiY, ActiveSettings.margins[3]);
    const int rowHeight = GetDefRowHeight(*L.sheet);
    // The row height counts as 72 to the inch: 12 at 600 dpi and 100 percent is 100 printer
    // pixels, or 16 at 96 ppi.
    m.band = L.ScreenY(ScaleByPrintPercent(m.dpiY * rowHeight / 72));
    // Four bands are set aside: header, gap, gap and footer. With an area 1056 high, margins of 96
    // and a band of 16, the body is 800 high and runs from 128 to 928; the footer takes 944 to
    // 960, where the bottom margin begins.
    m.bodyH = L.ScreenY(m.areaH) - L.ScreenY(m.marginTop) - L.ScreenY(m.marginBottom) - 4 * m.band;
    m.bodyW = L.ScreenX(m.areaW) - L.ScreenX(m.marginLeft) - L.ScreenX(m.marginRight);
    m.bodyLeft = L.ScreenX(m.marginLeft);
    m.bodyTop = L.ScreenY(m.marginTop) + 2 * m.band;
    m.bodyBottom = L.ScreenY(m.marginTop) + m.bodyH + 2 * m.band;
}

// The printable area onto the viewport: on the printer its own size.
void MapPage(TLayout& L) {
    QPainter& p = L.canvas->Painter();
    p.setWindow(0, 0, L.ScreenX(PrintMetrics.areaW) + 1, L.ScreenY(PrintMetrics.areaH) + 1);
    p.setViewport(L.x0, L.y0, L.vw, L.vh);
}

// The text splits at its first two bars: one part is centred, two go left and right, three go
// left, centre and right. rule is 0 for no line, 1 for one along the bottom edge, 2 for the top
// edge.
void DrawHeaderFooter(TLayout& L, const std::string& text, int y, int rule) {
    TCanvas& dc = *L.canvas;
    const TPrintMetrics& m = PrintMetrics;
    const TRect band{m.bodyLeft, y, m.bodyLeft + m.bodyW, y + m.band};
    if (PrintFrame) dc.FrameRect(band, clBlack);
    if (rule) {
        const int thick = std::max(L.ScreenY(m.dpiY / 32), 1);
        const int edge = rule == 1 ? band.bottom : band.top;
        dc.FillRect({band.left, edge - thick / 2, band.right, edge - thick / 2 + thick}, clBlack);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (int n = 0; n < 2; ++n) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos) break;
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(text.substr(start));
    dc.SetFont(MakeCellFont("Arial", ScaleByPrintPercent(GetDefRowHeight(*L.sheet)), 0));
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetTextColor(clBlack);
    auto put = [&](const std::string& part, const TRect& box, unsigned align) {
        // Codes are expanded after the split, so a bar inside an inserted file name cannot shift
        // the parts.
        const std::string s = ExpandPrintCodes(part);
        if (s.empty()) return;
        dc.DrawText(box, s, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    };
    const int right = band.right;
    if (parts.size() == 1) {
        put(parts[0], band, DT_CENTER);
    } else if (parts.size() == 2) {
        put(parts[0], {band.left, y, right / 2, band.bottom}, DT_LEFT);
        put(parts[1], {right / 2, y, right, band.bottom}, DT_RIGHT);
    } else {
        put(parts[0], {band.left, y, right / 3, band.bottom}, DT_LEFT);
        put(parts[1], {right / 3, y, right * 2 / 3, band.bottom}, DT_CENTER);
        put(parts[2], {right * 2 / 3, y, right, band.bottom}, DT_RIGHT);
    }
}

// Has to run before the next StartPage, which raises the page number that header and footer print.
// pageOpen turns a second call, or one for an undrawn page, into nothing.
void FinishPage(TLayout& L) {
    if (!L.pageOpen) return;
    L.pageOpen = false;
    ++L.pagesDone;
    TCanvas& dc = *L.canvas;
    const TPrintMetrics& m = PrintMetrics;
    const TSheetFontRec& f = L.sheet->DefaultFont;
    dc.SetFont(MakeCellFont(f.face, f.height, f.style & 7));
    const TSheetSettings& s = ActiveSettings;
    DrawHeaderFooter(L, s.header.str(), L.ScreenY(m.marginTop), s.headerRule ? 1 : 0);
    DrawHeaderFooter(L, s.footer.str(), L.ScreenY(m.marginTop) + 3 * m.band + m.bodyH, s.footerRule ? 2 : 0);
    if (PrintFrame) {
        dc.FrameRect({0, 0, L.ScreenX(m.areaW), L.ScreenY(m.areaH)}, clBlack);
        dc.FrameRect({m.bodyLeft, m.bodyTop, m.bodyLeft + m.bodyW, m.bodyTop + m.bodyH}, clBlack);
    }
}

// Columns c1..c2 of row r at (x, y); a row taller than what is left of the
// body is cut at its bottom.
void PaintRow(TLayout& L, int r, int c1, int c2, int width) {
    const TRect rect{L.x, L.y, L.x + width, std::min(L.y + L.RowH(r), PrintMetrics.bodyBottom)};
    L.sheet->DrawRowCells(*L.grid, *L.canvas, r, c1, c2, rect, true, PrintPercent);
}

// True when the row was placed (drawn or not); false for a hidden row. The
// range's first cell of the row hides it or breaks the page after it, in
// every column band alike.
bool DrawPrintRow(TLayout& L, int r) {
    if (const PoolRef p = FindCell(r, L.range.col1); p && IsLabelCell(p)) {
        std::string raw;
        CellRawText(p, raw);
        // A label starting with '|' hides its row, and '|::' also asks for a break, which
        // LayOutRows makes at the next row. For a lone '|' position 1 is the string's end, which
        // compare accepts.
        if (!raw.empty() && raw[0] == '|') {
            if (raw.compare(1, 2, "::") == 0) L.breakPending = true;
            return false;
        }
    }
    L.x = PrintMetrics.bodyLeft;
    const TRangeRec& cols = ActiveSettings.ranges[RngBorderCols];
    if (cols.col1 >= 0 && PrintMetrics.borderWidth > 0) {
        if (L.Drawing())
            PaintRow(L, r, std::min(cols.col1, cols.col2), std::max(cols.col1, cols.col2),
                     PrintMetrics.borderWidth);
        L.x += PrintMetrics.borderWidth;
    }
    if (L.Drawing()) PaintRow(L, r, L.bandFirst, L.bandLast, L.ColsWidth(L.bandFirst, L.bandLast));
    // y moves on whether or not the row is drawn, so counting, printing one page and printing all
    // break at the same rows.
    L.y += L.RowH(r);
    return true;
}

bool BeginJob(TLayout& L) {
    L.jobBegun = true;
    auto job = std::make_unique<TPrintJob>(*L.printer);
    if (!job->Begin()) {
        L.jobFailed = true;
        return false;
    }
    L.job = std::move(job);
    L.canvas = &L.job->Canvas();
    return true;
}

// Step b: a new page, with its border rows. False ends the layout.
bool StartPage(TLayout& L) {
    PrintState.PrintPage += 1;
    PrintState.PrintLine = 0;
    L.wanted = L.page < 0 || L.page == PrintState.PrintPage;
    if (L.wanted && L.page != 0) {
        if (L.toPrinter) {
            // The job begins with the first wanted page, so a page number past the end opens no
            // job and asks for no PDF name. A begun job already stands on its first page and needs
            // no NewPage for it.
            if (!L.jobBegun) {
                if (!BeginJob(L)) return false;
            } else if (!L.job->NewPage()) {
                L.jobFailed = true;
                ShowError("The printer failed after " + std::to_string(L.pagesDone) + " pages");
                return false;
            }
        }
        if (L.canvas) {
            MapPage(L);
            L.pageOpen = true;
        }
    }
    // Unwanted pages get a span too, so page n is PageSpans[n - 1]. The rows stay -1 until a body
    // row is placed.
    PageSpans.push_back({-1, -1, L.bandFirst, L.bandLast});
    L.y = PrintMetrics.bodyTop;
    L.bodyRows = 0;
    const TRangeRec& rows = ActiveSettings.ranges[RngBorderRows];
    if (rows.col1 >= 0) {
        for (int r = std::min(rows.row1, rows.row2); r <= std::max(rows.row1, rows.row2); ++r) {
            if (L.y + L.RowH(r) > PrintMetrics.bodyBottom) {
                // Border rows that overfill the body would do so on every page, so PrintAbort ends
                // the remaining column bands as well.
                PrintAbort = true;
                return false;
            }
            DrawPrintRow(L, r);
        }
    }
    return true;
}

void ShowRowProgress(TLayout& L, int r) {
    if (!L.abortForm) return;
    const int first = L.range.row1, last = L.range.row2;
    if (L.page < 0) {
        L.abortForm->ShowProgress(int(std::lround((r - first + 1) * 100.0 / (last - first + 1))), PrintState.PrintLine,
                                  PrintState.PrintPage);
    } else if (L.page == PrintState.PrintPage) {
        L.abortForm->ShowProgress(int(std::lround(PrintState.PrintLine * 100.0 / 66)), PrintState.PrintLine, 1);
    }
}

// Places the rows of one column band. A row that finds no room closes the page and comes round
// again on the next one, so r advances only when its row was handled. The last page is left open
// for PrintPages to finish.
void LayOutRows(TLayout& L) {
    const TPrintMetrics& m = PrintMetrics;
    bool needPage = true;
    for (int r = L.range.row1; r <= L.range.row2;) {
        if (L.toPrinter) {
            // Lets a click on the abort form's button set PrintAbort, which is tested right after.
            QCoreApplication::processEvents();
            if (PrintAbort) return;
        }
        if (needPage) {
            needPage = false;
            if (!StartPage(L)) return;
        }
        PrintState.PrintLine += 1;
        if (L.toPrinter) ShowRowProgress(L, r);
        const bool fits = L.y + L.RowH(r) <= m.bodyBottom;
        // Without the test of bodyRows, a row taller than the body would start new pages for ever.
        if ((!fits || L.breakPending) && L.bodyRows > 0) {
            L.breakPending = false;
            if (L.Drawing()) FinishPage(L);
            needPage = true;
            continue;
        }
        // A row that does not fit an empty page is placed clipped on its own.
        L.breakPending = false;
        if (DrawPrintRow(L, r)) {
            ++L.bodyRows;
            TPageSpan& span = PageSpans.back();
            if (span.firstRow < 0) span.firstRow = r;
            span.lastRow = r;
        }
        ++r;
    }
}

} // namespace

// Even for a single page the whole range is laid out, because where a page starts depends on the
// rows before it. The result therefore counts all pages passed through, not the pages printed.
int PrintPages(int flags, int page, int x0, bool toPrinter, TCanvas* canvas, int height, int width, int y0) {
    PrintState.PrintPage = 0;
    PageSpans.clear();
    TForm2* sheet = ActiveSheet();
    if (!sheet) return 0;
    PrintPercent = std::clamp<int>(ActiveSettings.printScale, MinPrintPercent, MaxPrintPercent);
    if (PrintGrid) flags |= 2;
    TRangeRec range = ActiveSettings.ranges[RngPrint];
    if (!(flags & 1)) MakeRange(range, 0, 0, LastCol, LastRow);
    if (range.col1 < 0) return 0;
    MakeRange(range, std::min(range.col1, range.col2), std::min(range.row1, range.row2),
              std::max(range.col1, range.col2), std::max(range.row1, range.row2));

    TLayout L;
    L.sheet = sheet;
    L.grid = sheet->ActivePane();
    L.printer = &CurrentPrinter();
    L.toPrinter = toPrinter;
    L.page = page;
    L.range = range;
    L.canvas = toPrinter || page == 0 ? nullptr : canvas;
    L.x0 = x0;
    L.y0 = y0;
    L.vw = width;
    L.vh = height;
    Measure(L);
    const TPrintMetrics& m = PrintMetrics;
    if (m.bodyW <= 0 || m.bodyH <= 0) {
        ShowError("The margins leave no room on the page");
        return 0;
    }
    // Set after the last early return, because it is switched off only at the end of the run.
    MonoOutput = PrintMono != 0;
    // Cleared before the abort form shows, so that no press of its button is lost.
    PrintAbort = false;
    if (toPrinter) {
        L.vw = m.areaW;
        L.vh = m.areaH;
        L.x0 = L.y0 = 0;
        L.printer->setDocName(ShownFileName(sheet->Caption()));
        L.abortForm = new TAbortForm(QApplication::activeWindow());
        L.abortForm->SetPrinterName(FromQString(PrinterShownName()));
        L.abortForm->show();
        QCoreApplication::processEvents();
    }
    // A canvas is drawn through an image at least as large as the page's
    // layout units, so that nothing is cut at the canvas's own edges.
    QImage pageImage;
    std::unique_ptr<TCanvas> pageCanvas;
    if (L.canvas && page != 0 && L.vw > 0 && L.vh > 0) {
        pageImage = QImage(std::max(L.vw, L.ScreenX(m.areaW) + 1), std::max(L.vh, L.ScreenY(m.areaH) + 1),
                           QImage::Format_RGB32);
        pageImage.fill(Qt::white);
        pageCanvas = std::make_unique<TCanvas>(&pageImage);
        L.canvas = pageCanvas.get();
        L.x0 = L.y0 = 0;
    }
    // This flag of the sheet's painter carries bit 1, the grid lines; the plain PrintFrame that
    // FinishPage reads is a different variable.
    sheet->Painter.PrintFrame = (flags & 2) != 0;

    const TRangeRec& borderCols = ActiveSettings.ranges[RngBorderCols];
    PrintMetrics.borderWidth =
        borderCols.col1 >= 0 ? L.ColsWidth(std::min(borderCols.col1, borderCols.col2),
                                           std::max(borderCols.col1, borderCols.col2))
                             : 0;
    // Takes as many columns as fit beside the border columns. With a body of 600, a border of 100
    // and columns of 200, the totals run 300, 500, 700, so two columns go in. last starts at
    // first, so a column wider than the body still gets a band and the loop moves on.
    for (int first = range.col1; first <= range.col2 && !PrintAbort && !L.jobFailed;) {
        int last = first, total = PrintMetrics.borderWidth;
        for (int c = first; c <= range.col2; ++c) {
            total += ScaleByPrintPercent(L.grid->ColWidth(c));
            if (total > m.bodyW) break;
            last = c;
        }
        L.bandFirst = first;
        L.bandLast = last;
        LayOutRows(L);
        // LayOutRows closes a page only when another follows, so the last page of the band is
        // closed here.
        if (!PrintAbort && !L.jobFailed && L.page != 0 && L.Drawing()) FinishPage(L);
        first = last + 1;
    }

    if (L.job) L.job->End(PrintAbort || L.jobFailed);
    MonoOutput = false;
    sheet->Painter.PrintFrame = false;
    if (pageCanvas) {
        pageCanvas.reset();
        canvas->BitBlt({x0, y0, x0 + width, y0 + height}, pageImage, 0, 0);
    }
    if (L.abortForm) {
        MessageBeep(0);
        L.abortForm->hide();
        QCoreApplication::processEvents();
        delete L.abortForm;
    }
    return PrintState.PrintPage;
}

int PrintSheetRange(bool useStoredRange) { return PrintPages(useStoredRange ? 1 : 0, -1, 0, true, nullptr, 0, 0, 0); }

int PrintSinglePage(int flags, int page) { return PrintPages(flags, page, 0, true, nullptr, 0, 0, 0); }

void PrintNamedGraph(int index) {
    if (index < 0) return;
    MonoOutput = PrintMono != 0;
    // PrintGraph is given no graph, so the wanted one is put into CurGraph and the former one
    // restored afterwards. Index 0 prints the current graph as it is.
    const TGraphRec saved = CurGraph;
    if (index > 0 && index <= GraphCount) LoadGraphRec(GraphTable[index], CurGraph);
    const TSheetSettings& set = ActiveSettings;
    // Margins go over in hundredths of an inch, 0.75 as 75, in the order left, top, right, bottom,
    // while the settings keep top first.
    PrintGraph(InchesToUnits(100, set.margins[1]), InchesToUnits(100, set.margins[0]),
               InchesToUnits(100, set.margins[2]), InchesToUnits(100, set.margins[3]),
               std::clamp<int>(set.printScale, MinPrintPercent, MaxPrintPercent));
    MessageBeep(0);
    CurGraph = saved;
    MonoOutput = false;
}

bool PrintRangeToFile(const std::string& fileName, const TRangeRec& range) {
    // A range that is not set is no error: no file is made or replaced.
    if (range.col1 < 0) return true;
    const int r1 = std::min(range.row1, range.row2), r2 = std::max(range.row1, range.row2);
    const int c1 = std::min(range.col1, range.col2), c2 = std::max(range.col1, range.col2);
    // Written beside the old file, which a failed write (a full disk) leaves
    // whole: no row of this write is then in any file.
    TReplacingFile out(fileName);
    if (std::FILE* f = out.File()) {
        std::string line;
        for (int r = r1; r <= r2; ++r) {
            RowAsText(line, r, c1, c2);
            // Cuts trailing blanks. For a line of blanks only, npos + 1 wraps to 0 and the whole
            // line is emptied.
            line.erase(line.find_last_not_of(' ') + 1);
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
                out.Failed();
                break;
            }
        }
        if (out.Commit()) return true;
    }
    CalcError = 1;
    ShowError(out.FailureText());
    return false;
}

} // namespace krv
