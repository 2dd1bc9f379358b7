// The form without a window: locking and unlocking, the job Start runs and how it ends,
// closing during a job, the exception box of every entry point, and the source and target
// menus with what their items choose.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/endpoints/compressed_file.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "fake_toolkit.h"
#include "platform/winapi.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"
#include "ui/form/form_texts.h"
#include "ui/form/main_form.h"

using namespace varnel;

namespace {

using Calls = std::vector<std::string>;

const Calls kLock = {"SetEnabled Button1 off",  "SetEnabled Edit1 off",  "SetEnabled Edit2 off",
                     "SetEnabled Secradio off", "SetEnabled Begsec off", "Timer1 on"};
const Calls kUnlock = {"SetEnabled Button1 on",
                       "SetEnabled Edit1 on",
                       "SetEnabled Edit2 on",
                       "SetEnabled Secradio on",
                       "SetEnabled Begsec on",
                       "Timer1 off",
                       std::string("SetText RzStatusPane2: ") + kMakerNotice};
const std::string kWarning = "Box Message: 数据源或者数据目标没有填写!";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(text.substr(from, end - from));
    }
    lines.push_back(text.substr(from));
    return lines;
}

Calls Joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override { form.FormCreate(); }

    // A job from the image file `source` into a new image file, as the dialogs choose them.
    void ChooseFiles(const std::string& source, std::size_t sourceSize) {
        if (sourceSize > 0) {
            dir.WriteFile("source.img", Pattern(sourceSize));
        }
        form.SourcePath = source;
        form.TargetPath = target;
        form.TargetIsFile = true;
        toolkit.texts[IndexOf(ControlId::Edit1)] = source;
        toolkit.texts[IndexOf(ControlId::Edit2)] = target;
        toolkit.calls.clear();
    }
    // Calls `action` when the toolkit is called with `call` for the first time.
    void At(const std::string& call, std::function<void()> action) {
        toolkit.onCall = [call, action = std::move(action),
                          done = false](const std::string& made) mutable {
            if (!done && made == call) {
                done = true;
                action();
            }
        };
    }

    TempDir dir;
    std::string target = dir.File("target.img");
    FakeToolkit toolkit;
    MainForm form{toolkit};
};

}  // namespace

TEST_F(FormTest, CreatingFillsTheDeviceNamesTitlesAndSelectsTheFirstSectorSize) {
    EXPECT_EQ(form.DriveStem, "PhysicalDrive");
    EXPECT_EQ(form.DevicePrefix, "\\\\.\\");
    EXPECT_EQ(toolkit.title, kApplicationTitle);
    EXPECT_EQ(toolkit.selectedItem, 0);
    EXPECT_EQ(form.ReadJobInputs().SectorSize, 512);
}

// Locking disables the five job controls in order and starts the timer with a count of its
// own; unlocking enables them and brings the maker's notice back; a second pass counts its
// own ticks under its own notice.
TEST_F(FormTest, LockingUnlockingAndTheSecondPass) {
    toolkit.calls.clear();
    form.TickCount = 7;
    form.DisableControls();
    EXPECT_EQ(toolkit.calls, kLock);
    EXPECT_EQ(form.TickCount, 0);
    for (const ControlId free : {ControlId::Button2, ControlId::Button3, ControlId::Button4}) {
        EXPECT_TRUE(toolkit.IsEnabled(free)) << Control(free).name;
    }

    toolkit.calls.clear();
    form.TickCount = 9;
    form.SecondPassStarted(true);
    EXPECT_EQ(form.TickCount, 0);
    EXPECT_EQ(toolkit.calls, Calls{std::string("SetText RzStatusPane2: ") + kVerifyPassNotice});

    toolkit.calls.clear();
    form.EnableControls();
    EXPECT_EQ(toolkit.calls, kUnlock);
}

