#pragma once
// Record type numbers and structure constants of enhanced metafiles, shared by the
// reader/player and the writer. All offsets are in bytes from the start of the record
// (which begins with its type and size, 4 bytes each); all integers are little-endian.

#include <cstdint>

namespace emf {

enum RecordType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99,
    EMR_SETCOLORSPACE = 100,
    EMR_DELETECOLORSPACE = 101,
    EMR_GLSRECORD = 102,
    EMR_GLSBOUNDEDRECORD = 103,
    EMR_PIXELFORMAT = 104,
    EMR_DRAWESCAPE = 105,
    EMR_EXTESCAPE = 106,
    EMR_SMALLTEXTOUT = 108,
    EMR_FORCEUFIMAPPING = 109,
    EMR_NAMEDESCAPE = 110,
    EMR_COLORCORRECTPALETTE = 111,
    EMR_SETICMPROFILEA = 112,
    EMR_SETICMPROFILEW = 113,
    EMR_ALPHABLEND = 114,
    EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
    EMR_SETLINKEDUFIS = 119,
    EMR_SETTEXTJUSTIFICATION = 120,
    EMR_COLORMATCHTOTARGETW = 121,
    EMR_CREATECOLORSPACEW = 122,
};

// Name of a record type for messages ("EXTTEXTOUTW"); "type N" for an unknown one.
const char* recordTypeName(std::uint32_t type);

// Every record: type and size (size includes these 8 bytes and is a multiple of 4).
constexpr std::uint32_t kRecordTypeOffset = 0;
constexpr std::uint32_t kRecordSizeOffset = 4;
constexpr std::uint32_t kRecordPrefixSize = 8;

// EMR_HEADER.
constexpr std::uint32_t kHeaderBoundsOffset = 8;      // RECTL, device units, inclusive
constexpr std::uint32_t kHeaderFrameOffset = 24;      // RECTL, 0.01 mm, inclusive
constexpr std::uint32_t kHeaderSignatureOffset = 40;  // kEmfSignature
constexpr std::uint32_t kHeaderVersionOffset = 44;
constexpr std::uint32_t kHeaderBytesOffset = 48;       // size of the whole metafile
constexpr std::uint32_t kHeaderRecordsOffset = 52;     // number of records, header included
constexpr std::uint32_t kHeaderHandlesOffset = 56;     // u16: object table size, slot 0 reserved
constexpr std::uint32_t kHeaderDescLengthOffset = 60;  // UTF-16 units
constexpr std::uint32_t kHeaderDescOffsetOffset = 64;  // from the start of the header
constexpr std::uint32_t kHeaderPalEntriesOffset = 68;
constexpr std::uint32_t kHeaderDeviceOffset = 72;       // SIZEL, reference device pixels
constexpr std::uint32_t kHeaderMillimetersOffset = 80;  // SIZEL, reference device mm
constexpr std::uint32_t kHeaderMinSize = 88;
constexpr std::uint32_t kHeaderPixelFormatSizeOffset = 88;  // extension 1
constexpr std::uint32_t kHeaderPixelFormatOffset = 92;
constexpr std::uint32_t kHeaderOpenGLOffset = 96;
constexpr std::uint32_t kHeaderExt1Size = 100;
constexpr std::uint32_t kHeaderMicrometersOffset = 100;  // extension 2: SIZEL, micrometres
constexpr std::uint32_t kHeaderExt2Size = 108;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kEmfVersion = 0x10000;

// Stock objects are selected by index | kStockObjectFlag.
constexpr std::uint32_t kStockObjectFlag = 0x80000000u;
enum StockObject : std::uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};

enum MapMode : std::uint32_t {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

enum ModifyWorldMode : std::uint32_t {
    MWT_IDENTITY = 1,
    MWT_LEFTMULTIPLY = 2,
    MWT_RIGHTMULTIPLY = 3,
    MWT_SET = 4,
};

enum BackgroundMode : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum PolyFillMode : std::uint32_t { ALTERNATE = 1, WINDING = 2 };
enum ArcDirection : std::uint32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };

