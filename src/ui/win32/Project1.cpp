// varnel-backup.exe: the desktop program on Windows. One window; every handler runs on this
// thread.
#include "discovery/nt_volume_list.h"
#include "ui/win32/Unit1.h"

using namespace varnel;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    InitDecimalSeparator();
    TForm1 form;
    form.Show();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (form.Handle() == nullptr || !IsDialogMessageA(form.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return 0;
}