TEST_F(FormTest, ReadJobInputsReadsTheChoiceAndTheControls) {
    form.SourcePath = "\\\\.\\PhysicalDrive1";
    form.TargetPath = "/img/a.img";
    form.TargetIsFile = true;
    toolkit.texts[IndexOf(ControlId::Edit1)] = "PhysicalDrive1";
    toolkit.texts[IndexOf(ControlId::Begsec)] = "0x200";
    toolkit.selectedItem = 2;
    toolkit.checked[IndexOf(MenuItemId::Verify1)] = true;
    const JobInputs inputs = form.ReadJobInputs();
    EXPECT_EQ(inputs.SourcePath, "\\\\.\\PhysicalDrive1");
    EXPECT_EQ(inputs.TargetPath, "/img/a.img");
    EXPECT_TRUE(inputs.TargetIsFile);
    EXPECT_EQ(inputs.SourceFieldText, "PhysicalDrive1");
    EXPECT_EQ(inputs.TargetFieldText, "");
    EXPECT_EQ(inputs.SectorSize, 520);
    EXPECT_EQ(inputs.StartText, "0x200");
    EXPECT_TRUE(inputs.Verify);
}

TEST_F(FormTest, StartWithoutEndpointsWarnsAndUnlocks) {
    toolkit.calls.clear();
    form.DriveStem.clear();
    form.ButtonClicked(ControlId::Button1);
    EXPECT_EQ(toolkit.calls,
              Joined({{"KeepingFocus begin"}, kLock, {kWarning}, kUnlock, {"KeepingFocus end"}}));
    EXPECT_EQ(form.DriveStem, "PhysicalDrive");  // filled again by every Start
    EXPECT_FALSE(form.JobRunning());
}

// Start is disabled during a job, and a click that comes anyway starts nothing.
TEST_F(FormTest, StartDuringAJobStartsNothing) {
    At(kWarning, [&] {
        EXPECT_TRUE(form.JobRunning());
        form.ButtonClicked(ControlId::Button1);
    });
    form.ButtonClicked(ControlId::Button1);
    EXPECT_EQ(toolkit.CallsStartingWith("SetEnabled Button1 off").size(), 1u);
    EXPECT_EQ(toolkit.boxes.size(), 1u);
}

// A copy run to its end is complete; one ended by Stop is not, and says where it stopped and
// what the target holds. After that first line the box tells the target and the bytes written
// (complete) and the time taken, and for a stopped copy the map that goes on from there.
TEST_F(FormTest, TheBoxAtTheEndOfACopy) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "complete");
        toolkit.boxes.clear();
        ChooseFiles(dir.File("source.img"), 3 << 20);
        if (stop) {
            At("HandlePendingEvents", [&] { form.ButtonClicked(ControlId::Button2); });
        }
        form.ButtonClicked(ControlId::Button1);
        ASSERT_EQ(toolkit.boxes.size(), 1u);
        const std::size_t written = std::filesystem::file_size(target);
        const std::vector<std::string> lines = Lines(toolkit.boxes[0].text);
        if (stop) {
            ASSERT_LT(written, std::size_t{3 << 20});
            const std::string size = std::to_string(written);
            ASSERT_EQ(lines.size(), 3u) << toolkit.boxes[0].text;
            EXPECT_EQ(lines[0], "Stopped at source byte " + size + "; " + size +
                                    " bytes were written to \"" + target + "\".");
            EXPECT_EQ(lines[1].rfind("Time taken: 0:0", 0), 0u) << lines[1];
            EXPECT_EQ(lines[2], "The map \"" + target +
                                    ".map\" beside the image records how far the copy came: "
                                    "Start with the same source and image goes on from there.");
        } else {
            EXPECT_EQ(written, std::size_t{3 << 20});
            ASSERT_EQ(lines.size(), 3u) << toolkit.boxes[0].text;
            EXPECT_EQ(lines[0], "Disk image complete!");
            EXPECT_EQ(lines[1], "Target: " + target);
            EXPECT_EQ(lines[2].rfind("Written: 3145728 bytes (3.0 MB) in 0:0", 0), 0u) << lines[2];
        }
        EXPECT_EQ(toolkit.CallsStartingWith("SetEnabled Begsec on").size(), 1u);
    }
}