// Text alignment flags (SETTEXTALIGN).
constexpr std::uint32_t TA_UPDATECP = 0x0001;
constexpr std::uint32_t TA_RIGHT = 0x0002;
constexpr std::uint32_t TA_CENTER = 0x0006;
constexpr std::uint32_t TA_HORIZONTAL_MASK = 0x0006;
constexpr std::uint32_t TA_TOP = 0x0000;
constexpr std::uint32_t TA_BOTTOM = 0x0008;
constexpr std::uint32_t TA_BASELINE = 0x0018;
constexpr std::uint32_t TA_VERTICAL_MASK = 0x0018;
constexpr std::uint32_t TA_RTLREADING = 0x0100;

// ExtTextOut options.
constexpr std::uint32_t ETO_OPAQUE = 0x0002;
constexpr std::uint32_t ETO_CLIPPED = 0x0004;
constexpr std::uint32_t ETO_GLYPH_INDEX = 0x0010;
constexpr std::uint32_t ETO_RTLREADING = 0x0080;
constexpr std::uint32_t ETO_NO_RECT = 0x0100;
constexpr std::uint32_t ETO_SMALL_CHARS = 0x0200;
constexpr std::uint32_t ETO_PDY = 0x2000;

// EMR_EXTTEXTOUTW / A: bounds, graphics mode, x and y scale, then the EMRTEXT block.
// The scales (f32) tell how the writer's page units relate to 0.01 mm for text of the
// compatible graphics mode; the page transform already says that, so readers need not.
constexpr std::uint32_t kTextOutGraphicsMode = 24;
constexpr std::uint32_t kTextOutExScale = 28;
constexpr std::uint32_t kTextOutEyScale = 32;
constexpr std::uint32_t kTextOutEmrTextOffset = 36;
constexpr std::uint32_t kTextOutMinSize = 76;
// Inside EMRTEXT (offsets from its start; string and dx offsets count from the record start).
constexpr std::uint32_t kEmrTextReference = 0;  // POINTL
constexpr std::uint32_t kEmrTextChars = 8;
constexpr std::uint32_t kEmrTextOffString = 12;
constexpr std::uint32_t kEmrTextOptions = 16;
constexpr std::uint32_t kEmrTextRect = 20;  // RECTL
constexpr std::uint32_t kEmrTextOffDx = 36;
constexpr std::uint32_t kEmrTextSize = 40;
// Character advances at offDx: one i32 per character, or x and y pairs with ETO_PDY.
constexpr std::uint32_t kDxEntrySize = 4;

// Pen styles.
constexpr std::uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                        PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8;
constexpr std::uint32_t PS_STYLE_MASK = 0x000F;
constexpr std::uint32_t PS_ENDCAP_ROUND = 0x0000, PS_ENDCAP_SQUARE = 0x0100,
                        PS_ENDCAP_FLAT = 0x0200, PS_ENDCAP_MASK = 0x0F00;
constexpr std::uint32_t PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
                        PS_JOIN_MASK = 0xF000;
constexpr std::uint32_t PS_GEOMETRIC = 0x00010000, PS_TYPE_MASK = 0x000F0000;

// Brush styles and hatches.
constexpr std::uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3,
                        BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6;
constexpr std::uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                        HS_CROSS = 4, HS_DIAGCROSS = 5;

// Region combination modes (EXTSELECTCLIPRGN, SELECTCLIPPATH).
enum RegionMode : std::uint32_t {
    RGN_AND = 1,
    RGN_OR = 2,
    RGN_XOR = 3,
    RGN_DIFF = 4,
    RGN_COPY = 5
};
// RGNDATA: header of 32 bytes (size, type, count, byte size, bounds), then count RECTLs.
constexpr std::uint32_t kRgnDataHeaderSize = 32;
constexpr std::uint32_t kRgnDataCountOffset = 8;

// Raster operations of the bit-block records.
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                        SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                        NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                        PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                        DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Binary raster operations of SETROP2.
constexpr std::uint32_t R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_NOP = 11,
                        R2_COPYPEN = 13, R2_MERGEPEN = 15, R2_WHITE = 16;

// DIB colour table usage.
constexpr std::uint32_t DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
// BITMAPINFOHEADER.
constexpr std::uint32_t kBitmapCoreHeaderSize = 12;
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4,
                        BI_PNG = 5, BI_ALPHABITFIELDS = 6;

// Font weight of a bold face and the size of LOGFONTW (face name of 32 UTF-16 units).
constexpr std::uint32_t kLogFontSize = 92;
constexpr std::uint32_t kLogFontFaceOffset = 28;
constexpr std::uint32_t kLogFontFaceChars = 32;

