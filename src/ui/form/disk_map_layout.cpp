/*
 * Lays out the disk-map window as a fixed table of controls, kept in the order of DiskMapControlId
 * so that an id's value is its index; static_asserts tie the table to the control count and to the
 * client size given in the header. It also gives each sector state its colour, the rectangle of
 * each cell of the picture, and where the window opens beside the main one.
 */
#include "ui/form/disk_map_layout.h"

#include <iterator>

namespace varnel {

namespace {

using enum DiskMapControlId;
constexpr DiskMapControlKind kSwatch = DiskMapControlKind::Swatch;
constexpr DiskMapControlKind kLabel = DiskMapControlKind::Label;

// Columns times pitch plus one closing line of background: 32 × 8 + 1 = 257 pixels wide, and 16 ×
// 8 + 1 = 129 high.
constexpr int kPictureWidth = kDiskMapColumns * kDiskMapCellPitch + 1;
constexpr int kPictureHeight = kDiskMapRows * kDiskMapCellPitch + 1;
// A margin of 8, the picture's 129 pixels, then a gap of 8: the legend starts at 145.
constexpr int kLegendTop = 8 + kPictureHeight + 8;

// Each swatch is a 10-pixel square one pixel below its 13-pixel label, so the two line up; the
// three lines at the bottom span the picture's 257-pixel width.
constexpr DiskMapControlSpec kControls[] = {
    {Picture, "Picture", DiskMapControlKind::Picture, {8, 8, kPictureWidth, kPictureHeight}, ""},
    {CopiedSwatch, "CopiedSwatch", kSwatch, {8, kLegendTop + 1, 10, 10}, "", SectorState::Copied},
    {CopiedLabel, "CopiedLabel", kLabel, {22, kLegendTop, 110, 13}, "已复制"},
    {UnreadableSwatch,
     "UnreadableSwatch",
     kSwatch,
     {140, kLegendTop + 1, 10, 10},
     "",
     SectorState::Unreadable},
    {UnreadableLabel, "UnreadableLabel", kLabel, {154, kLegendTop, 110, 13}, "无法读取"},
    {NotScrapedSwatch,
     "NotScrapedSwatch",
     kSwatch,
     {8, kLegendTop + 19, 10, 10},
     "",
     SectorState::NotScraped},
    {NotScrapedLabel, "NotScrapedLabel", kLabel, {22, kLegendTop + 18, 110, 13}, "待逐扇区读取"},
    {NotTriedSwatch,
     "NotTriedSwatch",
     kSwatch,
     {140, kLegendTop + 19, 10, 10},
     "",
     SectorState::NotTried},
    {NotTriedLabel, "NotTriedLabel", kLabel, {154, kLegendTop + 18, 110, 13}, "未读取"},
    {UnreadableCount, "UnreadableCount", kLabel, {8, kLegendTop + 40, 257, 13}, ""},
    {Position, "Position", kLabel, {8, kLegendTop + 58, 257, 13}, ""},
    {Rate, "Rate", kLabel, {8, kLegendTop + 76, 257, 13}, ""},
};
static_assert(std::size(kControls) == kDiskMapControlCount);
// 145 + 76 + 13 + 8 = 242 and 8 + 257 + 8 = 273, the client sizes the header declares; changing a
// position or the grid breaks the build until these match.
static_assert(kLegendTop + 76 + 13 + 8 == kDiskMapClientHeight);
static_assert(8 + kPictureWidth + 8 == kDiskMapClientWidth);

}  // namespace

std::span<const DiskMapControlSpec> DiskMapControls() {
    return kControls;
}

const DiskMapControlSpec& DiskMapControl(DiskMapControlId id) {
    return kControls[IndexOf(id)];
}

Colour ColourOf(SectorState state) {
    switch (state) {
        case SectorState::Copied:
            return {0x5c, 0xb8, 0x5c};
        case SectorState::Unreadable:
            return {0xd9, 0x3b, 0x3b};
        case SectorState::NotScraped:
            return {0xf0, 0xad, 0x2e};
        case SectorState::NotTried:
        default:
            return {0xb8, 0xc2, 0xcc};
    }
}

// Index 33 gives column 1, row 1, so {9, 9, 7, 7}; the offset of one and the size of pitch − 1
// leave a background line between cells.
FormRect CellRect(std::size_t index) {
    const int column = static_cast<int>(index % kDiskMapColumns);
    const int row = static_cast<int>(index / kDiskMapColumns);
    return {column * kDiskMapCellPitch + 1, row * kDiskMapCellPitch + 1, kDiskMapCellPitch - 1,
            kDiskMapCellPitch - 1};
}

// The right side wins unless it lacks room and the left has it. With main.left 1300, width 600, a
// 289-wide frame and a screen ending at 1920: the right start 1908 overflows, the left start 1300
// − 8 − 289 = 1003 fits, so the left is used.
ScreenPoint DiskMapPlace(const ScreenRect& main, int width, int height,
                         const ScreenRect& available) {
    const ScreenPoint right{main.left + main.width + kDiskMapGap, main.top};
    const ScreenPoint left{main.left - kDiskMapGap - width, main.top};
    const bool rightFits = right.x + width <= available.left + available.width;
    const bool leftFits = left.x >= available.left;
    return FittedPosition(rightFits || !leftFits ? right : left, width, height, available);
}

}  // namespace varnel
