// The sector format in the form: the 文件 item that shows the panel of the sector size and the
// start, the size a job is given with the panel shown or hidden, a disk read past its driver
// chosen as the source, and what a job found of the source's sector size by itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/copy/sector_layout.h"
#include "engine/endpoints/scsi/crc_t10dif.h"
#include "fake_toolkit.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/scsi_disk.h"
#include "support/temp_dir.h"
#include "ui/form/form_texts.h"
#include "ui/form/main_form.h"

using namespace varnel;

namespace {

using Calls = std::vector<std::string>;

const std::string kSourceCaption = Control(ControlId::GroupBox1).caption;

class SectorFormatTest : public ::testing::Test {
  protected:
    void SetUp() override { form.FormCreate(); }

    void ChooseSectorFormat(bool checked) {
        toolkit.checked[IndexOf(MenuItemId::SectorFormat1)] = checked;
        form.MenuItemChosen(MenuItemId::SectorFormat1);
    }
    // Chooses the source item named `name` from a menu built anew.
    void ChooseSource(const std::string& name) {
        form.FieldMouseDown(ControlId::Edit1, MouseButton::Right);
        const std::vector<MenuEntry>& entries = form.Entries(MenuSide::Source);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name) {
                toolkit.calls.clear();
                form.PopupItemClicked(MenuSide::Source, i);
                return;
            }
        }
        ADD_FAILURE() << name << " is not in the source menu";
    }

    TempDir dir;
    FakeToolkit toolkit;
    MainForm form{toolkit};
};

// Each choice of the item turns the panel to the item's check: the toolkit has turned the
// check over before it tells the form.
TEST_F(SectorFormatTest, TheItemShowsAndHidesThePanel) {
    for (const bool checked : {true, false, true}) {
        toolkit.calls.clear();
        ChooseSectorFormat(checked);
        EXPECT_EQ(toolkit.calls,
                  Calls{std::string("SetVisible Panel1 ") + (checked ? "on" : "off")});
        EXPECT_EQ(toolkit.visible[IndexOf(ControlId::Panel1)], checked);
    }
}

// The job is given the size the panel shows; with the panel hidden, or with no button for the
// size of the disk chosen as the source, the job finds it by itself.
TEST_F(SectorFormatTest, TheSizeTheJobIsGiven) {
    struct Row {
        const char* name;
        std::uint32_t blockBytes;  // the source: a disk read past its driver; 0: a file
        bool panelShown;
        std::optional<int> selectAfterChoice;  // the user's selection after the choice, if any
        std::int32_t size;
        bool named;
        int selected;  // the panel's selection after all
    };
    const Row rows[] = {
        {"file, panel hidden", 0, false, 2, kSectorSizeAuto, false, 2},
        {"file, 518 shown", 0, true, 1, 518, true, 1},
        {"file, none selected", 0, true, -1, 0, true, -1},
        {"520-byte disk, panel hidden", 520, false, {}, kSectorSizeAuto, false, 2},
        {"520-byte disk selects 520", 520, true, {}, 520, true, 2},
        {"522-byte disk selects 522", 522, true, {}, 522, true, 3},
        // No button stands for 528 bytes: none is selected, and the disk is read with its own.
        {"528-byte disk selects none", 528, true, {}, kSectorSizeAuto, false, -1},
        // The user may choose another size afterwards: the job refuses it, naming the disk's.
        {"520-byte disk, 512 chosen after", 520, true, 0, 512, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeToolkit window;
        MainForm form(window);
        form.FormCreate();
        window.checked[IndexOf(MenuItemId::SectorFormat1)] = row.panelShown;
        std::unique_ptr<ScopedScsiDisk> disk;
        if (row.blockBytes != 0) {
            disk = std::make_unique<ScopedScsiDisk>(
                dir.WriteFile("disk.img", std::string(64 * row.blockBytes, '\0')),
                BlocksOf(row.blockBytes));
        }
        const ScopedDeviceMap map(DisksOnly({disk ? dir.File("disk.img") : "/dev/null"}));
        window.dialogAnswers.push_back(dir.WriteFile("source.img", Pattern(4096)));
        form.FieldMouseDown(ControlId::Edit1, MouseButton::Right);
        form.PopupItemClicked(MenuSide::Source, disk ? 2 : 0);  // the disk, or the image item
        if (row.selectAfterChoice) {
            window.selectedItem = *row.selectAfterChoice;
        }
        const JobInputs inputs = form.ReadJobInputs();
        EXPECT_EQ(inputs.SectorSize, row.size);
        EXPECT_EQ(inputs.SectorSizeNamed, row.named);
        EXPECT_EQ(window.selectedItem, row.selected);
    }
}

// Block k of a dump of 520-byte sectors that carry T10 protection information.
std::string ProtectedDump(std::size_t sectors) {
    const std::string data = Pattern(sectors * 512, 5);
    std::string dump;
    for (std::size_t k = 0; k < sectors; ++k) {
        const std::string sector = data.substr(k * 512, 512);
        const std::uint16_t guard = CrcT10Dif(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(sector.data()), sector.size()));
        dump += sector;
        dump += {static_cast<char>(guard >> 8), static_cast<char>(guard & 0xFF), 0, 0, 0, 0, 0,
                 static_cast<char>(k)};
    }
    return dump;
}

// With the panel hidden, a job finds a dump's 520-byte sectors by itself and the source's group
// box says so; another source, or the next job, takes the words back.
TEST_F(SectorFormatTest, TheSourcesCaptionSaysWhatTheJobFound) {
    const std::string source = dir.WriteFile("dump.bin", ProtectedDump(600));
    const std::string target = dir.File("image.img");
    form.SourcePath = source;
    form.TargetPath = target;
    form.TargetIsFile = true;
    toolkit.texts[IndexOf(ControlId::Edit1)] = source;
    toolkit.texts[IndexOf(ControlId::Edit2)] = target;

    form.ButtonClicked(ControlId::Button1);

    EXPECT_EQ(std::filesystem::file_size(target), 600u * 512);
    const std::string found = std::string(kSourceFindingCaption) +
                              "Sector size 520: the source's sectors carry T10 protection "
                              "information.";
    EXPECT_EQ(toolkit.texts[IndexOf(ControlId::GroupBox1)], found);
    EXPECT_EQ(toolkit.CallsStartingWith("SetText GroupBox1: "),
              Calls{"SetText GroupBox1: " + found});

    toolkit.calls.clear();
    form.DisableControls();
    EXPECT_EQ(toolkit.texts[IndexOf(ControlId::GroupBox1)], kSourceCaption);
    form.EnableControls();

    // An ordinary source's finding leaves the caption as the form has it.
    form.ShowFinding("Sector size 512: no T10 protection information.", 512);
    EXPECT_EQ(toolkit.texts[IndexOf(ControlId::GroupBox1)], kSourceCaption);

    form.ShowFinding("Sector size 520.", 520);
    const ScopedDeviceMap map(DisksOnly({}));
    toolkit.dialogAnswers.push_back(source);
    ChooseSource("Openimage");
    EXPECT_EQ(toolkit.texts[IndexOf(ControlId::GroupBox1)], kSourceCaption);
}

}  // namespace