// Graphics comments whose data begin with these identifiers.
constexpr std::uint32_t kCommentEmfPlus = 0x2B464D45;  // "EMF+"
constexpr std::uint32_t kCommentPublic = 0x43494447;   // "GDIC"

// ------------------------------------------------------------------- record layouts
// Offsets of the records' fields, from the start of the record. Most drawing records
// begin with their bounds (RECTL at kBoundsOffset), which the player does not need.

// Common structures: POINTL (x, y as i32), POINTS (x, y as i16), RECTL (left, top, right,
// bottom as i32; SIZEL is a POINTL of extents), XFORM (six f32: m11 m12 m21 m22 dx dy).
constexpr std::uint32_t kPointLX = 0;
constexpr std::uint32_t kPointLY = 4;
constexpr std::uint32_t kPointLSize = 8;
constexpr std::uint32_t kPointSSize = 4;
constexpr std::uint32_t kRectLLeft = 0;
constexpr std::uint32_t kRectLTop = 4;
constexpr std::uint32_t kRectLRight = 8;
constexpr std::uint32_t kRectLBottom = 12;
constexpr std::uint32_t kRectLSize = 16;
constexpr std::uint32_t kXformSize = 24;

constexpr std::uint32_t kBoundsOffset = 8;
// Records of one value, point, size or handle right after the type and size: SETMAPMODE,
// SETBKMODE, SETTEXTCOLOR, SELECTOBJECT, DELETEOBJECT, MOVETOEX, LINETO, SETWINDOWORGEX,
// SETVIEWPORTEXTEX, OFFSETCLIPRGN, RESTOREDC, SELECTCLIPPATH, SETMITERLIMIT, ...
constexpr std::uint32_t kValueOffset = 8;
// SETPIXELV: POINTL, then the COLORREF.
constexpr std::uint32_t kSetPixelColor = 16;
// INTERSECTCLIPRECT, EXCLUDECLIPRECT (RECTL); ELLIPSE, RECTANGLE, ROUNDRECT, ARC, CHORD,
// PIE, ARCTO (box RECTL, then ROUNDRECT's corner SIZEL or the arcs' start and end POINTL).
constexpr std::uint32_t kBoxOffset = 8;
constexpr std::uint32_t kRoundRectCorner = 24;
constexpr std::uint32_t kArcStart = 24;
constexpr std::uint32_t kArcEnd = 32;
// ANGLEARC: centre POINTL, radius u32, start and sweep angles f32 (degrees).
constexpr std::uint32_t kAngleArcCenter = 8;
constexpr std::uint32_t kAngleArcRadius = 16;
constexpr std::uint32_t kAngleArcStart = 20;
constexpr std::uint32_t kAngleArcSweep = 24;
// SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: numerator and denominator of x, then of y.
constexpr std::uint32_t kScaleXNum = 8;
constexpr std::uint32_t kScaleXDenom = 12;
constexpr std::uint32_t kScaleYNum = 16;
constexpr std::uint32_t kScaleYDenom = 20;
// SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM: XFORM, then (modify only) the mode.
constexpr std::uint32_t kXformOffset = 8;
constexpr std::uint32_t kModifyWorldMode = 32;

// POLYGON, POLYLINE, POLYBEZIER(TO), POLYLINETO, their 16-bit forms and POLYDRAW(16): point
// count, then the points (POINTL, or POINTS in the 16-bit forms); POLYDRAW then has one
// type byte per point.
constexpr std::uint32_t kPolyCount = 24;
// POLYPOLYLINE, POLYPOLYGON and 16-bit forms: polygon count, total point count, each
// polygon's count (u32), then the points.
constexpr std::uint32_t kPolyPolyCount = 24;
constexpr std::uint32_t kPolyPolyTotal = 28;
constexpr std::uint32_t kPolyPolyCounts = 32;

