/*
 * Fixes the 856-byte layout of a graph's settings and declares the calls that move it between
 * memory, byte buffers and pool chunks. One record, CurGraph, holds the settings in use, while
 * GraphTable keeps pool references for the graphs stored by name. The conversion calls pair up, so
 * a layout change has to reach both directions of each pair as well as the offset checks.
 */
#pragma once
// The graph settings record and the document's named graphs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/store/records.h"

namespace krv {

constexpr int GraphRecSize = 856;
constexpr int MaxNamedGraphs = 50;

#pragma pack(push, 1)
// Bytes 13..449 are the body of the WKS GRAPH record; the rest is our own.
// Arrays are 0-based here: entry i of the description is index i - 1.
struct TGraphRec {
    // PStr<12> takes 13 bytes, one more than its capacity, which is why XRange starts at offset
    // 13.
    PStr<12> Name;
    TRangeRec XRange;
    TRangeRec SeriesRange[6];
    TRangeRec LabelRange[6];
    uint8_t GraphType;
    uint8_t Options;
    uint8_t AxisFlags;
    uint8_t Show[6];
    uint8_t LabelPlace[6];
    uint8_t XManual;
    // With packing to 1 this double sits at offset 133, unaligned, so copy the value instead of
    // passing its address as a plain double pointer.
    double XLow;
    double XHigh;
    uint8_t YManual;
    double YLow;
    double YHigh;
    char Titles[4][40];
    char Legends[6][20];
    TFormatCode XFormat;
    TFormatCode YFormat;
    uint8_t XStep;
    uint8_t YStep;
    // The number in a reserved field's name is its byte offset. The WKS body ends just before this
    // one, with YStep at 449.
    uint8_t Reserved450[4];
    uint8_t Reserved454[29];
    uint8_t ColourIndex[15];
    uint8_t BackColour[13];
    uint8_t Marker[6];
    uint8_t LineStyle[6];
    uint8_t Thickness[6];
    uint8_t Hatch[6];
    uint8_t Reserved535[2];
    uint8_t TextSize[7];
    PStr<20> FontName[7];
    uint8_t Reserved691[126];
    uint8_t TextStyle[13];
    uint16_t Divisions;
    uint16_t XDivisions;
    uint16_t YDivisions;
    uint8_t Reserved836[3];
    uint8_t Reserved839[4];
    PStr<12> OverlayName;
};
#pragma pack(pop)

// A field that changes size breaks the build here. Swapping two neighbours of equal size, such as
// XFormat and YFormat, can pass unnoticed.
static_assert(sizeof(TGraphRec) == GraphRecSize);
static_assert(offsetof(TGraphRec, XRange) == 13);
static_assert(offsetof(TGraphRec, SeriesRange) == 21);
static_assert(offsetof(TGraphRec, LabelRange) == 69);
static_assert(offsetof(TGraphRec, GraphType) == 117);
static_assert(offsetof(TGraphRec, Show) == 120);
static_assert(offsetof(TGraphRec, LabelPlace) == 126);
static_assert(offsetof(TGraphRec, XManual) == 132);
static_assert(offsetof(TGraphRec, YManual) == 149);
static_assert(offsetof(TGraphRec, Titles) == 166);
static_assert(offsetof(TGraphRec, Legends) == 326);
static_assert(offsetof(TGraphRec, XFormat) == 446);
static_assert(offsetof(TGraphRec, XStep) == 448);
static_assert(offsetof(TGraphRec, ColourIndex) == 483);
static_assert(offsetof(TGraphRec, BackColour) == 498);
static_assert(offsetof(TGraphRec, Marker) == 511);
static_assert(offsetof(TGraphRec, LineStyle) == 517);
static_assert(offsetof(TGraphRec, Thickness) == 523);
static_assert(offsetof(TGraphRec, Hatch) == 529);
static_assert(offsetof(TGraphRec, TextSize) == 537);
static_assert(offsetof(TGraphRec, FontName) == 544);
static_assert(offsetof(TGraphRec, TextStyle) == 817);
static_assert(offsetof(TGraphRec, Divisions) == 830);
static_assert(offsetof(TGraphRec, XDivisions) == 832);
static_assert(offsetof(TGraphRec, YDivisions) == 834);
static_assert(offsetof(TGraphRec, OverlayName) == 843);

// Per-document globals, swapped by SaveDocGlobals/LoadDocGlobals.
extern TGraphRec CurGraph;
extern uint16_t GraphCount;
// Has 51 slots, so index 50 is still valid.
extern PoolRef GraphTable[MaxNamedGraphs + 1];
extern uint16_t MergeGraphIndex;

// The record's 856 bytes, little-endian, field by field.
void GraphRecToBytes(const TGraphRec& g, uint8_t* out);
void GraphRecFromBytes(const uint8_t* in, TGraphRec& g);
// Copies between a record and an 856-byte pool chunk.
void StoreGraphRec(PoolRef dst, const TGraphRec& g);
void LoadGraphRec(PoolRef src, TGraphRec& g);

void ResetGraphSettings();
int FindGraph(const std::string& name);
int SaveGraphAs(const std::string& name);
int UseGraph(const std::string& name);
int NewNamedGraph();
int DeleteGraph(const std::string& name);

} // namespace krv
