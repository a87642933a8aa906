#pragma once
// The header strips of a worksheet pane: column letters across the top, row
// numbers down the left. Each owns the sizes of its entries and their running
// pixel positions at the current zoom; every pixel computation of the pane
// goes through them.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/control.h"

namespace krv {

// Stored sizes (255 = default; else 8-pixel units for columns, pixels for
// rows) and the cumulative pixel positions, entries 0 .. MaxCols + 1.
struct TSizeArray {
    explicit TSizeArray(int maxCols)
        : own(size_t(maxCols) + 2, uint16_t(255)), sizes(own), positions(size_t(maxCols) + 2, 0) {}
    // Over sizes stored elsewhere (a document's), which outlive the array.
    TSizeArray(uint16_t* stored, size_t n) : sizes(stored, n), positions(n, 0) {}
    TSizeArray(const TSizeArray&) = delete;
    TSizeArray& operator=(const TSizeArray&) = delete;
    std::vector<uint16_t> own;
    std::span<uint16_t> sizes;
    std::vector<int32_t> positions;
    bool stale = true; // positions need recomputing
};

constexpr int DefaultSizeMarker = 255;
constexpr int MaxStoredSize = 254;

using Tposnotify = std::function<void(int x)>;
using Tnotify = std::function<void()>;
using Tcolclick = std::function<void(int cf, int ct)>;

class TCheader : public TCustomControl {
public:
    explicit TCheader(QWidget* parent = nullptr);

    int Dir() const { return dir_; }
    void SetDir(int d);
    int MaxCols() const { return maxCols_; }
    void SetMaxCols(int n);
    int Defwidth() const { return defwidth_; }
    void SetDefwidth(int w);
    int Scale() const { return scale_; }
    void SetScale(int s);
    int Fixsize() const { return fixsize_; }
    void SetFixsize(int s);
    int Fixpos() const { return fixpos_; }
    void SetFixpos(int p);
    int Fixpos2() const { return fixpos2_; }
    void SetFixpos2(int p);
    int FixAmt() const;
    int Leftcol() const { return leftcol_; }
    void SetLeftcol(int c);
    int RightCol() const;
    int NCols() const;
    int Page() const { return page_; }
    void SetPage(int p);
    int Pagesize() const { return pagesize_; }
    void SetPagesize(int p);
    bool D3on() const { return d3on_; }
    void SetD3on(bool on);

    Tposnotify OnSizing;
    Tnotify OnSized;
    Tcolclick Onclick;
    // The header moved its own Leftcol while a span was dragged past an end.
    Tnotify OnScrolled;

    int GetSize(int i) const;
    int SizePos(int i) const;
    void SetSize(int i, int pixels);
    void StoreSize(int i, int value);
    bool IsDefaultSize(int i) const;
    void CalcPositions();
    void AllocSizes();
    void FreeSizes();
    void UseSizes(std::shared_ptr<TSizeArray> sizes);
    void SetShared(bool shared) { shared_ = shared; }
    bool Shared() const { return shared_; }
    const std::shared_ptr<TSizeArray>& Sizes() const { return sizes_; }
    // The stored entry (255 = default); 255 for indices outside the array.
    int StoredSize(int i) const;

    static std::string ColumnLabel(int n);

    // The span being selected (current = -1: none).
    int SpanFirst() const { return spanFirst_; }
    int SpanCurrent() const { return spanCur_; }

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    int Extent() const { return dir_ == 0 ? width() : height(); }
    int Along(int x, int y) const { return dir_ == 0 ? x : y; }
    // Positions past the array continue with the fixed outside size.
    int64_t Pos(int i) const;
    void Ensure() const;
    int BoundaryAt(int coord) const;
    int EntryAt(int coord) const;
    int FarEdge(int i) const;
    void ApplyDrag(int coord);
    void DrawEntry(TCanvas& c, int i, int at, int size, bool selected);
    void DrawCell(TCanvas& c, const TRect& r, bool selected, const std::string& text);

    int dir_ = 0;
    int maxCols_ = 10;
    int defwidth_ = 64;
    int scale_ = 100;
    int fixsize_ = 40;
    int fixpos_ = 0;
    int fixpos2_ = 0;
    int leftcol_ = 0;
    int page_ = 0;
    int pagesize_ = 10;
    bool d3on_ = false;

    std::shared_ptr<TSizeArray> sizes_;
    bool shared_ = false;

    bool pressed_ = false;
    bool sizing_ = false;
    int sizeEntry_ = 0;
    int sizeAtPress_ = 0;
    int pressCoord_ = 0;
    int spanFirst_ = -1;
    int spanCur_ = -1;
};

} // namespace krv