// EXTSELECTCLIPRGN: RGNDATA size, mode, RGNDATA.
constexpr std::uint32_t kClipRgnSize = 8;
constexpr std::uint32_t kClipRgnMode = 12;
constexpr std::uint32_t kClipRgnData = 16;
// FILLRGN, FRAMERGN, INVERTRGN, PAINTRGN: RGNDATA size after the bounds; FILLRGN and
// FRAMERGN then the brush handle, FRAMERGN the frame's width and height (i32); RGNDATA last.
constexpr std::uint32_t kRgnSize = 24;
constexpr std::uint32_t kRgnBrush = 28;
constexpr std::uint32_t kFrameRgnWidth = 32;
constexpr std::uint32_t kFrameRgnHeight = 36;
constexpr std::uint32_t kPaintRgnData = 28;  // INVERTRGN and PAINTRGN
constexpr std::uint32_t kFillRgnData = 32;
constexpr std::uint32_t kFrameRgnData = 40;

// A bitmap inside a record is found by four u32: offset and size of its BITMAPINFO,
// offset and size of its bits (offsets from the record start).
constexpr std::uint32_t kDibRefOffBmi = 0;
constexpr std::uint32_t kDibRefCbBmi = 4;
constexpr std::uint32_t kDibRefOffBits = 8;
constexpr std::uint32_t kDibRefCbBits = 12;

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT: destination x, y, width, height;
// raster operation (ALPHABLEND: BLENDFUNCTION; TRANSPARENTBLT: the transparent COLORREF);
// source x, y; source XFORM and background colour (not used here); colour usage; the
// bitmap reference; STRETCHBLT, ALPHABLEND and TRANSPARENTBLT then the source extents.
constexpr std::uint32_t kBltDestX = 24;
constexpr std::uint32_t kBltDestY = 28;
constexpr std::uint32_t kBltDestWidth = 32;
constexpr std::uint32_t kBltDestHeight = 36;
constexpr std::uint32_t kBltRop = 40;
constexpr std::uint32_t kBltSrcX = 44;
constexpr std::uint32_t kBltSrcY = 48;
constexpr std::uint32_t kBltXformSrc = 52;
constexpr std::uint32_t kBltBkColorSrc = 76;
constexpr std::uint32_t kBltUsageSrc = 80;
constexpr std::uint32_t kBltDibSrc = 84;
constexpr std::uint32_t kBltSrcWidth = 100;
constexpr std::uint32_t kBltSrcHeight = 104;
// Alpha format of ALPHABLEND's BLENDFUNCTION: the source has per-pixel alpha.
constexpr std::uint32_t AC_SRC_ALPHA = 1;

// STRETCHDIBITS and SETDIBITSTODEVICE: destination x, y; source x, y, width, height; the
// bitmap reference; colour usage; then STRETCHDIBITS' raster operation and destination
// extents, or SETDIBITSTODEVICE's first scan line and number of scan lines.
constexpr std::uint32_t kDibitsDestX = 24;
constexpr std::uint32_t kDibitsDestY = 28;
constexpr std::uint32_t kDibitsSrcX = 32;
constexpr std::uint32_t kDibitsSrcY = 36;
constexpr std::uint32_t kDibitsSrcWidth = 40;
constexpr std::uint32_t kDibitsSrcHeight = 44;
constexpr std::uint32_t kDibitsDib = 48;
constexpr std::uint32_t kDibitsUsage = 64;
constexpr std::uint32_t kStretchDibitsRop = 68;
constexpr std::uint32_t kStretchDibitsDestWidth = 72;
constexpr std::uint32_t kStretchDibitsDestHeight = 76;
constexpr std::uint32_t kSetDibitsStartScan = 68;
constexpr std::uint32_t kSetDibitsScans = 72;

// PLGBLT: three destination corners (POINTL: top left, top right, bottom left), source
// x, y, width, height, source XFORM and background colour, colour usage, the bitmap
// reference, then a mask (not used here).
constexpr std::uint32_t kPlgBltCorners = 24;
constexpr std::uint32_t kPlgBltSrcX = 48;
constexpr std::uint32_t kPlgBltSrcY = 52;
constexpr std::uint32_t kPlgBltSrcWidth = 56;
constexpr std::uint32_t kPlgBltSrcHeight = 60;
constexpr std::uint32_t kPlgBltUsageSrc = 92;
constexpr std::uint32_t kPlgBltDibSrc = 96;

