/*
 * Keeps the sizes of a row of entries, columns when dir_ is 0 and rows otherwise, and draws them
 * as a header strip that can be clicked, dragged and resized. Sizes are stored in compact units,
 * and CalcPositions turns them into running pixel positions on which painting, hit tests and
 * scrolling all rest. A raw store only marks the positions stale, and the next reader rebuilds
 * them through Ensure. Size array and stale mark can be shared between headers. A press begins
 * either a resize or a span of entries, and moves and release follow that choice until the
 * callbacks report the result.
 */
#include "sheetview/grid_header.h"

#include <algorithm>

#include "platform/beep.h"

namespace krv {

namespace {
// Pixels on either side of a boundary that still count as hitting it.
constexpr int BoundarySlack = 3;
} // namespace

TCheader::TCheader(QWidget* parent) : TCustomControl(parent) {
    resize(200, 20);
    AllocSizes();
}

std::string TCheader::ColumnLabel(int n) {
    int k = n - 1;
    if (k < 0)
        return {};
    if (k < 26)
        return std::string(1, char(65 + k));
    return std::string{char(64 + k / 26), char(65 + k % 26)};
}

// ---- sizes

void TCheader::AllocSizes() {
    sizes_ = std::make_shared<TSizeArray>(maxCols_);
    CalcPositions();
}

void TCheader::FreeSizes() {
    if (!shared_)
        sizes_.reset();
}

// FreeSizes must run before shared_ is set, because it does nothing for a shared array.
void TCheader::UseSizes(std::shared_ptr<TSizeArray> sizes) {
    FreeSizes();
    shared_ = true;
    sizes_ = std::move(sizes);
    Invalidate();
}

// Lets const readers rebuild positions on demand, so a long run of StoreSize calls costs one
// recalculation.
void TCheader::Ensure() const {
    if (sizes_ && sizes_->stale)
        const_cast<TCheader*>(this)->CalcPositions();
}

// positions[i] is the pixel where entry i starts: sizes 64, 64, 80 give 0, 64, 128, 208. It adds
// the rounded sizes from GetSize, so positions agree with what is drawn at any scale. GetSize does
// not read positions, so there is no recursion.
void TCheader::CalcPositions() {
    if (!sizes_)
        return;
    auto& pos = sizes_->positions;
    const int n = int(pos.size());
    if (n == 0)
        return;
    pos[0] = 0;
    for (int i = 1; i < n; ++i)
        pos[size_t(i)] = pos[size_t(i - 1)] + GetSize(i - 1);
    sizes_->stale = false;
}

// Anything out of range, or no array at all, reads as the default size.
int TCheader::StoredSize(int i) const {
    if (!sizes_ || i < 0 || i >= int(sizes_->sizes.size()))
        return DefaultSizeMarker;
    return sizes_->sizes[size_t(i)];
}

int TCheader::GetSize(int i) const {
    // Past the array each entry has a fixed size that ignores the scale. Pos uses the same
    // numbers, and the two must stay equal.
    if (i > maxCols_)
        return dir_ == 0 ? 2032 : 254;
    int e = StoredSize(i);
    // Columns are stored in units of 8 pixels, rows in pixels. Adding 50 rounds the scaled size: 9
    // units at 75 % are (72 * 75 + 50) / 100 = 54.
    int u = (i < 0 || e == DefaultSizeMarker) ? defwidth_ : (dir_ == 0 ? 8 * e : e);
    return (u * scale_ + 50) / 100;
}

int TCheader::SizePos(int i) const {
    if (!sizes_ || sizes_->positions.empty())
        return 0;
    Ensure();
    i = std::clamp(i, 0, int(sizes_->positions.size()) - 1);
    return sizes_->positions[size_t(i)];
}

// Like SizePos, but goes on past the array instead of stopping at its end, in 64 bits for large
// indexes.
int64_t TCheader::Pos(int i) const {
    if (!sizes_ || sizes_->positions.empty())
        return 0;
    const int last = int(sizes_->positions.size()) - 1;
    if (i <= last)
        return SizePos(i);
    return int64_t(SizePos(last)) + int64_t(i - last) * (dir_ == 0 ? 2032 : 254);
}

// The way back from screen pixels to stored units, rounding down: a column dragged to 70 pixels at
// 100 % stores 8 units and shows 64.
void TCheader::SetSize(int i, int pixels) {
    if (i < 0 || i > maxCols_ || !sizes_)
        return;
    int units = pixels * 100 / scale_;
    if (units < 0)
        units = 0;
    if (dir_ == 0)
        units /= 8;
    // 255 is the default marker and files keep one byte: stop at 254.
    units = std::min(units, MaxStoredSize);
    // An entry at the default size never matches here, so even a drag of no distance gives it a
    // size of its own.
    if (units == StoredSize(i))
        return;
    sizes_->sizes[size_t(i)] = uint16_t(units);
    CalcPositions();
    Invalidate();
}

// Takes stored units as they are, including the marker itself, which returns the entry to the
// default. Larger values become the greatest real size, and negative ones become 0.
void TCheader::StoreSize(int i, int value) {
    if (i < 0 || i > maxCols_ || !sizes_)
        return;
    if (value < 0)
        value = 0;
    if (value > DefaultSizeMarker)
        value = MaxStoredSize;
    sizes_->sizes[size_t(i)] = uint16_t(value);
    sizes_->stale = true;
}

bool TCheader::IsDefaultSize(int i) const { return StoredSize(i) == DefaultSizeMarker; }

// ---- properties

void TCheader::SetDir(int d) {
    if (d == dir_)
        return;
    dir_ = d;
    // The unit depends on the direction, so the positions change although the stored sizes do not.
    CalcPositions();
    Invalidate();
}

void TCheader::SetMaxCols(int n) {
    if (n < 0)
        n = 0;
    FreeSizes();
    maxCols_ = n;
    // A fresh array: sizes stored before are not carried over, and a header that shared the old
    // one keeps it.
    sizes_ = std::make_shared<TSizeArray>(maxCols_);
    CalcPositions();
    pagesize_ = page_ != 0 ? maxCols_ / page_ : maxCols_;
    Invalidate();
}

void TCheader::SetDefwidth(int w) {
    defwidth_ = w;
    CalcPositions();
    Invalidate();
}

void TCheader::SetScale(int s) {
    // At least 1, because SetSize divides by the scale.
    scale_ = std::max(1, s);
    CalcPositions();
    Invalidate();
}

void TCheader::SetFixsize(int s) {
    if (s == fixsize_)
        return;
    fixsize_ = s;
    Invalidate();
}

void TCheader::SetFixpos(int p) {
    if (p == fixpos_)
        return;
    fixpos_ = p;
    Invalidate();
}

void TCheader::SetFixpos2(int p) {
    if (p == fixpos2_)
        return;
    fixpos2_ = p;
    Invalidate();
}

// Pixel extent of the frozen entries, from fixpos_ up to but not including fixpos2_; 0 when the
// two are equal.
int TCheader::FixAmt() const { return SizePos(fixpos2_) - SizePos(fixpos_); }

void TCheader::SetLeftcol(int c) {
    // Only the lower end is limited here. Callers guard the far end, as TGrid::SetLeftcol and the
    // drag in MouseMove do.
    c = std::max({c, fixpos_, 0});
    if (c == leftcol_)
        return;
    leftcol_ = c;
    Invalidate();
}

void TCheader::SetPage(int p) {
    if (p == page_)
        return;
    page_ = p;
    Invalidate();
}

void TCheader::SetPagesize(int p) {
    if (p == pagesize_)
        return;
    pagesize_ = p;
    Invalidate();
}

void TCheader::SetD3on(bool on) {
    if (on == d3on_)
        return;
    d3on_ = on;
    Invalidate();
}

// The last entry drawn: the first whose far edge reaches the client's end.
int TCheader::RightCol() const {
    const int64_t extent = Extent() - fixsize_ - FixAmt();
    // No room for entries: the result lies before leftcol_, so loops up to it do not run.
    if (extent <= 0)
        return leftcol_ - 1;
    const int64_t base = Pos(leftcol_);
    // Entries past the array are at least 254 pixels, which bounds the search.
    const int last = sizes_ ? int(sizes_->positions.size()) - 1 : 0;
    // Binary search, which works because Pos never decreases. For an extent of 600 the bound goes
    // 600 / 254 + 1 = 3 entries past the array, at least 762 pixels.
    int lo = leftcol_, hi = std::max(lo, last) + int(extent / 254) + 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (Pos(mid + 1) - base >= extent)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int TCheader::NCols() const {
    const int64_t extent = Extent() - fixsize_ - FixAmt();
    if (extent <= 0)
        return 0;
    int r = RightCol();
    int n = r - leftcol_ + 1;
    // Counts whole entries only. With an extent of 200 and entries of 64, RightCol is the fourth
    // one, which ends at 256 and is cut, so the count is 3.
    if (Pos(r + 1) - Pos(leftcol_) > extent)
        --n;
    return std::max(0, n);
}

// ---- painting

void TCheader::DrawCell(TCanvas& c, const TRect& r, bool selected, const std::string& text) {
    if (d3on_) {
        c.FillRect(r, clBtnFace);
        // Stops short of the far edges so that the face colour shows as a gap between entries.
        TRect b{r.left, r.top, r.right - 2, r.bottom - 1};
        if (b.IsEmpty())
            return;
        c.FillRect(b, selected ? clGray : clSilver);
        // Swapping the light and dark edges makes a selected entry look pressed in.
        const TColor lt = selected ? clGray : clWhite;
        const TColor rb = selected ? clWhite : clGray;
        c.SetPen({lt});
        c.Line(b.left, b.bottom - 1, b.left, b.top);
        c.LineTo(b.right, b.top);
        c.SetPen({rb});
        c.Line(b.right - 1, b.top + 1, b.right - 1, b.bottom - 1);
        c.LineTo(b.left, b.bottom - 1);
    } else {
        // Starts one pixel early so that neighbours share a border line instead of drawing a
        // double one.
        TRect f = dir_ == 0 ? TRect{r.left - 1, r.top, r.right, r.bottom} : TRect{r.left, r.top - 1, r.right, r.bottom};
        c.SetPen({clBlack});
        c.SetBrush(TBrush::Solid(selected ? clGray : clSilver));
        c.Rectangle(f);
    }
    if (!text.empty()) {
        const int inset = (!d3on_ && dir_ == 1) ? 2 : 1;
        c.DrawText(r.Inflated(-inset, -inset), text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void TCheader::DrawEntry(TCanvas& c, int i, int at, int size, bool selected) {
    TRect r = dir_ == 0 ? TRect{at, 0, at + size, height()} : TRect{0, at, width(), at + size};
    // Columns this narrow are left out, so a hidden column leaves no stray line.
    if (dir_ == 0 && size < 2)
        return;
    std::string label;
    if (dir_ == 0)
        label = i < maxCols_ ? ColumnLabel(i + 1) : std::string("Outside");
    else if (pagesize_ != 0 && i < maxCols_)
        label = std::to_string(i % pagesize_ + 1);
    DrawCell(c, r, selected, label);
}

void TCheader::Paint(TCanvas& c) {
    Ensure();
    c.SaveDC();
    TFont f;
    f.name = scale_ < 87 ? QStringLiteral("Small Fonts") : QStringLiteral("Arial");
    f.height = scale_ * 14 / 100;
    c.SetFont(f);
    c.SetTextColor(clBlack);
    c.SetBkMode(TBkMode::Transparent);

    if (dir_ == 0)
        DrawCell(c, {0, 0, fixsize_, height()}, false, page_ != 0 ? ColumnLabel(page_) : std::string());
    else if (fixsize_ > 0)
        DrawCell(c, {0, 0, width(), fixsize_}, false, std::string());

    // The span may have been dragged backwards, so its ends are ordered before the test.
    const int s1 = std::min(spanFirst_, spanCur_), s2 = std::max(spanFirst_, spanCur_);
    auto selected = [&](int i) { return spanCur_ != -1 && i >= s1 && i <= s2; };
    // Frozen entries are placed from fixpos_, directly after the corner; the scrolling ones follow
    // them.
    for (int i = fixpos_; i < fixpos2_; ++i)
        DrawEntry(c, i, fixsize_ + int(Pos(i) - Pos(fixpos_)), GetSize(i), selected(i));
    const int start = fixsize_ + FixAmt();
    const int extent = Extent();
    int at = start;
    // Entries past the array are wide, so this ends.
    for (int i = leftcol_; at < extent; ++i) {
        int s = GetSize(i);
        DrawEntry(c, i, at, s, selected(i));
        at += s;
    }
    c.RestoreDC();
}

// ---- mouse

int TCheader::FarEdge(int i) const { return fixsize_ + FixAmt() + int(Pos(i) + GetSize(i) - Pos(leftcol_)); }

// Returns the entry after the boundary, or -1. The last match wins, so for widths 64, 0, 64 both
// edges at 64 give entry 2. MouseDown then sizes entry 1, and a hidden entry can be pulled open
// again.
int TCheader::BoundaryAt(int coord) const {
    int found = -1;
    const int rc = RightCol();
    const int base = fixsize_ + FixAmt();
    for (int i = leftcol_ + 1; i <= rc; ++i) {
        int edge = base + int(Pos(i) - Pos(leftcol_));
        if (std::abs(coord - edge) <= BoundarySlack)
            found = i;
    }
    return found;
}

// Gives -1 over the corner and the titles. An entry of zero size cannot match, and a point past
// the end gives the last entry drawn.
int TCheader::EntryAt(int coord) const {
    const int start = fixsize_ + FixAmt();
    if (coord < start)
        return -1;
    const int rc = RightCol();
    const int64_t off = Pos(leftcol_) + (coord - start);
    for (int i = leftcol_; i <= rc; ++i)
        if (Pos(i) <= off && off < Pos(i + 1))
            return i;
    if (off < Pos(leftcol_))
        return std::max(0, leftcol_ - 1);
    return rc;
}

void TCheader::MouseDown(TMouseButton, TShiftState, int x, int y) {
    const int coord = Along(x, y);
    pressed_ = true;
    const int b = BoundaryAt(coord);
    if (b >= 0) {
        // OnSized runs at the press as well as at the release, so a listener must not take it to
        // mean that the size has changed.
        if (OnSized)
            OnSized();
        sizing_ = true;
        sizeEntry_ = b - 1;
        sizeAtPress_ = GetSize(sizeEntry_);
        pressCoord_ = coord;
        if (OnSizing)
            OnSizing(FarEdge(sizeEntry_));
        return;
    }
    spanFirst_ = spanCur_ = EntryAt(coord);
    if (spanCur_ != -1)
        Invalidate();
}

void TCheader::ApplyDrag(int coord) {
    const int before = GetSize(sizeEntry_);
    // Computed from the size at the press, not from the last step, so rounding to whole units does
    // not add up. Pressed at 200 on a size of 64, a move to 215 asks for 79 and stores 9 units, 72
    // pixels at 100 %.
    SetSize(sizeEntry_, sizeAtPress_ + coord - pressCoord_);
    if (GetSize(sizeEntry_) != before && OnSizing)
        OnSizing(FarEdge(sizeEntry_));
}

void TCheader::MouseMove(TShiftState, int x, int y) {
    const int coord = Along(x, y);
    if (!pressed_) {
        if (BoundaryAt(coord) >= 0)
            setCursor(dir_ == 0 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    if (sizing_) {
        ApplyDrag(coord);
        return;
    }
    if (spanCur_ == -1)
        return;
    const int oldLeft = leftcol_;
    const int start = dir_ == 0 ? fixsize_ + FixAmt() : 0;
    if (coord < start) {
        SetLeftcol(std::max(0, leftcol_ - 1));
        MessageBeep(BeepDefault);
    } else if (coord > Extent()) {
        SetLeftcol(leftcol_ + 1);
        // Scrolls back while the view would run past the array, but not in front of the titles.
        while (RightCol() > maxCols_ && leftcol_ > fixpos_)
            SetLeftcol(leftcol_ - 1);
        MessageBeep(BeepDefault);
    }
    int cur = EntryAt(coord);
    if (cur < 0)
        cur = leftcol_; // over the labels or titles: the span reaches the first scrolling entry
    // Reported once per move, after any scrolling back, so a step that was undone is not
    // announced.
    if (leftcol_ != oldLeft && OnScrolled)
        OnScrolled();
    if (cur != spanCur_) {
        spanCur_ = cur;
        Invalidate();
    }
}

void TCheader::MouseUp(TMouseButton, TShiftState, int x, int y) {
    // A release without a press seen here is ignored.
    if (!pressed_)
        return;
    pressed_ = false;
    const int coord = Along(x, y);
    if (sizing_) {
        sizing_ = false;
        // The final position is applied first, so listeners of OnSized find the finished size.
        ApplyDrag(coord);
        if (OnSized)
            OnSized();
        return;
    }
    // The ends are passed in drag order, and both are -1 for a press on the corner that did not
    // become a span. The listener has to order them. The span is cleared only afterwards, which
    // removes the highlight.
    if (Onclick)
        Onclick(spanFirst_, spanCur_);
    spanCur_ = -1;
    Invalidate();
}

} // namespace krv
