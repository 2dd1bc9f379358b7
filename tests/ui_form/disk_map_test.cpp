// The disk-map window's description and what it shows: the cells of a map, and a copy of a
// source with bad sectors, whose map opens the window by itself.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "fake_toolkit.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"
#include "ui/form/disk_map_layout.h"
#include "ui/form/main_form.h"

using namespace varnel;

namespace {

using State = SectorState;

// Every control lies inside the client area, and the picture holds every cell.
TEST(DiskMapLayout, ControlsAndCellsFitTheWindow) {
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        SCOPED_TRACE(spec.name);
        EXPECT_EQ(&DiskMapControl(spec.id), &spec);
        EXPECT_GE(spec.rect.left, 0);
        EXPECT_GE(spec.rect.top, 0);
        EXPECT_LE(spec.rect.left + spec.rect.width, kDiskMapClientWidth);
        EXPECT_LE(spec.rect.top + spec.rect.height, kDiskMapClientHeight);
    }
    const FormRect picture = DiskMapControl(DiskMapControlId::Picture).rect;
    const FormRect last = CellRect(kDiskMapCells - 1);
    EXPECT_EQ(last.left + last.width + 1, picture.width);
    EXPECT_EQ(last.top + last.height + 1, picture.height);
}

// Beside the main window, tops aligned: on the right, on the left where only that side has
// room, inside the screen where neither has.
TEST(DiskMapLayout, OpensBesideTheMainWindow) {
    const ScreenRect screen{0, 0, 1280, 1024};
    struct Case {
        int mainLeft;
        int x;
    };
    const Case cases[] = {
        {400, 400 + 463 + kDiskMapGap},
        {900, 900 - kDiskMapGap - 279},
        {200, 200 + 463 + kDiskMapGap},
    };
    for (const Case& c : cases) {
        const ScreenPoint place = DiskMapPlace({c.mainLeft, 346, 463, 390}, 279, 270, screen);
        EXPECT_EQ(place.x, c.x) << c.mainLeft;
        EXPECT_EQ(place.y, 346) << c.mainLeft;
    }
    const ScreenPoint inside = DiskMapPlace({100, 346, 1100, 390}, 279, 270, screen);
    EXPECT_EQ(inside.x, 1280 - 279);
}

