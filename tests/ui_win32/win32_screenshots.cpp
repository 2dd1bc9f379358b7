// Draws the pictures of the Windows window for the README, under Wine: the window as it opens
// with a source and a target chosen, the window with its source menu open, the question before a
// copy goes on from its map, the window with the disk-map window beside it during the copy of a
// damaged disk, and the box at the end of that copy, each as a BMP file in the folder given:
// win32_screenshots <folder>. The disks and the volume are files of a temporary folder.
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/damaged_stick.h"
#include "support/safe_device_map.h"
#include "test_window.h"
#include "ui/form/job_boxes.h"
#include "ui/win32/message_boxes.h"

using namespace varnel;

namespace {

// Writes the screen's pixels inside `area` as a 24-bit BMP file.
bool SaveScreenArea(const RECT& area, const std::string& path) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4d42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}

void Pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (GetTickCount() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(20);
    }
}

RECT FrameOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    return frame;
}

struct MenuShot {
    TForm1* form;
    std::string path;
    bool saved = false;
};
MenuShot* menuShot = nullptr;

// Runs inside the menu's own loop: the picture spans the window and the open menu.
void CALLBACK TakeMenuShot(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    RECT area = FrameOf(menuShot->form->Handle());
    if (const HWND menu = FindWindowA("#32768", nullptr)) {
        const RECT shown = FrameOf(menu);
        UnionRect(&area, &area, &shown);
    }
    menuShot->saved = SaveScreenArea(area, menuShot->path);
    EndMenu();
}

// Runs inside a box's own loop: the picture is the box, which is then answered as Esc would.
std::string boxShotPath;
bool boxShotSaved = false;

void CALLBACK TakeBoxShot(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (const HWND box = GetActiveWindow()) {
        boxShotSaved = SaveScreenArea(FrameOf(box), boxShotPath);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

bool SaveBox(HWND owner, BoxKind kind, const std::string& text, const std::string& path) {
    boxShotPath = path;
    boxShotSaved = false;
    SetTimer(nullptr, 0, 700, TakeBoxShot);
    RunBox(owner, kind, text, false);
    return boxShotSaved;
}

}  // namespace

int main(int argc, char* argv[]) {
    InstallLoopOnlyDeviceMap();
    const std::string folder = argc > 1 ? argv[1] : ".";
    TestDevices devices;
    TForm1 form;
    form.RunFileDialog = [&](FileDialogKind) {
        return std::optional<std::string>("D:\\images\\line3-controller.img");
    };
    form.Show();
    SetForegroundWindow(form.Handle());
    BuildAndChoose(form, MenuSide::Source, "PhysicalDrive0");
    BuildAndChoose(form, MenuSide::Target, "Saveimage");
    form.Gauge().SetMaxValue(1000);
    form.Gauge().SetProgress(470);
    form.TickCount = 9;
    form.Timer1Timer();
    Pump(700);
    if (!SaveScreenArea(FrameOf(form.Handle()), folder + "\\win32-window.bmp")) {
        return 1;
    }

    MenuShot shot{&form, folder + "\\win32-source-menu.bmp"};
    menuShot = &shot;
    RightPress(form.Edit1);
    SetTimer(nullptr, 0, 700, TakeMenuShot);
    RECT field = FrameOf(form.Edit1);
    SendMessageA(form.Edit1, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.Edit1),
                 MAKELPARAM(field.left + 40, field.bottom - 4));
    if (!shot.saved) {
        return 1;
    }

    // The copy of a damaged stick: the question before it goes on from its map, the window
    // with the disk map during it, the box at its end.
    if (!SaveBox(form.Handle(), BoxKind::Question, ResumeQuestion(DamagedStickProgress()),
                 folder + "\\win32-resume-question.bmp")) {
        return 1;
    }
    form.Gauge().SetProgress(620);
    form.DiskMap().SetView(DamagedStickView());
    form.DiskMap().Open();
    Pump(700);
    RECT both = FrameOf(form.Handle());
    const RECT side = FrameOf(form.DiskMap().Handle());
    UnionRect(&both, &both, &side);
    if (!SaveScreenArea(both, folder + "\\win32-disk-map.bmp")) {
        return 1;
    }
    return SaveBox(form.Handle(), BoxKind::Message,
                   DamagedStickEnding("D:\\images\\line3-controller.img"),
                   folder + "\\win32-job-end.bmp")
               ? 0
               : 1;
}
