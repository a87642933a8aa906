#pragma once
// The print engine: lays a range of the active worksheet out on pages (header
// and footer bands, repeated border rows and columns, column bands, forced
// breaks) and renders it on the printer, on a canvas (the preview) or not at
// all (counting pages); prints named graphs; writes a range to a text file.
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/records.h"
#include "platform/canvas.h"

class QPdfWriter;
class QPrinter;

namespace krv {

class TForm2;
class TReplacingFile;
class TPdfFileDevice;

// The text scale of the layout running or last run, in percent.
extern int PrintPercent;
// Grid lines on printed cells ("Show Grid").
extern bool PrintGrid;
// Ends the layout before the next row.
extern bool PrintAbort;
// The text scales a layout accepts; a stored scale outside is clamped.
constexpr int MinPrintPercent = 10;
constexpr int MaxPrintPercent = 300;

int ScaleByPrintPercent(int v);

// The geometry of the last layout. Printer pixels: dpi, printable area and
// margins; everything else in screen pixels, the unit of the pane's sizes.
struct TPrintMetrics {
    int screenPPI = 96;
    int dpiX = 0, dpiY = 0;
    int areaW = 0, areaH = 0;
    int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    int band = 0;
    int bodyW = 0, bodyH = 0;
    int bodyLeft = 0, bodyTop = 0, bodyBottom = 0;
    int borderWidth = 0;
};
extern TPrintMetrics PrintMetrics;

// What one page of the last layout holds: its body rows (border rows not
// counted) and its column band.
struct TPageSpan {
    int firstRow = -1, lastRow = -1;
    int firstCol = 0, lastCol = 0;
};
extern std::vector<TPageSpan> PageSpans;

// flags: bit 0 the stored print range (else the used area), bit 1 grid
// lines. page: -1 all, 0 count only, n one page. Not toPrinter: the
// printable area is mapped onto the viewport (x0, y0, width, height) of the
// canvas. The number of pages laid out.
int PrintPages(int flags, int page, int x0, bool toPrinter, TCanvas* canvas, int height, int width, int y0);
int PrintSheetRange(bool useStoredRange);
int PrintSinglePage(int flags, int page);
void PrintNamedGraph(int index);
// Each row of the range as a fixed-width line, written beside the file and
// put in its place whole. False (with a message that says why and whether
// the old file was kept, and CalcError set) when the file could not be
// written.
bool PrintRangeToFile(const std::string& fileName, const TRangeRec& range);

// The header and footer codes: # and ^P the page, @ and ^D today, ^T the
// time, ^F the file name without its directory.
std::string ExpandPrintCodes(const std::string& text);

// The printer pages go to (the graphs' printer). A printer of the system
// that is no longer installed is refused with a message.
QPrinter& CurrentPrinter();
// The printers of the system (from CUPS); replaceable for tests.
extern std::function<QStringList()> InstalledPrinters;
// The printer the user chose; empty for the PDF file printer offered when
// none is installed.
extern QString PrinterChoice;
constexpr const char* PdfPrinterName = "PDF file";
// The chosen printer's name as shown to the user.
QString PrinterShownName();
// The PDF file printer, or a chosen printer that is still installed.
bool PrinterAvailable();
// Where the PDF file printer writes a job: true with the name. The
// program's asker is a save dialog over the active window, which confirms
// before it replaces a file; replaceable for tests.
extern std::function<bool(std::string& fileName)> AskPdfFileName;

// One job on a printer. A PDF printer without a file of its own (the PDF
// file printer) asks for one for every job. A PDF is written (by the
// program's own PDF writer, with the printer's page and resolution) beside
// its file and takes the file's place only when the job ends whole and every
// write went through: an aborted job or a full disk leaves no partial PDF,
// and the file it was to replace stays.
class TPrintJob {
public:
    explicit TPrintJob(QPrinter& printer);
    // A job not ended is ended as aborted.
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;
    // False when no file was named, or, with a message, when the printer is
    // gone, its PDF file cannot be made ("Cannot write <file>: <reason>") or
    // the printer could not start; the printer is left ready for the next job.
    bool Begin();
    TCanvas& Canvas() { return *canvas_; }
    // The next page of the job; false when the printer failed.
    bool NewPage();
    // An aborted job keeps nothing of what it printed; a PDF that could not
    // be written whole says why ("Cannot write <file>: <reason>").
    void End(bool aborted);

private:
    QPrinter& printer_;
    std::string target_;
    std::unique_ptr<TReplacingFile> pdf_;
    std::unique_ptr<TPdfFileDevice> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<TCanvas> canvas_;
};

} // namespace krv