// A field emptied by the user clears its choice, and only then: Start warns and ends with
// nothing opened or written, and the next Start warns again.
TEST_F(FormTest, AnEmptiedFieldClearsItsChoice) {
    struct Case {
        ControlId field;
        std::string text;  // what the user left in it
        bool cleared;
    };
    const Case cases[] = {
        {ControlId::Edit1, "", true},
        {ControlId::Edit2, "", true},
        {ControlId::Edit2, "target.im", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << Control(c.field).name << " '" << c.text << "'");
        dir.WriteFile("target.img", "before");
        ChooseFiles(dir.File("source.img"), 1 << 20);
        toolkit.texts[IndexOf(c.field)] = c.text;
        form.FieldTextChanged(c.field);
        EXPECT_EQ(form.SourcePath.empty(), c.cleared && c.field == ControlId::Edit1);
        EXPECT_EQ(form.TargetPath.empty(), c.cleared && c.field == ControlId::Edit2);
        EXPECT_EQ(form.TargetIsFile, !(c.cleared && c.field == ControlId::Edit2));
        if (!c.cleared) {
            continue;
        }
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            toolkit.calls.clear();
            form.ButtonClicked(ControlId::Button1);
            EXPECT_EQ(
                toolkit.calls,
                Joined({{"KeepingFocus begin"}, kLock, {kWarning}, kUnlock, {"KeepingFocus end"}}));
        }
        EXPECT_EQ(ReadWholeFile(target), "before");
        for (const char* beside : {".map", ".txt", ".sha256"}) {
            EXPECT_FALSE(std::filesystem::exists(target + beside)) << beside;
        }
    }
}

// Closed during a job, the job goes on; its box at the end waits for the user before the
// program ends. A copy stopped meanwhile leaves its map beside the partial image; a complete
// one leaves none.
TEST_F(FormTest, ClosedDuringAJobTheEndingBoxWaitsAndAPartialImageKeepsItsMap) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "complete");
        FakeToolkit window;
        MainForm job(window);
        job.FormCreate();
        dir.WriteFile("source.img", Pattern(3 << 20));
        const std::string target = dir.File(stop ? "stopped.img" : "complete.img");
        job.SourcePath = dir.File("source.img");
        job.TargetPath = target;
        job.TargetIsFile = true;
        window.texts[IndexOf(ControlId::Edit1)] = job.SourcePath;
        window.texts[IndexOf(ControlId::Edit2)] = target;
        window.onCall = [&, done = false](const std::string& call) mutable {
            if (!done && call == "HandlePendingEvents") {
                done = true;
                EXPECT_FALSE(job.CloseRequested());
                if (stop) {
                    job.ButtonClicked(ControlId::Button2);
                }
            }
        };
        job.ButtonClicked(ControlId::Button1);
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0].kind, BoxKind::Message);
        EXPECT_FALSE(window.boxes[0].answerAtOnce);
        const std::string map = target + ".map";
        EXPECT_EQ(window.boxes[0].text.rfind(
                      stop ? "Stopped at source byte " : "Disk image complete!", 0),
                  0u)
            << window.boxes[0].text;
        EXPECT_EQ(std::filesystem::exists(map), stop);
        if (stop) {
            EXPECT_NE(window.boxes[0].text.find("The map \"" + map + "\" beside the image records"),
                      std::string::npos)
                << window.boxes[0].text;
            EXPECT_LT(std::filesystem::file_size(target), std::size_t{3 << 20});
        }
        EXPECT_EQ(window.calls.back(), "EndProgram");
    }
}