// GRADIENTFILL: vertex count, shape count, mode, then the TRIVERTEX array (x, y as i32; red,
// green, blue, alpha as u16) and the shapes: GRADIENT_RECT (two u32 vertex indices) or
// GRADIENT_TRIANGLE (three).
constexpr std::uint32_t kGradientVertexCount = 24;
constexpr std::uint32_t kGradientShapeCount = 28;
constexpr std::uint32_t kGradientMode = 32;
constexpr std::uint32_t kGradientVertices = 36;
constexpr std::uint32_t kTriVertexRed = 8;
constexpr std::uint32_t kTriVertexGreen = 10;
constexpr std::uint32_t kTriVertexBlue = 12;
constexpr std::uint32_t kTriVertexSize = 16;
constexpr std::uint32_t kGradientIndexSize = 4;
constexpr std::uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1,
                        GRADIENT_FILL_TRIANGLE = 2;

// Object creation: every such record holds the object's handle first.
constexpr std::uint32_t kObjectHandle = 8;
// CREATEPEN: LOGPEN (style, width as POINTL of which x counts, COLORREF).
constexpr std::uint32_t kPenStyle = 12;
constexpr std::uint32_t kPenWidth = 16;
constexpr std::uint32_t kPenColor = 24;
// EXTCREATEPEN: a bitmap reference (pattern pens), then LOGPEN32: style, width, brush style,
// COLORREF, hatch, number of dash entries, the entries (u32, logical units).
constexpr std::uint32_t kExtPenStyle = 28;
constexpr std::uint32_t kExtPenWidth = 32;
constexpr std::uint32_t kExtPenBrushStyle = 36;
constexpr std::uint32_t kExtPenColor = 40;
constexpr std::uint32_t kExtPenEntryCount = 48;
constexpr std::uint32_t kExtPenEntries = 52;
constexpr std::uint32_t kExtPenEntrySize = 4;
// CREATEBRUSHINDIRECT: LOGBRUSH (style, COLORREF, hatch).
constexpr std::uint32_t kBrushStyle = 12;
constexpr std::uint32_t kBrushColor = 16;
constexpr std::uint32_t kBrushHatch = 20;
// CREATEDIBPATTERNBRUSHPT, CREATEMONOBRUSH: colour usage, then the bitmap reference.
constexpr std::uint32_t kPatternBrushUsage = 12;
constexpr std::uint32_t kPatternBrushDib = 16;
// CREATEPALETTE: LOGPALETTE (version u16, entry count u16, entries of r, g, b, flags).
constexpr std::uint32_t kPaletteCount = 14;
constexpr std::uint32_t kPaletteEntries = 16;
constexpr std::uint32_t kPaletteEntrySize = 4;
constexpr std::uint32_t kPaletteEntryRed = 0;
constexpr std::uint32_t kPaletteEntryGreen = 1;
constexpr std::uint32_t kPaletteEntryBlue = 2;
// EXTCREATEFONTINDIRECTW: LOGFONTW, whose fields count from its own start.
constexpr std::uint32_t kFontLogFont = 12;
constexpr std::uint32_t kLogFontHeight = 0;
constexpr std::uint32_t kLogFontWidth = 4;
constexpr std::uint32_t kLogFontEscapement = 8;
constexpr std::uint32_t kLogFontWeight = 16;
constexpr std::uint32_t kLogFontItalic = 20;  // u8, as are the fields up to the face
constexpr std::uint32_t kLogFontUnderline = 21;
constexpr std::uint32_t kLogFontStrikeOut = 22;
constexpr std::uint32_t kLogFontCharSet = 23;
constexpr std::uint32_t kLogFontPitchAndFamily = 27;

// POLYTEXTOUTW / A: bounds, graphics mode, x and y scale as in EXTTEXTOUT, the number of
// EMRTEXT blocks, then the blocks.
constexpr std::uint32_t kPolyTextOutCount = 36;
constexpr std::uint32_t kPolyTextOutEmrText = 40;
// SMALLTEXTOUT: reference POINTL, character count, options, graphics mode, x and y scale,
// then the clip RECTL unless ETO_NO_RECT is set, then the characters (8 bits each with
// ETO_SMALL_CHARS, UTF-16 otherwise).
constexpr std::uint32_t kSmallTextReference = 8;
constexpr std::uint32_t kSmallTextChars = 16;
constexpr std::uint32_t kSmallTextOptions = 20;
constexpr std::uint32_t kSmallTextRect = 36;

}  // namespace emf
