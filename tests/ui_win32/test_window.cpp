/*
 * Gives the window tests a machine made of the files of a temporary folder, and helpers that read
 * controls and act on them. TestDevices builds and installs the device map from the folder first,
 * then writes the two disk files. The helpers use SendMessageA, so the window handles each press,
 * menu choice or click before the helper returns. A menu item is chosen by sending its command
 * after RightPress has built the menu, which is the order BuildAndChoose keeps.
 */
#include "test_window.h"

#include "platform/winapi.h"

namespace varnel {

namespace {

// The volume is on disk0 and mounted at the folder itself; its extent of 1 << 20 bytes matches the
// 1 MiB that the constructor writes into disk0.bin.
win::DeviceMap FolderDevices(const TempDir& dir) {
    const std::string disk0 = dir.File("disk0.bin");
    win::DeviceMap map = DisksWithVolume({disk0, dir.File("disk1.bin")}, 'C', disk0, dir.Path());
    win::VolumeEntry& volume = map.volumes.front();
    volume.fsType = "NTFS";
    volume.driveType = DRIVE_FIXED;  // the system's macro: the same value as the layer's
    volume.extentLength = 1 << 20;
    return map;
}

}  // namespace

// map_ is built from dir_, so dir_ must stay declared before it; the disk files are written only
// after the map exists.
TestDevices::TestDevices() : map_(FolderDevices(dir_)) {
    dir_.WriteFile("disk0.bin", std::string(1 << 20, 'd'));
    dir_.WriteFile("disk1.bin", std::string(4 << 20, '\0'));
}

std::string TextOf(HWND window) {
    // One byte more than the length leaves room for the terminating null that GetWindowTextA
    // writes; the resize then keeps only the characters it copied.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    // Class names longer than 63 characters come back cut short.
    GetClassNameA(window, name, sizeof name);
    return name;
}

RECT PlaceOf(HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    // A RECT is treated as two POINTs, so both corners move from screen coordinates into the
    // parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::vector<std::string> CaptionsOf(HMENU menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char caption[512] = {};
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STRING;
        item.dwTypeData = caption;
        item.cch = sizeof caption;
        // TRUE picks the item by position; cch caps the caption at the buffer's size.
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item);
        captions.emplace_back((item.fType & MFT_SEPARATOR) != 0 ? "-" : caption);
    }
    return captions;
}

void RightPress(HWND field) {
    // Without the release, whose context-menu gesture would open the menu and wait for it.
    SendMessageA(field, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
}

bool ChooseItem(TForm1& form, MenuSide side, const std::string& name) {
    const UINT command = form.ItemCommand(side, name);
    // A zero command means the menu built last has no item by that name.
    if (command == 0) {
        return false;
    }
    // The command's handler runs before SendMessageA returns, so a choice that runs a job or a
    // dialog finishes first.
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return true;
}

bool BuildAndChoose(TForm1& form, MenuSide side, const std::string& name) {
    RightPress(side == MenuSide::Source ? form.Edit1 : form.Edit2);
    return ChooseItem(form, side, name);
}

void Click(HWND button) {
    SendMessageA(button, BM_CLICK, 0, 0);
}

int TakeQuitRequest() {
    MSG message;
    // The filter removes only WM_QUIT and leaves every other queued message; its wParam is the
    // code given to PostQuitMessage.
    if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return static_cast<int>(message.wParam);
    }
    return -1;
}

}  // namespace varnel
