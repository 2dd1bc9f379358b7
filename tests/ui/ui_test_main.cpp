// Runs the registered Qt Test classes of the window in the program's own application object,
// so the exception handling at the event loop and the window's look are those of the program.
// "ui_tests --class NAME [Qt Test options]" runs the class NAME only (ctest runs each class as
// a test of its own); without --class, every class runs.
#include <QTest>
#include <cstring>
#include <string>

#include "support/safe_device_map.h"
#include "ui/qt/varnel_application.h"
#include "ui_test_registry.h"

using namespace varnel;

std::vector<UiTestFactory>& UiTests() {
    static std::vector<UiTestFactory> tests;
    return tests;
}

int main(int argc, char* argv[]) {
    std::string only;
    if (argc > 2 && std::strcmp(argv[1], "--class") == 0) {
        only = argv[2];
        for (int i = 3; i <= argc; ++i) {
            argv[i - 2] = argv[i];  // argv[argc] is the null pointer
        }
        argc -= 2;
    }
    InstallLoopOnlyDeviceMap();
    varnel::VarnelApplication app(argc, argv);
    int failed = 0;
    int ran = 0;
    for (const UiTestFactory& make : UiTests()) {
        const std::unique_ptr<QObject> test = make();
        if (!only.empty() && only != test->metaObject()->className()) {
            continue;
        }
        ++ran;
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 && ran > 0 ? 0 : 1;
}
