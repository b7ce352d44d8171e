// Every command the receipt and label printer classes send, by name. The bytes of each are in
// the table of CommandTable.cpp, in the same order as this list.
#ifndef VK_PRINTER_COMMANDTABLE_H
#define VK_PRINTER_COMMANDTABLE_H

#include "printer/CommandLayout.h"

enum class CommandId : int {
    // Receipt: printer control
    ResetPrinter,
    PrintSelfTestPage,
    Beep,
    KickOutDrawer,
    // Receipt: paper and cutter
    FeedLines,
    FeedDots,
    FullCutPaper,
    HalfCutPaper,
    FullCutBlackMarkPaper,
    HalfCutBlackMarkPaper,
    FeedAndHalfCutPaper,
    // Receipt: text format
    SetAlignment,
    SetCharRightSpacing,
    SetLineSpacing,
    SetEmphasized,
    SetUnderline,
    SetMultiByteUnderline,
    SetCharacterSize,
    SetLeftMargin,
    SetHorizontalAbsolutePosition,
    SetMultiByteMode,
    SetMultiByteEncoding,
    SetMultiByteCharSpacing,
    // Receipt: barcode and QR code
    SetBarcodeUnitWidth,
    SetBarcodeHeight,
    SetBarcodeHriPosition,
    SetBarcodeHriFont,
    PrintBarcode,
    PrintQRCode,
    PrintQRCodeWithVersion,
    // Receipt: graphics
    PrintHorizontalLines,
    // Receipt: page mode
    SetMotionUnits,
    SelectPageMode,
    SelectStandardMode,
    SetPageArea,
    SetPageDirection,
    SetVerticalAbsolutePosition,
    FillPageRect,
    PrintPage,
    // Receipt: black-mark paper
    EnableBlackMarkMode,
    DisableBlackMarkMode,
    SetBlackMarkMaxFindLength,
    FindBlackMark,
    SetBlackMarkPaperPrintPosition,
    SetBlackMarkPaperCutPosition,
    // Receipt: print quality
    SetPrintSpeed,
    SetPrintDensity,
    SetPrintHeatPara,
    // Receipt: requests of the queries
    StatusRequests,
    RealTimeStatusRequest,
    BufferStatusRequest,
    PrintResultRequest,
    // Label
    LabelPageBegin,
    LabelPageEnd,
    LabelPagePrint,
    LabelDrawText,
    LabelDrawBarcode,
    LabelDrawRect,
    LabelEnableLabelMode,
    LabelDisableLabelMode,
    LabelCalibrateLabel,
    LabelFeedLabel,
    // Receipt: single-byte code pages
    SelectCodePage,
    CancelMultiByteMode,

    Count
};

const CommandLayout& LayoutOf(CommandId id);

#endif
