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

}  // namespace emf