// A cell shows the most telling state of its sectors: unreadable, then to be read sector by
// sector, then not tried, then copied; a source of fewer sectors than cells spreads them.
TEST(DiskMapView, CellsShowTheirMostTellingState) {
    struct Case {
        const char* name;
        std::int64_t sectors;
        std::vector<SectorRun> runs;         // marked in order over a map of copied sectors
        std::map<std::size_t, State> cells;  // cells to check; every other one is copied
    };
    const Case cases[] = {
        {"two sectors a cell",
         2 * kDiskMapCells,
         {{5, 1, State::Unreadable}, {6, 1, State::NotScraped}, {9, 2, State::NotTried}},
         {{2, State::Unreadable}, {3, State::NotScraped}, {4, State::NotTried}}},
        {"one bad sector among not tried",
         2 * kDiskMapCells,
         {{0, 2 * kDiskMapCells, State::NotTried}, {101, 1, State::Unreadable}},
         {{0, State::NotTried}, {50, State::Unreadable}, {51, State::NotTried}}},
        {"fewer sectors than cells",
         4,
         {{3, 1, State::Unreadable}},
         {{0, State::Copied}, {kDiskMapCells - 1, State::Unreadable}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RescueMap map(c.sectors);
        map.Mark(0, c.sectors, State::Copied);
        for (const SectorRun& run : c.runs) {
            map.Mark(run.first, run.count, run.state);
        }
        const DiskMapView view = MakeDiskMapView(map, SectorLayout(c.sectors * 512, 512, 0), 0, {});
        ASSERT_EQ(view.cells.size(), kDiskMapCells);
        for (const auto& [cell, state] : c.cells) {
            EXPECT_EQ(view.cells[cell], state) << "cell " << cell;
        }
    }
    const DiskMapView empty = MakeDiskMapView(RescueMap(0), SectorLayout(100, 512, 0), 0, {});
    EXPECT_TRUE(empty.cells.empty());
}

TEST(DiskMapView, TextsTellTheCountThePositionAndTheRate) {
    RescueMap map(2048);
    map.Mark(0, 1024, State::Copied);
    map.Mark(10, 3, State::Unreadable);
    const SectorLayout layout(2048 * 520 + 7, 520, 0);
    const DiskMapView view = MakeDiskMapView(map, layout, 1024 * 520, 3.5 * 1048576);
    EXPECT_EQ(view.unreadableText, "无法读取的扇区: 3");
    EXPECT_EQ(view.positionText, "位置: 源字节 532480 (49%)");
    EXPECT_EQ(view.rateText, "速率: 3.5 MB/s");
    EXPECT_EQ(MakeDiskMapView(map, layout, 0, {}).rateText, "速率: -");
    EXPECT_EQ(DiskMapText(view, DiskMapControlId::Position), view.positionText);
    EXPECT_EQ(DiskMapText(view, DiskMapControlId::UnreadableLabel), "无法读取");
}

// A copy of a source with a bad sector: at the tick after the first failed read the disk map
// opens by itself, showing the chunk to be read sector by sector, the rest not tried yet and
// the copied part; at the end it shows the one unreadable sector among copied ones, and
// 文件 > 磁盘地图 opens it again with that picture.
TEST(DiskMapForm, ABadSectorOpensTheDiskMap) {
    TempDir dir;
    FakeToolkit toolkit;
    MainForm form(toolkit);
    form.FormCreate();
    form.DiskMap1Click();
    EXPECT_TRUE(toolkit.diskMap.cells.empty());  // no copy yet
    EXPECT_EQ(toolkit.diskMap.positionText, "位置: 尚未复制");

    const std::int64_t size = 8 << 20;
    form.SourcePath = dir.WriteFile("source.img", Pattern(size));
    form.TargetPath = dir.File("target.img");
    form.TargetIsFile = true;
    toolkit.texts[IndexOf(ControlId::Edit1)] = form.SourcePath;
    toolkit.texts[IndexOf(ControlId::Edit2)] = form.TargetPath;
    const std::int64_t bad = 5 << 20;  // in cell 320
    FaultPlan plan;
    plan.badReads.push_back({form.SourcePath, bad, bad + 512});
    const ScopedFaultPlan faults(plan);

    std::set<State> shownAtOpening;
    int openings = 0;
    // A tick at every event processing of the copy.
    toolkit.onCall = [&](const std::string& call) {
        if (call == "HandlePendingEvents") {
            form.Timer1Ticked();
        } else if (call == "OpenDiskMap") {
            ++openings;
            shownAtOpening.insert(toolkit.diskMap.cells.begin(), toolkit.diskMap.cells.end());
        }
    };
    form.ButtonClicked(ControlId::Button1);
    toolkit.onCall = {};
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(shownAtOpening, (std::set<State>{State::Copied, State::NotScraped, State::NotTried}));

    const DiskMapView& end = toolkit.diskMap;
    ASSERT_EQ(end.cells.size(), kDiskMapCells);
    for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
        EXPECT_EQ(end.cells[cell], cell == 320 ? State::Unreadable : State::Copied) << cell;
    }
    EXPECT_EQ(end.unreadableText, "无法读取的扇区: 1");
    EXPECT_EQ(end.positionText, "位置: 源字节 8388608 (100%)");

    toolkit.calls.clear();
    toolkit.diskMap = {};
    form.MenuItemChosen(MenuItemId::DiskMap1);
    EXPECT_EQ(toolkit.calls, (std::vector<std::string>{"DrawDiskMap", "OpenDiskMap"}));
    EXPECT_EQ(toolkit.diskMap.unreadableText, "无法读取的扇区: 1");
}

}  // namespace