// A compressed source is decoded as the copy runs: the status pane names its format until the
// controls are unlocked, and the target holds the image inside.
TEST_F(FormTest, ThePaneNamesTheFormatOfACompressedSource) {
    const std::string image = Pattern(3 << 20);
    const std::string source = dir.File("source.zst");
    {
        TFileStream file(source, fmCreate);
        FileCompressedSink sink(file);
        ZstdEncoder encoder(sink, ZstdEncoderOptions{});
        encoder.Write(image.data(), image.size());
        encoder.Finish();
    }
    ChooseFiles(source, 0);

    form.ButtonClicked(ControlId::Button1);

    const Calls panes = toolkit.CallsStartingWith("SetText RzStatusPane2");
    EXPECT_EQ(panes, (Calls{std::string("SetText RzStatusPane2: ") + kDecodingNotice + "zstd",
                            std::string("SetText RzStatusPane2: ") + kMakerNotice}));
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0].text.rfind("Disk image complete!\n", 0), 0u)
        << toolkit.boxes[0].text;
    EXPECT_NE(toolkit.boxes[0].text.find("Written: 3145728 bytes"), std::string::npos)
        << toolkit.boxes[0].text;
    EXPECT_TRUE(SameBytes(ReadWholeFile(target), image));
}

// Asked to close during a job, by 关闭, the window's close button or a request to end the
// program met while events were handled: the job goes on, the open box and every box after it
// answer themselves, and the program ends once the controls are unlocked.
TEST_F(FormTest, ClosingDuringAJobEndsTheProgramAfterIt) {
    struct Case {
        const char* name;
        std::function<void(MainForm&)> close;
    };
    const Case cases[] = {
        {"Close1", [](MainForm& f) { f.MenuItemChosen(MenuItemId::Close1); }},
        {"close button", [](MainForm& f) { EXPECT_FALSE(f.CloseRequested()); }},
        {"quit request", [](MainForm& f) { f.QuitRequested(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolkit window;
        MainForm job(window);
        window.onCall = [&](const std::string& call) {
            if (call == kWarning) {
                c.close(job);
            }
        };
        job.ButtonClicked(ControlId::Button1);
        EXPECT_TRUE(job.EndRequested());
        EXPECT_EQ(window.CallsStartingWith("AnswerOpenBox").size(), 1u);
        EXPECT_EQ(window.calls, Joined({{"KeepingFocus begin"},
                                        kLock,
                                        {kWarning},
                                        {"AnswerOpenBox"},
                                        kUnlock,
                                        {"KeepingFocus end", "EndProgram"}}));
    }
}

// After the request, a message box answers itself at once; the exception box still waits.
TEST_F(FormTest, BoxesAfterTheEndWasRequested) {
    ChooseFiles(dir.File("missing.img"), 0);
    At("Timer1 on", [&] { form.QuitRequested(); });
    form.ButtonClicked(ControlId::Button1);
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0].kind, BoxKind::Exception);
    EXPECT_FALSE(toolkit.boxes[0].answerAtOnce);
    EXPECT_EQ(toolkit.boxes[0].text.rfind("Cannot open file \"", 0), 0u) << toolkit.boxes[0].text;
    EXPECT_EQ(toolkit.calls.back(), "EndProgram");

    toolkit.boxes.clear();
    form.ShowMessage("m");
    EXPECT_FALSE(form.AskYesNo("q"));
    ASSERT_EQ(toolkit.boxes.size(), 2u);
    EXPECT_TRUE(toolkit.boxes[0].answerAtOnce);
    EXPECT_TRUE(toolkit.boxes[1].answerAtOnce);
}

TEST_F(FormTest, ClosingWhileIdle) {
    EXPECT_TRUE(form.CloseRequested());  // the window goes by itself
    EXPECT_TRUE(toolkit.CallsStartingWith("EndProgram").empty());
    form.MenuItemChosen(MenuItemId::Close1);
    EXPECT_EQ(toolkit.CallsStartingWith("EndProgram").size(), 1u);
    EXPECT_FALSE(form.EndRequested());
}

// Whatever event a handler fails in, the exception box shows its message, with the full stop
// the box adds, and the window goes on.
TEST_F(FormTest, EveryEntryPointShowsItsHandlersException) {
    const ScopedDeviceMap map(DisksOnly({dir.WriteFile("disk0.bin", std::string(4096, 'd'))}));
    struct Case {
        const char* failingCall;
        std::function<void(MainForm&)> event;
    };
    const std::string page = std::string("OpenWebPage: ") + kMakerPageUrl;
    const Case cases[] = {
        {page.c_str(), [](MainForm& f) { f.ButtonClicked(ControlId::Button3); }},
        {page.c_str(), [](MainForm& f) { f.MenuItemChosen(MenuItemId::About1); }},
        {"HandlePendingEvents",
         [](MainForm& f) { f.FieldMouseDown(ControlId::Edit2, MouseButton::Left); }},
        {"Dialog Open", [](MainForm& f) { f.PopupItemClicked(MenuSide::Source, 0); }},
        {"SetText EsTime: 剩余时间: 0 : 1", [](MainForm& f) { f.Timer1Ticked(); }},
        {kWarning.c_str(), [](MainForm& f) { f.ButtonClicked(ControlId::Button1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall);
        FakeToolkit window;
        MainForm form(window);
        form.FieldMouseDown(ControlId::Edit1, MouseButton::Right);
        form.Gauge().SetMaxValue(2);
        form.Gauge().SetProgress(1);
        window.onCall = [&](const std::string& call) {
            if (call == c.failingCall) {
                throw EConvertError("'12a' is not a valid integer value");
            }
        };
        c.event(form);
        ASSERT_FALSE(window.boxes.empty());
        EXPECT_EQ(window.boxes.back().kind, BoxKind::Exception);
        EXPECT_EQ(window.boxes.back().text, "'12a' is not a valid integer value.");
        EXPECT_FALSE(form.JobRunning());
    }
}

// A press in a field lets pending events be handled; only a right press in an enabled field
// builds its menu anew.
TEST_F(FormTest, APressInAFieldBuildsItsMenuOnTheRightButtonOnly) {
    const ScopedDeviceMap map(DisksOnly({dir.WriteFile("disk0.bin", std::string(4096, 'd'))}));
    struct Case {
        ControlId field;
        MouseButton button;
        bool enabled;
        Calls calls;
    };
    const Case cases[] = {
        {ControlId::Edit1, MouseButton::Right, true, {"HandlePendingEvents", "FillPopup Source"}},
        {ControlId::Edit2, MouseButton::Right, true, {"HandlePendingEvents", "FillPopup Target"}},
        {ControlId::Edit2, MouseButton::Right, false, {"HandlePendingEvents"}},
        {ControlId::Edit1, MouseButton::Left, true, {"HandlePendingEvents"}},
        {ControlId::Edit1, MouseButton::Middle, true, {"HandlePendingEvents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << Control(c.field).name << " "
                                          << static_cast<int>(c.button) << " " << c.enabled);
        FakeToolkit window;
        MainForm form(window);
        window.enabled[IndexOf(c.field)] = c.enabled;
        form.FieldMouseDown(c.field, c.button);
        EXPECT_EQ(window.calls, c.calls);
    }
    FakeToolkit window;
    MainForm form(window);
    form.FormCreate();
    form.FieldMouseDown(ControlId::Edit2, MouseButton::Right);
    std::vector<std::string> names;
    for (const PopupItem& item : window.targetItems) {
        names.push_back(item.separator ? "-" : item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Saveimage", "-", "PhysicalDrive0x"}));
    EXPECT_EQ(form.Entries(MenuSide::Target).size(), 3u);
    EXPECT_TRUE(form.Entries(MenuSide::Source).empty());
}

// A field's context menu opens only in an enabled field whose menu has been built.
TEST_F(FormTest, AFieldsMenuOpensOnceBuiltAndOnlyWhileEnabled) {
    const ScopedDeviceMap map(DisksOnly({}));
    EXPECT_FALSE(form.PopupMayOpen(ControlId::Edit1));
    form.FieldMouseDown(ControlId::Edit1, MouseButton::Right);
    EXPECT_TRUE(form.PopupMayOpen(ControlId::Edit1));
    EXPECT_FALSE(form.PopupMayOpen(ControlId::Edit2));
    form.DisableControls();
    EXPECT_FALSE(form.PopupMayOpen(ControlId::Edit1));
}

TEST_F(FormTest, ItemsStoreWhatTheyChoose) {
    const std::string disk0 = dir.WriteFile("disk0.bin", std::string(1 << 20, 'd'));
    win::DeviceMap devices = DisksWithVolume(
        {disk0, dir.WriteFile("disk1.bin", std::string(4096, '\0'))}, 'C', disk0, dir.Path());
    devices.volumes.front().fsType = "NTFS";
    devices.volumes.front().driveType = win::DRIVE_FIXED;
    devices.volumes.front().extentLength = 1 << 20;
    const ScopedDeviceMap map(devices);
    struct Case {
        MenuSide side;
        const char* item;
        std::optional<std::string> dialogAnswer;
        const char* path;  // nullptr: nothing is chosen
        const char* field;
    };
    const Case cases[] = {
        {MenuSide::Source, "Openimage", "/img/a.img", "/img/a.img", "/img/a.img"},
        {MenuSide::Source, "Openimage", std::nullopt, nullptr, nullptr},
        {MenuSide::Source, "C", std::nullopt, "\\\\.\\C:", "C:"},
        // A disk's field names it as its item does: by its size here, where a file stands in.
        {MenuSide::Source, "PhysicalDrive1", std::nullopt, "\\\\.\\PhysicalDrive1",
         "PhysicalDrive1 (0.0 MB)"},
        // A name typed without extension is stored as typed.
        {MenuSide::Target, "Saveimage", "/img/b", "/img/b", "/img/b"},
        {MenuSide::Target, "Saveimage", std::nullopt, nullptr, nullptr},
        {MenuSide::Target, "Cx", std::nullopt, "\\\\.\\C:", "C:"},
        {MenuSide::Target, "PhysicalDrive0x", std::nullopt, "\\\\.\\PhysicalDrive0",
         "PhysicalDrive0 (1.0 MB)"},
    };
    for (const Case& c : cases) {
        const bool source = c.side == MenuSide::Source;
        SCOPED_TRACE(::testing::Message() << c.item << " " << c.dialogAnswer.value_or("cancel"));
        FakeToolkit window;
        MainForm form(window);
        form.FormCreate();
        form.FieldMouseDown(source ? ControlId::Edit1 : ControlId::Edit2, MouseButton::Right);
        form.TargetPath = form.SourcePath = "before";
        form.TargetIsFile = true;
        window.dialogAnswers.push_back(c.dialogAnswer);
        window.calls.clear();

        const std::vector<MenuEntry>& entries = form.Entries(c.side);
        std::size_t index = 0;
        while (index < entries.size() && entries[index].name != c.item) {
            ++index;
        }
        ASSERT_LT(index, entries.size());
        form.PopupItemClicked(c.side, index);

        const bool image = entries[index].kind == MenuEntry::Kind::Image;
        const std::string field = source ? "Edit1" : "Edit2";
        Calls expected;
        if (image) {
            expected.push_back(source ? "Dialog Open" : "Dialog Save");
        }
        if (c.path != nullptr) {
            expected.push_back("SetText " + field + ": " + c.field);
        }
        EXPECT_EQ(window.calls, expected);
        EXPECT_EQ(source ? form.SourcePath : form.TargetPath, c.path ? c.path : "before");
        // Only a target disk or volume makes the target no file.
        EXPECT_EQ(form.TargetIsFile, source || c.path == nullptr || image);
    }
}

// A separator, an index past the menu's end or an item of a menu never built chooses nothing.
TEST_F(FormTest, ItemsThatChooseNothing) {
    const ScopedDeviceMap map(DisksOnly({dir.WriteFile("disk0.bin", std::string(4096, 'd'))}));
    form.FieldMouseDown(ControlId::Edit1, MouseButton::Right);
    ASSERT_EQ(form.Entries(MenuSide::Source).at(1).kind, MenuEntry::Kind::Separator);
    toolkit.calls.clear();
    form.PopupItemClicked(MenuSide::Source, 1);
    form.PopupItemClicked(MenuSide::Source, 99);
    form.PopupItemClicked(MenuSide::Target, 0);
    EXPECT_TRUE(toolkit.calls.empty());
    EXPECT_TRUE(form.SourcePath.empty());
    EXPECT_TRUE(form.TargetPath.empty());
}
