// A window for a test, over files standing in for the machine's disks and volumes: a
// temporary folder with a device map in which PhysicalDrive0 and PhysicalDrive1 and the volume
// C: (on disk 0, mounted at the folder) are files of that folder. Helpers read the window's
// controls and act on them as the user would.
#pragma once

#include <string>

#include "support/scoped_device_map.h"
#include "support/temp_dir.h"
#include "ui/win32/Unit1.h"

namespace varnel {

class TestDevices {
  public:
    TestDevices();
    TestDevices(const TestDevices&) = delete;
    TestDevices& operator=(const TestDevices&) = delete;

    std::string Path(const std::string& name) const { return dir_.File(name); }
    std::string Disk1() const { return Path("disk1.bin"); }

  private:
    TempDir dir_;
    ScopedDeviceMap map_;
};

std::string TextOf(HWND window);
std::string ClassOf(HWND window);
// The control's place in its parent's client area.
RECT PlaceOf(HWND control);
// The captions of a menu's items, "-" for a separator.
std::vector<std::string> CaptionsOf(HMENU menu);

// A press of the right button in the field, which builds its menu.
void RightPress(HWND field);
// Chooses the item named `name` of the menu of `side` as last built; false when it has none.
bool ChooseItem(TForm1& form, MenuSide side, const std::string& name);
// Builds the menu of `side` and chooses the item named `name`.
bool BuildAndChoose(TForm1& form, MenuSide side, const std::string& name);
// A click on a button, as the mouse or the space bar gives it.
void Click(HWND button);
// Takes the request to end the program from the queue: its exit code, or -1 when none was made.
int TakeQuitRequest();

}  // namespace varnel
