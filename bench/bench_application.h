#pragma once
// The one QApplication of the benchmark binary, made on first use on the offscreen
// platform unless another is chosen. Never destroyed: shown windows leave input
// devices whose teardown after a static application's destructor crashes at exit.

#include <QApplication>

#include <cstdlib>

namespace varonite::bench {

inline QApplication& bench_application()
{
    static int argc = 1;
    static char name[] = "varonite_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace varonite::bench
