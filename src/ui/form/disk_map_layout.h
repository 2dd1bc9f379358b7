// The disk-map window, for both windows to draw beside the main window: a picture of the source
// as a grid of cells in the states of the copy's map, a legend of the states, and three lines
// with the count of unreadable sectors, the position and the rate. Like the main window's
// layout (form_layout.h), in pixels at 96 dots per inch from the top left of its client area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/copy/rescue_map.h"
#include "ui/form/fitted_position.h"
#include "ui/form/form_layout.h"

namespace varnel {

inline constexpr const char* kDiskMapTitle = "磁盘地图";
inline constexpr int kDiskMapClientWidth = 273;
inline constexpr int kDiskMapClientHeight = 242;
// The gap between the main window's frame and the disk-map window's, beside it on the right.
inline constexpr int kDiskMapGap = 8;

// The picture: kDiskMapColumns × kDiskMapRows cells, each an equal share of the source's
// sectors, row by row from the top left; a cell is kDiskMapCellPitch pixels square with a line
// of the background between cells and around them.
inline constexpr int kDiskMapColumns = 32;
inline constexpr int kDiskMapRows = 16;
inline constexpr std::size_t kDiskMapCells = kDiskMapColumns * kDiskMapRows;
inline constexpr int kDiskMapCellPitch = 8;

enum class DiskMapControlKind {
    Picture,  // the grid of cells
    Swatch,   // a square in the colour of a state, for the legend
    Label,    // a line of text: a fixed caption, or one the copy's view fills in
};

// The controls in the order of the layout; each indexes DiskMapControls().
enum class DiskMapControlId {
    Picture,
    CopiedSwatch,
    CopiedLabel,
    UnreadableSwatch,
    UnreadableLabel,
    NotScrapedSwatch,
    NotScrapedLabel,
    NotTriedSwatch,
    NotTriedLabel,
    UnreadableCount,  // filled in by the view
    Position,         // filled in by the view
    Rate,             // filled in by the view
};
inline constexpr std::size_t kDiskMapControlCount =
    static_cast<std::size_t>(DiskMapControlId::Rate) + 1;

struct DiskMapControlSpec {
    DiskMapControlId id;
    const char* name;
    DiskMapControlKind kind;
    FormRect rect;
    const char* caption;                        // a fixed label's text; empty for the others
    SectorState state = SectorState::NotTried;  // a swatch's state
};

std::span<const DiskMapControlSpec> DiskMapControls();
const DiskMapControlSpec& DiskMapControl(DiskMapControlId id);
constexpr std::size_t IndexOf(DiskMapControlId id) {
    return static_cast<std::size_t>(id);
}

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};
// The colour of a state in the picture and the legend; the picture's background.
Colour ColourOf(SectorState state);
inline constexpr Colour kDiskMapBackground{0xff, 0xff, 0xff};
// A cell of the picture when no copy has run yet.
inline constexpr Colour kDiskMapEmptyCell{0xe4, 0xe8, 0xec};

// The rectangle of cell `index` in the picture.
FormRect CellRect(std::size_t index);

// Where the disk-map window's frame (`width` × `height`) opens: beside the main window's frame
// `main`, tops aligned, on its right, or on its left where only that side has room; moved
// inside `available` where it does not fit there either (see FittedPosition).
ScreenPoint DiskMapPlace(const ScreenRect& main, int width, int height,
                         const ScreenRect& available);

}  // namespace varnel
